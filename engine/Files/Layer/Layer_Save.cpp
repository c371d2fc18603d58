// Layers in saved games: a layer as its saved record, and a parsed record put back into a room.
#include "Files/Layer/Layer_Main.h"

#include "Files/Graphics/Graphics_DrawView.h"
#include "Files/IO/IO_RoomRecord.h"
#include "Files/Room/Room_Class.h"

#include <algorithm>
#include <cmath>

namespace {
// Sprite elements save their colour and alpha as one word, alpha in the top byte.
uint32_t LayerSave_Blend(uint32_t colour, float alpha)
{
    // NaN has to be caught first, as clamp hands it straight back and lround has no defined result
    // for it. An alpha of 0.5 gives 127.5, which rounds to 128, so the top byte becomes 0x80.
    const float a = std::isnan(alpha) ? 0.0f : std::clamp(alpha, 0.0f, 1.0f);
    return (colour & 0xFFFFFFu) | (uint32_t(std::lround(a * 255.0f)) << 24);
}

// The colour word travels whole, its bits kept by the cast to a signed number and back on restore,
// and alpha has a field of its own. This differs from sprite elements, whose alpha is packed into
// the colour.
TSavedLayerBackground LayerSave_Background(const CLayerBackgroundElement& e)
{
    const TLayerBackground& b = e.background;
    TSavedLayerBackground s;
    s.visible = b.visible;
    s.foreground = b.foreground;
    s.sprite = b.spriteIndex;
    s.tileH = b.tileX;
    s.tileV = b.tileY;
    s.xscale = b.xscale;
    s.yscale = b.yscale;
    s.stretch = b.stretch;
    s.blend = int32_t(b.colour);
    s.alpha = b.alpha;
    s.imageIndex = b.imageIndex;
    s.imageSpeed = b.imageSpeed;
    s.speedType = b.speedType;
    return s;
}

// Of the four kinds saved here, this is the one whose record carries the element's name. The cell
// mask travels in extra, and the animation frame in animationTimer.
TSavedLayerTilemap LayerSave_Tilemap(const CLayerTilemapElement& e)
{
    TSavedLayerTilemap s;
    s.tileset = e.tilesetIndex;
    s.name = e.name;
    s.x = e.x;
    s.y = e.y;
    // A negative side would turn into a huge count when converted to size_t below, so it is saved
    // as 0, which gives an empty grid.
    s.width = std::max(e.width, 0);
    s.height = std::max(e.height, 0);
    s.animationTimer = e.animationFrame;
    // The stream holds exactly width x height cells; missing ones are saved empty.
    s.cells.assign(size_t(s.width) * size_t(s.height), 0u);
    // The smaller of the two counts bounds the copy. A 4 x 3 grid that holds 10 cells is saved as
    // 12 with the last two 0, and cells beyond width x height are left out.
    std::copy_n(e.cells.begin(), std::min(e.cells.size(), s.cells.size()), s.cells.begin());
    s.extra = e.mask;
    return s;
}

// The record has no separate alpha: blend holds it in its top byte, in steps of 1/255, and
// LayerSave_RestoreElements unpacks it again.
TSavedLayerSprite LayerSave_Sprite(const CLayerSpriteElement& e)
{
    TSavedLayerSprite s;
    s.sprite = e.spriteIndex;
    s.imageSpeed = e.imageSpeed;
    s.speedType = e.speedType;
    s.imageIndex = e.imageIndex;
    s.xscale = e.xscale;
    s.yscale = e.yscale;
    s.blend = LayerSave_Blend(e.colour, e.alpha);
    s.angle = e.angle;
    s.x = e.x;
    s.y = e.y;
    return s;
}

// Some record fields have other names than their sources: background takes the sprite index, and
// left and top take the source corner. The restore loop for tiles must mirror the same pairs.
TSavedLayerTile LayerSave_Tile(const CLayerTileElement& t)
{
    TSavedLayerTile s;
    s.visible = t.visible;
    s.background = t.spriteIndex;
    s.x = t.x;
    s.y = t.y;
    s.left = t.sourceX;
    s.top = t.sourceY;
    s.xscale = t.xscale;
    s.yscale = t.yscale;
    // This is the element's spare value, not the depth of its layer, which Layer_SaveRecord stores
    // once for the whole layer.
    s.depth = t.spare;
    s.blend = t.colour;
    s.alpha = t.alpha;
    s.width = t.width;
    s.height = t.height;
    return s;
}

// Each restored element gets a fresh id and goes to the end, so the saved order stays; in the
// running room it is set up at once.
void LayerSave_Add(CRoom* room, CLayer* layer, CLayerElement* e)
{
    // The id has to be set before linking, because Layer_LinkElement maps the element under it.
    // Set-up comes last, when the element is already on its layer.
    e->id = Layer_NextElementId();
    Layer_LinkElement(room, layer, e, true);
    if (room == Room_Current()) Layer_SetUpElement(room, layer, e);
}

// Rebuilds the elements group by group: backgrounds, tilemaps, sprites, then tiles. Order is kept
// within a group but not between kinds, so a layer that held sprite, background, sprite comes back
// as background, sprite, sprite. A field added to a record has to be handled both here and in the
// matching save function.
void LayerSave_RestoreElements(CRoom* room, CLayer* layer, const TSavedLayer& r)
{
    for (const TSavedLayerBackground& s : r.backgrounds) {
        auto* e = Layer_NewElement<CLayerBackgroundElement>();
        TLayerBackground& b = e->background;
        b.visible = s.visible != 0;
        b.foreground = s.foreground != 0;
        b.spriteIndex = s.sprite;
        b.tileX = s.tileH != 0;
        b.tileY = s.tileV != 0;
        b.xscale = s.xscale;
        b.yscale = s.yscale;
        b.stretch = s.stretch != 0;
        b.colour = uint32_t(s.blend);
        b.alpha = s.alpha;
        b.imageIndex = s.imageIndex;
        b.imageSpeed = s.imageSpeed;
        b.speedType = s.speedType;
        LayerSave_Add(room, layer, e);
    }
    for (const TSavedLayerTilemap& s : r.tilemaps) {
        auto* e = Layer_NewElement<CLayerTilemapElement>();
        e->tilesetIndex = s.tileset;
        e->name = s.name;
        e->x = s.x;
        e->y = s.y;
        e->width = s.width;
        e->height = s.height;
        e->animationFrame = s.animationTimer;
        // The grid is taken as it stands, so the record must bring width x height cells, the count
        // LayerSave_Tilemap writes.
        e->cells = s.cells;
        e->mask = s.extra;
        LayerSave_Add(room, layer, e);
    }
    for (const TSavedLayerSprite& s : r.sprites) {
        auto* e = Layer_NewElement<CLayerSpriteElement>();
        e->spriteIndex = s.sprite;
        e->imageSpeed = s.imageSpeed;
        e->speedType = s.speedType;
        e->imageIndex = s.imageIndex;
        e->xscale = s.xscale;
        e->yscale = s.yscale;
        e->colour = s.blend & 0xFFFFFFu;
        // A top byte of 128 comes back as about 0.502, not the 0.5 first saved. Saving that again
        // gives 128 once more, so repeated saves do not drift.
        e->alpha = float(s.blend >> 24) / 255.0f;
        e->angle = s.angle;
        e->x = s.x;
        e->y = s.y;
        LayerSave_Add(room, layer, e);
    }
    for (const TSavedLayerTile& s : r.tiles) {
        auto* e = Layer_NewElement<CLayerTileElement>();
        e->visible = s.visible != 0;
        e->spriteIndex = s.background;
        e->x = s.x;
        e->y = s.y;
        e->sourceX = s.left;
        e->sourceY = s.top;
        e->xscale = s.xscale;
        e->yscale = s.yscale;
        e->spare = s.depth;
        e->colour = s.blend;
        e->alpha = s.alpha;
        e->width = s.width;
        e->height = s.height;
        LayerSave_Add(room, layer, e);
    }
}
}  // namespace

// Copies the layer's own fields, then sorts its elements into one list per kind. The layer is left
// unchanged, and its destroying flag is not part of the record.
TSavedLayer Layer_SaveRecord(const CLayer& layer)
{
    TSavedLayer r;
    r.id = layer.id;
    r.name = layer.name;
    r.depth = layer.depth;
    r.xoffset = layer.x;
    r.yoffset = layer.y;
    r.hspeed = layer.hspeed;
    r.vspeed = layer.vspeed;
    r.visible = layer.visible;
    r.dynamic = layer.dynamic;
    r.beginScript = layer.beginScript;
    r.endScript = layer.endScript;
    r.shader = layer.shader;
    // Each group keeps the layer's element order.
    for (const CLayerElement& e : layer.elements) {
        // Layer_As answers null for a foreign kind, so an element enters at most one list, and one
        // of a kind not named here falls through and is skipped.
        if (const auto* b = Layer_As<CLayerBackgroundElement>(&e))
            r.backgrounds.push_back(LayerSave_Background(*b));
        else if (const auto* m = Layer_As<CLayerTilemapElement>(&e))
            r.tilemaps.push_back(LayerSave_Tilemap(*m));
        else if (const auto* s = Layer_As<CLayerSpriteElement>(&e))
            r.sprites.push_back(LayerSave_Sprite(*s));
        else if (const auto* t = Layer_As<CLayerTileElement>(&e))
            r.tiles.push_back(LayerSave_Tile(*t));
    }
    return r;
}

// Gives code outside this unit the same conversion that whole layers use, so both write identical
// background records.
TSavedLayerBackground Layer_SaveBackgroundRecord(const CLayerBackgroundElement& element)
{
    return LayerSave_Background(element);
}

// Takes a fresh layer, fills it from the record, links it by depth and then adds the elements.
void Layer_RestoreLayer(CRoom* room, const TSavedLayer& r)
{
    // Checked before a layer is taken from the pool, so a room without a layer record costs
    // nothing.
    if (!Room_DrawState(room)) return;
    CLayer* layer = Layer_NewLayer();
    layer->id = r.id;
    layer->name = r.name;
    layer->depth = r.depth;
    layer->x = r.xoffset;
    layer->y = r.yoffset;
    layer->hspeed = r.hspeed;
    layer->vspeed = r.vspeed;
    layer->visible = r.visible != 0;
    layer->dynamic = r.dynamic != 0;
    layer->beginScript = r.beginScript;
    layer->endScript = r.endScript;
    layer->shader = r.shader;
    // A script index of -1 means none; one of the two being set is enough for this call.
    if (r.beginScript != -1 || r.endScript != -1) Layer_MakeScriptInstance();
    // Depth and id must be filled in by now: the first decides the place in the list, the second
    // is the key in the layer map.
    Layer_InsertByDepth(room, layer);
    // Mended: a layer made after the load must not take a restored layer's id.
    TLayerSystemState& system = Layer_System();
    // The counter moves up but not down. With a last id of 40, restoring layer 57 raises it to 57,
    // while restoring layer 12 leaves it at 40.
    system.lastLayerId = std::max(system.lastLayerId, r.id);
    LayerSave_RestoreElements(room, layer, r);
}
