/*
 * Builds shader blobs and writes the SHDR, TGIN and EMBI chunks. DataFile_ShaderBlobFromSource
 * scans shader source as a flat list of words and collects buffers, uniforms, samplers and inputs
 * in a TShaderBlobDesc, which DataFile_MakeShaderBlob turns into bytes. DataFile_WriteSHDR takes
 * the bytes for both stages as they are and does not look inside them. Offsets are either computed
 * ahead from known sizes or patched once the data's position is reached, so sizes and write order
 * have to agree.
 */
#include "datafile/DataFile_Shaders.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <utility>

std::vector<uint8_t> DataFile_MakeShaderBlob(const TShaderBlobDesc& d)
{
    // Header, tables, names, then the source; every offset counts from the blob's start.
    CChunkWriter c(0);
    // The places are worked out before anything is written, so that the tables can point at names
    // that come later. The record sizes must match the words written below: 20 bytes are five
    // words, 32 eight and 12 three. With one buffer and two uniforms, the uniforms start at 72 and
    // the samplers at 136.
    const uint32_t header = 13 * 4;
    const uint32_t buffers = header;
    const uint32_t uniforms = buffers + 20 * uint32_t(d.buffers.size());
    const uint32_t samplers = uniforms + 32 * uint32_t(d.uniforms.size());
    const uint32_t inputs = samplers + 12 * uint32_t(d.samplers.size());
    uint32_t names = inputs + 20 * uint32_t(d.inputs.size());
    std::vector<std::string> text;
    // Gives out a name's offset and queues its text in one step, so the two stay in the same
    // order. Each name takes its length plus a terminator: "abc" at 200 puts the next one at 204.
    auto name = [&](const std::string& n) {
        const uint32_t at = names;
        text.push_back(n);
        names += uint32_t(n.size()) + 1;
        return at;
    };
    std::vector<uint32_t> bufferNames, uniformNames, samplerNames, inputNames;
    for (const auto& b : d.buffers) bufferNames.push_back(name(b.name));
    for (const auto& u : d.uniforms) uniformNames.push_back(name(u.name));
    for (const auto& s : d.samplers) samplerNames.push_back(name(s.name));
    for (const auto& i : d.inputs) inputNames.push_back(name(i.semantic));
    // Rounded up to a multiple of four, 205 becoming 208. This needs the final value of names, so
    // it follows the last call of name.
    const uint32_t code = (names + 3) & ~3u;
    // These must be 13 words, as header assumes. An empty table gets offset 0, and the source's
    // size includes its terminator.
    for (uint32_t v :
         {0u, uint32_t(d.buffers.size()), uint32_t(d.uniforms.size()), uint32_t(d.samplers.size()), 0u,
          uint32_t(d.inputs.size()), uint32_t(d.source.size() + 1), d.buffers.empty() ? 0u : buffers,
          d.uniforms.empty() ? 0u : uniforms, d.samplers.empty() ? 0u : samplers, 0u,
          d.inputs.empty() ? 0u : inputs, code})
        c.U32(v);
    for (size_t i = 0; i < d.buffers.size(); ++i)
        for (uint32_t v : {bufferNames[i], d.buffers[i].slot, 0u, 0u, d.buffers[i].size}) c.U32(v);
    for (size_t i = 0; i < d.uniforms.size(); ++i) {
        const auto& u = d.uniforms[i];
        for (uint32_t v :
             {uniformNames[i], u.buffer, u.offset, u.size, u.kind, u.columns, u.rows, u.elements})
            c.U32(v);
    }
    for (size_t i = 0; i < d.samplers.size(); ++i)
        for (uint32_t v : {samplerNames[i], d.samplers[i].slot, 0u}) c.U32(v);
    for (size_t i = 0; i < d.inputs.size(); ++i)
        for (uint32_t v : {inputNames[i], d.inputs[i].index, 0u, 0u, 0u}) c.U32(v);
    for (const std::string& t : text) c.Raw(t.c_str(), t.size() + 1);
    // Fills the gap after the names, so that the source starts at the offset the header already
    // holds.
    c.PadTo(code);
    c.Raw(d.source.c_str(), d.source.size() + 1);
    return c.Bytes();
}

void DataFile_WriteSHDR(CDataFileWriter& file, const std::vector<TShaderDesc>& shaders)
{
    CChunkWriter& c = file.Chunk(DataFile_Tag("SHDR"));
    c.U32(uint32_t(shaders.size()));
    const size_t table = c.Pos();
    // The table starts as zeros, and an absent shader keeps its 0. It still takes a slot, so the
    // shaders after it keep their numbers.
    c.Zeros(4 * shaders.size());
    std::vector<size_t> vertexFields(shaders.size()), pixelFields(shaders.size());
    for (size_t i = 0; i < shaders.size(); ++i) {
        const TShaderDesc& s = shaders[i];
        if (!s.present) continue;
        c.PatchLocalOffset(table + 4 * i, uint32_t(c.Pos()));
        c.String(s.name);
        // The top bit is set under the same condition that writes the extension fields below: type
        // 5 with extensionVersion 0 is stored as 0x80000005.
        c.U32(s.type | (s.extensionVersion >= 0 ? 0x80000000u : 0));
        c.Zeros(6 * 4);  // program texts for other targets
        // Both positions are kept for the second pass, because the blobs come after the records of
        // all shaders.
        vertexFields[i] = c.ReserveU32();
        pixelFields[i] = c.ReserveU32();
        c.U32(uint32_t(s.attributes.size()));
        for (const std::string& a : s.attributes) c.String(a);
        if (s.extensionVersion >= 0) {
            c.I32(s.extensionVersion);
            // A pair is eight zero bytes: version 0 adds none, version 1 adds 32 bytes, and
            // version 2 or later adds 48.
            const int pairs = s.extensionVersion >= 2 ? 6 : s.extensionVersion >= 1 ? 4 : 0;
            c.Zeros(size_t(pairs) * 8);
        }
    }
    for (size_t i = 0; i < shaders.size(); ++i) {
        const TShaderDesc& s = shaders[i];
        if (!s.present) continue;
        for (auto [field, bytes] :
             {std::pair{vertexFields[i], &s.vertex}, std::pair{pixelFields[i], &s.pixel}}) {
            if (bytes->empty()) continue;
            // Padding comes before the patch, so the offset names the blob's first byte and not
            // the filler: from 42 the blob moves to 44.
            c.PadTo((c.Pos() + 3) & ~size_t(3));
            c.PatchLocalOffset(field, uint32_t(c.Pos()));
            c.Raw(bytes->data(), bytes->size());
        }
    }
}

void DataFile_WriteTGIN(CDataFileWriter& file, const std::vector<TTextureGroupDesc>& groups, uint32_t version)
{
    CChunkWriter& c = file.Chunk(DataFile_Tag("TGIN"));
    c.U32(version);
    c.U32(uint32_t(groups.size()));
    const size_t table = c.Pos();
    c.Zeros(4 * groups.size());
    for (size_t i = 0; i < groups.size(); ++i) {
        const TTextureGroupDesc& g = groups[i];
        c.PatchLocalOffset(table + 4 * i, uint32_t(c.Pos()));
        c.String(g.name);
        // The lists begin right behind the five offset words and their sizes are known, so the
        // offsets are computed ahead, not patched. A list of three takes 16 bytes, the count and
        // three words, which is how far on the next one starts.
        const uint32_t lists = uint32_t(c.Pos() + 5 * 4);
        uint32_t at = lists;
        for (const auto* l : {&g.textures, &g.sprites, &g.skeletons, &g.fonts, &g.tilesets}) {
            c.LocalOffset(at);
            at += 4 + 4 * uint32_t(l->size());
        }
        // The order has to be the same as in the loop above, or the offsets would lead to the
        // wrong lists.
        for (const auto* l : {&g.textures, &g.sprites, &g.skeletons, &g.fonts, &g.tilesets}) {
            c.U32(uint32_t(l->size()));
            for (uint32_t v : *l) c.U32(v);
        }
    }
}

void DataFile_WriteEMBI(CDataFileWriter& file, const std::vector<TEmbeddedImageDesc>& images,
                        uint32_t version)
{
    CChunkWriter& c = file.Chunk(DataFile_Tag("EMBI"));
    c.U32(version);
    c.U32(uint32_t(images.size()));
    // The entries follow the count directly, without a table of offsets. Only the image fields
    // inside them are remembered, to be patched when the data is placed.
    std::vector<size_t> fields;
    for (const TEmbeddedImageDesc& e : images) {
        c.String(e.name);
        fields.push_back(c.ReserveU32());
    }
    for (size_t i = 0; i < images.size(); ++i) {
        c.PadTo((c.Pos() + 3) & ~size_t(3));
        c.PatchLocalOffset(fields[i], uint32_t(c.Pos()));
        c.Raw(images[i].image.data(), images[i].image.size());
    }
}

namespace {
// The source with comments replaced by blanks, so declarations are found by plain search.
std::string Shaders_StripComments(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size();) {
        // The line break itself is kept, so the words on either side of a line comment stay apart.
        if (s.compare(i, 2, "//") == 0) {
            while (i < s.size() && s[i] != '\n') ++i;
        } else if (s.compare(i, 2, "/*") == 0) {
            const size_t end = s.find("*/", i + 2);
            i = end == std::string::npos ? s.size() : end + 2;
            out += ' ';
        } else {
            out += s[i++];
        }
    }
    return out;
}

std::vector<std::string> Shaders_Words(const std::string& s)
{
    std::vector<std::string> words;
    std::string w;
    for (char c : s) {
        // The cast matters because the cctype functions are undefined for negative values, which a
        // plain char can have.
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
            w += c;
            continue;
        }
        if (!w.empty()) words.push_back(w), w.clear();
        // A visible character outside words becomes a word of its own, so "a[4];" gives a, [, 4, ]
        // and ;. The parser below counts on this when it steps by word positions.
        if (!std::isspace(static_cast<unsigned char>(c))) words.emplace_back(1, c);
    }
    if (!w.empty()) words.push_back(w);
    return words;
}

// kind: 3 for floats, 1 for a bool (four bytes, true when not zero).
struct TShadersMemberType
{
    const char* name;
    uint32_t columns, rows, size, align, kind;
};
// size is what a value takes, align is where it may start. A vec3 takes 12 bytes but starts at a
// multiple of 16, so a float right after one at 0 lands at 12.
constexpr TShadersMemberType kShadersMemberTypes[] = {
    {"float", 1, 1, 4, 4, 3},  {"vec2", 2, 1, 8, 8, 3},   {"vec3", 3, 1, 12, 16, 3},
    {"vec4", 4, 1, 16, 16, 3}, {"mat4", 4, 4, 64, 16, 3}, {"bool", 1, 1, 4, 4, 1},
};

bool Shaders_Semantic(const std::string& name, std::string& semantic, uint32_t& index)
{
    std::string base = name;
    index = 0;
    // Only one digit is split off: in_TextureCoord1 gives TEXCOORD with index 1, while
    // in_TextureCoord12 leaves in_TextureCoord1, which is not in the table.
    if (!base.empty() && std::isdigit(static_cast<unsigned char>(base.back()))) {
        index = uint32_t(base.back() - '0');
        base.pop_back();
    }
    const std::pair<const char*, const char*> known[] = {{"in_Position", "POSITION"},
                                                         {"in_Colour", "COLOR"},
                                                         {"in_TextureCoord", "TEXCOORD"},
                                                         {"in_Normal", "NORMAL"}};
    for (const auto& [n, s] : known)
        if (base == n) return semantic = s, true;
    return false;
}
}  // namespace

bool DataFile_ShaderBlobFromSource(const std::string& source, bool vertexStage, TShaderBlobDesc& out,
                                   std::vector<std::string>& attributes, std::string& why)
{
    out = TShaderBlobDesc{};
    out.source = source;
    attributes.clear();
    const std::vector<std::string> w = Shaders_Words(Shaders_StripComments(source));
    std::vector<std::pair<uint32_t, std::string>> inputs;  // location, name
    for (size_t i = 0; i < w.size(); ++i) {
        if (w[i] == "uniform" && i + 2 < w.size() && w[i + 1] == "sampler2D") {
            // Slots follow the order of declaration, from 0. Buffers count separately in the same
            // way.
            out.samplers.push_back({w[i + 2], uint32_t(out.samplers.size())});
            i += 2;
        } else if (w[i] == "uniform" && i + 2 < w.size() && w[i + 2] == "{") {
            TShaderBlobDesc::TBuffer buffer{w[i + 1], uint32_t(out.buffers.size()), 0};
            uint32_t offset = 0;
            size_t j = i + 3;
            while (j < w.size() && w[j] != "}") {
                const TShadersMemberType* type = nullptr;
                for (const auto& t : kShadersMemberTypes)
                    if (w[j] == t.name) type = &t;
                // The second test refuses a type that is the last word, since its name is read
                // from the word after it.
                if (!type || j + 1 >= w.size()) {
                    why = "uniform block " + buffer.name + ": unsupported member type " + w[j];
                    return false;
                }
                // The offset is filled in once the alignment is known. elements stays 0 for a
                // member that is not an array.
                TShaderBlobDesc::TUniform u{w[j + 1],   buffer.slot,   0,          type->size,
                                            type->kind, type->columns, type->rows, 0};
                j += 2;
                uint32_t align = type->align;
                if (j + 2 < w.size() && w[j] == "[") {
                    // strtoul gives 0 for a word that is not a number, so a named constant as the
                    // size is refused just like a literal 0.
                    u.elements = uint32_t(std::strtoul(w[j + 1].c_str(), nullptr, 10));
                    if (u.elements == 0 || w[j + 2] != "]") {
                        why = "uniform " + u.name + ": bad array size";
                        return false;
                    }
                    // Array elements sit 16 bytes apart (a matrix's columns too); the last one is not padded.
                    const uint32_t stride = type->rows == 4 ? 64 : 16;
                    align = 16;
                    // A float array of 3 takes 16 * 2 + 4 = 36 bytes, and a mat4 array of 2 takes
                    // 64 + 64 = 128.
                    u.size = stride * (u.elements - 1) + type->size;
                    j += 3;
                }
                // Rounds up to the member's alignment: a vec3 after a single float moves from 4 to
                // 16 and ends at 28.
                offset = (offset + align - 1) / align * align;
                u.offset = offset;
                offset += u.size;
                out.uniforms.push_back(u);
                if (j < w.size() && w[j] == ";") ++j;
            }
            buffer.size = offset;
            out.buffers.push_back(buffer);
            // j stands on the closing brace or at the end of the words; the loop's own step then
            // moves past it.
            i = j;
        } else if (vertexStage && w[i] == "layout" && i + 8 < w.size() && w[i + 2] == "location" &&
                   w[i + 6] == "in") {
            // In "layout(location = 0) in vec3 name" the number is the fourth word after layout
            // and the name the eighth. The type between in and the name is not looked at.
            inputs.emplace_back(uint32_t(std::strtoul(w[i + 4].c_str(), nullptr, 10)), w[i + 8]);
            i += 8;
        }
    }
    // Sorting by location lets the source declare its inputs in any order. The check below then
    // wants 0, 1, 2 and so on: locations 0 and 2 fail at the second input, and so does a repeated
    // 0.
    std::sort(inputs.begin(), inputs.end());
    for (const auto& [location, name] : inputs) {
        TShaderBlobDesc::TInput in;
        if (!Shaders_Semantic(name, in.semantic, in.index) || location != out.inputs.size()) {
            why = "vertex input " + name + ": unknown name or location out of order";
            return false;
        }
        out.inputs.push_back(in);
        // Kept in step with out.inputs, so an attribute's index is its location.
        attributes.push_back(name);
    }
    return true;
}
