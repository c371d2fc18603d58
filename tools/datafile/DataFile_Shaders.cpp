#include "datafile/DataFile_Shaders.h"

#include <utility>

std::vector<uint8_t> DataFile_MakeShaderBlob(const TShaderBlobDesc& d)
{
    // Header, tables, names, then the source; every offset counts from the blob's start.
    CChunkWriter c(0);
    const uint32_t header = 13 * 4;
    const uint32_t buffers = header;
    const uint32_t uniforms = buffers + 20 * uint32_t(d.buffers.size());
    const uint32_t samplers = uniforms + 32 * uint32_t(d.uniforms.size());
    const uint32_t inputs = samplers + 12 * uint32_t(d.samplers.size());
    uint32_t names = inputs + 20 * uint32_t(d.inputs.size());
    std::vector<std::string> text;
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
    const uint32_t code = (names + 3) & ~3u;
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
    c.PadTo(code);
    c.Raw(d.source.c_str(), d.source.size() + 1);
    return c.Bytes();
}

void DataFile_WriteSHDR(CDataFileWriter& file, const std::vector<TShaderDesc>& shaders)
{
    CChunkWriter& c = file.Chunk(DataFile_Tag("SHDR"));
    c.U32(uint32_t(shaders.size()));
    const size_t table = c.Pos();
    c.Zeros(4 * shaders.size());
    std::vector<size_t> vertexFields(shaders.size()), pixelFields(shaders.size());
    for (size_t i = 0; i < shaders.size(); ++i) {
        const TShaderDesc& s = shaders[i];
        if (!s.present) continue;
        c.PatchLocalOffset(table + 4 * i, uint32_t(c.Pos()));
        c.String(s.name);
        c.U32(s.type | (s.extensionVersion >= 0 ? 0x80000000u : 0));
        c.Zeros(6 * 4);  // program texts for other targets
        vertexFields[i] = c.ReserveU32();
        pixelFields[i] = c.ReserveU32();
        c.U32(uint32_t(s.attributes.size()));
        for (const std::string& a : s.attributes) c.String(a);
        if (s.extensionVersion >= 0) {
            c.I32(s.extensionVersion);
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
        const uint32_t lists = uint32_t(c.Pos() + 5 * 4);
        uint32_t at = lists;
        for (const auto* l : {&g.textures, &g.sprites, &g.skeletons, &g.fonts, &g.tilesets}) {
            c.LocalOffset(at);
            at += 4 + 4 * uint32_t(l->size());
        }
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
