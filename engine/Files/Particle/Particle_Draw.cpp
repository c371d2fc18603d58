/*
 * Draws a system's live particles as sprites, as images from the data file or as default shape
 * textures, and keeps the textures for the last two. ParticleSystem_Draw walks the records in draw
 * order and hands each to ParticleDraw_One, which applies the wiggles, picks the picture and
 * switches the blend mode when it has to. The depth functions let a caller step from the greatest
 * depth downwards and draw the systems found at each. Particle_Shutdown empties the particle
 * tables first and releases the textures last.
 */
#include "Files/Particle/Particle_Draw.h"

#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_TextureGroup.h"
#include "Files/Graphics_API/Graphics_Settings.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Files/Particle/Particle_Class.h"
#include "Files/Particle/Particle_Effects.h"
#include "Files/Particle/Particle_Layers.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"

#include <cmath>
#include <vector>

namespace {
// The two textures that are not shapes sit behind the shapes, at 14 and 15, so a shape number
// indexes the table directly.
constexpr int kParticleDraw_White = kParticleShapeCount, kParticleDraw_Extra = kParticleShapeCount + 1;
GPUTexture* ParticleDraw_defaults[kParticleShapeCount + 2] = {};

// A shape image of the data file: its texture slot and a page entry covering it.
struct TParticleDrawShapeImage
{
    // -1 means the shape has no image of its own and is drawn from its default texture.
    int32_t slot = -1;
    TPageEntry entry{};
};
TParticleDrawShapeImage ParticleDraw_images[kParticleShapeCount];
// The texture table's generation the slots above belong to: a table emptied since holds none
// of them any more.
uint32_t ParticleDraw_imagesGeneration = 0;

// The order must match the shape numbers, because the position of a name here becomes the index
// into ParticleDraw_images.
const char* const kParticleDraw_ShapeNames[kParticleShapeCount] = {
    "pt_shape_pixel",     "pt_shape_disk",  "pt_shape_square", "pt_shape_line",  "pt_shape_star",
    "pt_shape_circle",    "pt_shape_ring",  "pt_shape_sphere", "pt_shape_flare", "pt_shape_spark",
    "pt_shape_explosion", "pt_shape_cloud", "pt_shape_smoke",  "pt_shape_snow",
};

// The white texture's image: a "RAW " header (64 x 64, format 0), then opaque white pixels. The
// texture reads its pixels from here whenever it is made again, so it lives for the process.
const std::vector<uint8_t>& ParticleDraw_WhiteImage()
{
    static const std::vector<uint8_t> image = [] {
        std::vector<uint8_t> v;
        // Each word goes out low byte first whatever the machine's byte order; with the pixels the
        // image is 16 + 16384 = 16400 bytes long.
        for (uint32_t word : {0x20574152u, 64u, 64u, 0u})
            for (int i = 0; i < 4; ++i) v.push_back(uint8_t(word >> (8 * i)));
        v.resize(v.size() + 64 * 64 * 4, 0xFF);
        return v;
    }();
    return image;
}

// Triangle wave for u in 0..4: it climbs from -1 at 0 to 1 at 2 and falls back to -1 at 4, so u =
// 3.25 gives -0.25.
float ParticleDraw_Tri(float u)
{
    return (u > 2 ? 4 - u : u) - 1;
}

// The vertex colour word: alpha x 255 truncated and clamped to 0..255 on top of the colour.
uint32_t ParticleDraw_ColourWord(uint32_t colour, float alpha)
{
    const float a = alpha * 255.0f;
    // Clamping comes before the conversion, since turning a float outside the integer's range into
    // one is undefined. An alpha of 0.5 gives 127.5 and so 127; a NaN fails the first test and
    // gives 0.
    const uint32_t byte = a > 0 ? (a >= 255.0f ? 255u : uint32_t(a)) : 0u;
    return byte << 24 | (colour & 0xFFFFFFu);
}

// The quad of a shape on its default texture, centred on the whole-pixel position.
void ParticleDraw_DefaultQuad(GPUTexture* texture, float x, float y, float xs, float ys, float degrees,
                              uint32_t colour, float alpha)
{
    // Only the centre loses its fraction. The corner offsets keep theirs and scale from a 64-pixel
    // square, so xs = 0.75 reaches 24 pixels to each side.
    const float xi = std::trunc(x), yi = std::trunc(y);
    const float l = -32 * xs, r = 32 * xs, t = -32 * ys, b = 32 * ys;
    const float dx[4] = {l, r, r, l}, dy[4] = {t, t, b, b};
    float corners[8];
    const bool turned = !(std::fabs(degrees) < 0.0001f);
    const float a = degrees * 0.017453292f, c = turned ? std::cos(a) : 1, s = turned ? std::sin(a) : 0;
    for (int i = 0; i < 4; ++i) {
        // With y growing downwards, positive degrees turn the quad anticlockwise: at 90 degrees an
        // offset of (32, 0) becomes (0, -32), straight up.
        corners[2 * i] = turned ? xi + c * dx[i] + s * dy[i] : xi + dx[i];
        corners[2 * i + 1] = turned ? yi - s * dx[i] + c * dy[i] : yi + dy[i];
    }
    const uint32_t word = ParticleDraw_ColourWord(colour, alpha);
    const uint32_t colours[4] = {word, word, word, word};
    GR_Texture_EmitQuad(texture, corners, 0, 0, 1, 1, colours);
}

// Draws one particle; false when the drawing of the system ends at it.
bool ParticleDraw_One(const CParticleSystem& s, const CParticle& p, const CParticleType*& cachedType,
                      int32_t& cachedIndex, bool& additive)
{
    if (p.life <= 0) return false;
    // Neighbouring particles often share a type, so the last lookup is kept for the length of one
    // drawing. A null result is kept as well, and particles of a destroyed type are then skipped
    // without another lookup.
    if (p.type != cachedIndex) {
        cachedIndex = p.type;
        cachedType = ParticleType_Get(p.type);
    }
    const CParticleType* t = cachedType;
    if (!t) return true;
    const CSprite* sprite = t->sprite >= 0 && Sprite_Exists(t->sprite) ? Sprite_Data(t->sprite) : nullptr;
    if (sprite ? sprite->m_numFrames <= 0 : (t->shape < 0 || t->shape >= kParticleShapeCount)) return false;
    // Held in 64 bits so that age times the frame count, further down, cannot overflow.
    const int64_t age = p.age, seed = p.seed;
    float o = p.orientation + (t->orientationRelative ? p.direction : 0);
    // Both wiggles repeat every 16 steps, but the seed counts double here and once for the size,
    // so the two are out of phase. Age 3 and seed 5 give 13 / 4 = 3.25 and a factor of -0.25 here,
    // and 8 / 4 = 2 and a factor of 1 for the size.
    if (t->orientationWiggle != 0)
        o += t->orientationWiggle * ParticleDraw_Tri(float((age + 2 * seed) % 16) / 4.0f);
    float w = p.size;
    if (t->sizeWiggle != 0) w += t->sizeWiggle * ParticleDraw_Tri(float((age + seed) % 16) / 4.0f);
    if (t->additive != additive) {
        additive = t->additive;
        GR_D3D_SetBlendMode(additive ? 1 : 0);
    }
    const float x = p.x + s.x, y = p.y + s.y, xs = t->xscale * w, ys = t->yscale * w;
    if (sprite) {
        int64_t frame = p.startFrame;
        // Stretched animation spreads the frames over the whole life: at age 30 of 60 with 8
        // frames it has advanced 4 frames. The division relies on the check above that life is
        // positive.
        if (t->animate)
            frame = t->stretch ? age * sprite->m_numFrames / p.life + p.startFrame : p.startFrame + age;
        Sprite_DrawExt(t->sprite, float(frame), x, y, xs, ys, o, p.colour, p.alpha);
    } else if (Particle_HasShapeImage(t->shape)) {
        // This call takes its angle in radians, while the sprite and default quad calls take
        // degrees.
        GR_TPage_Draw(&ParticleDraw_images[t->shape].entry, 32, 32, x, y, xs, ys, o * 0.017453292f, p.colour,
                      p.alpha);
    } else if (GPUTexture* texture = ParticleDraw_defaults[t->shape]) {
        ParticleDraw_DefaultQuad(texture, x, y, xs, ys, o, p.colour, p.alpha);
    }
    return true;
}

void ParticleDraw_FreeShapeImages()
{
    // The slots may only be freed while the table is the one they were made in; after it was
    // emptied the same numbers can belong to other textures. The records are reset in both cases.
    const bool current = ParticleDraw_imagesGeneration == GR_Texture_TableGeneration();
    for (TParticleDrawShapeImage& image : ParticleDraw_images) {
        if (image.slot >= 0 && current) GR_Texture_Free(image.slot);
        image = TParticleDrawShapeImage{};
    }
}

void ParticleDraw_FreeDefaults()
{
    for (GPUTexture*& texture : ParticleDraw_defaults) {
        GR_D3D_FreeTexture(texture);
        texture = nullptr;
    }
}
}  // namespace

void ParticleSystem_Draw(int32_t index)
{
    const CParticleSystem* s = ParticleSystem_Get(index);
    if (!s || s->count <= 0) return;
    // Assumes normal blending on entry. ParticleDraw_One keeps this flag in step with the mode it
    // sets, so the mode is touched only where the type's blending changes and put back at the end
    // only if it was left additive.
    bool additive = false;
    const CParticleType* type = nullptr;
    int32_t typeIndex = -1;
    if (s->oldToNew) {
        for (int32_t i = 0; i < s->count; ++i)
            if (!ParticleDraw_One(*s, s->particles[size_t(i)], type, typeIndex, additive)) break;
    } else {
        for (int32_t i = s->count - 1; i >= 0; --i)
            if (!ParticleDraw_One(*s, s->particles[size_t(i)], type, typeIndex, additive)) break;
    }
    if (additive) GR_D3D_SetBlendMode(0);
}

void ParticleSystem_DrawIfAuto(int32_t index)
{
    const CParticleSystem* s = ParticleSystem_Get(index);
    if (s && s->autoDraw) ParticleSystem_Draw(index);
}

float ParticleSystem_GetMaxDepth()
{
    // Every finite depth is below infinity, so the search for the next depth also finds the first.
    return ParticleSystem_GetNextDepthBelow(INFINITY);
}

float ParticleSystem_GetNextDepthBelow(float depth)
{
    float best = -1e9f;
    bool found = false;
    for (int32_t i = 0; i < ParticleSystem_TableLength(); ++i) {
        const CParticleSystem* s = ParticleSystem_Get(i);
        // The strict comparison moves a caller onwards: with depths 100, 50, 50 and -10 the
        // answers are 100, 50, -10 and then -1e9.
        if (!s || !s->autoDraw || !(s->depth < depth)) continue;
        if (!found || s->depth > best) best = s->depth;
        found = true;
    }
    return found ? best : -1e9f;
}

void ParticleSystem_DrawAtDepth(float depth)
{
    for (int32_t i = 0; i < ParticleSystem_TableLength(); ++i) {
        const CParticleSystem* s = ParticleSystem_Get(i);
        if (s && s->autoDraw && std::fabs(s->depth - depth) < 0.01f) ParticleSystem_Draw(i);
    }
}

void Particle_CreateDefaultTextures()
{
    ParticleDraw_FreeDefaults();
    for (int i = 0; i < kParticleShapeCount; ++i) ParticleDraw_defaults[i] = EmbeddedImage_CreateTexture(i);
    const std::vector<uint8_t>& white = ParticleDraw_WhiteImage();
    TTextureInfo info;
    ParticleDraw_defaults[kParticleDraw_White] =
        GR_D3D_CreateTextureFromImage(white.data(), white.size(), info, false);
    ParticleDraw_defaults[kParticleDraw_Extra] = EmbeddedImage_CreateTexture(16);
}

void Particle_CreateShapeTextures()
{
    // The old images go first, while the stored generation still tells whether their slots are
    // valid; storing the new generation earlier would make stale slots look current.
    ParticleDraw_FreeShapeImages();
    ParticleDraw_imagesGeneration = GR_Texture_TableGeneration();
    for (int i = 0; i < kParticleShapeCount; ++i) {
        const TEmbeddedImageEntry* e = EMBI_FindImage(kParticleDraw_ShapeNames[i], true);
        if (!e || !e->image) continue;
        const int slot = GR_Texture_CreateFromImage(e->image, e->size, 1);
        const TextureSlot* t = GR_Texture_GetSlot(slot);
        // A texture that could not be made or has no size leaves the record at slot -1, and the
        // shape keeps its default texture.
        if (!t || t->width <= 0 || t->height <= 0) {
            if (slot >= 0) GR_Texture_Free(slot);
            continue;
        }
        TParticleDrawShapeImage& image = ParticleDraw_images[i];
        image.slot = slot;
        image.entry = TPageEntry{0,         0,        t->width,  t->height,    0, 0, t->width,
                                 t->height, t->width, t->height, int16_t(slot)};
    }
}

GPUTexture* Particle_DefaultTexture(int32_t index)
{
    return index >= 0 && index < kParticleShapeCount + 2 ? ParticleDraw_defaults[index] : nullptr;
}

bool Particle_HasShapeImage(int32_t shape)
{
    // The generation test makes all shapes fall back to their defaults as soon as the texture
    // table has been emptied, without anyone resetting the records.
    return shape >= 0 && shape < kParticleShapeCount && ParticleDraw_images[shape].slot >= 0 &&
           ParticleDraw_imagesGeneration == GR_Texture_TableGeneration();
}

void Particle_Shutdown()
{
    for (int32_t i = 0; i < ParticleSystem_TableLength(); ++i) {
        Particles_Clear(i);
        ParticleEmitter_DestroyAll(i);
    }
    ParticleType_DestroyAll();
    ParticleSystem_DestroyAll();
    ParticleSystem_ResetLayerState();
    Effect_Reset();
    ParticleDraw_FreeShapeImages();
    ParticleDraw_FreeDefaults();
}
