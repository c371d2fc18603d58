/*
 * Reads game shaders from the data file, makes their device objects and switches between them
 * while drawing. Loading walks the chunk's offset list, parses a record and makes its object at
 * once; a shader the device refuses still keeps its place in the table. Switching has two steps: a
 * shader is first made pending, then Shader_Apply makes it current and uploads the matrices,
 * ambient colour and lights. Shader_Apply and the uniform writers flush batched vertices first,
 * because those were queued under the old state. The batcher then asks for the current program and
 * layout when it draws.
 */
#include "Files/Graphics/Graphics_Shader.h"

#include "Files/Base/Console.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Value.h"
#include "Files/Graphics_API/Graphics_3D_Light.h"
#include "Files/Graphics_API/Graphics_View.h"
#include "Files/Graphics_API/ShaderM.h"
#include "Files/Graphics_API/StateManagerM.h"
#include "Files/Graphics_API/VertexBuilderM.h"
#include "Files/Runner/Runner_ByteReader.h"
#include "Files/Runner/Runner_Form.h"

#include <cstring>

namespace {
// Owns the records. The pointers below refer to records held here, and they stay valid while the
// vector grows because the vector moves the unique_ptrs, not the records.
std::vector<std::unique_ptr<CShader>> GraphicsShader_table;
CShader* GraphicsShader_pending = nullptr;
CShader* GraphicsShader_current = nullptr;
// True while pending and current differ, meaning that Shader_Apply still has work to do.
bool GraphicsShader_applyNeeded = false;

// Offset 0 stands for "no text" and succeeds with an empty string; an offset the reader cannot
// resolve fails.
bool GraphicsShader_ReadText(const uint8_t* image, size_t imageSize, uint32_t offset, std::string& out)
{
    out.clear();
    if (offset == 0) return true;
    const char* text = CByteReader(image, imageSize).StringAt(offset);
    if (!text) return false;
    out.assign(text);
    return true;
}

// Makes the device objects of a fresh record and sets its error text when it cannot.
void GraphicsShader_CreateObjects(CShader& s)
{
    const uint8_t* vs = s.m_programs[6];
    const uint8_t* ps = s.m_programs[7];
    // A program needs both blobs. When just one is present it is read below as an error message
    // instead.
    if (vs && ps) {
        std::string why;
        const int object =
            ShaderObject_Create(vs, s.m_programSizes[6], ps, s.m_programSizes[7], int(s.m_type), why);
        if (object >= 0) {
            s.m_object = object;
            ShaderObject* o = ShaderObject_Get(object);
            // The names are looked up once here and the handles kept, so Shader_Apply can write
            // the values without searching by name.
            s.m_baseTextureSampler = ShaderObject_GetSamplerIndex(o, "qb_BaseTexture");
            s.m_uMatrices = ShaderObject_GetUniform(o, "qb_Matrices");
            s.m_uLightsDirection = ShaderObject_GetUniform(o, "qb_Lights_Direction");
            s.m_uLightsPosRange = ShaderObject_GetUniform(o, "qb_Lights_PosRange");
            s.m_uLightsColour = ShaderObject_GetUniform(o, "qb_Lights_Colour");
            s.m_uAmbientColour = ShaderObject_GetUniform(o, "qb_AmbientColour");
            s.m_uLightingEnabled = ShaderObject_GetUniform(o, "qb_LightingEnabled");
            return;
        }
        g_debugConsole->Output("%s\n", why.c_str());
        s.m_hasError = true;
        // -1 means the vertex stage failed, another negative result the pixel stage. The detailed
        // reason goes to the console; m_error keeps the short text that Shader_Apply reports.
        s.m_failingStage = object == -1 ? 0 : 1;
        s.m_error = object == -1 ? "Vertex shader not compatible with this device"
                                 : "Pixel shader not compatible with this device";
        return;
    }
    // A single entry is the message the shader compiler gave when the game was built.
    const int stage = vs ? 0 : 1;
    const uint8_t* text = vs ? vs : ps;
    if (text) {
        // The text has no stored length, so the search for its closing zero is bounded by the end
        // of the data file. If no zero is found, the rest of the file becomes the message.
        const size_t n = s.m_programSizes[stage + 6];
        const void* end = std::memchr(text, 0, n);
        s.m_error.assign(reinterpret_cast<const char*>(text),
                         end ? size_t(static_cast<const uint8_t*>(end) - text) : n);
        s.m_hasError = true;
        s.m_failingStage = stage;
        return;
    }
    g_debugConsole->Output("Invalid shader (is it marked as incompatible type for this target?) \"%s\":\n",
                           s.m_name.c_str());
    s.m_hasError = true;
    s.m_error = "Invalid shader";
}

// Record order: name, type, eight program offsets, attribute count, attribute offsets, then the
// optional extra blobs. When the record is cut short, why stays empty and Shader_LoadChunk
// supplies a general message.
bool GraphicsShader_ReadRecord(CByteReader& r, const uint8_t* image, size_t imageSize, CShader& s,
                               std::string& why)
{
    uint32_t name = 0, type = 0, count = 0;
    if (!r.ReadU32(name) || !r.ReadU32(type)) return false;
    uint32_t programs[8];
    for (uint32_t& p : programs)
        if (!r.ReadU32(p)) return false;
    // Each attribute takes a 4-byte offset, so with 12 bytes left a count above 3 is refused
    // before the loop starts.
    if (!r.ReadU32(count) || count > r.Remaining() / 4) return false;
    if (!GraphicsShader_ReadText(image, imageSize, name, s.m_name)) {
        why = "SHDR: a shader name lies outside the file";
        return false;
    }
    // The top bit is not part of the type: it says that a version and extra blobs follow the
    // attributes. 0x80000002 is stored as 2.
    s.m_type = type & 0x7FFFFFFFu;
    for (int i = 0; i < 8; ++i) {
        // Offset 0 passes and becomes a null pointer with size 0. An offset equal to imageSize is
        // refused too, so a present program has at least one byte.
        if (programs[i] >= imageSize) {
            why = "SHDR: a shader program lies outside the file";
            return false;
        }
        s.m_programs[i] = programs[i] ? image + programs[i] : nullptr;
        s.m_programSizes[i] = programs[i] ? imageSize - programs[i] : 0;
    }
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t at = 0;
        std::string text;
        if (!r.ReadU32(at) || !GraphicsShader_ReadText(image, imageSize, at, text)) {
            why = "SHDR: an attribute name lies outside the file";
            return false;
        }
        s.m_attributes.push_back(text);
    }
    if (type & 0x80000000u) {
        int32_t version = 0;
        if (!r.ReadI32(version)) return false;
        // Version 2 and up carries six offset and size pairs, version 1 four, and 0 or below none.
        const int pairs = version >= 2 ? 6 : version >= 1 ? 4 : 0;
        for (int i = 0; i < pairs; ++i) {
            uint32_t offset = 0, size = 0;
            if (!r.ReadU32(offset) || !r.ReadU32(size)) return false;
            // Unlike a program offset, a bad offset here does not fail the load; the blob counts
            // as absent.
            if (offset >= imageSize) offset = 0;
            s.m_extraBlobs[i] = offset ? image + offset : nullptr;
            // m_extraSizes has four places. The sizes of the last two pairs are read only to keep
            // the reader in step.
            if (i < 4) s.m_extraSizes[i] = size;
        }
    }
    return true;
}

ShaderObject* GraphicsShader_CurrentObject()
{
    return GraphicsShader_current ? ShaderObject_Get(GraphicsShader_current->m_object) : nullptr;
}

// The order matters: the flush draws queued vertices with the old value, then a waiting shader is
// applied so that the new value lands in the shader that draws next.
void GraphicsShader_Write(int handle, const void* data, size_t bytes)
{
    GR_D3D_FlushBatch();
    if (GraphicsShader_applyNeeded) Shader_Apply();
    ShaderObject_WriteUniform(GraphicsShader_CurrentObject(), handle, data, bytes);
}
}  // namespace

bool Shader_LoadChunk(const uint8_t* chunk, uint32_t length, const uint8_t* image, size_t imageSize,
                      std::string& why)
{
    // The old table goes before the new chunk is checked, so a failed load leaves no shaders
    // rather than the previous set.
    Shader_FreeAll();
    CByteReader r(chunk, length);
    uint32_t count = 0;
    // Checked before the vector is sized: a 20-byte chunk has 16 bytes after the count, room for
    // at most 4 offsets.
    if (!r.ReadU32(count) || count > r.Remaining() / 4) {
        why = "SHDR: the shader count runs past the chunk";
        return false;
    }
    std::vector<uint32_t> offsets(count);
    for (uint32_t& o : offsets) r.ReadU32(o);
    for (uint32_t offset : offsets) {
        // Kept on purpose: a 0 entry leaves no gap, the next shader takes the next index.
        if (offset == 0) continue;
        // Record offsets count from the start of the data file, not the chunk, so a record gets
        // its own reader over the whole image.
        CByteReader rec(image, imageSize);
        auto s = std::make_unique<CShader>();
        if (!rec.Seek(offset) || !GraphicsShader_ReadRecord(rec, image, imageSize, *s, why)) {
            if (why.empty()) why = "SHDR: a shader record runs past the end of the file";
            Shader_FreeAll();
            return false;
        }
        // Taken before the push, so it equals the record's place in the table. Offsets 100, 0, 200
        // give indices 0 and 1.
        s->m_index = int(GraphicsShader_table.size());
        GraphicsShader_CreateObjects(*s);
        GraphicsShader_table.push_back(std::move(s));
    }
    return true;
}

void Shader_FreeAll()
{
    GraphicsShader_table.clear();
    // Both pointers refer to records just destroyed, so they must be cleared together with the
    // table.
    GraphicsShader_pending = GraphicsShader_current = nullptr;
    GraphicsShader_applyNeeded = false;
    GR_D3D_SetBatchTextureStage(0);
    ShaderObject_FreeAll();
}

int Shader_Count()
{
    return int(GraphicsShader_table.size());
}

// Exact, case-sensitive match; with duplicate names the lowest index wins.
int Shader_FindByName(const char* name)
{
    if (!name) return -1;
    for (const auto& s : GraphicsShader_table)
        if (s->m_name == name) return s->m_index;
    return -1;
}

CShader* Shader_Get(int index)
{
    return index >= 0 && index < Shader_Count() ? GraphicsShader_table[size_t(index)].get() : nullptr;
}

bool Shader_Exists(int index)
{
    return Shader_Get(index) != nullptr;
}
CShader* Shader_GetPending()
{
    return GraphicsShader_pending;
}
CShader* Shader_GetCurrent()
{
    return GraphicsShader_current;
}

// Only records the wish and leaves the device alone. With A current, asking for B raises the flag,
// and asking for A again before an apply lowers it.
void Shader_SetPending(CShader* shader)
{
    if (shader == GraphicsShader_pending) return;
    GraphicsShader_pending = shader;
    GraphicsShader_applyNeeded = GraphicsShader_pending != GraphicsShader_current;
}

void Shader_Set(int index)
{
    CShader* s = nullptr;
    if (index != -1) {
        s = Shader_Get(index);
        if (!s) {
            // A bad index changes neither the pending nor the current shader.
            Error_ReportFatal("Illegal shader handle", false);
            return;
        }
    }
    Shader_SetPending(s);
    if (GraphicsShader_applyNeeded) Shader_Apply();
}

void Shader_Reset()
{
    GR_D3D_FlushBatch();
    // If pending is already null, a flag left by Shader_SetPending(nullptr) is kept, and the apply
    // below still runs.
    if (GraphicsShader_pending) {
        GraphicsShader_pending = nullptr;
        GraphicsShader_applyNeeded = GraphicsShader_current != nullptr;
    }
    if (GraphicsShader_applyNeeded) Shader_Apply();
}

void Shader_Apply()
{
    // Must come before the current shader changes: the batcher asks Shader_GetDrawObjects for it
    // while drawing, so a later flush would draw old vertices with the new shader.
    GR_D3D_FlushBatch();
    GraphicsShader_current = GraphicsShader_pending;
    GraphicsShader_applyNeeded = false;
    CShader* s = GraphicsShader_current;
    // A shader that could not be made is reported as fatal here, on use, and not while loading.
    if (s && s->m_hasError) {
        g_debugConsole->Output("Shader %s failed (stage %d)\n", s->m_name.c_str(), s->m_failingStage);
        Error_ReportFatal(s->m_error.c_str(), false);
    }
    ShaderObject* o = GraphicsShader_CurrentObject();
    if (!o) {
        GR_D3D_SetBatchTextureStage(0);
        return;
    }
    const WVPMatrices& wvp = GR_D3D_GetWVP();
    ShaderObject_WriteUniform(o, s->m_uMatrices, wvp.m, sizeof wvp.m);
    // A shader without the base texture sampler falls back to stage 0.
    GR_D3D_SetBatchTextureStage(s->m_baseTextureSampler < 0 ? 0 : s->m_baseTextureSampler);
    const TLightTable& lights = D3D_GetLightTable();
    float ambient[4];
    // Lowest byte first: 0x000080FF gives 1.0, 0.502, 0, 0.
    for (int i = 0; i < 4; ++i) ambient[i] = float((lights.ambient >> (8 * i)) & 0xFF) / 255.0f;
    ShaderObject_WriteUniform(o, s->m_uAmbientColour, ambient, sizeof ambient);
    float direction[32], colour[32], posRange[32];
    for (int l = 0; l < 8; ++l)
        for (int c = 0; c < 4; ++c) {
            // A light keeps the same four-float slot in all three arrays. Kind 0 fills the
            // direction, kind 1 the position and range, and the array that does not apply gets
            // zeros. A disabled light gets a zero colour.
            direction[l * 4 + c] = lights.kind[l] == 0 ? lights.pos[l][c] : 0.0f;
            posRange[l * 4 + c] = lights.kind[l] == 1 ? lights.pos[l][c] : 0.0f;
            colour[l * 4 + c] = lights.colour[l][c] * (lights.enabled[l] ? 1.0f : 0.0f);
        }
    ShaderObject_WriteUniform(o, s->m_uLightsDirection, direction, sizeof direction);
    ShaderObject_WriteUniform(o, s->m_uLightsColour, colour, sizeof colour);
    ShaderObject_WriteUniform(o, s->m_uLightsPosRange, posRange, sizeof posRange);
    const int32_t enabled = g_StateManager.Values().lightingEnable ? 1 : 0;
    ShaderObject_WriteUniform(o, s->m_uLightingEnabled, &enabled, sizeof enabled);
}

// A negative count becomes 0 bytes instead of wrapping to a huge size; 4 is the byte size of one
// value.
void Shader_WriteFloats(int handle, const float* values, int count)
{
    GraphicsShader_Write(handle, values, size_t(count < 0 ? 0 : count) * 4);
}

void Shader_WriteInts(int handle, const int32_t* values, int count)
{
    GraphicsShader_Write(handle, values, size_t(count < 0 ? 0 : count) * 4);
}

// Argument 0 is the handle and up to four values follow: argc 3 writes two, argc 9 writes four.
// With argc 0, n is -1 and the handle is -1, and Shader_WriteFloats turns the count into 0.
void Shader_SetUniformF(int argc, RValue* args)
{
    float v[4] = {};
    const int n = argc - 1 > 4 ? 4 : argc - 1;
    for (int i = 0; i < n; ++i) v[i] = Arg_GetFloat(args, i + 1);
    Shader_WriteFloats(argc > 0 ? Arg_GetInt32(args, 0) : -1, v, n);
}

// Same limits as Shader_SetUniformF, but the values are converted to integers first, since their
// bytes are passed on unconverted.
void Shader_SetUniformI(int argc, RValue* args)
{
    int32_t v[4] = {};
    const int n = argc - 1 > 4 ? 4 : argc - 1;
    for (int i = 0; i < n; ++i) v[i] = Arg_GetInt32(args, i + 1);
    Shader_WriteInts(argc > 0 ? Arg_GetInt32(args, 0) : -1, v, n);
}

bool Shader_GetDrawObjects(int format, uint32_t& program, uint32_t& layout)
{
    ShaderObject* o = GraphicsShader_CurrentObject();
    if (!o) return false;
    program = o->m_program;
    layout = o->GetInputLayout(format);
    // Constant buffers are bound only when there is a layout to draw with.
    if (layout) o->BindConstantBuffers();
    return true;
}

// Logs the reason for a refused chunk, since the caller gets only false.
bool SHDR_Load(const uint8_t* chunk, uint32_t length, const uint8_t* image)
{
    const size_t imageSize = Loader_ImageSize(image);
    std::string why;
    if (Shader_LoadChunk(chunk, length, image, imageSize, why)) return true;
    g_debugConsole->Output("%s\n", why.c_str());
    return false;
}
