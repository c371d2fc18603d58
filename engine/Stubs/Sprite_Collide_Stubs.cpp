#include "Files/Sprite/Sprite_Class.h"

// TODO(the sprites issue): per-pixel masks. Until sprites carry them, a frame is solid over its
// whole box, so the box and rotated-rectangle stages answer every precise test.
bool CSprite::CollidePoint(int, const int32_t*, int, int, float, float, float, int, int) const
{
    return true;
}

bool CSprite::CollideRectangle(int, const int32_t*, int, int, float, float, float, int, int, int, int) const
{
    return true;
}

bool CSprite::CollideLine(int, const int32_t*, int, int, float, float, float, int, int, int, int) const
{
    return true;
}

bool CSprite::CollideEllipse(int, const int32_t*, int, int, float, float, float, int, int, int, int) const
{
    return true;
}

bool CSprite::CollideInstance(int, const int32_t*, float, float, float, float, float, const CSprite*, int,
                              const int32_t*, float, float, float, float, float) const
{
    return true;
}
