// Reads arbitrary bytes as the vector data of a kind-1 sprite record, then asks the sprite for
// its frames' bounds, tests points against its shapes and draws every frame (without a device
// the batch is dropped). The first byte picks the record: 0 to 3 page entries (none found),
// a precise mask or not, anti-aliased edges or not. Nothing may crash, hang, read past the
// data or allocate past the caps.
#include "Files/Code/Code_Value.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/VectorSprite_Data.h"

#include <cstdint>
#include <vector>

void F_draw_enable_swf_aa(RValue& r, CInstance* self, CInstance* other, int argc, RValue* args);

namespace {
void FuzzVector_Word(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const uint32_t pages = data[0] & 3;
    const bool precise = (data[0] & 4) != 0, aa = (data[0] & 8) != 0;
    // The record: no name, a 48 x 48 box, the origin at 24, 24, then kind 1 at vector version 8.
    std::vector<uint8_t> image;
    FuzzVector_Word(image, 0);
    for (uint32_t v : {48u, 48u, 0u, 47u, 47u, 0u, 1u, 0u, 1u, 0u, precise ? 1u : 0u, 24u, 24u, 0xFFFFFFFFu,
                       1u, 1u, 8u, pages})
        FuzzVector_Word(image, v);
    for (uint32_t i = 0; i < pages; ++i) FuzzVector_Word(image, 0);
    image.insert(image.end(), data + 1, data + size);
    // A copy of exactly the bytes, so reading one past the end is caught.
    std::vector<uint8_t> exact(image);
    RValue flag{};
    RValue_SetReal(&flag, aa ? 1 : 0);
    RValue unused{};
    F_draw_enable_swf_aa(unused, nullptr, nullptr, 1, &flag);
    CSprite sprite;
    if (sprite.LoadFromChunk(exact.data(), exact.size(), 0, false)) {
        const TVectorData* d = sprite.VectorData();
        const int frames = sprite.m_numFrames;
        for (int f = 0; f < frames && f < 8; ++f) {
            sprite.GetFrameBBox(f);
            sprite.DrawVector(f, 24, 24, 10, 10, 1.5f, -0.5f, 30, 0xFFFFFF, 1);
        }
        if (d)
            for (size_t i = 0; i < d->items.size() && i < 8; ++i) {
                sprite.CollisionShape(d->items[i].id, 0, 0, 45, 2, 2, 1, 1);
                sprite.DrawShape(d->items[i].id, 1, int(i & 1), 5, 5, 1, 1, 0, 0xFFFFFF, 0, 1);
            }
        sprite.DrawShape(-2, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1);
    }
    sprite.Reset();
    TXTR_Free();
    return 0;
}
