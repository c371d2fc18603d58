/*
 * Script built-ins that create, fill, freeze, query and submit vertex buffers, which are named by
 * integer ids and held behind the VertexBuffer_ functions. A script begins a buffer, writes its
 * elements, ends it and may then freeze or submit it. Most checked writers first try a short path
 * for plain real arguments; if it declines, a general path starts over, tests the count and passes
 * name, usage and type on. The unchecked forms leave those tests out. Registration installs the
 * checked table, then pairs the writers, submit and freeze with their unchecked forms.
 */
#include "Files/Buffer/Buffer_Vertex.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Function/Function_Shader.h"
#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Graphics_API/VertexBuilderM.h"
#include "Files/Graphics_API/VertexFormatM.h"

#include <climits>
#include <cstring>

namespace {
// Passes true as the second argument, where the shader and vertex-format built-ins pass false. It
// returns void so that a caller can report and leave in a single return statement.
void ShaderVertexBuffer_Fatal(const char* text)
{
    Error_ReportFatal(text, true);
}

// The checked writers: the count first, then the buffer, format and element tests.
bool ShaderVertexBuffer_Count(int argc, int want)
{
    // The count includes the buffer id in args[0], so a writer of two floats wants 3. On false the
    // writer must leave before it reads args, which may be shorter than it needs.
    if (argc == want) return true;
    ShaderVertexBuffer_Fatal("VERTEX BUILDER: Illegal argument count");
    return false;
}

// Inlined into each writer, so that its type and component count are constants and the
// values go from registers to their place.
[[gnu::always_inline]] inline void ShaderVertexBuffer_Floats(RValue& result, int argc, RValue* args,
                                                             const char* name, int usage, int type)
{
    RValue_SetReal(&result, 0);
    // The next line works only while the float types are consecutive. For kVFTypeFloat3 it gives 2
    // + 1 = 3 components, and so an argument count of 4 with the id.
    static_assert(kVFTypeFloat2 == kVFTypeFloat1 + 1 && kVFTypeFloat4 == kVFTypeFloat1 + 3);
    const int n = type - kVFTypeFloat1 + 1;  // the float types have 1 to 4 components in order
    if (!ShaderVertexBuffer_Count(argc, n + 1)) return;
    float v[4] = {};
    // args[0] is the buffer id, so component i is argument i + 1.
    for (int i = 0; i < n; ++i) v[i] = Arg_GetFloat(args, i + 1);
    const int id = Arg_GetInt32(args, 0);
    // The element size is a template argument and must be a constant, so each component count has
    // its own call, at 4 bytes a float. The default case is n = 4.
    switch (n) {
        case 1:
            return VertexBuffer_WriteElement<4>(name, id, usage, type, v);
        case 2:
            return VertexBuffer_WriteElement<8>(name, id, usage, type, v);
        case 3:
            return VertexBuffer_WriteElement<12>(name, id, usage, type, v);
        default:
            return VertexBuffer_WriteElement<16>(name, id, usage, type, v);
    }
}

// Writes one 32-bit colour word as a 4-byte element. The count wanted is that of the script call,
// not of the word: 3 for vertex_colour (id, colour, alpha) and 2 for vertex_argb (id, word).
[[gnu::always_inline]] inline void ShaderVertexBuffer_Word(RValue& result, int argc, RValue* args,
                                                           const char* name, uint32_t word, int want)
{
    RValue_SetReal(&result, 0);
    if (!ShaderVertexBuffer_Count(argc, want)) return;
    VertexBuffer_WriteElement<4>(name, Arg_GetInt32(args, 0), kVFUsageColour, kVFTypeColour, &word);
}

// The general writers out of line, so that the common case below needs no frame of its own
// and hands anything else on with a jump.
[[gnu::noinline]] void ShaderVertexBuffer_FloatsGeneral(RValue& result, int argc, RValue* args,
                                                        const char* name, int usage, int type)
{
    ShaderVertexBuffer_Floats(result, argc, args, name, usage, type);
}

// Builds the word for both colour writers: from a colour and an alpha when the flag is set,
// otherwise from an argument that is already a whole word.
[[gnu::noinline]] void ShaderVertexBuffer_WordGeneral(RValue& result, int argc, RValue* args,
                                                      const char* name, bool colour)
{
    if (colour) {
        // The word is built before ShaderVertexBuffer_Word tests the count, so argc is looked at
        // here too. With a wrong count the arguments are not read, and the 0 passed instead is
        // never written because that test then fails.
        const uint32_t word =
            argc == 3 ? GR_Colour_WithAlpha(Arg_GetUInt32(args, 1), Arg_GetFloat(args, 2)) : 0;
        return ShaderVertexBuffer_Word(result, argc, args, name, word, 3);
    }
    ShaderVertexBuffer_Word(result, argc, args, name, argc == 2 ? Arg_GetUInt32(args, 1) : 0, 2);
}

// The writers' common case: plain reals (what compiled code passes) in the right count and a
// result with nothing to release, handed to the shared common case of Buffer_Vertex.h. False,
// with nothing done, for everything else, which the general writers do from the start.
[[gnu::always_inline]] inline bool ShaderVertexBuffer_Reals(RValue& result, int argc, const RValue* args,
                                                            int n, double* values)
{
    // Here n includes the buffer id. A result that owns something is declined because
    // ShaderVertexBuffer_Written overwrites its fields directly, which would drop the resource
    // without releasing it.
    if (argc != n || result.OwnsResource()) return false;
    for (int i = 0; i < n; ++i) {
        // Any other kind, even another numeric one, is declined. Some of values may be filled by
        // then, but the caller discards them, and result is still untouched.
        if (args[i].Kind() != VALUE_REAL) return false;
        values[i] = args[i].m_real;
    }
    return true;
}

// Finishes the short path: after a successful write it stores a real 0, and otherwise leaves
// result alone for the general path. Setting the fields directly is right only after
// ShaderVertexBuffer_Reals has accepted this result.
[[gnu::always_inline]] inline bool ShaderVertexBuffer_Written(RValue& result, bool written)
{
    if (!written) return false;
    result.m_real = 0;
    result.m_flags = 0;
    result.m_kind = VALUE_REAL;
    return true;
}

// N is the element size in bytes. For N = 12 the array has 12 / 4 + 1 = 4 places: v[0] is the
// buffer id and v + 1 points at the three components. The && matters, since the write may run only
// once the count and kinds have been accepted.
template <int N>
[[gnu::always_inline]] inline bool ShaderVertexBuffer_FastFloats(RValue& result, int argc, const RValue* args,
                                                                 int usage, int type)
{
    double v[N / 4 + 1];
    return ShaderVertexBuffer_Reals(result, argc, args, N / 4 + 1, v) &&
           ShaderVertexBuffer_Written(result, VertexBuffer_WriteRealFloats<N>(v[0], v + 1, usage, type));
}

// The unchecked writers store the element where the next byte goes, whatever the format says.
void ShaderVertexBuffer_Unchecked(RValue& result, RValue* args, int count)
{
    RValue_SetReal(&result, 0);
    float v[4] = {};
    for (int i = 0; i < count; ++i) v[i] = Arg_GetFloat(args, i + 1);
    // Four bytes a float, so a count of 3 stores 12 bytes. Neither argc nor the format is looked
    // at, so args must hold the id and count values.
    VertexBuffer_WriteUnchecked(Arg_GetInt32(args, 0), v, 4 * count);
}
}  // namespace

void F_vertex_create_buffer(RValue& result, CInstance*, CInstance*, int argc, RValue*)
{
    // Remains the answer when the count is refused; otherwise the new id replaces it.
    RValue_SetReal(&result, -1);
    if (argc != 0) return ShaderVertexBuffer_Fatal("vertex_create_buffer: Illegal argument count");
    RValue_SetReal(&result, VertexBuffer_Create(32768));
}

void F_vertex_create_buffer_ext(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const uint32_t size = Arg_GetUInt32(args, 0);
    // Small sizes are raised to 256: 0 and 100 both ask for 256, while 300 is passed as it is.
    RValue_SetReal(&result, VertexBuffer_Create(size < 256 ? 256 : size));
}

void F_vertex_create_buffer_from_buffer(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    RValue_SetReal(&result, -1);
    if (argc != 2)
        return ShaderVertexBuffer_Fatal("vertex_create_buffer_from_buffer: Illegal argument count");
    // The false and the two zeros stand where the _ext form passes true and its two further
    // arguments.
    RValue_SetReal(&result,
                   VertexBuffer_CreateFromBuffer("vertex_create_buffer_from_buffer", Arg_GetInt32(args, 0),
                                                 Arg_GetInt32(args, 1), false, 0, 0));
}

void F_vertex_create_buffer_from_buffer_ext(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    RValue_SetReal(&result, -1);
    if (argc != 4)
        return ShaderVertexBuffer_Fatal("vertex_create_buffer_from_buffer_ext: Illegal argument count");
    RValue_SetReal(&result, VertexBuffer_CreateFromBuffer("vertex_create_buffer_from_buffer_ext",
                                                          Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), true,
                                                          Arg_GetInt32(args, 2), Arg_GetInt32(args, 3)));
}

void F_vertex_delete_buffer(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    // Nothing replaces this value, so the script gets -1 after a successful delete as well.
    RValue_SetReal(&result, -1);
    if (argc != 1) return ShaderVertexBuffer_Fatal("vertex_delete_buffer: Illegal argument count");
    if (!VertexBuffer_Delete(Arg_GetInt32(args, 0)))
        ShaderVertexBuffer_Fatal("vertex_delete_buffer: Invalid vertex buffer specified");
}

void F_vertex_begin(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    VertexBuffer_Begin(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1));
}

void F_vertex_end(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    VertexBuffer_End(Arg_GetInt32(args, 0));
}

// The checked float writers follow this pattern. The template size must agree with the type, here
// 8 bytes for two floats, since both describe the same element. The name goes only to the general
// path, which does the reporting.
void F_vertex_position(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (ShaderVertexBuffer_FastFloats<8>(result, argc, args, kVFUsagePosition, kVFTypeFloat2)) return;
    ShaderVertexBuffer_FloatsGeneral(result, argc, args, "vertex_position", kVFUsagePosition, kVFTypeFloat2);
}

void F_vertex_position_3d(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (ShaderVertexBuffer_FastFloats<12>(result, argc, args, kVFUsagePosition, kVFTypeFloat3)) return;
    ShaderVertexBuffer_FloatsGeneral(result, argc, args, "vertex_position_3d", kVFUsagePosition,
                                     kVFTypeFloat3);
}

void F_vertex_colour(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    // Buffer id, colour and alpha, in the order of the script's arguments.
    double v[3];
    if (ShaderVertexBuffer_Reals(result, argc, args, 3, v) &&
        ShaderVertexBuffer_Written(result, VertexBuffer_WriteRealColour(v[0], v[1], v[2])))
        return;
    ShaderVertexBuffer_WordGeneral(result, argc, args, "vertex_colour", true);
}

// The alpha is already part of the word, so there is one value after the id where vertex_colour
// takes two.
void F_vertex_argb(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    double v[2];
    if (ShaderVertexBuffer_Reals(result, argc, args, 2, v) &&
        ShaderVertexBuffer_Written(result, VertexBuffer_WriteRealArgb(v[0], v[1])))
        return;
    ShaderVertexBuffer_WordGeneral(result, argc, args, "vertex_argb", false);
}

// Same size and type as vertex_position; only the usage tells the two apart.
void F_vertex_texcoord(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (ShaderVertexBuffer_FastFloats<8>(result, argc, args, kVFUsageTexcoord, kVFTypeFloat2)) return;
    ShaderVertexBuffer_FloatsGeneral(result, argc, args, "vertex_texcoord", kVFUsageTexcoord, kVFTypeFloat2);
}

void F_vertex_normal(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (ShaderVertexBuffer_FastFloats<12>(result, argc, args, kVFUsageNormal, kVFTypeFloat3)) return;
    ShaderVertexBuffer_FloatsGeneral(result, argc, args, "vertex_normal", kVFUsageNormal, kVFTypeFloat3);
}

// The numbered float writers and vertex_ubyte4 pass usage 0, where the named writers pass a
// kVFUsage constant.
void F_vertex_float1(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (ShaderVertexBuffer_FastFloats<4>(result, argc, args, 0, kVFTypeFloat1)) return;
    ShaderVertexBuffer_FloatsGeneral(result, argc, args, "vertex_float1", 0, kVFTypeFloat1);
}

void F_vertex_float2(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (ShaderVertexBuffer_FastFloats<8>(result, argc, args, 0, kVFTypeFloat2)) return;
    ShaderVertexBuffer_FloatsGeneral(result, argc, args, "vertex_float2", 0, kVFTypeFloat2);
}

void F_vertex_float3(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (ShaderVertexBuffer_FastFloats<12>(result, argc, args, 0, kVFTypeFloat3)) return;
    ShaderVertexBuffer_FloatsGeneral(result, argc, args, "vertex_float3", 0, kVFTypeFloat3);
}

// The largest element: 16 bytes, so five arguments with the id.
void F_vertex_float4(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (ShaderVertexBuffer_FastFloats<16>(result, argc, args, 0, kVFTypeFloat4)) return;
    ShaderVertexBuffer_FloatsGeneral(result, argc, args, "vertex_float4", 0, kVFTypeFloat4);
}

// Has no short path; plain reals go through the argument conversion and the count test as well.
void F_vertex_ubyte4(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    RValue_SetReal(&result, 0);
    if (!ShaderVertexBuffer_Count(argc, 5)) return;
    uint8_t v[4];
    // The cast keeps the low eight bits: 255 stays 255, 256 becomes 0 and 300 becomes 44. The
    // bytes are stored in argument order.
    for (int i = 0; i < 4; ++i) v[i] = uint8_t(Arg_GetUInt32(args, i + 1));
    VertexBuffer_WriteElement<4>("vertex_ubyte4", Arg_GetInt32(args, 0), 0, kVFTypeUByte4, v);
}

void F_vertex_submit(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    RValue_SetReal(&result, -1);
    if (argc != 3) return ShaderVertexBuffer_Fatal("vertex_submit: Illegal argument count");
    const int id = Arg_GetInt32(args, 0);
    const VertexBuffer* b = Vertex_GetBuffer(id);
    if (!b) return ShaderVertexBuffer_Fatal("vertex_submit: Illegal vertex buffer specified.");
    // A content format of -1 means that there are no finished vertices to draw, so a buffer that
    // was begun but not yet ended for the first time is stopped here.
    if (b->m_contentFormat == -1)
        return ShaderVertexBuffer_Fatal("vertex_submit: Must finish with vertex_end() before submitting.");
    const int primitive = Arg_GetInt32(args, 1);
    // A frozen buffer takes primitives up to the triangle strip, and one that is not frozen up to
    // the triangle fan. As a range test it relies on the numeric order of the kPrim constants.
    if (primitive < kPrimPointList || primitive > (b->m_frozen ? kPrimTriangleStrip : kPrimTriangleFan))
        return ShaderVertexBuffer_Fatal("vertex_submit: Primitive type error.");
    // The result stays -1 after a submit that went through, so it does not tell success from
    // failure.
    VertexBuffer_Submit(id, primitive, Arg_GetPtr(args, 2));
}

void F_vertex_freeze(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    RValue_SetReal(&result, -1);
    if (argc != 1) return ShaderVertexBuffer_Fatal("vertex_freeze: Illegal argument count");
    const int id = Arg_GetInt32(args, 0);
    const VertexBuffer* b = Vertex_GetBuffer(id);
    // A second freeze gets the same message as an unknown id. The null test must stay first, as
    // the right side reads through b.
    if (!b || b->m_frozen) return ShaderVertexBuffer_Fatal("vertex_freeze: Illegal vertex buffer specified.");
    // Anything but -1 means that a vertex_begin is still open, and its vertices must be finished
    // before the buffer is frozen.
    if (b->m_buildingFormat != -1)
        return ShaderVertexBuffer_Fatal("vertex_freeze: must end the vertex builder first");
    VertexBuffer_Freeze(id);
}

void F_vertex_get_number(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    // An unknown buffer answers 0 here but -1 in vertex_get_buffer_size, so a script cannot tell
    // it from an empty one by the number.
    RValue_SetReal(&result, 0);
    if (argc != 1) return ShaderVertexBuffer_Fatal("vertex_get_number: Illegal argument count");
    const VertexBuffer* b = Vertex_GetBuffer(Arg_GetInt32(args, 0));
    if (!b) return ShaderVertexBuffer_Fatal("vertex_get_number: specified vertex buffer doesn't exists");
    RValue_SetReal(&result, b->m_vertexCount);
}

void F_vertex_get_buffer_size(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetReal(&result, -1);
    const VertexBuffer* b = Vertex_GetBuffer(Arg_GetInt32(args, 0));
    if (!b) return Runtime_Error("Vertex Buffer index is out of range");
    // This is m_capacity, not a size worked out from the vertices written.
    RValue_SetReal(&result, double(b->m_capacity));
}

// ---- the unchecked set, bound by release mode ----

void F_vertex_position_unchecked(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // Calls a writer made for two floats instead of going through ShaderVertexBuffer_Unchecked,
    // and does not touch result.
    VertexBuffer_WriteFloat2(Arg_GetInt32(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2));
}

// Also bound for vertex_normal and vertex_float3, which store the same 12 bytes, so a change here
// changes all three.
void F_vertex_position_3d_unchecked(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ShaderVertexBuffer_Unchecked(result, args, 3);
}

void F_vertex_colour_unchecked(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetReal(&result, 0);
    VertexBuffer_WriteColour(Arg_GetInt32(args, 0), Arg_GetUInt32(args, 1), Arg_GetFloat(args, 2));
}

void F_vertex_argb_unchecked(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetReal(&result, 0);
    VertexBuffer_WriteArgb(Arg_GetInt32(args, 0), Arg_GetUInt32(args, 1));
}

void F_vertex_float1_unchecked(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ShaderVertexBuffer_Unchecked(result, args, 1);
}

// Serves vertex_texcoord as well as vertex_float2, both 8 bytes.
void F_vertex_float2_unchecked(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ShaderVertexBuffer_Unchecked(result, args, 2);
}

void F_vertex_float4_unchecked(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ShaderVertexBuffer_Unchecked(result, args, 4);
}

void F_vertex_ubyte4_unchecked(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetReal(&result, 0);
    // The four values are passed on without a cast here, where the checked form narrows them
    // itself.
    VertexBuffer_WriteUByte4(Arg_GetInt32(args, 0), Arg_GetUInt32(args, 1), Arg_GetUInt32(args, 2),
                             Arg_GetUInt32(args, 3), Arg_GetUInt32(args, 4));
}

// The script must keep the rules that F_vertex_submit tests: an existing buffer that has been
// ended, and a primitive in the range for its frozen state.
void F_vertex_submit_unchecked(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetReal(&result, -1);
    VertexBuffer_Submit(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), Arg_GetPtr(args, 2));
}

// Relies on the buffer existing, being ended and not being frozen yet, as F_vertex_freeze would
// have tested.
void F_vertex_freeze_unchecked(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetReal(&result, -1);
    VertexBuffer_Freeze(Arg_GetInt32(args, 0));
}

// The counts include the buffer id and must agree with the count the function itself tests, as
// with the 5 of vertex_float4. Both spellings of colour lead to one function.
const TBuiltinReg kVertexBufferBuiltins[] = {
    {"vertex_create_buffer", F_vertex_create_buffer, 0},
    {"vertex_create_buffer_ext", F_vertex_create_buffer_ext, 1},
    {"vertex_create_buffer_from_buffer", F_vertex_create_buffer_from_buffer, 2},
    {"vertex_create_buffer_from_buffer_ext", F_vertex_create_buffer_from_buffer_ext, 4},
    {"vertex_delete_buffer", F_vertex_delete_buffer, 1},
    {"vertex_begin", F_vertex_begin, 2},
    {"vertex_end", F_vertex_end, 1},
    {"vertex_position", F_vertex_position, 3},
    {"vertex_position_3d", F_vertex_position_3d, 4},
    {"vertex_colour", F_vertex_colour, 3},
    {"vertex_color", F_vertex_colour, 3},
    {"vertex_argb", F_vertex_argb, 2},
    {"vertex_texcoord", F_vertex_texcoord, 3},
    {"vertex_normal", F_vertex_normal, 4},
    {"vertex_float1", F_vertex_float1, 2},
    {"vertex_float2", F_vertex_float2, 3},
    {"vertex_float3", F_vertex_float3, 4},
    {"vertex_float4", F_vertex_float4, 5},
    {"vertex_ubyte4", F_vertex_ubyte4, 5},
    {"vertex_submit", F_vertex_submit, 3},
    {"vertex_freeze", F_vertex_freeze, 1},
    {"vertex_get_number", F_vertex_get_number, 1},
    {"vertex_get_buffer_size", F_vertex_get_buffer_size, 1},
};
const size_t kVertexBufferBuiltinCount = sizeof kVertexBufferBuiltins / sizeof kVertexBufferBuiltins[0];

void VertexBuffer_RegisterFunctions()
{
    // The table goes first, because the variants below are attached to built-ins by name.
    Code_Function_RegisterTable(kVertexBufferBuiltins, kVertexBufferBuiltinCount);
    // One script name with its two bodies. Both must accept the same arguments, since the same
    // script call may reach either.
    struct Variant
    {
        const char* name;
        TBuiltinFn checked, unchecked;
    };
    // The writers of one element size share an unchecked body: it never looks at the format.
    static const Variant kVariants[] = {
        {"vertex_position", F_vertex_position, F_vertex_position_unchecked},
        {"vertex_position_3d", F_vertex_position_3d, F_vertex_position_3d_unchecked},
        {"vertex_colour", F_vertex_colour, F_vertex_colour_unchecked},
        {"vertex_color", F_vertex_colour, F_vertex_colour_unchecked},
        {"vertex_argb", F_vertex_argb, F_vertex_argb_unchecked},
        {"vertex_texcoord", F_vertex_texcoord, F_vertex_float2_unchecked},
        {"vertex_normal", F_vertex_normal, F_vertex_position_3d_unchecked},
        {"vertex_float1", F_vertex_float1, F_vertex_float1_unchecked},
        {"vertex_float2", F_vertex_float2, F_vertex_float2_unchecked},
        {"vertex_float3", F_vertex_float3, F_vertex_position_3d_unchecked},
        {"vertex_float4", F_vertex_float4, F_vertex_float4_unchecked},
        {"vertex_ubyte4", F_vertex_ubyte4, F_vertex_ubyte4_unchecked},
        {"vertex_submit", F_vertex_submit, F_vertex_submit_unchecked},
        {"vertex_freeze", F_vertex_freeze, F_vertex_freeze_unchecked},
    };
    // Names left out of the list, such as vertex_begin and vertex_get_number, get no second form.
    // Each spelling needs its own row: without the one for vertex_color, that name would have no
    // unchecked form while vertex_colour had one.
    for (const Variant& v : kVariants) Code_Function_SetVariants(v.name, v.checked, v.unchecked);
}
