// Reads arbitrary bytes as a PNG, JPEG, GIF or BMP image, or as any of them by their first
// bytes (the first byte picks which). Nothing may crash, hang, read past the data or
// allocate past the size caps.
#include "Files/Graphics/PNG_Reader.h"
#include "Files/Graphics_API/JPEG_Main.h"
#include "Platform/TBitmap.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    // A copy of exactly the bytes given, so reading one past the end is caught.
    const std::vector<uint8_t> image(data + 1, data + size);
    const uint8_t* p = image.empty() ? nullptr : image.data();
    int w = 0, h = 0;
    switch (data[0] % 5) {
        case 0:
            PNG_Decode(p, image.size(), w, h, (data[0] & 0x80) != 0);
            PNG_Release();
            break;
        case 1:
            JPEG_Decode(p, image.size(), w, h);
            break;
        case 2:
            GIF_Decode(p, image.size(), w, h);
            break;
        case 3: {
            TBitmap bitmap;
            bitmap.LoadFromBytes(p, image.size());
            break;
        }
        default:
            if (JPEG_IsJPEG(p, image.size()))
                JPEG_Decode(p, image.size(), w, h);
            else if (GIF_IsGIF(p, image.size()))
                GIF_Decode(p, image.size(), w, h);
            else {
                PNG_Decode(p, image.size(), w, h, false);
                PNG_Release();
            }
            break;
    }
    return 0;
}
