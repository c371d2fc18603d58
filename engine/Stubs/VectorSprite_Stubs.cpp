#include "Files/Sprite/Sprite_Class.h"

// TODO(the vector-sprites issue): reading vector shape data; none is read yet, so no vector
// sprite is made.
bool CSprite::LoadVectorData(const uint8_t*, size_t, int, int)
{
    return false;
}

// TODO(the vector-sprites issue): drawing a vector frame; nothing is drawn yet.
void CSprite::DrawVector(int, float, float, float, float, float, uint32_t, float) {}
