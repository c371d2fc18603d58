// A room's layers as its record in the data file lists them.
#include "Files/Layer/Layer_Main.h"

#include "Files/Runner/Runner_ByteReader.h"

#include <cstring>

namespace {
// The layer ids read from the file so far; layers made at run time take ids above them.
int32_t LayerBuild_highestFileId = 0;

struct TLayerReader
{
    CByteReader r;
    bool ok = true;
    uint32_t U32()
    {
        uint32_t v = 0;
        ok = ok && r.ReadU32(v);
        return v;
    }
    int32_t I32() { return int32_t(U32()); }
    float F32()
    {
        const uint32_t v = U32();
        float f;
        std::memcpy(&f, &v, 4);
        return f;
    }
};

// A list {count, count offsets}; false when it does not fit the file.
bool LayerBuild_List(const uint8_t* image, size_t size, uint32_t at, std::vector<uint32_t>& out)
{
    out.clear();
    if (at == 0) return true;
    CByteReader r(image, size);
    uint32_t count = 0;
    if (!r.Seek(at) || !r.ReadU32(count) || count > r.Remaining() / 4) return false;
    out.resize(count);
    for (uint32_t& entry : out) r.ReadU32(entry);
    return true;
}

// A colour word with the blend in its low 24 bits and the alpha in its high byte.
void LayerBuild_Colour(uint32_t word, uint32_t& colour, float& alpha)
{
    colour = word & 0xFFFFFFu;
    alpha = float(word >> 24) / 255.0f;
}

std::string LayerBuild_Name(const uint8_t* image, size_t size, uint32_t at)
{
    const char* name = at ? CByteReader(image, size).StringAt(at) : nullptr;
    return name ? name : "";
}

bool LayerBuild_Assets(CLayer& layer, const uint8_t* image, size_t size, TLayerReader& in, std::string& why)
{
    const uint32_t tilesAt = in.U32(), spritesAt = in.U32();
    std::vector<uint32_t> tiles, sprites;
    if (!in.ok || !LayerBuild_List(image, size, tilesAt, tiles) || !LayerBuild_List(image, size, spritesAt, sprites))
        return why = "its asset lists lie outside the file", false;
    std::vector<CLayerElement> made;
    for (uint32_t at : tiles) {
        TLayerReader t{CByteReader(image, size)};
        t.ok = t.r.Seek(at);
        TRoomTile tile;
        tile.x = float(t.I32());
        tile.y = float(t.I32());
        tile.background = t.I32();
        tile.left = t.I32();
        tile.top = t.I32();
        tile.width = t.I32();
        tile.height = t.I32();
        tile.depth = float(t.I32());
        tile.id = t.I32();
        tile.xscale = t.F32();
        tile.yscale = t.F32();
        uint32_t blend = 0;
        LayerBuild_Colour(t.U32(), blend, tile.alpha);
        tile.blend = int32_t(blend);
        if (!t.ok) return why = "a tile of its asset list lies outside the file", false;
        CLayerElement e;
        e.kind = kLayerElementTile;
        e.spriteIndex = tile.background;
        e.x = tile.x;
        e.y = tile.y;
        e.xscale = tile.xscale;
        e.yscale = tile.yscale;
        e.colour = blend;
        e.alpha = tile.alpha;
        e.tiles.push_back(tile);
        made.push_back(std::move(e));
    }
    for (uint32_t at : sprites) {
        TLayerReader s{CByteReader(image, size)};
        s.ok = s.r.Seek(at);
        CLayerElement e;
        e.kind = kLayerElementSprite;
        e.name = LayerBuild_Name(image, size, s.U32());
        e.spriteIndex = s.I32();
        e.x = float(s.I32());
        e.y = float(s.I32());
        e.xscale = s.F32();
        e.yscale = s.F32();
        LayerBuild_Colour(s.U32(), e.colour, e.alpha);
        e.imageSpeed = s.F32();
        e.speedType = s.I32();
        e.imageIndex = s.F32();
        e.angle = s.F32();
        if (!s.ok) return why = "a sprite of its asset list lies outside the file", false;
        made.push_back(std::move(e));
    }
    // Tiles come before sprites, each in the order the file gives them.
    for (CLayerElement& e : made) {
        e.id = Layer_NextElementId();
        layer.elements.push_back(std::move(e));
    }
    return true;
}

bool LayerBuild_Record(CRoom* room, const uint8_t* image, size_t size, uint32_t at, std::string& why)
{
    TLayerReader in{CByteReader(image, size)};
    in.ok = in.r.Seek(at);
    CLayer layer;
    layer.name = LayerBuild_Name(image, size, in.U32());
    layer.id = in.I32();
    const int32_t type = in.I32();
    layer.depth = in.I32();
    layer.x = in.F32();
    layer.y = in.F32();
    layer.hspeed = in.F32();
    layer.vspeed = in.F32();
    layer.visible = in.U32() != 0;
    if (!in.ok) return why = "its record lies outside the file", false;
    if (type == 1) {
        CLayerElement e;
        e.kind = kLayerElementBackground;
        e.name = layer.name;
        e.visible = in.U32() != 0;
        e.foreground = in.U32() != 0;
        e.spriteIndex = in.I32();
        e.tileX = in.U32() != 0;
        e.tileY = in.U32() != 0;
        e.stretch = in.U32() != 0;
        LayerBuild_Colour(in.U32(), e.colour, e.alpha);
        e.imageIndex = in.F32();
        e.imageSpeed = in.F32();
        e.speedType = in.I32();
        if (!in.ok) return why = "its background lies outside the file", false;
        e.id = Layer_NextElementId();
        layer.elements.push_back(std::move(e));
    } else if (type == 2) {
        const uint32_t count = in.U32();
        if (!in.ok || count > in.r.Remaining() / 4) return why = "its instance list lies outside the file", false;
        for (uint32_t n = 0; n < count; ++n) {
            CLayerElement e;
            e.kind = kLayerElementInstance;
            e.instanceId = in.I32();
            e.id = Layer_NextElementId();
            layer.elements.push_back(std::move(e));
        }
    } else if (type == 3) {
        if (!LayerBuild_Assets(layer, image, size, in, why)) return false;
    } else if (type == 4) {
        CLayerElement e;
        e.kind = kLayerElementTilemap;
        e.name = layer.name;
        e.tilesetIndex = in.I32();
        e.cellsWide = in.I32();
        e.cellsHigh = in.I32();
        const uint64_t cells = uint64_t(uint32_t(e.cellsWide)) * uint64_t(uint32_t(e.cellsHigh));
        // Every cell the size claims must be in the file.
        if (!in.ok || e.cellsWide < 0 || e.cellsHigh < 0 || cells > in.r.Remaining() / 4)
            return why = "its tilemap of " + std::to_string(e.cellsWide) + " x " + std::to_string(e.cellsHigh) +
                         " cells lies outside the file",
                   false;
        e.cells.resize(size_t(cells));
        for (uint32_t& cell : e.cells) cell = in.U32();
        e.tilemapWord = 0x7FFFFFFFu;
        e.id = Layer_NextElementId();
        layer.elements.push_back(std::move(e));
    }
    if (layer.id > LayerBuild_highestFileId) LayerBuild_highestFileId = layer.id;
    TRoomDrawState* state = Room_DrawState(room);
    // Deepest first; a layer goes after those of greater or equal depth.
    auto it = state->layers.begin();
    while (it != state->layers.end() && it->depth >= layer.depth) ++it;
    state->layers.insert(it, std::move(layer));
    return true;
}
}  // namespace

int32_t Layer_HighestFileId()
{
    return LayerBuild_highestFileId;
}

bool Layer_BuildFromRoomRecord(CRoom* room, const uint8_t* image, size_t size, uint32_t listAt, std::string& why)
{
    // Reading rooms from the file starts every tilemap with all its cell bits drawn.
    Layer_System().globalTileMask = 0x7FFFFFFFu;
    if (!room || listAt == 0) return true;
    std::vector<uint32_t> entries;
    if (!LayerBuild_List(image, size, listAt, entries)) return why = "its layer list lies outside the file", false;
    for (size_t n = 0; n < entries.size(); ++n)
        if (!LayerBuild_Record(room, image, size, entries[n], why)) {
            why = "layer " + std::to_string(n) + ": " + why;
            return false;
        }
    return true;
}
