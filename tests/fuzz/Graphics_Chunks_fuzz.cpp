// Reads arbitrary bytes as a shader, texture-group or embedded-image chunk (the first byte
// picks which); the rest is both the chunk and the data-file image its offsets point into.
// Nothing may crash or read past the data. Without a device every shader keeps its error.
#include "Files/Code/Code_Error.h"
#include "Files/Graphics/Graphics_Shader.h"
#include "Files/Graphics/Graphics_TextureGroup.h"
#include "Files/Graphics_API/ShaderM.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    // A copy of exactly the bytes given, so reading one past the end is caught.
    std::vector<uint8_t> image(data + 1, data + size);
    const uint8_t* p = image.empty() ? nullptr : image.data();
    std::string why;
    switch (data[0] % 4) {
        case 0:
            Shader_LoadChunk(p, uint32_t(image.size()), p, image.size(), why);
            break;
        case 1:
            TGIN_LoadChunk(p, uint32_t(image.size()), p, image.size(), why);
            break;
        case 2:
            EMBI_LoadChunk(p, uint32_t(image.size()), p, image.size(), why);
            break;
        default: {
            ShaderBlob blob;
            ShaderBlob_Parse(p, image.size(), blob, why);
            break;
        }
    }
    Shader_FreeAll();
    TextureGroup_FreeAll();
    EMBI_Free();
    return 0;
}
