#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

struct TBuiltinReg;
struct GPUTexture;
class TBitmap;

// The resource family's registrar: its topic tables in registration order.
void Resource_RegisterFunctions();
// The level texture_debug_messages set (0 at start): which texture flush and unpack messages
// the graphics back end prints.
int32_t Resource_TextureDebugLevel();
// The back end's line for a texture flushed or unpacked: always for a texture of a group, for
// the others only at level 2 or more; nothing for a null texture or one without an id.
void Resource_TextureMessage(const GPUTexture* texture, bool flushed);

// What the data file's header says about the names and argument counts of the family.
struct TResourceFormat
{
    bool format800 = true;  // the current general header; older files have other counts
    bool version2 = false;  // a version-2 project
};
struct TResourceTable
{
    const TBuiltinReg* rows;
    size_t count;
};
// The topic tables for a data file of that format (valid until the next call).
TResourceTable ResourceSprite_Table(const TResourceFormat& format);
TResourceTable ResourceBackground_Table(const TResourceFormat& format);
TResourceTable ResourceSound_Table(const TResourceFormat& format);
TResourceTable ResourceFont_Table(const TResourceFormat& format);
TResourceTable ResourceScript_Table(const TResourceFormat& format);
TResourceTable ResourcePath_Table(const TResourceFormat& format);
TResourceTable ResourceObject_Table(const TResourceFormat& format);
TResourceTable ResourceRoom_Table(const TResourceFormat& format);

extern const TBuiltinReg kResourceTimeLineBuiltins[];
extern const size_t kResourceTimeLineBuiltinCount;

// Every instance of the running room (active, then deactivated) drawn with the sprite gets its
// bounding box and collision entry recomputed.
void Resource_InvalidateSpriteBBoxes(int32_t sprite);

// The screen's or a surface's rectangle as a 32-bit bitmap for the sprite and background
// builders; null when nothing can be grabbed.
std::unique_ptr<TBitmap> Resource_GrabScreen(int x, int y, int width, int height);
std::unique_ptr<TBitmap> Resource_GrabSurface(int surface, int x, int y, int width, int height);
// The colour word of a tile added with an alpha: white, the alpha clamped to 0..1 times 255
// (cut toward zero) in the top byte.
uint32_t Resource_TileColour(double alpha);
// Font settings of the family: the anti-aliasing flag for fonts added from files, and the
// dynamic font texture size.
bool Resource_FontAddAntialias();
int32_t Resource_FontDynamicTextureSize();
