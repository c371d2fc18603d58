// A room's layers as its record in the data file lists them, their copy in the running room,
// and what room start and end do with them.
#include "Files/Layer/Layer_Main.h"

#include "Files/Graphics/Graphics_DrawView.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Runner/Runner_ByteReader.h"
#include "Main/Quillborn_Settings.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {
// Reads the little fields of a record one after another with a single sticky failure flag. Callers
// read a whole run of fields first and test ok once at the end, before anything built from them is
// linked into a layer.
struct TLayerReader
{
    CByteReader r;
    bool ok = true;
    uint32_t U32()
    {
        uint32_t v = 0;
        // Once ok is false the reader is not touched again and each later call yields 0, so a
        // truncated record gives zeros instead of stray data, and a later read cannot turn ok back
        // to true.
        ok = ok && r.ReadU32(v);
        return v;
    }
    int32_t I32() { return int32_t(U32()); }
    float F32()
    {
        // The float is stored as its raw 32 bits, so they are copied and not converted: 0x3F800000
        // becomes 1.0, where a numeric cast would give 1065353216.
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
    // Offset 0 means there is no list, which is a success with an empty result.
    if (at == 0) return true;
    CByteReader r(image, size);
    uint32_t count = 0;
    // The count is checked before the resize, so a damaged file cannot ask for a huge allocation.
    // Dividing the remaining bytes avoids an overflow that count * 4 could have: 0x40000001 * 4
    // wraps to 4 in 32 bits. With 10 bytes left, at most 2 entries pass.
    if (!r.Seek(at) || !r.ReadU32(count) || count > r.Remaining() / 4) return false;
    out.resize(count);
    for (uint32_t& entry : out) r.ReadU32(entry);
    return true;
}

// A colour word with the blend in its low 24 bits and the alpha in its high byte.
void LayerBuild_Colour(uint32_t word, uint32_t& colour, float& alpha)
{
    // For example, 0x80FF0000 splits into colour 0xFF0000 and alpha 128 / 255, about 0.502.
    colour = word & 0xFFFFFFu;
    alpha = float(word >> 24) / 255.0f;
}

// A zero offset or a null from StringAt gives an empty name. Neither counts as a failure, so a
// missing name does not reject the layer or sprite that carries it.
std::string LayerBuild_Name(const uint8_t* image, size_t size, uint32_t at)
{
    const char* name = at ? CByteReader(image, size).StringAt(at) : nullptr;
    return name ? name : "";
}

// Builds one tile from its own record at the given offset, with a reader separate from the
// layer's, so the layer's position is undisturbed. The reads must stay in file order, since each
// one moves the reader on by one word.
bool LayerBuild_Tile(CRoom* room, CLayer* layer, const uint8_t* image, size_t size, uint32_t at)
{
    TLayerReader t{CByteReader(image, size)};
    t.ok = t.r.Seek(at);
    auto* e = Layer_NewElement<CLayerTileElement>();
    e->x = float(t.I32());
    e->y = float(t.I32());
    e->spriteIndex = t.I32();
    e->sourceX = t.I32();
    e->sourceY = t.I32();
    e->width = t.I32();
    e->height = t.I32();
    // These two words are read and dropped to keep the position right: seven words come before
    // them, so xscale is the tenth word, at byte 36 of the record.
    t.I32();  // depth and id: the layer decides both
    t.I32();
    e->xscale = t.F32();
    e->yscale = t.F32();
    LayerBuild_Colour(t.U32(), e->colour, e->alpha);
    // The element is in no layer yet, so freeing it is enough; elements linked earlier are taken
    // out by LayerBuild_Record.
    if (!t.ok) {
        Layer_FreeElement(e);
        return false;
    }
    Layer_AddElement(room, layer, e, false);
    return true;
}

bool LayerBuild_Sprite(CRoom* room, CLayer* layer, const uint8_t* image, size_t size, uint32_t at)
{
    TLayerReader s{CByteReader(image, size)};
    s.ok = s.r.Seek(at);
    auto* e = Layer_NewElement<CLayerSpriteElement>();
    e->name = LayerBuild_Name(image, size, s.U32());
    e->spriteIndex = s.I32();
    e->x = float(s.I32());
    e->y = float(s.I32());
    e->xscale = s.F32();
    e->yscale = s.F32();
    LayerBuild_Colour(s.U32(), e->colour, e->alpha);
    e->imageSpeed = s.F32();
    e->speedType = s.I32();
    e->imageIndex = s.F32();
    e->angle = s.F32();
    if (!s.ok) {
        Layer_FreeElement(e);
        return false;
    }
    // The id is taken only after the whole record was read, so a cut-off record uses none up.
    e->id = Layer_NextElementId();
    Layer_LinkElement(room, layer, e, false);
    return true;
}

// Each link puts an element at the front: the template lists them in reverse file order, tiles
// after sprites, and the running room's copy turns them round again.
bool LayerBuild_Assets(CRoom* room, CLayer* layer, const uint8_t* image, size_t size, TLayerReader& in,
                       std::string& why)
{
    // Both offsets come from the layer's own record, tiles first; the declarators are evaluated
    // left to right, which matches the file order.
    const uint32_t tilesAt = in.U32(), spritesAt = in.U32();
    std::vector<uint32_t> tiles, sprites;
    if (!in.ok || !LayerBuild_List(image, size, tilesAt, tiles) ||
        !LayerBuild_List(image, size, spritesAt, sprites))
        return why = "its asset lists lie outside the file", false;
    for (uint32_t at : tiles)
        if (!LayerBuild_Tile(room, layer, image, size, at))
            return why = "a tile of its asset list lies outside the file", false;
    for (uint32_t at : sprites)
        if (!LayerBuild_Sprite(room, layer, image, size, at))
            return why = "a sprite of its asset list lies outside the file", false;
    return true;
}

// Continues with the layer's reader right after the common header, because a background's fields
// are stored inline and not behind an offset.
bool LayerBuild_Background(CRoom* room, CLayer* layer, TLayerReader& in, std::string& why)
{
    auto* e = Layer_NewElement<CLayerBackgroundElement>();
    e->name = layer->name;
    TLayerBackground& b = e->background;
    b.visible = in.U32() != 0;
    b.foreground = in.U32() != 0;
    b.spriteIndex = in.I32();
    b.tileX = in.U32() != 0;
    b.tileY = in.U32() != 0;
    b.stretch = in.U32() != 0;
    LayerBuild_Colour(in.U32(), b.colour, b.alpha);
    // The record holds no scale, so both start at 1.
    b.xscale = b.yscale = 1;
    b.imageIndex = in.F32();
    b.imageSpeed = in.F32();
    b.speedType = in.I32();
    if (!in.ok) {
        Layer_FreeElement(e);
        return why = "its background lies outside the file", false;
    }
    Layer_AddElement(room, layer, e, false);
    return true;
}

bool LayerBuild_Tilemap(CRoom* room, CLayer* layer, TLayerReader& in, std::string& why)
{
    const int32_t tileset = in.I32(), width = in.I32(), height = in.I32();
    // The product is taken in 64 bits: 65536 x 65536 would wrap to 0 in 32 bits and pass the size
    // check. Negative sizes turn into large values here and are refused by their own tests below.
    const uint64_t cells = uint64_t(uint32_t(width)) * uint64_t(uint32_t(height));
    // Every cell the size claims must be in the file.
    if (!in.ok || width < 0 || height < 0 || cells > in.r.Remaining() / 4)
        return why = "its tilemap of " + std::to_string(width) + " x " + std::to_string(height) +
                     " cells lies outside the file",
               false;
    auto* e = Layer_NewElement<CLayerTilemapElement>();
    e->name = layer->name;
    e->tilesetIndex = tileset;
    e->width = width;
    e->height = height;
    e->cells.resize(size_t(cells));
    // No test is needed after this loop, as the check above proved that the file holds four bytes
    // for each cell.
    for (uint32_t& cell : e->cells) cell = in.U32();
    Layer_AddElement(room, layer, e, false);
    return true;
}

bool LayerBuild_Elements(CRoom* room, CLayer* layer, int32_t type, const uint8_t* image, size_t size,
                         TLayerReader& in, std::string& why)
{
    switch (type) {
        case 1:
            return LayerBuild_Background(room, layer, in, why);
        case 2: {
            // Only the instance ids are stored here. The elements stay without setup until
            // Layer_SetUpRoom passes them to Layer_SetUpElement.
            const uint32_t count = in.U32();
            if (!in.ok || count > in.r.Remaining() / 4)
                return why = "its instance list lies outside the file", false;
            for (uint32_t n = 0; n < count; ++n) {
                auto* e = Layer_NewElement<CLayerInstanceElement>();
                e->instanceId = in.I32();
                e->id = Layer_NextElementId();
                Layer_LinkElement(room, layer, e, false);
            }
            return true;
        }
        case 3:
            return LayerBuild_Assets(room, layer, image, size, in, why);
        case 4:
            return LayerBuild_Tilemap(room, layer, in, why);
        default:
            return true;  // a layer without elements
    }
}

// Reads the common header, then hands the same reader to the builder for the layer's type. The
// layer joins the room's list only when all of it was read, so the list never holds a half-built
// layer.
bool LayerBuild_Record(CRoom* room, const uint8_t* image, size_t size, uint32_t at, std::string& why)
{
    TLayerReader in{CByteReader(image, size)};
    in.ok = in.r.Seek(at);
    const std::string name = LayerBuild_Name(image, size, in.U32());
    CLayer* layer = Layer_NewLayer();
    layer->name = name;
    layer->id = in.I32();
    const int32_t type = in.I32();
    layer->depth = in.I32();
    layer->x = in.F32();
    layer->y = in.F32();
    layer->hspeed = in.F32();
    layer->vspeed = in.F32();
    layer->visible = in.U32() != 0;
    if (!in.ok) why = "its record lies outside the file";
    // A failed header skips the element builders, which keeps the reason set just above.
    if (!in.ok || !LayerBuild_Elements(room, layer, type, image, size, in, why)) {
        // What was built goes: out of the room's maps, back to the pools.
        while (CLayerElement* e = layer->elements.first) Layer_RemoveElement(room, layer, e, false);
        Layer_FreeLayer(layer);
        return false;
    }
    Layer_InsertByDepth(room, layer);
    TLayerSystemState& system = Layer_System();
    // Keeps a running maximum over the layers read: ids 3, 7 and 5 raise it to at least 7.
    if (layer->id > system.highestFileLayerId) system.highestFileLayerId = layer->id;
    return true;
}

// A copy of a template element for the running room: the same id and name, nothing set up.
CLayerElement* LayerBuild_Copy(const CLayerElement* from)
{
    CLayerElement* to = Layer_NewElementOfKind(from->kind);
    if (!to) return nullptr;
    if (const auto* b = Layer_As<CLayerBackgroundElement>(from)) {
        static_cast<CLayerBackgroundElement*>(to)->background = b->background;
    } else if (const auto* i = Layer_As<CLayerInstanceElement>(from)) {
        static_cast<CLayerInstanceElement*>(to)->instanceId = i->instanceId;
    } else if (const auto* o = Layer_As<CLayerOldTilemapElement>(from)) {
        auto* copy = static_cast<CLayerOldTilemapElement*>(to);
        copy->tiles = o->tiles;
        // Each block is taken anew and its tiles copied, so template and running room do not share
        // blocks and one can be released without harming the other.
        for (const TLegacyTileBlock& block : o->blocks) {
            TLegacyTileBlock* made = Layer_TakeTileBlock();
            std::copy(std::begin(block.tiles), std::end(block.tiles), std::begin(made->tiles));
            made->used = block.used;
            copy->blocks.PushBack(made);
        }
        copy->setUp = !copy->blocks.empty();
    } else if (const auto* s = Layer_As<CLayerSpriteElement>(from)) {
        *static_cast<CLayerSpriteElement*>(to) = *s;
    } else if (const auto* t = Layer_As<CLayerTilemapElement>(from)) {
        *static_cast<CLayerTilemapElement*>(to) = *t;
        // A script may have changed the template's mask; the room starts with all bits.
        static_cast<CLayerTilemapElement*>(to)->mask = 0x7FFFFFFFu;
    } else if (const auto* p = Layer_As<CLayerParticleElement>(from)) {
        static_cast<CLayerParticleElement*>(to)->particleSystem = p->particleSystem;
    } else if (const auto* tile = Layer_As<CLayerTileElement>(from)) {
        *static_cast<CLayerTileElement*>(to) = *tile;
    }
    // These assignments must follow the branches above: the whole-object copies also bring over
    // the template's links and layer, which would tie the copy into the template's list.
    to->id = from->id;
    to->name = from->kind == kLayerElementOldTiles ? std::string() : from->name;
    // Old tile elements count as set up when they received blocks; all other kinds start unset, so
    // Layer_SetUpRoom handles them.
    to->setUp = from->kind == kLayerElementOldTiles && to->setUp;
    to->layer = nullptr;
    to->next = to->previous = nullptr;
    return to;
}
}  // namespace

bool Layer_BuildFromRoomRecord(CRoom* room, const uint8_t* image, size_t size, uint32_t listAt,
                               std::string& why)
{
    // Reading rooms from the file starts every tilemap with all its cell bits drawn.
    Layer_InitPools();
    // A room without a layer list is a success, and the pools are initialised even then.
    if (!room || listAt == 0) return true;
    std::vector<uint32_t> entries;
    if (!LayerBuild_List(image, size, listAt, entries))
        return why = "its layer list lies outside the file", false;
    for (size_t n = 0; n < entries.size(); ++n)
        if (!LayerBuild_Record(room, image, size, entries[n], why)) {
            // The index is put in front of the inner reason, as in "layer 2: its record lies
            // outside the file". Layers read before the failing one stay in the room.
            why = "layer " + std::to_string(n) + ": " + why;
            return false;
        }
    return true;
}

void Layer_CopyRoomLayers(CRoom* running, const CRoom* source)
{
    TRoomDrawState* to = Room_DrawState(running);
    const TRoomDrawState* from = Room_DrawState(source);
    // Copying a room onto itself must stop here, since the release below would destroy the layers
    // about to be copied.
    if (!to || !from || to == from) return;
    Layer_ReleaseAll(running);
    for (const CLayer& t : from->layers) {
        CLayer* layer = Layer_NewLayer();
        layer->id = t.id;
        layer->depth = t.depth;
        layer->x = t.x;
        layer->y = t.y;
        layer->hspeed = t.hspeed;
        layer->vspeed = t.vspeed;
        layer->visible = t.visible;
        layer->beginScript = t.beginScript;
        layer->endScript = t.endScript;
        layer->shader = t.shader;
        layer->name = t.name;
        // A value of -1 means no script. The instance is made only when some layer has a begin or
        // end script, and Layer_ResetRoom frees it.
        if (t.beginScript != -1 || t.endScript != -1) Layer_MakeScriptInstance();
        for (const CLayerElement& e : t.elements)
            if (CLayerElement* copy = LayerBuild_Copy(&e)) Layer_LinkElement(running, layer, copy, false);
        // Appending keeps the source's order, which the reading side already sorted by depth, so
        // no new sort is needed.
        to->layers.PushBack(layer);
        to->layerMap.Insert(layer->id, layer);
    }
}

void Layer_SetUpRoom(CRoom* room)
{
    TRoomDrawState* state = Room_DrawState(room);
    if (!state || !g_loader.version2) return;
    // Setting an instance element up may take another element away: the walk then starts again
    // (what is set up stays so).
    for (bool again = true; again;) {
        again = false;
        // The count is taken afresh for each pass; any difference after a setup means an element
        // was unlinked and the walk can no longer rely on its position.
        const uint32_t unlinks = state->unlinks;
        for (CLayer* layer = state->layers.first; layer && !again; layer = layer->next)
            for (CLayerElement* e = layer->elements.first; e && !again; e = e->next) {
                if (!e->setUp) Layer_SetUpElement(room, layer, e);
                again = state->unlinks != unlinks;
            }
    }
    // Instance elements without an instance stay for a later start; every instance of the room
    // not placed by its element goes onto a layer of its own depth.
    std::vector<CInstance*> all;
    // All instances are gathered before any is placed, active ones first, so the placing loop does
    // not walk the room's own lists.
    for (CInstance* i = room->m_active.head; i; i = i->m_next) all.push_back(i);
    for (CInstance* i = room->m_inactive.head; i; i = i->m_next) all.push_back(i);
    for (CInstance* i : all) Layer_AddInstance(room, i);
    for (CLayer* layer = state->layers.first; layer; layer = layer->next) Layer_SortDeactivated(layer);
}

// Layers and elements stay in the room and are only reset; the script instance is freed last.
void Layer_ResetRoom(CRoom* room)
{
    TRoomDrawState* state = Room_DrawState(room);
    if (!state) return;
    for (CLayer* layer = state->layers.first; layer; layer = layer->next)
        for (CLayerElement* e = layer->elements.first; e; e = e->next) Layer_ResetElement(e);
    Layer_FreeScriptInstance();
}
