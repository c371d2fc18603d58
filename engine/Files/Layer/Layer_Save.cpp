// Layers in saved games: a layer as its saved record, and a parsed record put back into a room.
#include "Files/Layer/Layer_Main.h"

#include "Files/IO/IO_RoomRecord.h"

#include <algorithm>
#include <cmath>

namespace {
// Sprite elements save their colour and alpha as one word, alpha in the top byte.
uint32_t LayerSave_Blend(uint32_t colour, float alpha)
{
    const float a = std::isnan(alpha) ? 0.0f : std::clamp(alpha, 0.0f, 1.0f);
    return (colour & 0xFFFFFFu) | (uint32_t(std::lround(a * 255.0f)) << 24);
}

TSavedLayerBackground LayerSave_Background(const CLayerElement& e)
{
    TSavedLayerBackground s;
    s.visible = e.visible;
    s.foreground = e.foreground;
    s.sprite = e.spriteIndex;
    s.tileH = e.tileX;
    s.tileV = e.tileY;
    s.xscale = e.xscale;
    s.yscale = e.yscale;
    s.stretch = e.stretch;
    s.blend = int32_t(e.colour);
    s.alpha = e.alpha;
    s.imageIndex = e.imageIndex;
    s.imageSpeed = e.imageSpeed;
    s.speedType = e.speedType;
    return s;
}

TSavedLayerTilemap LayerSave_Tilemap(const CLayerElement& e)
{
    TSavedLayerTilemap s;
    s.tileset = e.tilesetIndex;
    s.name = e.name;
    s.x = e.x;
    s.y = e.y;
    s.width = std::max(e.cellsWide, 0);
    s.height = std::max(e.cellsHigh, 0);
    s.animationTimer = e.animationTimer;
    // The stream holds exactly width x height cells; missing ones are saved empty.
    s.cells.assign(size_t(s.width) * size_t(s.height), 0u);
    std::copy_n(e.cells.begin(), std::min(e.cells.size(), s.cells.size()), s.cells.begin());
    s.extra = e.tilemapWord;
    return s;
}

TSavedLayerSprite LayerSave_Sprite(const CLayerElement& e)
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

TSavedLayerTile LayerSave_Tile(const CLayerElement& e)
{
    const TRoomTile t = e.tiles.empty() ? TRoomTile() : e.tiles.front();
    TSavedLayerTile s;
    s.visible = t.visible;
    s.background = t.background;
    s.x = t.x;
    s.y = t.y;
    s.left = t.left;
    s.top = t.top;
    s.xscale = t.xscale;
    s.yscale = t.yscale;
    s.depth = t.depth;
    s.blend = uint32_t(t.blend);
    s.alpha = t.alpha;
    s.width = t.width;
    s.height = t.height;
    return s;
}

void LayerSave_RestoreElements(CLayer& layer, const TSavedLayer& r)
{
    auto add = [&](int32_t kind) -> CLayerElement& {
        CLayerElement& e = layer.elements.emplace_back();
        e.kind = kind;
        e.id = Layer_NextElementId();
        return e;
    };
    for (const TSavedLayerBackground& s : r.backgrounds) {
        CLayerElement& e = add(kLayerElementBackground);
        e.visible = s.visible != 0;
        e.foreground = s.foreground != 0;
        e.spriteIndex = s.sprite;
        e.tileX = s.tileH != 0;
        e.tileY = s.tileV != 0;
        e.xscale = s.xscale;
        e.yscale = s.yscale;
        e.stretch = s.stretch != 0;
        e.colour = uint32_t(s.blend);
        e.alpha = s.alpha;
        e.imageIndex = s.imageIndex;
        e.imageSpeed = s.imageSpeed;
        e.speedType = s.speedType;
    }
    for (const TSavedLayerTilemap& s : r.tilemaps) {
        CLayerElement& e = add(kLayerElementTilemap);
        e.tilesetIndex = s.tileset;
        e.name = s.name;
        e.x = s.x;
        e.y = s.y;
        e.cellsWide = s.width;
        e.cellsHigh = s.height;
        e.animationTimer = s.animationTimer;
        e.cells = s.cells;
        e.tilemapWord = s.extra;
    }
    for (const TSavedLayerSprite& s : r.sprites) {
        CLayerElement& e = add(kLayerElementSprite);
        e.spriteIndex = s.sprite;
        e.imageSpeed = s.imageSpeed;
        e.speedType = s.speedType;
        e.imageIndex = s.imageIndex;
        e.xscale = s.xscale;
        e.yscale = s.yscale;
        e.colour = s.blend & 0xFFFFFFu;
        e.alpha = float(s.blend >> 24) / 255.0f;
        e.angle = s.angle;
        e.x = s.x;
        e.y = s.y;
    }
    for (const TSavedLayerTile& s : r.tiles) {
        CLayerElement& e = add(kLayerElementTile);
        TRoomTile t;
        t.visible = s.visible != 0;
        t.background = s.background;
        t.x = s.x;
        t.y = s.y;
        t.left = s.left;
        t.top = s.top;
        t.xscale = s.xscale;
        t.yscale = s.yscale;
        t.depth = s.depth;
        t.blend = int32_t(s.blend);
        t.alpha = s.alpha;
        t.width = s.width;
        t.height = s.height;
        e.tiles.push_back(t);
    }
}
}  // namespace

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
        switch (e.kind) {
            case kLayerElementBackground:
                r.backgrounds.push_back(LayerSave_Background(e));
                break;
            case kLayerElementTilemap:
                r.tilemaps.push_back(LayerSave_Tilemap(e));
                break;
            case kLayerElementSprite:
                r.sprites.push_back(LayerSave_Sprite(e));
                break;
            case kLayerElementTile:
                r.tiles.push_back(LayerSave_Tile(e));
                break;
            default:
                break;
        }
    }
    return r;
}

TSavedLayerBackground Layer_SaveBackgroundRecord(const CLayerElement& element)
{
    return LayerSave_Background(element);
}

void Layer_RestoreLayer(CRoom* room, const TSavedLayer& r)
{
    TRoomDrawState* state = Room_DrawState(room);
    if (!state) return;
    CLayer* layer = Layer_GetFromID(room, r.id);
    if (!layer) {
        layer = &state->layers.emplace_back();
    } else {
        // Instances come back onto it one by one; everything else is the saved layer's.
        std::erase_if(layer->elements, [](const CLayerElement& e) { return e.kind != kLayerElementInstance; });
    }
    layer->id = r.id;
    layer->name = r.name;
    layer->deleting = false;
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
    LayerSave_RestoreElements(*layer, r);
}
