// The start-up splash: "splash.png" beside the program, fitted into the window.
#include "Files/Base/Console.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Matrix_Class.h"
#include "Files/Graphics_API/Graphics_API.h"
#include "Files/Graphics_API/Graphics_View.h"
#include "Files/IO/LoadSave.h"
#include "Files/Graphics_API/VertexBuilderM.h"
#include "Main/Quillborn.h"

#include <fstream>
#include <iterator>
#include <vector>

namespace {
int Splash_texture = -1;
bool Splash_tried = false;
std::vector<uint8_t> Splash_bytes;  // the texture reads its picture from here until frame -1

// Loaded once and kept until frame -1. Info flag 0x10000 asks for the built-in picture, which
// this runner does not carry; the file beside the program serves either way.
int Splash_Picture()
{
    if (Splash_tried) return Splash_texture;
    Splash_tried = true;
    std::ifstream in(LoadSave_MakeBundlePath("splash.png"), std::ios::binary);
    if (!in) return -1;
    Splash_bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (Splash_bytes.empty()) return -1;
    Splash_texture = GR_Texture_CreateFromImage(Splash_bytes.data(), Splash_bytes.size(), 0);
    return Splash_texture;
}
}  // namespace

void Splash_Draw(int frame)
{
    if (frame < 0) {
        if (Splash_texture >= 0) GR_Texture_Free(Splash_texture);
        Splash_texture = -1;
        Splash_tried = false;
        Splash_bytes = std::vector<uint8_t>();
        return;
    }
    const int id = Splash_Picture();
    TextureSlot* slot = id >= 0 ? GR_Texture_GetSlot(id) : nullptr;
    if (!slot || slot->width <= 0 || slot->height <= 0) return;

    const float w = float(GR_Window_GetWidth()), h = float(GR_Window_GetHeight());
    if (w <= 0 || h <= 0) return;
    const float a = w / h, p = float(slot->width) / float(slot->height);
    float x0 = 0, y0 = 0, x1 = w, y1 = h;
    if (a > p) {
        const float m = (1 - p / a) / 2;
        x0 = w * m;
        x1 = w * (1 - m);
    } else if (a < p) {
        const float m = (1 - a / p) / 2;
        y0 = h * m;
        y1 = h * (1 - m);
    }
    Matrix identity, projection;
    identity.SetIdentity();
    Matrix::BuildOrtho(projection, w, -h, 1, 32000);
    GR_D3D_SetMatrices(&identity, &identity, &projection);

    // The picture's area of its (possibly larger, power-of-two) texture.
    const float u1 = GR_Texture_GetUVWidth(id), v1 = GR_Texture_GetUVHeight(id);
    auto* v = static_cast<VertexPosColourTex*>(
        GR_D3D_AllocVerts(kPrimTriangleFan, slot->texture, kVertexFormatPosColourTex, 4));
    if (!v) return;
    const VertexPosColourTex corners[4] = {{0, 0, 0xFFFFFFFFu, x0, y0, 0},
                                           {u1, 0, 0xFFFFFFFFu, x1, y0, 0},
                                           {u1, v1, 0xFFFFFFFFu, x1, y1, 0},
                                           {0, v1, 0xFFFFFFFFu, x0, y1, 0}};
    for (int i = 0; i < 4; ++i) v[i] = corners[i];
}
