/*
 * Draws the current room into one view: it clears the target, runs the draw events and draws the
 * room's content from the deepest to the nearest. GR_DrawView is the entry and takes one of two
 * paths: projects of the second version walk the room's layers, others merge instances, tiles and
 * particle systems by depth. Events and layer scripts run in the middle of these walks and may
 * change the room, so the walks hold their own lists or look things up again after each script.
 * Tilemaps, from layers or drawn singly, meet in DrawView_Tilemap, which batches whole tiles or
 * falls back to drawing them one by one.
 */
#include "Files/Graphics/Graphics_DrawView.h"

#include "Files/Background/Background_Class.h"
#include "Files/Code/Code_GC.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Graphics/Graphics_Screen.h"
#include "Files/Graphics/Graphics_Shader.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/GPUState_Class.h"
#include "Files/Graphics_API/Graphics_API.h"
#include "Files/Graphics_API/Graphics_Settings.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Files/Graphics_API/VertexBuilderM.h"
#include "Files/Layer/Layer_Main.h"
#include "Files/Math/Math_Convert.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Particle/Particle_Draw.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Events.h"
#include "Files/Script/Script_Main.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Platform/Timing.h"
#include "Files/Background/Background_Main.h"
#include "Files/Graphics/Graphics_WindowM.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace {
// Stands as self for layer scripts while garbage collection is off. Its existence also matters to
// DrawView_PerformEvent: once it is set, the shortcut that leaves layers out is no longer taken.
CInstance* DrawView_scriptInstance = nullptr;
// The layer whose begin or end script is running, or -1. Layer_RunScript saves and restores it, so
// a script started inside another one leaves the outer id intact.
int32_t DrawView_layerId = -1;

// The low 19 bits of a cell hold the tile index, up to 524287. The mirror, flip and rotate bits
// lie above them, so a cell can be masked without moving its index.
constexpr uint32_t kDrawView_TileIndexMask = 0x7FFFF;
constexpr uint32_t kDrawView_Mirror = 1u << 28, kDrawView_Flip = 1u << 29, kDrawView_Rotate = 1u << 30;

// Visible and not marked destroyed or deactivated.
bool DrawView_Drawable(const CInstance* instance)
{
    // One comparison tests three bits: the visible bit must be set and the other two clear.
    return (instance->m_instanceFlags & 0x13u) == kInstanceFlagVisible;
}

bool DrawView_HasEvent(const CInstance* instance, int32_t kind, int32_t subtype)
{
    return Object_HasListedEvent(instance->m_objectIndex, kind, subtype);
}

// The room's instances deepest first, kept from pass to pass while neither the active list nor
// any depth changed, and made again each frame. A pass holds its own reference: events that
// change the list meanwhile make the next pass build a new one and leave this one whole.
using TDrawViewList = std::shared_ptr<const std::vector<CInstance*>>;
struct TDrawViewListCache
{
    std::shared_ptr<std::vector<CInstance*>> list;
    const CRoom* room = nullptr;
    // Copies of the counters the list was built under. A difference in either one, or another
    // room, makes DrawView_DrawList rebuild.
    uint64_t changes = 0, depthWrites = 0;
};
TDrawViewListCache DrawView_listCache;

// Instances of equal depth keep their list order.
void DrawView_BuildDrawList(const CRoom* room, std::vector<CInstance*>& list)
{
    list.clear();
    // Without a room the list is left empty, so callers can walk it without a test of their own.
    if (!room) return;
    list.reserve(size_t(room->m_active.count));
    // The active list is ascending by depth: walking it from the tail gives the deepest first,
    // and each run of equal depths is put back into list order.
    const InstanceList& active = room->m_active;
    // Equal counters mean the flat array still mirrors the linked list; otherwise the links are
    // followed below. Both ways give the same order.
    if (active.orderChanges == active.changes) {
        // Its kept order, with addresses known ahead.
        const std::vector<CInstance*>& order = active.order;
        // Takes one run of equal depths per turn, from the end. With depths -5, 10, 10, 50, the
        // first turn adds index 3, the second adds 1 and 2 in that order, the third adds 0, giving
        // 50, 10, 10, -5.
        for (size_t end = order.size(); end > 0;) {
            size_t start = end - 1;
            while (start > 0 && order[start - 1]->m_depth == order[end - 1]->m_depth) --start;
            list.insert(list.end(), order.begin() + std::ptrdiff_t(start),
                        order.begin() + std::ptrdiff_t(end));
            end = start;
        }
        return;
    }
    // The same grouping through the links: `at` is the last instance of a run, and `start` is
    // moved back to its first.
    for (CInstance* at = room->m_active.tail; at;) {
        CInstance* start = at;
        while (start->m_previous && start->m_previous->m_depth == at->m_depth) start = start->m_previous;
        // The instance before the run is the tail of the next, nearer run; null ends the loop.
        CInstance* before = start->m_previous;
        for (CInstance* i = start; i != at->m_next; i = i->m_next) list.push_back(i);
        at = before;
    }
}

TDrawViewList DrawView_DrawList(const CRoom* room)
{
    TDrawViewListCache& c = DrawView_listCache;
    // A missing room counts as 0 changes, so its empty list can be cached like any other.
    const uint64_t changes = room ? room->m_active.changes : 0;
    if (c.list && c.room == room && c.changes == changes && c.depthWrites == g_instanceDepthWrites)
        return c.list;
    // A use count above one means that a pass further up the call chain is still walking the old
    // list, so a new vector is made. Otherwise the storage is reused and refilled in place.
    if (!c.list || c.list.use_count() > 1) c.list = std::make_shared<std::vector<CInstance*>>();
    DrawView_BuildDrawList(room, *c.list);
    c.room = room;
    c.changes = changes;
    c.depthWrites = g_instanceDepthWrites;
    return c.list;
}

// The instance element: its Draw event when its object has one, else its sprite.
void DrawView_DrawInstance(CInstance* instance)
{
    if (!DrawView_Drawable(instance)) return;
    // The empty branch is deliberate: when the Draw event ran, it replaces the default sprite
    // drawing, and an event that draws nothing leaves the instance unseen.
    if (PerformEvent_Listed(instance, EVENT_DRAW, kDrawNormal)) {
    } else if (instance->m_spriteIndex >= 0) {
        if (instance->m_instanceFlags & kInstanceFlagUntransformed)
            Sprite_DrawInstanceSimple(instance->m_spriteIndex, instance);
        else
            Sprite_DrawInstance(instance->m_spriteIndex, instance);
    }
}

// Whether a w x h rectangle drawn at (x, y) with the scales touches the view.
bool DrawView_RectVisible(float x0, float y0, int32_t w, int32_t h, float xs, float ys, const TViewBounds& b)
{
    // A negative scale puts the far corner left of or above the near one, hence the min and max
    // below. With x0 = 100, w = 32 and xs = -1 the span is 68..100. Edges that just touch the view
    // count as visible.
    const float x1 = x0 + float(w) * xs, y1 = y0 + float(h) * ys;
    return std::max(x0, x1) >= float(b.left) && std::min(x0, x1) <= float(b.right) &&
           std::max(y0, y1) >= float(b.top) && std::min(y0, y1) <= float(b.bottom);
}

bool DrawView_TileVisible(const TRoomTile& tile, float dx, float dy, const TViewBounds& b)
{
    // dx and dy are the layer's offset; tiles drawn without a layer pass 0.
    return DrawView_RectVisible(tile.x + dx, tile.y + dy, tile.width, tile.height, tile.xscale, tile.yscale,
                                b);
}

// A tile element: a part of its sprite's first image.
void DrawView_TileElement(const CLayer& layer, const CLayerTileElement& t, const TViewBounds& b)
{
    // Element positions are relative to the layer, so the offset goes into both the visibility
    // test and the drawing.
    const float x = t.x + layer.x, y = t.y + layer.y;
    if (!t.visible || !DrawView_RectVisible(x, y, t.width, t.height, t.xscale, t.yscale, b)) return;
    Sprite_DrawPart(t.spriteIndex, 0, float(t.sourceX), float(t.sourceY), float(t.width), float(t.height), x,
                    y, t.xscale, t.yscale, t.colour, t.alpha);
}

// An old tile set: parts of backgrounds, as the legacy room tiles draw.
void DrawView_OldTiles(const CLayer& layer, const CLayerOldTilemapElement& e, const TViewBounds& b)
{
    // Tiles are stored in blocks, and just the first `used` entries of each block are filled.
    for (const TLegacyTileBlock& block : e.blocks)
        for (int32_t i = 0; i < block.used; ++i) {
            const TRoomTile& tile = block.tiles[i];
            if (!tile.visible || !Background_Exists(tile.background) ||
                !DrawView_TileVisible(tile, layer.x, layer.y, b))
                continue;
            Background_DrawPart(tile.background, float(tile.left), float(tile.top), float(tile.width),
                                float(tile.height), tile.x + layer.x, tile.y + layer.y, tile.xscale,
                                tile.yscale, uint32_t(tile.blend), tile.alpha);
        }
}

void DrawView_Backgrounds(const CRoom& room, bool foreground, const TViewBounds& b)
{
    for (const TRoomBackground& bg : room.m_backgrounds) {
        // Called once for each side of the room's content: with false before the instances and
        // tiles, with true after them. Each background is therefore drawn in at most one of the
        // two calls.
        if (!bg.visible || bg.foreground != foreground || !Background_Exists(bg.index)) continue;
        Background_DrawTiled(bg.index, bg.x, bg.y, bg.xscale, bg.yscale, bg.tileH, bg.tileV, float(b.left),
                             float(b.top), float(b.right - b.left), float(b.bottom - b.top),
                             uint32_t(bg.blend), bg.alpha);
    }
}

// A background element without a sprite fills the whole viewport with its colour.
void DrawView_FillViewport(uint32_t colour, float alpha)
{
    // The matrices are saved because the quad below is given in clip space and the rest of the
    // view still needs its own.
    const WVPMatrices saved = GR_D3D_GetWVP();
    Matrix identity;
    identity.SetIdentity();
    // With identity matrices, positions from -1 to 1 span the whole viewport wherever the view
    // looks.
    GR_D3D_SetMatrices(&identity, &identity, &identity);
    g_GPUState.Push();
    GR_D3D_SetCulling(false);
    const uint32_t c = GR_Colour_GetQuadColours(colour, alpha)[0];
    const float xy[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    GPUTexture* white = GR_D3D_GetWhiteTexture();
    // With a shader set, the quad is sent in the textured format with a white texture, so the
    // shader gets texture coordinates and a texel that leaves the colour unchanged.
    if (Shader_GetCurrent() && white) {
        auto* v = static_cast<VertexPosColourTex*>(
            GR_D3D_AllocVerts(kPrimTriangleStrip, white, kVertexFormatPosColourTex, 4));
        // Maps clip space to texture space with v pointing down: corner (-1, 1) gets (0, 0) and
        // corner (1, -1) gets (1, 1). The depth of 1.0 is the value the view was cleared to, so
        // the fill lies behind everything nearer.
        for (int i = 0; i < 4; ++i)
            v[i] = {(xy[i][0] + 1) / 2, (1 - xy[i][1]) / 2, c, xy[i][0], xy[i][1], 1.0f};
    } else {
        auto* v = static_cast<VertexPosColour*>(
            GR_D3D_AllocVerts(kPrimTriangleStrip, nullptr, kVertexFormatPosColour, 4));
        for (int i = 0; i < 4; ++i) v[i] = {xy[i][0], xy[i][1], 1.0f, c};
    }
    // The quad must be drawn while the identity matrices and the culling change are still in
    // force; left pending, it could be drawn with the restored ones.
    GR_D3D_FlushBatch();
    GR_D3D_SetMatrices(&saved.m[kMatrixWorld], &saved.m[kMatrixView], &saved.m[kMatrixProjection]);
    g_GPUState.Pop();
}

void DrawView_BackgroundElement(const CRoom* room, const CLayer& layer, const TLayerBackground& e,
                                const TViewBounds& b)
{
    if (!e.visible) return;
    if (e.spriteIndex < 0) {
        DrawView_FillViewport(e.colour, e.alpha);
        return;
    }
    // Stretching replaces the element's own scale instead of multiplying it. A 320 pixel wide
    // sprite in a 1280 pixel wide room gets xs = 4. A sprite without a size keeps the element's
    // scale, which also avoids a division by zero.
    float xs = e.xscale, ys = e.yscale;
    if (e.stretch && room) {
        int sw = 0, sh = 0;
        Sprite_GetSize(e.spriteIndex, sw, sh);
        if (sw > 0 && sh > 0) {
            xs = float(room->m_width) / float(sw);
            ys = float(room->m_height) / float(sh);
        }
    }
    // The origin belongs to the sprite, not to this drawing. It is set to 0 so the tiling starts
    // at the layer's position, and put back afterwards because other users of the sprite depend on
    // it.
    int32_t ox = 0, oy = 0;
    Sprite_GetOrigin(e.spriteIndex, ox, oy);
    Sprite_SetOrigin(e.spriteIndex, 0, 0);
    Sprite_DrawTiled(e.spriteIndex, e.imageIndex, layer.x, layer.y, xs, ys, e.tileX, e.tileY, float(b.left),
                     float(b.top), float(b.right - b.left), float(b.bottom - b.top), e.colour, e.alpha);
    Sprite_SetOrigin(e.spriteIndex, ox, oy);
}

float DrawView_LayerDepth(const CLayer& layer)
{
    // A forced depth applies to all layers alike and hides their own depth; the order in which
    // layers are drawn does not change with it.
    const TLayerSystemState& system = Layer_System();
    return system.depthForced ? system.forcedDepth : float(layer.depth);
}

// The older drawing: instances, tiles and particle systems merged by depth, deepest first.
void DrawView_MergeByDepth(const CRoom* room, const TViewBounds& b)
{
    // Holding this reference keeps the vector unchanged for the whole merge, even when a Draw
    // event leads to a rebuild of the cached list.
    const TDrawViewList list = DrawView_DrawList(room);
    const std::vector<CInstance*>& instances = *list;
    const std::vector<TRoomTile>& tiles = room->m_tiles;
    float particles = ParticleSystem_GetMaxDepth();
    // Without tiles and outside 3D mode the depth is left as the caller set it.
    const bool depthAlways = !tiles.empty();
    auto setDepth = [&](float d) {
        // The limit of 11000 keeps this content in front of the backgrounds, which GR_DrawView
        // draws at depth 12000.
        if (depthAlways || g_GR_3DMode) GR_Draw_SetDepth(std::min(d, 11000.0f));
    };
    size_t i = 0, t = 0;
    for (;;) {
        const bool instanceLeft = i < instances.size(), tileLeft = t < tiles.size();
        // Equal depths go instances first, then particles, then tiles: particles must be strictly
        // deeper than the next instance but need only match the next tile. With one of each at
        // depth 100, the instance is drawn, then the particles pass the test against the tile,
        // then the tile follows. Values at or below -1e8 mean that no particle system is left.
        if (particles > -1e8f && (!instanceLeft || particles > instances[i]->m_depth) &&
            (!tileLeft || particles >= tiles[t].depth)) {
            setDepth(particles);
            ParticleSystem_DrawAtDepth(particles);
            // The loop relies on this stepping down each time; it ends once particles, instances
            // and tiles have all run out.
            particles = ParticleSystem_GetNextDepthBelow(particles);
            continue;
        }
        if (!instanceLeft && !tileLeft) break;
        // A tile goes first only when it is strictly deeper. Both lists must come deepest first
        // for this merge to hold.
        if (instanceLeft && (!tileLeft || !(tiles[t].depth > instances[i]->m_depth))) {
            if (i + 6 < instances.size()) Instance_Prefetch(instances[i + 6]);
            CInstance* instance = instances[i++];
            // Tested when its turn comes, since an earlier instance's event may have hidden or
            // destroyed it. Skipping here also keeps the depth from being set for something that
            // is not drawn.
            if (!DrawView_Drawable(instance)) continue;
            setDepth(instance->m_depth);
            DrawView_DrawInstance(instance);
        } else {
            const TRoomTile& tile = tiles[t++];
            setDepth(tile.depth);
            if (tile.visible && Background_Exists(tile.background) && DrawView_TileVisible(tile, 0, 0, b))
                Background_DrawPart(tile.background, float(tile.left), float(tile.top), float(tile.width),
                                    float(tile.height), tile.x, tile.y, tile.xscale, tile.yscale,
                                    uint32_t(tile.blend), tile.alpha);
        }
    }
}

// The room's layer ids from the deepest layer to the nearest. Scripts and events that run
// while layers draw may add, move or remove layers: a walk goes by the ids the room had when it
// began, each looked up again, so a layer that went is skipped.
std::vector<int32_t> DrawView_LayerIds(const TRoomDrawState& state)
{
    std::vector<int32_t> ids;
    ids.reserve(state.layers.size());
    // The list runs from the nearest layer to the deepest, so it is walked from its end.
    for (const CLayer* layer = state.layers.last; layer; layer = layer->previous) ids.push_back(layer->id);
    return ids;
}

// The layer and the element that carries an instance, or null.
CLayer* DrawView_InstanceLayer(const CRoom* room, const CInstance* instance, const CLayerElement** element)
{
    // The map is looked up by instance id, and the entry counts only if it still points at this
    // very instance and sits on a layer. `element` is written on success alone.
    TRoomDrawState* state = Room_DrawState(room);
    CLayerInstanceElement** found = state ? state->instanceMap.Find(instance->m_id) : nullptr;
    if (!found || (*found)->instance != instance || !(*found)->layer) return nullptr;
    *element = *found;
    return (*found)->layer;
}

// One layer's visit for a draw event subtype.
void DrawView_VisitLayer(CRoom* room, int32_t id, int32_t kind, int32_t subtype, bool clear, bool& cleared,
                         CInstance* only)
{
    CLayer* layer = Layer_GetFromID(room, id);
    if (!layer || !layer->visible) return;
    // Copied now because the layer may be gone by the end, and the reset below must still match
    // what was set here.
    const int32_t shader = layer->shader;
    Layer_SetShader(shader);
    Layer_RunScript(id, layer->beginScript, kind, subtype);
    // The begin script may have removed the layer, so the old pointer must not be used again.
    layer = Layer_GetFromID(room, id);
    if (layer) {
        GR_Draw_SetDepth(DrawView_LayerDepth(*layer));
        // Instances drawn by the event may be added or removed: the walk uses a copy, made
        // only when some object has the event.
        std::vector<CInstance*> instances;
        // While the object links are stale, an empty event list proves nothing, so the instances
        // are gathered anyway and each one is tested below.
        if (!Object_EventList(kind, subtype).empty() || g_objectLinksStale)
            for (const CLayerElement& e : layer->elements)
                if (const auto* ie = Layer_As<CLayerInstanceElement>(&e);
                    ie && ie->instance && (!only || ie->instance == only))
                    instances.push_back(ie->instance);
        for (CInstance* instance : instances) {
            // Deactivated instances are skipped without hiding the rest of the layer.
            if (!DrawView_Drawable(instance) || !DrawView_HasEvent(instance, kind, subtype)) continue;
            // The clear waits until an instance is really about to run its event, and `cleared`
            // carries over from layer to layer. A pass therefore clears at most once, and a pass
            // in which nothing runs leaves the target untouched.
            if (clear && !cleared) {
                GR_D3D_Clear(Window_GetColour() | 0xFF000000u, 1.0f, 0, 1);
                cleared = true;
            }
            PerformEvent_Object(instance, instance, instance->m_objectIndex, kind, subtype);
        }
        // Looked up a third time: the events may have removed the layer, and its end script must
        // then not run.
        layer = Layer_GetFromID(room, id);
        if (layer) Layer_RunScript(id, layer->endScript, kind, subtype);
    }
    // Runs even when the layer is gone, so its shader does not leak into what is drawn next.
    if (shader != -1) Shader_Reset();
}

// Runs one draw event subtype over the room and returns whether the target was cleared, which is
// not the same as whether an event ran: with `clear` false the result is false.
bool DrawView_PerformEvent(const TViewBounds& b, int32_t kind, int32_t subtype, bool clear)
{
    GR_SetViewBoundsRect(b);
    GR_D3D_InvalidateCullRect();
    CRoom* room = Room_Current();
    TRoomDrawState* state = Room_DrawState(room);
    if (!room || !state) return false;
    bool cleared = false;
    // No object of the game has the event: nothing runs and nothing is cleared.
    const bool anyHasIt = !Object_EventList(kind, subtype).empty() || g_objectLinksStale;
    // Older projects have no layer order here: the instances run by depth alone, from the shared
    // draw list.
    if (!g_GR_Version2Project) {
        if (!anyHasIt) return false;
        const TDrawViewList list = DrawView_DrawList(room);
        for (CInstance* instance : *list) {
            // Tested at its turn, because earlier events in this pass can change the flags.
            if (!DrawView_Drawable(instance) || !DrawView_HasEvent(instance, kind, subtype)) continue;
            if (clear && !cleared) {
                GR_D3D_Clear(Window_GetColour() | 0xFF000000u, 1.0f, 0, 1);
                cleared = true;
            }
            PerformEvent_Object(instance, instance, instance->m_objectIndex, kind, subtype);
        }
        return cleared;
    }
    if (!DrawView_scriptInstance) {
        // Until a layer script has needed its instance, layers whose instances lack the event
        // are not visited at all.
        std::vector<CInstance*> candidates;
        // Collected first and run later, so no event changes what the sweep is walking.
        Event_Sweep(kind, subtype, [&](CInstance* instance) { candidates.push_back(instance); });
        int onLayer = 0;
        CLayer* onlyLayer = nullptr;
        const CLayerElement* onlyElement = nullptr;
        for (CInstance* instance : candidates) {
            const CLayerElement* element = nullptr;
            if (CLayer* layer = DrawView_InstanceLayer(room, instance, &element)) {
                ++onLayer;
                onlyLayer = layer;
                onlyElement = element;
            }
        }
        // None of the candidates sits on a layer, so no layer is visited and no layer script runs
        // for this event.
        if (onLayer == 0) return false;
        // With a single candidate, onlyLayer and onlyElement are its own, and visiting that one
        // layer may be enough.
        if (candidates.size() == 1) {
            const CLayerElement* first = nullptr;
            for (const CLayerElement& e : onlyLayer->elements)
                if (e.kind == kLayerElementInstance) {
                    first = &e;
                    break;
                }
            // The short visit is taken only when the candidate is the first instance element of
            // its layer. If another instance stands before it, the full walk over all layers runs
            // instead.
            if (first == onlyElement) {
                DrawView_VisitLayer(room, onlyLayer->id, kind, subtype, clear, cleared, candidates[0]);
                return cleared;
            }
        }
    }
    // The general case visits the layers from the deepest to the nearest, so begin and end scripts
    // also run on visible layers without a candidate.
    for (int32_t id : DrawView_LayerIds(*state))
        DrawView_VisitLayer(room, id, kind, subtype, clear, cleared, nullptr);
    return cleared;
}

// Draws the layer's elements in list order, up to the first deactivated instance. An instance's
// drawing may run scripts; when they took elements away, the walk goes on only from an element
// still on this layer.
void DrawView_LayerElements(CRoom* room, TRoomDrawState& state, CLayer* layer, const TViewBounds& b)
{
    // `next` is read after the element was drawn, so `e` must still be alive and on this layer at
    // that point. The instance case below makes sure of it.
    for (CLayerElement* e = layer->elements.first; e; e = e->next) {
        switch (e->kind) {
            case kLayerElementBackground:
                DrawView_BackgroundElement(room, *layer, static_cast<CLayerBackgroundElement*>(e)->background,
                                           b);
                break;
            case kLayerElementInstance: {
                CInstance* instance = static_cast<CLayerInstanceElement*>(e)->instance;
                if (!instance) break;
                // Ends the whole layer, so elements of other kinds behind this one are not drawn
                // either.
                if (instance->IsDeactivated()) return;
                // The counter and the id are read before the drawing, because afterwards `e` may
                // no longer exist.
                const uint32_t unlinks = state.unlinks;
                const int32_t id = e->id;
                DrawView_DrawInstance(instance);
                if (state.unlinks != unlinks) {
                    // The order of the tests matters: the map is asked by id and the addresses are
                    // compared first, and `e` is read only once it is known to be a registered
                    // element.
                    CLayerElement** still = state.elementMap.Find(id);
                    if (!still || *still != e || e->layer != layer) return;
                }
                break;
            }
            case kLayerElementOldTiles:
                DrawView_OldTiles(*layer, *static_cast<CLayerOldTilemapElement*>(e), b);
                break;
            case kLayerElementSprite: {
                const auto& s = *static_cast<CLayerSpriteElement*>(e);
                Sprite_DrawExt(s.spriteIndex, s.imageIndex, s.x + layer->x, s.y + layer->y, s.xscale,
                               s.yscale, s.angle, s.colour, s.alpha);
                break;
            }
            case kLayerElementTilemap:
                // Since a layer is passed, the position comes from the tilemap and the layer, and
                // the zeros are not used.
                GR_DrawTilemapElement(b, layer, *static_cast<CLayerTilemapElement*>(e), 0, 0,
                                      GR_Draw_GetDepth());
                break;
            case kLayerElementParticles:
                ParticleSystem_DrawIfAuto(static_cast<CLayerParticleElement*>(e)->particleSystem);
                break;
            case kLayerElementTile:
                DrawView_TileElement(*layer, *static_cast<CLayerTileElement*>(e), b);
                break;
            default:
                break;
        }
    }
}

// The emitted corners of one tile (TL, TR, BR, BL) with its mirror, flip and rotate bits.
void DrawView_TileUVs(uint32_t cell, float u0, float v0, float u1, float v1, float uv[4][2])
{
    // Mirror and flip act on the image before the turn, so with the rotate bit a mirrored tile is
    // first mirrored, then turned.
    if (cell & kDrawView_Mirror) std::swap(u0, u1);
    if (cell & kDrawView_Flip) std::swap(v0, v1);
    const float corners[4][2] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
    // A quarter turn clockwise: the image's top-left lands on the quad's top-right.
    const int shift = (cell & kDrawView_Rotate) ? 3 : 0;
    for (int i = 0; i < 4; ++i) {
        uv[i][0] = corners[(i + shift) % 4][0];
        uv[i][1] = corners[(i + shift) % 4][1];
    }
}

// The tile frame of a cell, or -1 for an empty cell or one outside the tileset's frame table.
int32_t DrawView_TileFrame(const TTileset& tileset, uint32_t cell, int32_t animationFrame)
{
    const uint32_t index = cell & kDrawView_TileIndexMask;
    if (index == 0) return -1;
    // At least one frame per tile, so the product and the clamp below hold for a tileset that
    // gives none.
    const int64_t fpt = std::max(1, tileset.framesPerTile);
    // The frames of one tile lie side by side: index 5 with 4 frames per tile and animation frame
    // 2 reads entry 22. Animation frames outside the tile's range stay on its first or last frame,
    // and 64 bits keep the product from overflowing.
    const int64_t at = int64_t(index) * fpt + std::clamp<int64_t>(animationFrame, 0, fpt - 1);
    if (at < 0 || at >= int64_t(tileset.frames.size())) return -1;
    const int32_t frame = tileset.frames[size_t(at)];
    // Frame 0 counts as empty, just as tile index 0 does.
    return frame == 0 ? -1 : frame;
}

void DrawView_TileSlow(int32_t index, const TTileset& ts, const TTilesetUVs& uvs, uint32_t cell,
                       int32_t frame, float x, float y)
{
    const int columns = std::max(1, ts.columns);
    // Every tile in the sheet has a border on both sides. With 16 pixel tiles, a border of 2 and 4
    // columns, frame 5 is in column 1 and row 1, so left and top are 1 x 20 + 2 = 22.
    const float left = float((frame % columns) * (ts.tileWidth + 2 * ts.borderX) + ts.borderX);
    const float top = float((frame / columns) * (ts.tileHeight + 2 * ts.borderY) + ts.borderY);
    const bool mirror = cell & kDrawView_Mirror, flip = cell & kDrawView_Flip,
               rotate = cell & kDrawView_Rotate;
    const float sx = (mirror ? -1.0f : 1.0f) * uvs.ratioX, sy = (flip ? -1.0f : 1.0f) * uvs.ratioY;
    const float w = float(ts.tileWidth), h = float(ts.tileHeight);
    // Move the origin so the turned or mirrored tile still covers its cell.
    float dx, dy;
    // A clockwise quarter turn about the origin sends the image's x axis down and its y axis left,
    // so the tile would lie left of its cell: it is moved right by its height. A flipped tile
    // already extends to the right and needs no shift, while a mirrored one extends upwards and is
    // moved down by its width.
    if (rotate) {
        dx = sy > 0 ? h : 0;
        dy = sx < 0 ? w : 0;
    } else {
        dx = sx < 0 ? w : 0;
        dy = sy < 0 ? h : 0;
    }
    Background_DrawPartTurned(index, left, top, w, h, x + dx, y + dy, sx, sy, rotate ? -90.0f : 0.0f,
                              0xFFFFFF, 1.0f);
}

// Each cell is drawn through the mask (the tilemap's own and the global one): a mask can hide
// tiles or switch their mirror, flip and rotate bits off.
void DrawView_Tilemap(const TViewBounds& b, int32_t index, int32_t width, int32_t height,
                      const std::vector<uint32_t>& cells, uint32_t mask, int32_t animationFrame, float x,
                      float y, float depth)
{
    const TTileset* ts = Background_Tileset(index);
    if (!ts || ts->tileWidth <= 0 || ts->tileHeight <= 0 || width <= 0 || height <= 0) return;
    // The loops below index the cells without further checks, so a list shorter than the map's
    // size draws nothing.
    if (cells.size() < size_t(width) * size_t(height)) return;
    TTilesetUVs uvs;
    // Fails when the texture is not available; otherwise `uvs.fast` decides between the batched
    // and the single way.
    if (!GR_Tileset_GetUVs(*ts, uvs)) return;
    const int tw = ts->tileWidth, th = ts->tileHeight;
    // In 64 bits: a layer or a view far out must not overflow the cell range.
    const int64_t ix = Math_TruncToInt32(x), iy = Math_TruncToInt32(y);
    const auto cellIndex = [](int64_t at, int64_t size, int32_t count) {
        // Clamping keeps each index inside the map. It also means that a map wholly outside the
        // view still yields its nearest edge cells, so there is at least one cell to go through.
        return int(std::clamp<int64_t>(at / size, 0, count - 1));
    };
    // One extra tile is taken at the far end. For a map at x = 0 with 32 pixel tiles and a view
    // from 100 to 419, the columns run from 3 to (419 + 32) / 32 = 14, or to the last column if
    // the map is narrower.
    const int c0 = cellIndex(b.left - ix, tw, width), c1 = cellIndex(int64_t(b.right) + tw - ix, tw, width);
    const int r0 = cellIndex(b.top - iy, th, height), r1 = cellIndex(int64_t(b.bottom) + th - iy, th, height);
    if (!uvs.fast) {
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c) {
                // The mask comes before the frame lookup, so clearing the index bits turns the
                // cell into an empty one.
                const uint32_t cell = cells[size_t(r) * size_t(width) + size_t(c)] & mask;
                const int32_t frame = DrawView_TileFrame(*ts, cell, animationFrame);
                if (frame >= 0)
                    DrawView_TileSlow(index, *ts, uvs, cell, frame, x + float(c * tw), y + float(r * th));
            }
        return;
    }
    GPUTexture* texture = GR_Texture_GetGPUTexture(uvs.texture);
    if (!texture) return;
    const int columns = std::max(1, ts->columns);
    // Each tile takes two triangles, so six vertices; larger areas are split into several
    // reservations.
    const int perPiece = GR_D3D_GetMaxBatchVerts() / 6;
    const int total = (r1 - r0 + 1) * (c1 - c0 + 1);
    int done = 0;
    int r = r0, c = c0;
    while (done < total) {
        const int piece = std::min(perPiece, total - done);
        // Reserved as if no cell were empty; the surplus is handed back after the piece.
        auto* v = static_cast<VertexPosColourTex*>(
            GR_D3D_AllocVerts(kPrimTriangleList, texture, kVertexFormatPosColourTex, piece * 6));
        int used = 0;
        for (int k = 0; k < piece; ++k, ++done) {
            const uint32_t cell = cells[size_t(r) * size_t(width) + size_t(c)] & mask;
            const float qx = x + float(c * tw), qy = y + float(r * th);
            // Moves to the next cell before the empty test below, so that `continue` cannot leave
            // r and c standing still. The position was taken from the old values just above.
            if (++c > c1) {
                c = c0;
                ++r;
            }
            const int32_t frame = DrawView_TileFrame(*ts, cell, animationFrame);
            if (frame < 0) continue;
            const float u0 = uvs.firstU + float(frame % columns) * uvs.strideU;
            const float v0 = uvs.firstV + float(frame / columns) * uvs.strideV;
            float uv[4][2];
            DrawView_TileUVs(cell, u0, v0, u0 + uvs.tileU, v0 + uvs.tileV, uv);
            const float xy[4][2] = {
                {qx, qy}, {qx + float(tw), qy}, {qx + float(tw), qy + float(th)}, {qx, qy + float(th)}};
            // Two triangles share the diagonal: top-left, top-right, bottom-right, then
            // bottom-right, bottom-left, top-left.
            static constexpr int kOrder[6] = {0, 1, 2, 2, 3, 0};
            for (int o : kOrder) v[used++] = {uv[o][0], uv[o][1], 0xFFFFFFFFu, xy[o][0], xy[o][1], depth};
        }
        // Returns what the empty cells did not use: 100 cells with 30 empty ones reserve 600
        // vertices, fill 420 and give back 180. The filled ones are packed from the start, so the
        // surplus is the tail of the reservation.
        GR_D3D_UnreserveVerts(piece * 6 - used);
    }
}
}  // namespace

// Draws one whole view in a fixed order: clear, Draw Begin, the room's content, Draw End. The
// bounds set at the start are what culling goes by, so the old cull rectangle is dropped along
// with them.
void GR_DrawView(const TViewBounds& bounds)
{
    GR_SetViewBoundsRect(bounds);
    GR_D3D_InvalidateCullRect();
    CRoom* room = Room_Current();
    const bool depth = g_GR_3DMode || g_GR_Version2Project;
    const bool colour = room && room->m_showColour;
    if (colour || depth) {
        const int64_t start = Timing_NowMicroseconds();
        // The clear also runs when the room shows no colour but depth is in use; the colour flag
        // is then left out and the earlier picture stays.
        GR_D3D_Clear((room ? room->m_colour : 0) | 0xFF000000u, 1.0f, 0, (colour ? 1u : 0u) | 2u);
        GR_AddDrawingTime(Timing_NowMicroseconds() - start);
    }
    GR_PerformDrawEvent(bounds, EVENT_DRAW, kDrawBegin);
    if (room) {
        if (g_GR_Version2Project) {
            GR_DrawLayers(bounds);
        } else {
            // The depths frame the room's content: backgrounds at 12000, the merged content at
            // 11000 or nearer, foregrounds at -12000. The last value, -13000, puts what Draw End
            // draws in front of them.
            GR_Draw_SetDepth(12000);
            DrawView_Backgrounds(*room, false, bounds);
            DrawView_MergeByDepth(room, bounds);
            GR_Draw_SetDepth(-12000);
            DrawView_Backgrounds(*room, true, bounds);
            GR_Draw_SetDepth(-13000);
        }
    }
    GR_PerformDrawEvent(bounds, EVENT_DRAW, kDrawEnd);
}

void GR_DrawLayers(const TViewBounds& bounds)
{
    CRoom* room = Room_Current();
    TRoomDrawState* state = Room_DrawState(room);
    if (!state) return;
    // The walk goes by ids taken up front, so a layer added by a script during this pass is not
    // drawn until the next one.
    for (int32_t id : DrawView_LayerIds(*state)) {
        CLayer* layer = Layer_GetFromID(room, id);
        if (!layer || !layer->visible) continue;
        GR_Draw_SetDepth(DrawView_LayerDepth(*layer));
        // Kept in a local because the layer may be removed before the reset at the end of the
        // turn.
        const int32_t shader = layer->shader;
        Layer_SetShader(shader);
        Layer_RunScript(id, layer->beginScript, EVENT_DRAW, kDrawNormal);
        // The layer is fetched again after each step that can run scripts. A layer removed by its
        // begin script draws nothing and skips its end script.
        if ((layer = Layer_GetFromID(room, id))) DrawView_LayerElements(room, *state, layer, bounds);
        if ((layer = Layer_GetFromID(room, id)))
            Layer_RunScript(id, layer->endScript, EVENT_DRAW, kDrawNormal);
        if (shader != -1) Shader_Reset();
    }
    // Sends off what the last layers left in the batch before the caller goes on.
    GR_D3D_FlushBatch();
}

void GR_PerformDrawEvent(const TViewBounds& bounds, int32_t kind, int32_t subtype)
{
    // Passes false for the clear, so the result carries nothing and is dropped.
    DrawView_PerformEvent(bounds, kind, subtype, false);
}

bool GR_PerformPreDraw(const TViewBounds& bounds, int32_t kind, int32_t subtype, bool clear)
{
    // True means that the target was cleared here, which needs both `clear` and at least one
    // instance that ran the event.
    return DrawView_PerformEvent(bounds, kind, subtype, clear);
}

void Layer_SetShader(int32_t shader)
{
    // -1 leaves the current shader in place. Callers reset the shader under the same test, so a
    // layer without one does not disturb a shader set elsewhere.
    if (shader != -1) Shader_Set(shader);
}

int32_t Layer_CurrentLayerId()
{
    return DrawView_layerId;
}

void Layer_FreeScriptInstance()
{
    // Clearing the pointer matters as much as the delete: it lets the next layer script make a new
    // instance and lets DrawView_PerformEvent use its shortcut again.
    delete DrawView_scriptInstance;
    DrawView_scriptInstance = nullptr;
}

void Layer_MakeScriptInstance()
{
    // Made once and kept until Layer_FreeScriptInstance, so values a script stores on it can be
    // seen by later layer scripts.
    if (!DrawView_scriptInstance) DrawView_scriptInstance = new CInstance(0, 0, 0, -1, false);
}

void Layer_RunScript(int32_t layerId, int32_t script, int32_t kind, int32_t subtype)
{
    if (script == -1) return;
    TEventContext& context = Event_CurrentContext();
    // The script runs under the event of the pass it belongs to. The caller's values are saved
    // because a layer script can itself be started while another event is running.
    const int32_t savedKind = context.eventType, savedSubtype = context.eventSubtype;
    const int32_t savedLayer = DrawView_layerId;
    context.eventType = kind;
    context.eventSubtype = subtype;
    DrawView_layerId = layerId;
    CInstance* self = nullptr;
    // With garbage collection on, scripts run on the global self, which gets no layer mark; they
    // can still ask Layer_CurrentLayerId.
    if (GC_IsEnabled()) {
        self = Variable_GlobalSelf();
    } else {
        Layer_MakeScriptInstance();
        self = DrawView_scriptInstance;
        // The shared instance poses as a member of this layer while the script runs.
        self->m_instanceFlags |= kInstanceFlagOnLayer;
        self->m_layerId = layerId;
    }
    CValueHolder result;
    Script_Perform(script, self, self, 0, result.Get(), nullptr);
    // False for the global self, and also after the script has led to Layer_FreeScriptInstance:
    // the pointer is then null and the deleted instance is not touched.
    if (self == DrawView_scriptInstance) {
        self->m_instanceFlags &= ~kInstanceFlagOnLayer;
        self->m_layerId = -1;
    }
    DrawView_layerId = savedLayer;
    context.eventType = savedKind;
    context.eventSubtype = savedSubtype;
}

void GR_DrawTilemapElement(const TViewBounds& bounds, const CLayer* layer,
                           const CLayerTilemapElement& tilemap, float x, float y, float depth)
{
    float px = x, py = y;
    if (layer) {
        // With a layer, the caller's x, y and depth are all replaced: the position is the
        // tilemap's plus the layer's, the depth is the current draw depth.
        px = tilemap.x + layer->x;
        py = tilemap.y + layer->y;
        depth = GR_Draw_GetDepth();
    }
    // Both masks must let a bit through: a mirror bit cleared in either one shows the tile
    // unmirrored.
    DrawView_Tilemap(bounds, tilemap.tilesetIndex, tilemap.width, tilemap.height, tilemap.cells,
                     tilemap.mask & Layer_System().globalTileMask, int32_t(tilemap.animationFrame), px, py,
                     depth);
}

void GR_DrawTile(int32_t tileset, uint32_t cell, int32_t frame, float x, float y, float depth)
{
    const TTileset* ts = Background_Tileset(tileset);
    if (!ts) return;
    // One cell whose bounds are the cell itself.
    TViewBounds b;
    // The map is 1 x 1, so the clamp in DrawView_Tilemap leads to cell 0 for these bounds, and the
    // tile is drawn wherever it lies.
    b.left = Math_TruncToInt32(x);
    b.top = Math_TruncToInt32(y);
    b.right = Math_AddInt32(b.left, ts->tileWidth - 1);
    b.bottom = Math_AddInt32(b.top, ts->tileHeight - 1);
    DrawView_Tilemap(b, tileset, 1, 1, std::vector<uint32_t>{cell}, Layer_System().globalTileMask, frame, x,
                     y, depth);
}

// Works out where the tiles lie in the texture, in texture coordinates. False means there is
// nothing to draw from; true with `fast` unset means that the ratios and the texture are filled in
// but the tile coordinates are not.
bool GR_Tileset_GetUVs(const TTileset& ts, TTilesetUVs& out)
{
    out = TTilesetUVs();
    // A tileset with a texture of its own fills the sheet from the texture's corner, so neither a
    // page offset nor a ratio enters here.
    if (ts.texture >= 0) {
        const TextureSlot* slot = GR_Texture_GetSlot(ts.texture);
        if (!slot || !slot->texture) return false;
        out.texture = ts.texture;
        out.tileU = float(ts.tileWidth) * slot->texelWidth;
        out.tileV = float(ts.tileHeight) * slot->texelHeight;
        out.firstU = float(ts.borderX) * slot->texelWidth;
        out.firstV = float(ts.borderY) * slot->texelHeight;
        // From one tile to the next is the tile plus a border on each side: 16 pixel tiles with a
        // border of 2 are 20 texels apart.
        out.strideU = 2 * out.firstU + out.tileU;
        out.strideV = 2 * out.firstV + out.tileV;
        out.fast = true;
        return true;
    }
    // A page entry held directly wins over one looked up by its number.
    const TPageEntry* e = ts.page ? ts.page : TPAG_Get(ts.pageEntry);
    if (!e) return false;
    const TextureSlot* slot = GR_Texture_GetSlot(e->tp);
    if (!slot || !slot->texture) return false;
    out.texture = e->tp;
    // The entry may be stored smaller than the image it came from: 512 pixels kept in 256 give
    // 0.5. Sizes in tileset pixels must be multiplied by this to become page pixels.
    out.ratioX = e->originalWidth > 0 ? float(e->w) / float(e->originalWidth) : 1.0f;
    out.ratioY = e->originalHeight > 0 ? float(e->h) / float(e->originalHeight) : 1.0f;
    // When parts of the image were cut away, the even grid of tiles no longer maps straight onto
    // the page, so DrawView_Tilemap has to go through DrawView_TileSlow.
    if (e->xOffset != 0 || e->yOffset != 0 || e->cropWidth != e->originalWidth ||
        e->cropHeight != e->originalHeight)
        return true;  // cropped: tile by tile
    const float tx = slot->texelWidth, ty = slot->texelHeight;
    out.tileU = float(ts.tileWidth) * tx * out.ratioX;
    out.tileV = float(ts.tileHeight) * ty * out.ratioY;
    // The entry's position is already in page pixels and is not scaled; the border is in tileset
    // pixels and is.
    out.firstU = float(e->x) * tx + float(ts.borderX) * tx * out.ratioX;
    out.firstV = float(e->y) * ty + float(ts.borderY) * ty * out.ratioY;
    out.strideU = 2 * (float(ts.borderX) * tx * out.ratioX) + out.tileU;
    out.strideV = 2 * (float(ts.borderY) * ty * out.ratioY) + out.tileV;
    out.fast = true;
    return true;
}
