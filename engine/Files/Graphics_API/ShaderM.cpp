/*
 * Turns pairs of shader blobs into device programs and keeps them in one list, where callers refer
 * to them by index. ShaderObject_Create parses both blobs, merges their constant buffers and has
 * ShaderM_Build make the program and the lookup tables. Uniform writes go to CPU copies that
 * BindConstantBuffers later hands to the device, and GetInputLayout makes vertex layouts on demand
 * and caches them. The parsed blobs and CPU copies outlive the device objects, so after
 * ShaderObject_ReleaseDeviceObjects, ShaderObject_RecreateAll can rebuild everything; it must
 * follow a release, because building overwrites m_program without releasing it.
 */
#include "Files/Graphics_API/ShaderM.h"

#include "Files/Base/Console.h"
#include "Files/Graphics_API/Graphics_API.h"
#include "Files/Graphics_API/VertexBuilderM.h"
#include "Files/Graphics_API/VertexFormatM.h"
#include "Files/Runner/Runner_ByteReader.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <cctype>

namespace {
// Entries are only appended until ShaderObject_FreeAll clears the list, so indices stay valid, and
// pointers from ShaderObject_Get survive the vector growing.
std::vector<std::unique_ptr<ShaderObject>> ShaderM_objects;

bool ShaderM_SameTextNoCase(const char* a, const char* b)
{
    // The uint8_t casts matter because toupper is undefined for negative char values.
    for (; *a && *b; ++a, ++b)
        if (std::toupper(uint8_t(*a)) != std::toupper(uint8_t(*b))) return false;
    // Equal only if both strings ended together, so POSITION does not match POSITIONT.
    return *a == *b;
}

// A zero-terminated name at a blob offset, kept inside the blob.
bool ShaderM_ReadName(const uint8_t* data, size_t size, uint32_t offset, std::string& out)
{
    out.clear();
    // Offset 0 means no name: the result is an empty string and still a success.
    if (offset == 0) return true;
    const char* text = CByteReader(data, size).StringAt(offset);
    if (!text) return false;
    out.assign(text);
    return true;
}

// Reads count entries of words 32-bit words at offset; fn gets each entry's words.
template <typename Fn>
bool ShaderM_ReadTable(const uint8_t* data, size_t size, uint32_t offset, uint32_t count, int words, Fn fn)
{
    if (count == 0) return true;
    // Bounds count by what the blob could hold before looping: in 1000 bytes, entries of 5 words
    // allow at most 50. A non-empty table at offset 0 is refused.
    if (offset == 0 || count > size / (4u * words)) return false;
    CByteReader r(data, size);
    if (!r.Seek(offset)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        // Room for 8 words, so callers must not pass a larger words value.
        uint32_t w[8] = {};
        for (int k = 0; k < words; ++k)
            if (!r.ReadU32(w[k])) return false;
        if (!fn(w)) return false;
    }
    return true;
}

EGpuAttribType ShaderM_AttribType(EVertexElementFormat f)
{
    switch (f) {
        case EVertexElementFormat::R32:
            return EGpuAttribType::Float1;
        case EVertexElementFormat::R32G32:
            return EGpuAttribType::Float2;
        case EVertexElementFormat::R32G32B32:
            return EGpuAttribType::Float3;
        case EVertexElementFormat::R8G8B8A8Unorm:
            return EGpuAttribType::UByte4Norm;
        case EVertexElementFormat::R8G8B8A8Uint:
            return EGpuAttribType::UByte4;
        default:
            return EGpuAttribType::Float4;
    }
}

// Builds the device program and tables of an object from its parsed blobs.
int ShaderM_Build(ShaderObject& o, std::string& why)
{
    IGpu* gpu = GR_D3D_Device();
    if (!gpu) {
        why = "no graphics device";
        return -1;
    }
    // These arrays point into the strings of o, which must not change before CreateProgram
    // returns.
    std::vector<const char*> blockNames, samplerNames;
    std::vector<int> blockSlots, samplerStages;
    for (const ShaderConstantBuffer& cb : o.m_buffers) {
        blockNames.push_back(cb.name.c_str());
        blockSlots.push_back(cb.deviceSlot);
    }
    // A sampler both stages name is one sampler of the program, at the pixel stage's stage.
    auto pixelNames = [&o](const std::string& name) {
        return std::any_of(o.m_pixelBlob.samplers.begin(), o.m_pixelBlob.samplers.end(),
                           [&name](const ShaderBlobSampler& s) { return s.name == name; });
    };
    std::vector<const ShaderBlobSampler*> samplers;
    for (const ShaderBlobSampler& s : o.m_vertexBlob.samplers)
        if (!pixelNames(s.name)) samplers.push_back(&s);
    // Samplers before this position belong to the vertex stage alone. With vertex samplers A, B
    // and pixel samplers B, C the list is A, B, C and the count is 1, so A gets stage 0 and B and
    // C get stage 1.
    const size_t vertexSamplers = samplers.size();
    for (const ShaderBlobSampler& s : o.m_pixelBlob.samplers) samplers.push_back(&s);
    for (const ShaderBlobSampler* s : samplers) {
        samplerNames.push_back(s->name.c_str());
        samplerStages.push_back(s->slot);
    }
    TGpuProgramDesc d;
    d.vertexSource = o.m_vertexBlob.source.c_str();
    d.pixelSource = o.m_pixelBlob.source.c_str();
    d.blockNames = blockNames.data();
    d.blockSlots = blockSlots.data();
    d.blockCount = int(blockNames.size());
    d.samplerNames = samplerNames.data();
    d.samplerStages = samplerStages.data();
    d.samplerCount = int(samplerNames.size());
    o.m_program = gpu->CreateProgram(d, why);
    // The failing stage is told from the start of the message: this prefix gives -1, and any other
    // failure, such as one in linking, gives -2. The prefix has to match the device's wording.
    if (!o.m_program) return why.rfind("gl: vertex shader", 0) == 0 ? -1 : -2;
    for (ShaderConstantBuffer& cb : o.m_buffers) cb.dirty = true;
    // The tables are replaced only once the program exists. They come from the unchanged blobs in
    // the same order, so a uniform index obtained before a rebuild still names the same uniform
    // after it.
    o.m_samplers.clear();
    o.m_uniforms.clear();
    o.m_inputs.clear();
    for (size_t i = 0; i < samplers.size(); ++i)
        o.m_samplers.push_back({samplers[i]->name, samplers[i]->slot, i < vertexSamplers ? 0 : 1});
    int stage = 0;
    for (const ShaderBlob* b : {&o.m_vertexBlob, &o.m_pixelBlob}) {
        for (const ShaderBlobUniform& u : b->uniforms) {
            // Uniforms of a missing buffer, or reaching past its end, are dropped.
            const int blocks = stage ? int(o.m_pixelBuffers.size()) : int(o.m_vertexBlob.buffers.size());
            if (u.buffer < 0 || u.buffer >= blocks) continue;
            // A blob numbers its own buffers. Vertex numbers equal positions in m_buffers, while
            // pixel numbers go through m_pixelBuffers: with vertex buffers X, Z and pixel buffers
            // X, Y that map is 0, 2, so pixel buffer 1 is m_buffers[2].
            ShaderUniform su{u.name,   stage ? o.m_pixelBuffers[size_t(u.buffer)] : u.buffer,
                             u.offset, u.size,
                             u.kind,   u.columns,
                             u.rows,   u.elements};
            if (u.offset < 0 || u.size < 0 || u.offset + u.size > o.m_buffers[size_t(su.buffer)].size)
                continue;
            o.m_uniforms.push_back(su);
        }
        ++stage;
    }
    // The order is kept because GetInputLayout uses an entry's position as its attribute location.
    for (const ShaderBlobInput& in : o.m_vertexBlob.inputs)
        o.m_inputs.push_back({ShaderObject_UsageFromSemantic(in.semantic.c_str()), in.index});
    return 0;
}

// Drops the handles and the tables ShaderM_Build refills, but keeps the blobs and the buffers with
// their values. Without a device the handles are simply forgotten.
void ShaderM_ReleaseDevice(ShaderObject& o)
{
    IGpu* gpu = GR_D3D_Device();
    if (gpu && o.m_program) gpu->ReleaseObject(o.m_program);
    o.m_program = 0;
    for (GeneratedLayout& l : o.m_layouts)
        if (gpu && l.layout) gpu->ReleaseObject(l.layout);
    o.m_layouts.clear();
    o.m_lastLayout = -1;
    o.m_samplers.clear();
    o.m_uniforms.clear();
    o.m_inputs.clear();
}
}  // namespace

// Reads the fixed header first, then each table through its offset, and the program text last. A
// failure after the header can leave out partly filled, so callers must not use it when the result
// is false.
bool ShaderBlob_Parse(const uint8_t* data, size_t size, ShaderBlob& out, std::string& why)
{
    CByteReader r(data, size);
    // The header is 13 words, 52 bytes, and a shorter blob is refused.
    uint32_t w[13];
    for (uint32_t& x : w)
        if (!r.ReadU32(x)) {
            why = "shader blob: truncated header";
            return false;
        }
    out = ShaderBlob();
    out.reserved = w[0];
    const uint32_t bufferCount = w[1], uniformCount = w[2], samplerCount = w[3], inputCount = w[5];
    const uint32_t codeSize = w[6], codeOffset = w[12];
    bool ok = ShaderM_ReadTable(data, size, w[7], bufferCount, 5, [&](const uint32_t* e) {
        ShaderBlobBuffer b;
        b.slot = int(e[1]);
        // Capped at 65536 while still unsigned, so the int is never negative and the CPU copy made
        // from it stays bounded.
        b.size = int(std::min<uint32_t>(e[4], 1u << 16));
        if (!ShaderM_ReadName(data, size, e[0], b.name)) return false;
        out.buffers.push_back(b);
        return true;
    });
    // The && chain skips the remaining tables after the first failure.
    ok = ok && ShaderM_ReadTable(data, size, w[8], uniformCount, 8, [&](const uint32_t* e) {
             ShaderBlobUniform u;
             // Read as signed, so 0xFFFFFFFF becomes -1, a buffer number ShaderM_Build drops.
             u.buffer = int32_t(e[1]);
             u.offset = int32_t(e[2]);
             u.size = int32_t(e[3]);
             u.kind = int32_t(e[4]);
             u.columns = int32_t(e[5]);
             u.rows = int32_t(e[6]);
             u.elements = int32_t(e[7]);
             if (!ShaderM_ReadName(data, size, e[0], u.name)) return false;
             out.uniforms.push_back(u);
             return true;
         });
    ok = ok && ShaderM_ReadTable(data, size, w[9], samplerCount, 3, [&](const uint32_t* e) {
             ShaderBlobSampler s;
             s.slot = int(e[1]);
             if (!ShaderM_ReadName(data, size, e[0], s.name)) return false;
             out.samplers.push_back(s);
             return true;
         });
    ok = ok && ShaderM_ReadTable(data, size, w[11], inputCount, 5, [&](const uint32_t* e) {
             ShaderBlobInput in;
             in.index = int(e[1]);
             if (!ShaderM_ReadName(data, size, e[0], in.semantic)) return false;
             out.inputs.push_back(in);
             return true;
         });
    if (!ok) {
        why = "shader blob: a table runs past the end";
        return false;
    }
    // Compares with the space left instead of adding, which could wrap: with size 100 and offset
    // 90, a codeSize of 20 exceeds the 10 left and is refused.
    if (codeOffset == 0 || codeOffset > size || codeSize > size - codeOffset) {
        why = "shader blob: the program runs past the end";
        return false;
    }
    out.source.assign(reinterpret_cast<const char*>(data + codeOffset), codeSize);
    // Cuts the text at its first zero byte, as the source is passed on as a C string.
    const size_t nul = out.source.find('\0');
    if (nul != std::string::npos) out.source.resize(nul);
    return true;
}

int ShaderObject_UsageFromSemantic(const char* name)
{
    static const char* const kNames[] = {"POSITION",    "COLOR",        "NORMAL",    "TEXCOORD",
                                         "BLENDWEIGHT", "BLENDINDICES", "PSIZE",     "TANGENT",
                                         "BINORMAL",    "TESSFACTOR",   "POSITIONT", "FOG"};
    // Codes start at 1, so "color" at position 1 gives 2. A null or unknown name falls through to
    // 4, the code of TEXCOORD.
    for (int i = 0; i < 12; ++i)
        if (name && ShaderM_SameTextNoCase(name, kNames[i])) return i + 1;
    return 4;
}

const char* ShaderObject_SemanticName(int usage)
{
    // Entry 0 is INVALID, which shifts the names so that a usage code is its own index: NORMAL is
    // 3 here and in ShaderObject_UsageFromSemantic. Codes outside 0 to 14 also give INVALID.
    static const char* const kNames[] = {"INVALID",     "POSITION",     "COLOR", "NORMAL",  "TEXCOORD",
                                         "BLENDWEIGHT", "BLENDINDICES", "PSIZE", "TANGENT", "BINORMAL",
                                         "TESSFACTOR",  "POSITIONT",    "FOG",   "DEPTH",   "SAMPLE"};
    return usage >= 0 && usage <= 14 ? kNames[usage] : kNames[0];
}

// The object joins the list only after every step has succeeded, so a failed call leaves existing
// indices and the list unchanged.
int ShaderObject_Create(const uint8_t* vertexBlob, size_t vertexSize, const uint8_t* pixelBlob,
                        size_t pixelSize, int shaderType, std::string& why)
{
    auto o = std::make_unique<ShaderObject>();
    o->m_shaderType = shaderType;
    if (!ShaderBlob_Parse(vertexBlob, vertexSize, o->m_vertexBlob, why)) return -1;
    if (!ShaderBlob_Parse(pixelBlob, pixelSize, o->m_pixelBlob, why)) return -2;
    const size_t vertexBuffers = o->m_vertexBlob.buffers.size();
    // The vertex blob must come first: the search for shared blocks below expects the first
    // vertexBuffers entries of m_buffers to be its buffers.
    for (const ShaderBlob* b : {&o->m_vertexBlob, &o->m_pixelBlob})
        for (const ShaderBlobBuffer& cb : b->buffers) {
            const bool pixel = b == &o->m_pixelBlob;
            if (pixel) {
                // The vertex stage's block of the same name and size is this one too.
                auto same = std::find_if(
                    o->m_buffers.begin(), o->m_buffers.begin() + long(vertexBuffers),
                    [&cb](const ShaderConstantBuffer& v) { return v.name == cb.name && v.size == cb.size; });
                if (same != o->m_buffers.begin() + long(vertexBuffers)) {
                    o->m_pixelBuffers.push_back(int(same - o->m_buffers.begin()));
                    continue;
                }
            }
            const int k = int(o->m_buffers.size());
            // The limit covers both stages together, and a shared block counts once. A fifth
            // distinct block fails with the code of the stage that declares it.
            if (k >= kShaderMaxBlocks) {
                why = "too many constant buffers";
                return pixel ? -2 : -1;
            }
            ShaderConstantBuffer rec;
            rec.name = cb.name;
            rec.slot = cb.slot;
            rec.size = cb.size;
            rec.stage = pixel ? 1 : 0;
            rec.copy.assign(size_t(cb.size), 0);
            // k runs from 0 to 3, giving device slots 4 to 7, clear of the engine's own.
            rec.deviceSlot = kShaderFirstBlockSlot + k;
            o->m_buffers.push_back(std::move(rec));
            if (pixel) o->m_pixelBuffers.push_back(k);
        }
    const int built = ShaderM_Build(*o, why);
    if (built < 0) return built;
    // Ownership moves to the list, and the new object's index is the last position.
    ShaderM_objects.push_back(std::move(o));
    return int(ShaderM_objects.size()) - 1;
}

ShaderObject* ShaderObject_Get(int index)
{
    return index >= 0 && index < int(ShaderM_objects.size()) ? ShaderM_objects[size_t(index)].get() : nullptr;
}

void ShaderObject_ReleaseDeviceObjects()
{
    for (auto& o : ShaderM_objects) ShaderM_ReleaseDevice(*o);
}

// Each object is tried even if an earlier one fails. One that fails after a release keeps its
// index but has no program and empty tables, so name lookups on it give -1.
void ShaderObject_RecreateAll()
{
    for (auto& o : ShaderM_objects) {
        std::string why;
        if (ShaderM_Build(*o, why) < 0)
            g_debugConsole->Output("Shader re-creation failed: %s\n", why.c_str());
    }
}

void ShaderObject_FreeAll()
{
    // Must run before the clear, since the list holds the only record of the device handles.
    // Afterwards pointers from ShaderObject_Get are dead and new indices start at 0 again.
    ShaderObject_ReleaseDeviceObjects();
    ShaderM_objects.clear();
}

int ShaderObject_GetUniform(const ShaderObject* shader, const char* name)
{
    if (!shader || !name) return -1;
    for (size_t i = 0; i < shader->m_uniforms.size(); ++i) {
        const std::string& n = shader->m_uniforms[i].name;
        // A uniform stored as "_Tint" is found by "Tint" as well as "_Tint". Vertex uniforms come
        // first in the table, so they win over pixel uniforms of the same name.
        if (n == name || (n.size() > 1 && n[0] == '_' && n.compare(1, std::string::npos, name) == 0))
            return int(i);
    }
    return -1;
}

int ShaderObject_GetSamplerIndex(const ShaderObject* shader, const char* name)
{
    if (!shader || !name) return -1;
    static const std::string kPrefix = "sampler__";
    // Returns the slot from the blob, not a position in m_samplers: "sampler__gBase" with slot 2
    // gives 2 for "gBase".
    for (const ShaderSampler& s : shader->m_samplers)
        if (s.name == name ||
            (s.name.rfind(kPrefix, 0) == 0 && s.name.compare(kPrefix.size(), std::string::npos, name) == 0))
            return s.slot;
    return -1;
}

// Changes only the CPU copy; the device sees it at the next BindConstantBuffers. True means the
// uniform exists, not that data was written: too little or too much array data is reported on the
// console and skipped.
bool ShaderObject_WriteUniform(ShaderObject* shader, int uniform, const void* data, size_t bytes)
{
    if (!shader || uniform < 0 || uniform >= int(shader->m_uniforms.size())) return false;
    const ShaderUniform& u = shader->m_uniforms[size_t(uniform)];
    ShaderConstantBuffer& cb = shader->m_buffers[size_t(u.buffer)];
    uint8_t* dst = cb.copy.data() + u.offset;
    const auto* src = static_cast<const uint8_t*>(data);
    if (u.columns != 4 && u.elements != 0 && u.rows == 1) {
        // Each element of an array of narrow vectors takes a 16-byte register.
        const size_t elementBytes = size_t(u.columns > 0 ? u.columns : 1) * 4;
        // For three columns an element is 12 bytes, so 48 bytes make 4 elements. They are read at
        // 0, 12, 24, 36 and written at 0, 16, 32, 48, which needs 3 * 16 + 12 = 60 bytes in the
        // uniform.
        const size_t count = bytes / elementBytes;
        if (count < 1) {
            g_outputConsole->Output("Trying to set too little data for shader uniform %s...\n",
                                    u.name.c_str());
            return true;
        }
        if ((count - 1) * 16 + elementBytes > size_t(u.size)) {
            g_outputConsole->Output("Trying to set too much data for shader uniform %s...\n", u.name.c_str());
            return true;
        }
        for (size_t i = 0; i < count; ++i) std::memcpy(dst + 16 * i, src + elementBytes * i, elementBytes);
        // Bytes short of a whole element go to the start of the next register, if they fit in the
        // uniform.
        const size_t rest = bytes - count * elementBytes;
        if (rest && (count * 16 + rest) <= size_t(u.size))
            std::memcpy(dst + 16 * count, src + count * elementBytes, rest);
    } else if (shader->m_shaderType == 1 && u.columns == 4 && u.rows == 4 && u.kind == 5) {
        // Only whole 64-byte matrices are written; a shorter remainder is ignored.
        const size_t matrices = std::min(bytes, size_t(u.size)) / 64;
        for (size_t m = 0; m < matrices; ++m) {
            float in[16], out[16];
            std::memcpy(in, src + 64 * m, 64);
            // Swaps rows and columns, so in[1] lands in out[4].
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c) out[c * 4 + r] = in[r * 4 + c];
            std::memcpy(dst + 64 * m, out, 64);
        }
    } else {
        // Other uniforms are copied as they are, and data beyond the uniform's size is cut off.
        std::memcpy(dst, src, std::min(bytes, size_t(u.size)));
    }
    cb.dirty = true;
    return true;
}

void ShaderObject::BindConstantBuffers()
{
    IGpu* gpu = GR_D3D_Device();
    if (!gpu) return;
    // The device keeps one copy per slot, so every buffer is handed over before each draw;
    // the dirty flag records what scripts changed since the last one.
    for (ShaderConstantBuffer& cb : m_buffers) {
        gpu->SetUniformBlock(cb.deviceSlot, cb.copy.data(), cb.copy.size());
        cb.dirty = false;
    }
}

GpuHandle ShaderObject::GetInputLayout(int format)
{
    // Repeated draws with one format skip the search through the cached layouts.
    if (m_lastLayout >= 0 && m_layouts[size_t(m_lastLayout)].format == format)
        return m_layouts[size_t(m_lastLayout)].layout;
    for (size_t i = 0; i < m_layouts.size(); ++i)
        if (m_layouts[i].format == format) {
            m_lastLayout = int(i);
            return m_layouts[i].layout;
        }
    std::vector<TGpuVertexElement> elements;
    int stride = 0;
    // A format with the id bit is looked up among the user formats. If neither this nor a built-in
    // format fits, elements stays empty and the result is 0.
    if (const VertexFormat* f = (format & kVertexFormatIdBit) ? VertexFormat_Find(format) : nullptr) {
        stride = f->m_size;
        for (size_t i = 0; i < m_inputs.size(); ++i) {
            size_t before = elements.size();
            for (const TVertexInputElement& e : f->m_inputElements)
                if (e.usage == m_inputs[i].usage && e.semanticIndex == m_inputs[i].semanticIndex) {
                    // The location is the input's position in the shader's table, not the
                    // element's position in the vertex format.
                    elements.push_back({int(i), ShaderM_AttribType(e.format), e.offset});
                    break;
                }
            // Location -1 marks an input the format has no data for; the check below looks for it.
            if (elements.size() == before) elements.push_back({-1, EGpuAttribType::Float4, 0});
        }
    } else if (format == kVertexFormatPosColour || format == kVertexFormatPosColourTex ||
               format == kVertexFormatPosNormColourTex) {
        // A built-in format's value is also its vertex size in bytes. Position, colour: 12 + 4 =
        // 16; texture, colour, position: 8 + 4 + 12 = 24; position, normal, colour, texture: 12 +
        // 12 + 4 + 8 = 36.
        stride = format;
        for (size_t i = 0; i < m_inputs.size(); ++i) {
            const int usage = m_inputs[i].usage;
            const int loc = int(i);
            if (format == kVertexFormatPosColour) {
                if (usage == 1) elements.push_back({loc, EGpuAttribType::Float3, 0});
                if (usage == 2) elements.push_back({loc, EGpuAttribType::UByte4Norm, 12});
                if (usage != 1 && usage != 2) elements.push_back({-1, EGpuAttribType::Float4, 0});
            } else if (format == kVertexFormatPosColourTex) {
                if (usage == 1) elements.push_back({loc, EGpuAttribType::Float3, 12});
                if (usage == 2) elements.push_back({loc, EGpuAttribType::UByte4Norm, 8});
                if (usage == 4) elements.push_back({loc, EGpuAttribType::Float2, 0});
                if (usage != 1 && usage != 2 && usage != 4)
                    elements.push_back({-1, EGpuAttribType::Float4, 0});
            } else {
                if (usage == 1) elements.push_back({loc, EGpuAttribType::Float3, 0});
                if (usage == 3) elements.push_back({loc, EGpuAttribType::Float3, 12});
                if (usage == 2) elements.push_back({loc, EGpuAttribType::UByte4Norm, 24});
                if (usage == 4) elements.push_back({loc, EGpuAttribType::Float2, 28});
                if (usage < 1 || usage > 4) elements.push_back({-1, EGpuAttribType::Float4, 0});
            }
        }
    }
    GpuHandle layout = 0;
    const bool any = std::any_of(elements.begin(), elements.end(),
                                 [](const TGpuVertexElement& e) { return e.location >= 0; });
    // When no input matches at all, the layout stays 0 and no message is printed.
    if (any) {
        // An input the format cannot feed makes the layout fail, as a mismatched shader does.
        const bool missing = std::any_of(elements.begin(), elements.end(),
                                         [](const TGpuVertexElement& e) { return e.location < 0; });
        IGpu* gpu = GR_D3D_Device();
        if (!missing && gpu) layout = gpu->CreateVertexLayout(elements.data(), int(elements.size()), stride);
        if (!layout)
            g_debugConsole->Output(
                "Could not generate input layout (is there a mismatch between your shader and vertex "
                "format?)\n");
    }
    // Failures are cached too, so a mismatched format is reported once and gives 0 from then on,
    // until ShaderM_ReleaseDevice clears the cache.
    m_layouts.push_back({format, layout});
    m_lastLayout = int(m_layouts.size()) - 1;
    return layout;
}
