// The GPU state members: render and sampler states with their stack, the whole state as a
// ds_map, and the batch and texture flushes; the registrar of the whole family.
#include "Files/Function/Function_D3D.h"

#include "Files/Base/Console.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Debug/Debug_NetworkInterface.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Matrix_Class.h"
#include "Files/Graphics_API/GPUState_Class.h"
#include "Files/Graphics_API/Graphics_View.h"
#include "Files/Graphics_API/VertexBuilderM.h"
#include "Main/Quillborn_Settings.h"
#include "Files/Support/Support_DS.h"
#include "Files/Support/Support_DS_Map.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace {
// Slot numbers passed to g_GPUState for render states. kRenderKeys below repeats the same numbers
// as literals, so a change here has to be made there too.
enum : int {
    kRSZTest = 1,
    kRSZWrite = 4,
    kRSAlphaTest = 5,
    kRSSrcBlend = 6,
    kRSDestBlend = 7,
    kRSCull = 8,
    kRSZFunc = 9,
    kRSAlphaRef = 10,
    kRSAlphaFunc = 11,
    kRSBlendEnable = 12,
    kRSFog = 13,
    kRSFogColour = 15,
    kRSFogStart = 17,
    kRSFogEnd = 18,
    kRSColourWrite = 24,
    kRSSepAlpha = 33,
    kRSSrcBlendAlpha = 34,
    kRSDestBlendAlpha = 35
};
// Slot numbers for the per-stage sampler states, repeated as literals in kSamplerKeys.
enum : int {
    kSSMag = 0,
    kSSMin = 1,
    kSSAddressU = 2,
    kSSAddressV = 3,
    kSSMipFilter = 4,
    kSSMinMip = 5,
    kSSMaxMip = 6,
    kSSMipBias = 7,
    kSSMaxAniso = 8,
    kSSMipEnable = 9
};

// Ties a ds_map key to a state slot. Slots hold 32-bit words; isFloat marks those whose word is
// the bit pattern of a float, which must be converted by bits and not by value.
struct TStateKey
{
    const char* key;
    int index;
    bool isFloat;
};
// These strings are what gpu_get_state writes and what gpu_set_state accepts, so renaming one
// breaks maps that scripts have saved under the old key.
const TStateKey kRenderKeys[] = {
    {"blendenable", 12, false},    {"ztestenable", 1, false},     {"zfunc", 9, false},
    {"zwriteenable", 4, false},    {"fogenable", 13, false},      {"fogcolor", 15, false},
    {"fogstart", 17, true},        {"fogend", 18, true},          {"cullmode", 8, false},
    {"srcblend", 6, false},        {"destblend", 7, false},       {"srcblendalpha", 34, false},
    {"destblendalpha", 35, false}, {"sepalphaenable", 33, false}, {"colorwriteenable", 24, false},
    {"alphatestenable", 5, false}, {"alphatestref", 10, false},   {"alphatestfunc", 11, false},
};
// These are prefixes: the stage number is appended to form the full key, as in "addressu2". None
// of them is the beginning of another, and D3D_ApplyKey relies on that because it stops at the
// first prefix that fits.
const TStateKey kSamplerKeys[] = {
    {"magfilter", 0, false}, {"minfilter", 1, false}, {"mipfilter", 4, false}, {"addressu", 2, false},
    {"addressv", 3, false},  {"mipmip", 5, true},     {"maxmip", 6, true},     {"mipbias", 7, true},
    {"maxaniso", 8, false},  {"mipenable", 9, false},
};

void D3D_Real(RValue& r, double v)
{
    RValue_SetReal(&r, v);
}
// Returns the stored word as a plain number. That is right for flags, enumerations and colours;
// the fog distances hold float bits and go through GPUState_BitsFloat instead.
double D3D_RS(int index)
{
    return double(g_GPUState.GetRenderState(index));
}
// With isFloat the word is reinterpreted as a float. A bias of 1.0 is stored as 0x3F800000 and
// would come back as 1065353216 if it were converted by value.
double D3D_SS(int stage, int kind, bool isFloat = false)
{
    const uint32_t v = g_GPUState.GetSamplerState(stage, kind);
    return isFloat ? double(GPUState_BitsFloat(v)) : double(v);
}
// Negative stages fail here. That matters because D3D_SetSampler takes a negative stage to mean
// all of them.
bool D3D_StageOk(int stage)
{
    return stage >= 0 && stage < kGPUSamplerStages;
}
// The argument count must be n; otherwise the message is reported.
bool D3D_Count(int argc, int n, const char* message)
{
    if (argc == n) return true;
    Error_ReportFatal(message, false);
    return false;
}
void D3D_WrongCount(const char* name)
{
    // snprintf cuts an overlong name to fit and still terminates the text.
    char text[128];
    std::snprintf(text, sizeof text, "%s() - wrong number of parameters", name);
    Error_ReportFatal(text, false);
}

// The values of a member that takes n separate values or one array of them (at least n
// values when atLeast). False after the member's report.
bool D3D_Values(int argc, RValue* a, int n, bool atLeast, const char* countMessage, const char* arrayMessage,
                RValue* out[])
{
    // A single argument is taken to be the array form. That is unambiguous because the callers ask
    // for 2 or 4 values, so one separate value is never a valid call.
    if (argc == 1) {
        // A non-array gets length -1 and so falls into the same report as an array of the wrong
        // size. For n = 2 with atLeast, three elements pass and the first two are used; for n = 4
        // without it, five are refused.
        const int len = a[0].Kind() == VALUE_ARRAY ? Array_Length(&a[0]) : -1;
        if (len < 0 || (atLeast ? len < n : len != n)) {
            Error_ReportFatal(arrayMessage, false);
            return false;
        }
        // The out pointers refer to the caller's own values, not to copies, and both forms fill
        // them alike. Callers then read each one as argument 0 of its pointer.
        for (int i = 0; i < n; ++i) out[i] = Array_ElementPtr(&a[0], i);
        return true;
    }
    if (argc != n) {
        Error_ReportFatal(countMessage, false);
        return false;
    }
    for (int i = 0; i < n; ++i) out[i] = &a[i];
    return true;
}

// ---- getters ----
#define D3D_GETTER(fn, message, expr)                             \
    void fn(RValue& r, CInstance*, CInstance*, int argc, RValue*) \
    {                                                             \
        D3D_Real(r, 0);                                           \
        if (D3D_Count(argc, 0, message)) D3D_Real(r, (expr));     \
    }
// These getters answer 0 on a wrong count and look at the state only after the count is accepted.
// On/off states are folded to 0 or 1, while the others return the stored word. The texture pair
// reads stage 0 alone: linear filtering is judged by the magnify filter being 1, repeat by address
// mode 0, matching the values the setters store.
D3D_GETTER(F_gpu_get_blendenable, "gpu_get_blendenable() - shouldn't take any arguments",
           D3D_RS(kRSBlendEnable) != 0 ? 1 : 0)
D3D_GETTER(F_gpu_get_ztestenable, "gpu_get_ztestenable() - shouldn't take any arguments",
           D3D_RS(kRSZTest) != 0 ? 1 : 0)
D3D_GETTER(F_gpu_get_zfunc, "gpu_get_zfunc() - shouldn't take any arguments", D3D_RS(kRSZFunc))
D3D_GETTER(F_gpu_get_zwriteenable, "gpu_get_zwriteenable() - shouldn't take any arguments",
           D3D_RS(kRSZWrite) != 0 ? 1 : 0)
D3D_GETTER(F_gpu_get_cullmode, "gpu_get_cullmode() - shouldn't take any arguments", D3D_RS(kRSCull))
D3D_GETTER(F_gpu_get_blendmode_src, "gpu_get_blendmode_src() - shouldn't take any arguments",
           D3D_RS(kRSSrcBlend))
D3D_GETTER(F_gpu_get_blendmode_dest, "gpu_get_blendmode_dest() - shouldn't take any arguments",
           D3D_RS(kRSDestBlend))
D3D_GETTER(F_gpu_get_blendmode_srcalpha, "gpu_get_blendmode_srcalpha() - shouldn't take any arguments",
           D3D_RS(kRSSrcBlendAlpha))
D3D_GETTER(F_gpu_get_blendmode_destalpha, "gpu_get_blendmode_destalpha() - shouldn't take any arguments",
           D3D_RS(kRSDestBlendAlpha))
D3D_GETTER(F_gpu_get_alphatestenable, "gpu_get_alphatestenable() - shouldn't take any arguments",
           D3D_RS(kRSAlphaTest) != 0 ? 1 : 0)
D3D_GETTER(F_gpu_get_alphatestref, "gpu_get_alphatestref() - shouldn't take any arguments",
           D3D_RS(kRSAlphaRef))
D3D_GETTER(F_gpu_get_alphatestfunc, "gpu_get_alphatestfunc() - shouldn't take any arguments",
           D3D_RS(kRSAlphaFunc))
D3D_GETTER(F_gpu_get_texfilter, "gpu_get_texfilter() - shouldn't take any arguments",
           D3D_SS(0, kSSMag) == 1 ? 1 : 0)
D3D_GETTER(F_gpu_get_texrepeat, "gpu_get_texrepeat() - shouldn't take any arguments",
           D3D_SS(0, kSSAddressU) == 0 ? 1 : 0)
#undef D3D_GETTER

// Stage-0 sampler getters preset to -1.
#define D3D_SGETTER(fn, message, kind, isFloat)                                 \
    void fn(RValue& r, CInstance*, CInstance*, int argc, RValue*)               \
    {                                                                           \
        D3D_Real(r, -1);                                                        \
        if (D3D_Count(argc, 0, message)) D3D_Real(r, D3D_SS(0, kind, isFloat)); \
    }
D3D_SGETTER(F_gpu_get_tex_mip_filter, "gpu_get_texmipfilter() - shouldn't take any arguments", kSSMipFilter,
            false)
D3D_SGETTER(F_gpu_get_tex_mip_bias, "gpu_get_texmipbias() - shouldn't take any parameters", kSSMipBias, true)
D3D_SGETTER(F_gpu_get_tex_min_mip, "gpu_get_texminmip() - shouldn't take any parameters", kSSMinMip, true)
D3D_SGETTER(F_gpu_get_tex_max_mip, "gpu_get_texmaxmip() - shouldn't take any parameters", kSSMaxMip, true)
D3D_SGETTER(F_gpu_get_tex_max_aniso, "gpu_get_texmaxaniso() - shouldn't take any parameters", kSSMaxAniso,
            false)
D3D_SGETTER(F_gpu_get_tex_mip_enable, "gpu_get_texmipenable() - shouldn't take any parameters", kSSMipEnable,
            false)
#undef D3D_SGETTER

// Per-stage sampler getters; a stage outside 0..7 keeps the preset silently.
#define D3D_STGETTER(fn, message, preset, expr)                     \
    void fn(RValue& r, CInstance*, CInstance*, int argc, RValue* a) \
    {                                                               \
        D3D_Real(r, preset);                                        \
        if (!D3D_Count(argc, 1, message)) return;                   \
        const int stage = Arg_GetInt32(a, 0);                       \
        if (D3D_StageOk(stage)) D3D_Real(r, (expr));                \
    }
D3D_STGETTER(F_gpu_get_texfilter_ext,
             "gpu_get_texfilter_ext() - wrong number of arguments - should take stage index", 0,
             D3D_SS(stage, kSSMag) == 1 ? 1 : 0)
D3D_STGETTER(F_gpu_get_texrepeat_ext,
             "gpu_get_texrepeat_ext() - wrong number of arguments - should take stage index", 0,
             D3D_SS(stage, kSSAddressU) == 0 ? 1 : 0)
D3D_STGETTER(F_gpu_get_tex_mip_filter_ext,
             "gpu_get_texmipfilter_ext() - incorrect number of parameters, should take stage index", -1,
             D3D_SS(stage, kSSMipFilter))
D3D_STGETTER(F_gpu_get_tex_mip_bias_ext,
             "gpu_get_texmipbias_ext() - incorrect number of parameters, should take stage index", -1,
             D3D_SS(stage, kSSMipBias, true))
D3D_STGETTER(F_gpu_get_tex_min_mip_ext,
             "gpu_get_texminmip_ext() - incorrect number of parameters, should take stage index", -1,
             D3D_SS(stage, kSSMinMip, true))
D3D_STGETTER(F_gpu_get_tex_max_mip_ext, "gpu_get_texmaxmip_ext() - should take stage index", -1,
             D3D_SS(stage, kSSMaxMip, true))
D3D_STGETTER(F_gpu_get_tex_max_aniso_ext, "gpu_get_texmaxaniso_ext() - should take stage index", -1,
             D3D_SS(stage, kSSMaxAniso))
D3D_STGETTER(F_gpu_get_tex_mip_enable_ext, "gpu_get_texmipenable_ext() - should take stage index", -1,
             D3D_SS(stage, kSSMipEnable))
#undef D3D_STGETTER

void F_gpu_get_fog(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    // Same order as the arguments of gpu_set_fog: enable, colour, start, end. The colour is
    // returned as stored, with the top byte gpu_set_fog fills in, so a colour set as 255 reads
    // back as 4278190335. The two distances are stored as float bits and need the bit conversion.
    const double v[4] = {D3D_RS(kRSFog) != 0 ? 1.0 : 0.0, D3D_RS(kRSFogColour),
                         double(GPUState_BitsFloat(g_GPUState.GetRenderState(kRSFogStart))),
                         double(GPUState_BitsFloat(g_GPUState.GetRenderState(kRSFogEnd)))};
    Function_ReturnRealArray(r, 4, v);
}
// Works backwards from the blend factors to the mode number, as the inverse of
// F_gpu_set_blendmode. The two tables must be kept in step.
int D3D_BlendMode()
{
    const uint32_t s = g_GPUState.GetRenderState(kRSSrcBlend), d = g_GPUState.GetRenderState(kRSDestBlend);
    // A named mode uses the same factors for colour and alpha, so any difference between them
    // means that no mode number fits.
    if (g_GPUState.GetRenderState(kRSSrcBlendAlpha) != s || g_GPUState.GetRenderState(kRSDestBlendAlpha) != d)
        return -1;
    // The known pairs are 5/6 for mode 0, 5/2 for mode 1, 5/4 for mode 2 and 1/4 for mode 3. Any
    // other pair set through the _ext calls gives -1.
    if (s == 5 && d == 6) return 0;
    if (s == 5 && d == 2) return 1;
    if (s == 5 && d == 4) return 2;
    if (s == 1 && d == 4) return 3;
    return -1;
}
// The answer -1 stands both for a wrong argument count, which is reported, and for a combination
// of factors that has no mode number.
void F_gpu_get_blendmode(RValue& r, CInstance*, CInstance*, int argc, RValue*)
{
    D3D_Real(r, -1);
    if (D3D_Count(argc, 0, "gpu_get_blendmode() - shouldn't take any arguments"))
        D3D_Real(r, D3D_BlendMode());
}
void F_gpu_get_blendmode_ext(RValue& r, CInstance*, CInstance*, int argc, RValue*)
{
    D3D_Real(r, -1);
    if (!D3D_Count(argc, 0, "gpu_get_blendmode_ext() - shouldn't take any arguments")) return;
    // Source then destination, the order gpu_set_blendmode_ext takes. The alpha factors are left
    // out, so a separate-alpha setup needs the sepalpha form to be read in full.
    const double v[2] = {D3D_RS(kRSSrcBlend), D3D_RS(kRSDestBlend)};
    Function_ReturnRealArray(r, 2, v);
}
void F_gpu_get_blendmode_ext_sepalpha(RValue& r, CInstance*, CInstance*, int argc, RValue*)
{
    D3D_Real(r, -1);
    if (!D3D_Count(argc, 0, "gpu_get_blendmode_ext_sepalpha() - shouldn't take any arguments")) return;
    // Colour source, colour destination, alpha source, alpha destination: the four values
    // gpu_set_blendmode_ext_sepalpha takes, in the same order.
    const double v[4] = {D3D_RS(kRSSrcBlend), D3D_RS(kRSDestBlend), D3D_RS(kRSSrcBlendAlpha),
                         D3D_RS(kRSDestBlendAlpha)};
    Function_ReturnRealArray(r, 4, v);
}
void F_gpu_get_colorwriteenable(RValue& r, CInstance*, CInstance*, int argc, RValue*)
{
    D3D_Real(r, 0);
    if (!D3D_Count(argc, 0, "gpu_get_colorwriteenable_r() - shouldn't take any arguments")) return;
    const uint32_t m = g_GPUState.GetRenderState(kRSColourWrite);
    // Unpacks the mask lowest bit first, the reverse of the setter. A mask of 13 (binary 1101)
    // gives 1, 0, 1, 1.
    const double v[4] = {double(m & 1), double((m >> 1) & 1), double((m >> 2) & 1), double((m >> 3) & 1)};
    Function_ReturnRealArray(r, 4, v);
}

// ---- setters ----
void D3D_SetRS(int index, uint32_t v)
{
    g_GPUState.SetRenderState(index, v);
}
// Builds a setter for one render state from one argument. The read expression names the parameter
// a, so it works only inside the macro body. When message is null the report is composed from
// name; otherwise name is unused, which is why those uses pass an empty one. The result is -1 on
// success too.
#define D3D_SETTER(fn, name, message, index, read)                  \
    void fn(RValue& r, CInstance*, CInstance*, int argc, RValue* a) \
    {                                                               \
        D3D_Real(r, -1);                                            \
        if (argc != 1) {                                            \
            if (message)                                            \
                Error_ReportFatal(message, false);                  \
            else                                                    \
                D3D_WrongCount(name);                               \
            return;                                                 \
        }                                                           \
        D3D_SetRS(index, uint32_t(read));                           \
    }
// The blend and depth-test flags store the integer as given, while depth-write and alpha-test
// reduce it to 0 or 1 first. The getters fold to 0 or 1 in either case: gpu_set_ztestenable(2)
// stores 2 and gpu_get_ztestenable answers 1.
D3D_SETTER(F_gpu_set_blendenable, "gpu_set_blendenable", nullptr, kRSBlendEnable, Arg_GetInt32(a, 0))
D3D_SETTER(F_gpu_set_ztestenable, "gpu_set_ztestenable", nullptr, kRSZTest, Arg_GetInt32(a, 0))
D3D_SETTER(F_gpu_set_zfunc, "", "gpu_set_zfunc() - should be passed a single parameter", kRSZFunc,
           Arg_GetInt32(a, 0))
D3D_SETTER(F_gpu_set_zwriteenable, "gpu_set_zwriteenable", nullptr, kRSZWrite, Arg_GetBool(a, 0) ? 1 : 0)
D3D_SETTER(F_gpu_set_cullmode, "", "gpu_set_cullmode() - should be passed a single parameter", kRSCull,
           Arg_GetInt32(a, 0))
D3D_SETTER(F_gpu_set_alphatestenable, "gpu_set_alphatestenable", nullptr, kRSAlphaTest,
           Arg_GetBool(a, 0) ? 1 : 0)
D3D_SETTER(
    F_gpu_set_alphatestref, "",
    "gpu_set_alphatestref() - wrong number of parameters (takes a single alpha value (0-255) parameter)",
    kRSAlphaRef, Arg_GetInt32(a, 0))
D3D_SETTER(F_gpu_set_alphatestfunc, "", "gpu_set_alphatestfunc() - should be passed a single parameter",
           kRSAlphaFunc, Arg_GetInt32(a, 0))
#undef D3D_SETTER

void D3D_SetBlend(uint32_t s, uint32_t d, uint32_t sa, uint32_t da, uint32_t separate)
{
    // All four factors are written even when alpha isn't separate. D3D_BlendMode compares the
    // colour and alpha pairs, so leaving old alpha factors behind would make it answer -1 after an
    // ordinary mode change.
    D3D_SetRS(kRSSrcBlend, s);
    D3D_SetRS(kRSDestBlend, d);
    D3D_SetRS(kRSSrcBlendAlpha, sa);
    D3D_SetRS(kRSDestBlendAlpha, da);
    D3D_SetRS(kRSSepAlpha, separate);
}
void F_gpu_set_blendmode(RValue& r, CInstance*, CInstance*, int argc, RValue* a)
{
    D3D_Real(r, -1);
    if (!D3D_Count(argc, 1, "gpu_set_blendmode() - should be passed a single parameter")) return;
    // Mode 0 is the starting pair, and an unknown mode number falls through to it. Mode 3 is the
    // one case that also changes the source factor.
    uint32_t s = 5, d = 6;
    switch (Arg_GetInt32(a, 0)) {
        case 1:
            d = 2;
            break;
        case 2:
            d = 4;
            break;
        case 3:
            s = 1, d = 4;
            break;
        default:
            break;
    }
    // The colour factors are used again for alpha and separate alpha is switched off, which undoes
    // an earlier sepalpha call.
    D3D_SetBlend(s, d, s, d, 0);
}
void F_gpu_set_blendmode_ext(RValue& r, CInstance*, CInstance*, int argc, RValue* a)
{
    D3D_Real(r, -1);
    RValue* v[2];
    // An array longer than two is accepted here and its extra elements are ignored; the four-value
    // setters want the exact length.
    if (!D3D_Values(argc, a, 2, true, "gpu_set_blendmode_ext() - should be passed two parameters",
                    "gpu_set_blendmode_ext() - invalid array (must be 2 values)", v))
        return;
    // The factors go in without a range check and apply to colour and alpha alike.
    const uint32_t s = uint32_t(Arg_GetInt32(v[0], 0)), d = uint32_t(Arg_GetInt32(v[1], 0));
    D3D_SetBlend(s, d, s, d, 0);
}
void F_gpu_set_blendmode_ext_sepalpha(RValue& r, CInstance*, CInstance*, int argc, RValue* a)
{
    D3D_Real(r, -1);
    RValue* v[4];
    if (!D3D_Values(argc, a, 4, false, "gpu_set_blendmode_ext_sepalpha() - should be passed four parameters",
                    "gpu_set_blendmode_ext_sepalpha() - invalid array (must be 4 values)", v))
        return;
    // The only caller that passes 1 for separate, so that the alpha pair is recorded as distinct
    // from the colour pair.
    D3D_SetBlend(uint32_t(Arg_GetInt32(v[0], 0)), uint32_t(Arg_GetInt32(v[1], 0)),
                 uint32_t(Arg_GetInt32(v[2], 0)), uint32_t(Arg_GetInt32(v[3], 0)), 1);
}
void F_gpu_set_colorwriteenable(RValue& r, CInstance*, CInstance*, int argc, RValue* a)
{
    D3D_Real(r, -1);
    RValue* v[4];
    if (!D3D_Values(argc, a, 4, false, "gpu_set_colourwriteenable() - should be passed four parameters",
                    "gpu_set_colourwriteenable() - invalid array (must be 4 values)", v))
        return;
    // Any non-zero value sets the bit of its position. The values 1, 0, 1, 1 give 1 + 4 + 8 = 13.
    uint32_t mask = 0;
    for (int i = 0; i < 4; ++i)
        if (Arg_GetInt32(v[i], 0) != 0) mask |= 1u << i;
    // The whole mask is replaced, so all four channels must be given each time.
    D3D_SetRS(kRSColourWrite, mask);
}
void F_gpu_set_fog(RValue& r, CInstance*, CInstance*, int argc, RValue* a)
{
    D3D_Real(r, -1);
    RValue* v[4];
    if (!D3D_Values(argc, a, 4, false,
                    "gpu_set_fog() - wrong number of parameters (parameters are (enable, color, start, end))",
                    "gpu_set_fog() - invalid array (must be 4 values)", v))
        return;
    const int32_t on = Arg_GetInt32(v[0], 0);
    D3D_SetRS(kRSFog, uint32_t(on));
    // Switching fog off leaves the stored colour and distances alone, although four arguments are
    // still required. A later call with fog on supplies them afresh.
    if (on == 0) return;
    // Whatever the script put in the top byte is dropped and replaced by 0xFF, so 0x123456 is
    // stored as 0xFF123456.
    D3D_SetRS(kRSFogColour, (uint32_t(Arg_GetInt32(v[1], 0)) & 0xFFFFFFu) | 0xFF000000u);
    // The distances are stored through the float setter because the getters take these two slots
    // as float bits; writing them with D3D_SetRS would store a converted integer instead.
    g_GPUState.SetRenderStateFloat(kRSFogStart, Arg_GetFloat(v[2], 0));
    g_GPUState.SetRenderStateFloat(kRSFogEnd, Arg_GetFloat(v[3], 0));
}

// Sampler setters: all stages, or one stage (outside 0..7 silently nothing).
void D3D_SetSampler(int stage, int kind, uint32_t v)
{
    // A negative stage is the internal sign for every stage. A negative stage that comes from a
    // script must be stopped before this call, or it would change all of them; the per-stage
    // setters test it with D3D_StageOk first.
    if (stage < 0) {
        for (int s = 0; s < kGPUSamplerStages; ++s) g_GPUState.SetSamplerState(s, kind, v);
    } else if (D3D_StageOk(stage)) {
        g_GPUState.SetSamplerState(stage, kind, v);
    }
}
void D3D_SetSamplerFloat(int stage, int kind, float v)
{
    // Sampler slots are 32-bit words, so the float is stored by its bits. D3D_SS with isFloat is
    // the matching read.
    D3D_SetSampler(stage, kind, GPUState_FloatBits(v));
}
// Reads the stage (per-stage forms) or takes all stages; false after the count report.
bool D3D_Stage(int argc, RValue* a, bool ext, const char* message, int& stage, int& valueIndex)
{
    // The count is checked before any argument is read. The per-stage form takes the stage first
    // and the value second; the plain form has just the value and gets stage -1, meaning all
    // stages.
    if (!D3D_Count(argc, ext ? 2 : 1, message)) return false;
    stage = ext ? Arg_GetInt32(a, 0) : -1;
    valueIndex = ext ? 1 : 0;
    return true;
}
// Wraps a body in the preset, the count check and the stage reading. The body is pasted in as text
// and uses a, ext, stage and vi by name, so renaming any of these locals breaks the macros below.
// A return inside a body leaves the whole built-in.
#define D3D_SSETTER(fn, perStage, message, body)                    \
    void fn(RValue& r, CInstance*, CInstance*, int argc, RValue* a) \
    {                                                               \
        D3D_Real(r, -1);                                            \
        const bool ext = perStage;                                  \
        int stage = -1, vi = 0;                                     \
        if (!D3D_Stage(argc, a, ext, message, stage, vi)) return;   \
        body;                                                       \
    }
// One flag drives both the magnify and minify filters. The getter looks at the magnify filter
// alone, so the two have to be written together. The stage test stands before the writes because a
// script's -1 would otherwise be taken as all stages.
#define D3D_FILTER                                      \
    {                                                   \
        const uint32_t on = Arg_GetBool(a, vi) ? 1 : 0; \
        if (ext && !D3D_StageOk(stage)) return;         \
        D3D_SetSampler(stage, kSSMag, on);              \
        D3D_SetSampler(stage, kSSMin, on);              \
    }
// The stored address mode is the opposite of the flag: repeat on stores 0 and off stores 1, for
// both the u and v directions. F_gpu_get_texrepeat reads u and treats 0 as repeat.
#define D3D_REPEAT                                         \
    {                                                      \
        const uint32_t clamp = Arg_GetBool(a, vi) ? 0 : 1; \
        if (ext && !D3D_StageOk(stage)) return;            \
        D3D_SetSampler(stage, kSSAddressU, clamp);         \
        D3D_SetSampler(stage, kSSAddressV, clamp);         \
    }
// Each setter comes in two forms built from the same body, the plain one for all stages and the
// _ext one for a single stage. The integer and float bodies further down let a negative stage
// through just when the form is not _ext, which comes to the same rule as here.
D3D_SSETTER(F_gpu_set_texfilter, false, "gpu_set_texfilter() - should be passed a single parameter",
            D3D_FILTER)
D3D_SSETTER(F_gpu_set_texfilter_ext, true,
            "gpu_set_texfilter_ext() - incorrect number of parameters, should be (stage,linear)", D3D_FILTER)
D3D_SSETTER(F_gpu_set_texrepeat, false, "gpu_set_texrepeat() - should be passed a single parameter",
            D3D_REPEAT)
D3D_SSETTER(F_gpu_set_texrepeat_ext, true,
            "gpu_set_texrepeat_ext() - incorrect number of parameters, should be (stage,repeat)", D3D_REPEAT)
#define D3D_INT(kind)                                                          \
    {                                                                          \
        if (!(stage < 0 && !ext) && !D3D_StageOk(stage)) return;               \
        D3D_SetSampler(ext ? stage : -1, kind, uint32_t(Arg_GetInt32(a, vi))); \
    }
#define D3D_FLOAT(kind)                                                   \
    {                                                                     \
        if (!(stage < 0 && !ext) && !D3D_StageOk(stage)) return;          \
        D3D_SetSamplerFloat(ext ? stage : -1, kind, Arg_GetFloat(a, vi)); \
    }
D3D_SSETTER(F_gpu_set_tex_mip_filter, false, "gpu_set_texmipfilter() - should be passed a single parameter",
            D3D_INT(kSSMipFilter))
D3D_SSETTER(F_gpu_set_tex_mip_filter_ext, true,
            "gpu_set_texmipfilter_ext() - incorrect number of parameters, should be (stage,filter)",
            D3D_INT(kSSMipFilter))
D3D_SSETTER(F_gpu_set_tex_mip_enable, false, "gpu_set_texmipenable() - should be passed a single parameter",
            D3D_INT(kSSMipEnable))
D3D_SSETTER(F_gpu_set_tex_mip_enable_ext, true,
            "gpu_set_texmipenable_ext() - incorrect number of parameters, should be (stage,mipenable)",
            D3D_INT(kSSMipEnable))
D3D_SSETTER(F_gpu_set_tex_mip_bias, false, "gpu_set_texmipbias() - should be passed a single parameter",
            D3D_FLOAT(kSSMipBias))
D3D_SSETTER(F_gpu_set_tex_mip_bias_ext, true,
            "gpu_set_texmipbias_ext() - incorrect number of parameters, should be (stage,bias)",
            D3D_FLOAT(kSSMipBias))
D3D_SSETTER(F_gpu_set_tex_min_mip, false, "gpu_set_texminmip() - should be passed a single parameter",
            D3D_FLOAT(kSSMinMip))
D3D_SSETTER(F_gpu_set_tex_min_mip_ext, true,
            "gpu_set_texminmip_ext() - incorrect number of parameters, should be (stage,minmip)",
            D3D_FLOAT(kSSMinMip))
D3D_SSETTER(F_gpu_set_tex_max_mip, false, "gpu_set_texmaxmip() - should be passed a single parameter",
            D3D_FLOAT(kSSMaxMip))
D3D_SSETTER(F_gpu_set_tex_max_mip_ext, true,
            "gpu_set_texmaxmip_ext() - incorrect number of parameters, should be (stage,maxmip)",
            D3D_FLOAT(kSSMaxMip))
// The value is checked before the stage.
#define D3D_ANISO                                                                               \
    {                                                                                           \
        const int32_t n = Arg_GetInt32(a, vi);                                                  \
        if (n < 1 || n > 16) {                                                                  \
            g_debugConsole->Output("gpu_set_tex_max_aniso() - value must be between 1 and 16"); \
            return;                                                                             \
        }                                                                                       \
        if (ext && !D3D_StageOk(stage)) return;                                                 \
        D3D_SetSampler(stage, kSSMaxAniso, uint32_t(n));                                        \
    }
D3D_SSETTER(F_gpu_set_tex_max_aniso, false, "gpu_set_texmaxaniso() - should be passed a single parameter",
            D3D_ANISO)
D3D_SSETTER(F_gpu_set_tex_max_aniso_ext, true,
            "gpu_set_texmaxaniso_ext() - incorrect number of parameters, should be (stage,maxaniso)",
            D3D_ANISO)
#undef D3D_ANISO
#undef D3D_FLOAT
#undef D3D_INT
#undef D3D_REPEAT
#undef D3D_FILTER
#undef D3D_SSETTER

// ---- stack and map ----
void F_gpu_push_state(RValue&, CInstance*, CInstance*, int, RValue*)
{
    // Saving and restoring are left wholly to g_GPUState. Neither this nor the pop handler looks
    // at its arguments or writes a result, and a script is expected to pair the two calls.
    g_GPUState.Push();
}
void F_gpu_pop_state(RValue&, CInstance*, CInstance*, int, RValue*)
{
    g_GPUState.Pop();
}
// Stored word to script number, for writing a map. D3D_ReadState is its inverse, and both depend
// on the same isFloat column, so a saved map restores the same state.
double D3D_AsReal(uint32_t v, bool isFloat)
{
    return isFloat ? double(GPUState_BitsFloat(v)) : double(v);
}
// Writes the current state into a new ds_map: one entry for each render key, and one for each
// sampler key and stage together. Nothing here releases the map; its id goes to the script, and
// every call creates another.
void F_gpu_get_state(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    // Held until the function returns, so the map is created and filled under a single lock.
    DS_Lock lock;
    D3D_Real(r, -1);
    const int32_t id = DS_CreateMapWithEntries(0);
    CDS_Map* map = DS_GetMap(id);
    // With no map to fill, the preset -1 remains as the answer.
    if (!map) return;
    for (const TStateKey& k : kRenderKeys)
        map->AddKeyValue(k.key, D3D_AsReal(g_GPUState.GetRenderState(k.index), k.isFloat), nullptr);
    char key[255];
    for (const TStateKey& k : kSamplerKeys)
        for (int s = 0; s < kGPUSamplerStages; ++s) {
            // Gives keys such as "magfilter0" and "magfilter3", the form D3D_ApplyKey takes apart
            // again.
            std::snprintf(key, sizeof key, "%s%d", k.key, s);
            map->AddKeyValue(key, D3D_AsReal(g_GPUState.GetSamplerState(s, k.index), k.isFloat), nullptr);
        }
    // The id replaces the preset only after every entry has been added.
    D3D_Real(r, id);
}
// Script number to stored word, by bits for float slots. A fogstart of 1.0 becomes 0x3F800000,
// while a zfunc of 4 is stored as 4.
uint32_t D3D_ReadState(const RValue* value, bool isFloat)
{
    return isFloat ? GPUState_FloatBits(Arg_GetFloat(value, 0)) : uint32_t(Arg_GetInt32(value, 0));
}
// Applies one map entry. Render keys must match in full and are tried first; sampler keys match by
// prefix and carry the stage after it. A key that fits neither table is ignored, so a script may
// keep other entries in the same map.
void D3D_ApplyKey(const char* key, const RValue* value)
{
    for (const TStateKey& k : kRenderKeys)
        if (std::strcmp(key, k.key) == 0) {
            g_GPUState.SetRenderState(k.index, D3D_ReadState(value, k.isFloat));
            return;
        }
    for (const TStateKey& k : kSamplerKeys) {
        const size_t n = std::strlen(k.key);
        if (std::strncmp(key, k.key, n) != 0) continue;
        // What follows the prefix is read as a decimal stage, so "mipbias3" sets stage 3. With no
        // digits strtol returns 0, and a bare "mipbias" therefore addresses stage 0.
        const long stage = std::strtol(key + n, nullptr, 10);
        // A stage out of range is skipped in silence, as in the per-stage setters.
        if (stage >= 0 && stage < kGPUSamplerStages)
            g_GPUState.SetSamplerState(int(stage), k.index, D3D_ReadState(value, k.isFloat));
        // The search ends even when the stage was refused, since no other key can share the
        // prefix.
        return;
    }
}
// Applies a map over the present state. States without an entry in the map keep their values, so a
// partial map works as a patch, and a full one from gpu_get_state brings back everything it
// recorded.
void F_gpu_set_state(RValue& r, CInstance*, CInstance*, int argc, RValue* a)
{
    D3D_Real(r, -1);
    if (!D3D_Count(argc, 1, "gpu_set_state() - wrong number of arguments - should take ds_map")) return;
    // Covers both the lookup and the walk, so the nodes stay valid while they are read.
    DS_Lock lock;
    CDS_Map* map = DS_GetMap(Arg_GetInt32(a, 0));
    if (!map) {
        Error_ReportFatal("gpu_set_state() - ds_map index is invalid", false);
        return;
    }
    // The walk asks for the successor of the current key each time. Entries whose key is not a
    // string are passed over.
    for (CDS_Map::Node* n = map->FindFirst(); n; n = map->FindNext(&n->key))
        if (n->key.Kind() == VALUE_STRING)
            if (const char* key = RValue_GetStringPtr(&n->key)) D3D_ApplyKey(key, &n->value);
}

// ---- matrices ----
constexpr int kMatrixStackSize = 51;
// Entry 0 is a base that is never popped, so 51 entries leave room for 50 pushes. Entries above
// D3D_matrixTop are leftovers and are overwritten by the next push.
Matrix D3D_matrixStack[kMatrixStackSize];
// Index of the current top, not a count: it runs from 0, which scripts see as an empty stack, to
// kMatrixStackSize - 1.
int D3D_matrixTop = 0;

// Widens the 16 floats and returns them in flat order, the order D3D_ReadMatrix expects, so a
// returned matrix can be passed straight back in.
void D3D_ReturnMatrix(RValue& r, const Matrix& m)
{
    double v[16];
    for (int i = 0; i < 16; ++i) v[i] = double(m.m[i]);
    Function_ReturnRealArray(r, 16, v);
}
bool D3D_IsArray(const RValue* v)
{
    return v->Kind() == VALUE_ARRAY;
}
// The matrix in an array whose first row holds exactly 16 values (at least 16 when atLeast).
bool D3D_ReadMatrix(const RValue* v, Matrix& out, bool atLeast = false)
{
    // This helper reports nothing itself. Its callers each raise their own message, some fatal and
    // some not.
    if (!D3D_IsArray(v)) return false;
    const int len = Array_Length(v);
    if (atLeast ? len < 16 : len != 16) return false;
    for (int i = 0; i < 16; ++i) {
        const RValue* e = Array_ElementPtr(v, i);
        // On this exit the first elements of out may already be written, so out must not be used
        // after false; the callers here return at once.
        if (!e) return false;
        // Elements are narrowed to float, so a value that needs double precision loses digits on a
        // round trip.
        out.m[i] = float(e->Real());
    }
    return true;
}

void F_matrix_get(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    // The cast folds two range tests into one: -1 becomes 4294967295 and is refused by the same
    // comparison as 3.
    const uint32_t kind = uint32_t(Arg_GetInt32(a, 0));
    if (kind > 2) {
        Error_ReportFatal("Illegal matrix type", true);
        return;
    }
    Matrix m;
    GR_D3D_GetMatrix(int(kind), m);
    D3D_ReturnMatrix(r, m);
}
void F_matrix_set(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    const uint32_t kind = uint32_t(Arg_GetInt32(a, 0));
    if (kind > 2) {
        Error_ReportFatal("Illegal matrix type", true);
        return;
    }
    Matrix m;
    // The matrix is read in full before anything is set, so a bad array leaves the current
    // transform alone.
    if (!D3D_ReadMatrix(&a[1], m)) {
        Error_ReportFatal("Illegal matrix", true);
        return;
    }
    GR_D3D_SetMatrix(int(kind), m);
    // The cull rectangle is invalidated after a change of the world matrix; setting the view or
    // projection here doesn't do so.
    if (kind == kMatrixWorld) GR_D3D_InvalidateCullRect();
}
void F_matrix_build_identity(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    Matrix m;
    m.SetIdentity();
    D3D_ReturnMatrix(r, m);
}
void F_matrix_build(RValue& r, CInstance*, CInstance*, int argc, RValue* a)
{
    if (argc != 9) {
        Error_ReportFatal("Illegal argument count or type", true);
        return;
    }
    float f[9];
    // Nine numbers in three groups of three: 0 to 2 and 6 to 8 are passed on unchanged, and 3 to 5
    // are angles in degrees.
    for (int i = 0; i < 9; ++i) f[i] = Arg_GetFloat(a, i);
    Matrix m;
    // The angles are negated as well as turned into radians, so 90 is passed as about -1.5708.
    // Dropping the sign would turn every built matrix the other way.
    Matrix_BuildFromTransform(m, f[0], f[1], f[2], -f[3] * kDegToRad, -f[4] * kDegToRad, -f[5] * kDegToRad,
                              f[6], f[7], f[8]);
    D3D_ReturnMatrix(r, m);
}
void F_matrix_build_lookat(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    float f[9];
    // The nine values are three consecutive triples, handed to BuildLookAt as pointers to elements
    // 0, 3 and 6.
    for (int i = 0; i < 9; ++i) f[i] = Arg_GetFloat(a, i);
    Matrix m;
    Matrix::BuildLookAt(m, f, f + 3, f + 6);
    D3D_ReturnMatrix(r, m);
}
void F_matrix_build_projection_ortho(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    Matrix m;
    Matrix::BuildOrtho(m, Arg_GetFloat(a, 0), Arg_GetFloat(a, 1), Arg_GetFloat(a, 2), Arg_GetFloat(a, 3));
    D3D_ReturnMatrix(r, m);
}
void F_matrix_build_projection_perspective(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    const float w = Arg_GetFloat(a, 0), h = Arg_GetFloat(a, 1);
    // A perspective matrix scales by the inverse of the width and height, so zero has no valid
    // result. The test is for exact zero; negative sizes go through.
    if (w == 0.0f || h == 0.0f) {
        Error_ReportFatal("matrix_build_projection_perspective() - can't have width or height of zero", true);
        return;
    }
    Matrix m;
    Matrix::BuildPerspective(m, w, h, Arg_GetFloat(a, 2), Arg_GetFloat(a, 3));
    D3D_ReturnMatrix(r, m);
}
void F_matrix_build_projection_perspective_fov(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    // The angle comes in degrees and is converted just before the build. Zero is refused for both
    // values because the scale terms divide by the tangent of half the angle and by the aspect.
    const float fov = Arg_GetFloat(a, 0), aspect = Arg_GetFloat(a, 1);
    if (fov == 0.0f || aspect == 0.0f) {
        Error_ReportFatal("matrix_build_projection_perspective_fov() - can't have fov or aspect of zero",
                          true);
        return;
    }
    Matrix m;
    Matrix::BuildPerspectiveFov(m, fov * kDegToRad, aspect, Arg_GetFloat(a, 2), Arg_GetFloat(a, 3));
    D3D_ReturnMatrix(r, m);
}
// Checks in three steps, count, then kind, then length, so that each failure has its own message.
void F_matrix_multiply(RValue& r, CInstance*, CInstance*, int argc, RValue* a)
{
    if (argc != 2) {
        Runtime_Error("Illegal argument count expected 2 got %d", argc);
        return;
    }
    if (!D3D_IsArray(&a[0]) || !D3D_IsArray(&a[1])) {
        Runtime_Error("Illegal argument type expected array");
        return;
    }
    Matrix x, y, out;
    if (!D3D_ReadMatrix(&a[0], x) || !D3D_ReadMatrix(&a[1], y)) {
        Runtime_Error("Illegal matrix expected array with 16 elements");
        return;
    }
    // The first argument is the left operand. Matrix products depend on order, so swapping the
    // arguments gives a different transform.
    Matrix::Multiply(out, x, y);
    D3D_ReturnMatrix(r, out);
}
void F_matrix_transform_vertex(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    Matrix m;
    // Longer arrays are accepted here and the elements after the sixteenth are ignored, unlike in
    // the other matrix built-ins, which want exactly 16.
    if (!D3D_ReadMatrix(&a[0], m, true)) {
        Error_ReportFatal("Illegal argument type", true);
        return;
    }
    const float x = Arg_GetFloat(a, 1), y = Arg_GetFloat(a, 2), z = Arg_GetFloat(a, 3);
    const float* e = m.m;
    // The point is treated as a row vector with w = 1, so elements 12 to 14 are the translation.
    // With an identity matrix whose element 12 is 10, the point (1, 2, 3) becomes (11, 2, 3). The
    // w of the result is not computed, so there is no perspective divide.
    const double v[3] = {double(x * e[0] + y * e[4] + z * e[8] + e[12]),
                         double(x * e[1] + y * e[5] + z * e[9] + e[13]),
                         double(x * e[2] + y * e[6] + z * e[10] + e[14])};
    Function_ReturnRealArray(r, 3, v);
}
// Takes a snapshot of the current view and projection for frustum_test_sphere. It has to be called
// before the first test and again after either matrix changes, since the test doesn't look at the
// matrices itself.
void F_frustum_build(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    D3D_Real(r, 0);
    Matrix view, projection, vp;
    GR_D3D_GetMatrix(kMatrixView, view);
    GR_D3D_GetMatrix(kMatrixProjection, projection);
    // View comes first and projection second, so the planes come out in world space and can be
    // tested against world positions.
    Matrix::Multiply(vp, view, projection);
    Matrix_ExtractFrustumPlanes(vp);
}
void F_frustum_test_sphere(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    const float x = Arg_GetFloat(a, 0), y = Arg_GetFloat(a, 1), z = Arg_GetFloat(a, 2),
                rad = Arg_GetFloat(a, 3);
    // The sphere is out as soon as it lies wholly behind one plane. For a plane (1, 0, 0, 0) and x
    // = -5, a radius of 3 gives -2 and the answer 0, while a radius of 6 gives 1 and the search
    // goes on. Touching counts as inside. Adding the radius to the plane value is exact when the
    // plane normals have unit length.
    for (const auto& p : g_FrustumPlanes)
        if (p[0] * x + p[1] * y + p[2] * z + p[3] + rad < 0.0f) {
            D3D_Real(r, 0);
            return;
        }
    // Not being behind any single plane is enough for 1, so a large sphere near a corner of the
    // frustum may be accepted although it lies outside. For culling that errs on the side of
    // drawing.
    D3D_Real(r, 1);
}

void F_matrix_stack_push(RValue&, CInstance*, CInstance*, int argc, RValue* a)
{
    // Pushing writes to the entry above the top, so the last entry can't be a starting point. With
    // 51 entries the push is refused once the top is 50.
    if (D3D_matrixTop >= kMatrixStackSize - 1) {
        Error_ReportFatal("matrix_stack_push() - stack is full", true);
        return;
    }
    Matrix& top = D3D_matrixStack[D3D_matrixTop];
    if (argc == 0) {
        // With no argument the top is duplicated, which lets a script change the copy with
        // matrix_stack_set and get the old one back with a pop.
        D3D_matrixStack[D3D_matrixTop + 1] = top;
        ++D3D_matrixTop;
        return;
    }
    if (argc == 1 && !D3D_IsArray(&a[0])) {
        Error_ReportFatal("matrix_stack_push() - argument must be matrix", false);
        return;
    }
    Matrix m;
    if (!D3D_ReadMatrix(&a[0], m)) {
        Error_ReportFatal("matrix_stack_multiply() - matrix not valid", true);
        return;
    }
    // The new entry is the given matrix multiplied by the current top, so a child transform takes
    // effect first and its parent's after it. The old top is left as it was for the matching pop.
    Matrix::Multiply(D3D_matrixStack[D3D_matrixTop + 1], m, top);
    ++D3D_matrixTop;
}
void F_matrix_stack_pop(RValue&, CInstance*, CInstance*, int, RValue*)
{
    // A pop at the base doesn't fail; it resets the base to identity. A surplus pop thus discards
    // a matrix that had been set there.
    if (D3D_matrixTop > 0)
        --D3D_matrixTop;
    else
        D3D_matrixStack[0].SetIdentity();
}
void F_matrix_stack_set(RValue&, CInstance*, CInstance*, int argc, RValue* a)
{
    if (argc != 1 || !D3D_IsArray(&a[0])) {
        Error_ReportFatal("matrix_stack_set() - expects matrix", false);
        return;
    }
    Matrix m;
    if (!D3D_ReadMatrix(&a[0], m)) {
        Error_ReportFatal("matrix_stack_set() - Illegal matrix", true);
        return;
    }
    // Replaces the top without multiplying and without changing the depth. On an empty stack it
    // changes the base entry, which later pushes then build on.
    D3D_matrixStack[D3D_matrixTop] = m;
}
void F_matrix_stack_clear(RValue&, CInstance*, CInstance*, int, RValue*)
{
    // Resetting the index drops every pushed entry, but the base may have been changed by
    // matrix_stack_set, so it is put back to identity as well.
    D3D_matrixTop = 0;
    D3D_matrixStack[0].SetIdentity();
}
void F_matrix_stack_top(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    // There is a top even when nothing was pushed: the base entry.
    D3D_ReturnMatrix(r, D3D_matrixStack[D3D_matrixTop]);
}
void F_matrix_stack_is_empty(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    // Depth is what counts, not content. A matrix set on the base entry still leaves the stack
    // empty by this test.
    D3D_Real(r, D3D_matrixTop == 0 ? 1 : 0);
}

void F_draw_flush(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    D3D_Real(r, 0);
    // Sends out the geometry gathered so far, for instance before a script changes something the
    // pending batch should not be drawn with.
    GR_D3D_FlushBatch();
}
void F_draw_texture_flush(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    D3D_Real(r, 0);
    // The batch goes first because pending geometry may still need the textures that are about to
    // be flushed.
    GR_D3D_FlushBatch();
    GR_Texture_FlushAll(false);
    if (Debug_MessagesOn()) Debug_AddMessage(4, "Flushed all textures");
}

// Registered whichever mode g_loader.version2 selects, so these handlers must not depend on
// anything set up for one mode alone.
const TBuiltinReg kD3DAlwaysRows[] = {
    {"matrix_get", F_matrix_get, 1},
    {"matrix_set", F_matrix_set, 2},
    {"matrix_build_identity", F_matrix_build_identity, 0},
    {"matrix_build", F_matrix_build, 9},
    {"matrix_build_lookat", F_matrix_build_lookat, 9},
    {"matrix_build_projection_ortho", F_matrix_build_projection_ortho, 4},
    {"matrix_build_projection_perspective", F_matrix_build_projection_perspective, 4},
    {"matrix_build_projection_perspective_fov", F_matrix_build_projection_perspective_fov, 4},
    {"matrix_multiply", F_matrix_multiply, 2},
    {"matrix_transform_vertex", F_matrix_transform_vertex, 4},
    {"frustum_build", F_frustum_build, 0},
    {"frustum_test_sphere", F_frustum_test_sphere, 4},
    {"draw_texture_flush", F_draw_texture_flush, 0},
    {"draw_flush", F_draw_flush, 0},
};
// Registered only in version 2 mode, where D3D_RegisterFunctions also gives the base entry its
// starting value. The push row says 0 although the handler also takes one matrix.
const TBuiltinReg kD3DStackRows[] = {
    {"matrix_stack_push", F_matrix_stack_push, 0}, {"matrix_stack_pop", F_matrix_stack_pop, 0},
    {"matrix_stack_set", F_matrix_stack_set, 1},   {"matrix_stack_clear", F_matrix_stack_clear, 0},
    {"matrix_stack_top", F_matrix_stack_top, 0},   {"matrix_stack_is_empty", F_matrix_stack_is_empty, 0},
};
// Several names share a handler: the color and colour spellings of the write mask, and texfilter
// and texrepeat with and without the underscore. A change to such a handler shows under both
// names. The counts are those of the separate-value form; the handlers built on D3D_Values accept
// a single array too.
const TBuiltinReg kD3DVersion2Rows[] = {
    {"gpu_set_blendenable", F_gpu_set_blendenable, 1},
    {"gpu_set_ztestenable", F_gpu_set_ztestenable, 1},
    {"gpu_set_zfunc", F_gpu_set_zfunc, 1},
    {"gpu_set_cullmode", F_gpu_set_cullmode, 1},
    {"gpu_set_blendmode", F_gpu_set_blendmode, 1},
    {"gpu_set_blendmode_ext", F_gpu_set_blendmode_ext, 2},
    {"gpu_set_blendmode_ext_sepalpha", F_gpu_set_blendmode_ext_sepalpha, 4},
    {"gpu_set_colorwriteenable", F_gpu_set_colorwriteenable, 4},
    {"gpu_set_colourwriteenable", F_gpu_set_colorwriteenable, 4},
    {"gpu_set_alphatestenable", F_gpu_set_alphatestenable, 1},
    {"gpu_set_alphatestref", F_gpu_set_alphatestref, 1},
    {"gpu_set_alphatestfunc", F_gpu_set_alphatestfunc, 1},
    {"gpu_set_texfilter", F_gpu_set_texfilter, 1},
    {"gpu_set_tex_filter", F_gpu_set_texfilter, 1},
    {"gpu_set_texfilter_ext", F_gpu_set_texfilter_ext, 2},
    {"gpu_set_tex_filter_ext", F_gpu_set_texfilter_ext, 2},
    {"gpu_set_texrepeat", F_gpu_set_texrepeat, 1},
    {"gpu_set_tex_repeat", F_gpu_set_texrepeat, 1},
    {"gpu_set_texrepeat_ext", F_gpu_set_texrepeat_ext, 2},
    {"gpu_set_tex_repeat_ext", F_gpu_set_texrepeat_ext, 2},
    {"gpu_set_tex_mip_filter", F_gpu_set_tex_mip_filter, 1},
    {"gpu_set_tex_mip_filter_ext", F_gpu_set_tex_mip_filter_ext, 2},
    {"gpu_set_tex_mip_bias", F_gpu_set_tex_mip_bias, 1},
    {"gpu_set_tex_mip_bias_ext", F_gpu_set_tex_mip_bias_ext, 2},
    {"gpu_set_tex_min_mip", F_gpu_set_tex_min_mip, 1},
    {"gpu_set_tex_min_mip_ext", F_gpu_set_tex_min_mip_ext, 2},
    {"gpu_set_tex_max_mip", F_gpu_set_tex_max_mip, 1},
    {"gpu_set_tex_max_mip_ext", F_gpu_set_tex_max_mip_ext, 2},
    {"gpu_set_tex_max_aniso", F_gpu_set_tex_max_aniso, 1},
    {"gpu_set_tex_max_aniso_ext", F_gpu_set_tex_max_aniso_ext, 2},
    {"gpu_set_tex_mip_enable", F_gpu_set_tex_mip_enable, 1},
    {"gpu_set_tex_mip_enable_ext", F_gpu_set_tex_mip_enable_ext, 2},
    {"gpu_set_zwriteenable", F_gpu_set_zwriteenable, 1},
    {"gpu_set_fog", F_gpu_set_fog, 4},
    {"gpu_get_blendenable", F_gpu_get_blendenable, 0},
    {"gpu_get_ztestenable", F_gpu_get_ztestenable, 0},
    {"gpu_get_zfunc", F_gpu_get_zfunc, 0},
    {"gpu_get_cullmode", F_gpu_get_cullmode, 0},
    {"gpu_get_blendmode", F_gpu_get_blendmode, 0},
    {"gpu_get_blendmode_ext", F_gpu_get_blendmode_ext, 0},
    {"gpu_get_blendmode_ext_sepalpha", F_gpu_get_blendmode_ext_sepalpha, 0},
    {"gpu_get_blendmode_src", F_gpu_get_blendmode_src, 0},
    {"gpu_get_blendmode_dest", F_gpu_get_blendmode_dest, 0},
    {"gpu_get_blendmode_srcalpha", F_gpu_get_blendmode_srcalpha, 0},
    {"gpu_get_blendmode_destalpha", F_gpu_get_blendmode_destalpha, 0},
    {"gpu_get_colorwriteenable", F_gpu_get_colorwriteenable, 0},
    {"gpu_get_colourwriteenable", F_gpu_get_colorwriteenable, 0},
    {"gpu_get_alphatestenable", F_gpu_get_alphatestenable, 0},
    {"gpu_get_alphatestref", F_gpu_get_alphatestref, 0},
    {"gpu_get_alphatestfunc", F_gpu_get_alphatestfunc, 0},
    {"gpu_get_texfilter", F_gpu_get_texfilter, 0},
    {"gpu_get_tex_filter", F_gpu_get_texfilter, 0},
    {"gpu_get_texfilter_ext", F_gpu_get_texfilter_ext, 1},
    {"gpu_get_tex_filter_ext", F_gpu_get_texfilter_ext, 1},
    {"gpu_get_texrepeat", F_gpu_get_texrepeat, 0},
    {"gpu_get_tex_repeat", F_gpu_get_texrepeat, 0},
    {"gpu_get_texrepeat_ext", F_gpu_get_texrepeat_ext, 1},
    {"gpu_get_tex_repeat_ext", F_gpu_get_texrepeat_ext, 1},
    {"gpu_get_tex_mip_filter", F_gpu_get_tex_mip_filter, 0},
    {"gpu_get_tex_mip_filter_ext", F_gpu_get_tex_mip_filter_ext, 1},
    {"gpu_get_tex_mip_bias", F_gpu_get_tex_mip_bias, 0},
    {"gpu_get_tex_mip_bias_ext", F_gpu_get_tex_mip_bias_ext, 1},
    {"gpu_get_tex_min_mip", F_gpu_get_tex_min_mip, 0},
    {"gpu_get_tex_min_mip_ext", F_gpu_get_tex_min_mip_ext, 1},
    {"gpu_get_tex_max_mip", F_gpu_get_tex_max_mip, 0},
    {"gpu_get_tex_max_mip_ext", F_gpu_get_tex_max_mip_ext, 1},
    {"gpu_get_tex_max_aniso", F_gpu_get_tex_max_aniso, 0},
    {"gpu_get_tex_max_aniso_ext", F_gpu_get_tex_max_aniso_ext, 1},
    {"gpu_get_tex_mip_enable", F_gpu_get_tex_mip_enable, 0},
    {"gpu_get_tex_mip_enable_ext", F_gpu_get_tex_mip_enable_ext, 1},
    {"gpu_get_zwriteenable", F_gpu_get_zwriteenable, 0},
    {"gpu_get_fog", F_gpu_get_fog, 0},
    {"gpu_push_state", F_gpu_push_state, 0},
    {"gpu_pop_state", F_gpu_pop_state, 0},
    {"gpu_get_state", F_gpu_get_state, 0},
    {"gpu_set_state", F_gpu_set_state, 1},
};
}  // namespace

// Registers the whole family for the mode in use. The legacy sets and the version 2 tables exclude
// each other, and the shared rows are registered in between for both. g_loader.version2 must be
// settled before this runs, because it is read here and not again by the handlers.
void D3D_RegisterFunctions()
{
    if (!g_loader.version2) {
        D3D_RegisterLegacyModeFunctions();
        D3D_RegisterPrimitiveFunctions();
        D3D_RegisterLegacyTransformFunctions();
        // Both modes register the light functions, and the argument tells the registrar which mode
        // it is serving.
        D3D_RegisterLightFunctions(false);
        D3D_RegisterModelFunctions();
        D3D_RegisterLegacyBlendFunctions();
    }
    Code_Function_RegisterTable(kD3DAlwaysRows, std::size(kD3DAlwaysRows));
    if (!g_loader.version2) return;
    // Version 2 starts with every bit of the draw colour set, which is opaque white.
    GR_Draw_SetColourWord(0xFFFFFFFFu);
    Code_Function_RegisterTable(kD3DStackRows, std::size(kD3DStackRows));
    Code_Function_RegisterTable(kD3DVersion2Rows, std::size(kD3DVersion2Rows));
    D3D_RegisterLightFunctions(true);
    // The base entry has to be identity before any script runs: the first push multiplies by it,
    // and matrix_stack_top returns it when nothing has been pushed.
    D3D_matrixStack[0].SetIdentity();
}
