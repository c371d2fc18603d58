/*
 * Supplies the GLSL 330 text of the built-in vertex and pixel stages as string constants. Each
 * source is one literal, glued by the preprocessor from a shared head and its own main, and the
 * two heads are undefined at the end. The stages meet in three varyings, vColour, vUV and vFog,
 * which every vertex source writes and every pixel source declares, so a change to one name or
 * type must be made in all of them. Matrices, fog, lighting and alpha test settings come through
 * std140 uniform blocks, whose member order is the byte layout the buffers must follow.
 */
#include "Files/Graphics_API/VertexBuilder_Shaders.h"

// Matrices arrive row-major for row vectors; read as GLSL's column-major mat4 they are the
// transpose, so M * p here is p . M there.
#define ZV_SHADER_VS_COMMON                                                             \
    "#version 330 core\n"                                                               \
    "layout(std140) uniform ModelViewProjectionConstantBuffer {\n"                      \
    "  mat4 worldmat; mat4 worldviewmat; mat4 worldviewprojmat; };\n"                   \
    "layout(std140) uniform MaterialConstantBuffer {\n"                                 \
    "  int lightingenable; int fogenable; float fogstart; float rcpfogrange; } vmat;\n" \
    "float FogFactor(vec4 p) {\n"                                                       \
    "  return vmat.fogenable != 0 ? ((worldviewmat * p).z - vmat.fogstart) * vmat.rcpfogrange : 0.0; }\n"

// vUV is written as zero although this layout has no texture coordinates, so that the outputs
// still match what the pixel sources declare.
const char* const kBuiltinVSPosColour = ZV_SHADER_VS_COMMON
    "layout(location = 0) in vec3 inPos;\n"
    "layout(location = 1) in vec4 inColour;\n"
    "out vec4 vColour; out vec2 vUV; out float vFog;\n"
    "void main() {\n"
    "  vec4 p = vec4(inPos, 1.0);\n"
    "  gl_Position = worldviewprojmat * p;\n"
    "  vColour = inColour; vUV = vec2(0.0); vFog = FogFactor(p); }\n";

// The locations number the attributes and do not follow memory order: VertexPosColourTex stores u
// and v first, yet position is location 0 and the coordinates are location 2.
const char* const kBuiltinVSTextured = ZV_SHADER_VS_COMMON
    "layout(location = 0) in vec3 inPos;\n"
    "layout(location = 1) in vec4 inColour;\n"
    "layout(location = 2) in vec2 inUV;\n"
    "out vec4 vColour; out vec2 vUV; out float vFog;\n"
    "void main() {\n"
    "  vec4 p = vec4(inPos, 1.0);\n"
    "  gl_Position = worldviewprojmat * p;\n"
    "  vColour = inColour; vUV = inUV; vFog = FogFactor(p); }\n";

// Without fog the vertex stage only transforms: no fog factor is computed.
const char* const kBuiltinVSTexturedPlain =
    "#version 330 core\n"
    "layout(std140) uniform ModelViewProjectionConstantBuffer {\n"
    "  mat4 worldmat; mat4 worldviewmat; mat4 worldviewprojmat; };\n"
    "layout(location = 0) in vec3 inPos;\n"
    "layout(location = 1) in vec4 inColour;\n"
    "layout(location = 2) in vec2 inUV;\n"
    "out vec4 vColour; out vec2 vUV; out float vFog;\n"
    "void main() {\n"
    "  gl_Position = worldviewprojmat * vec4(inPos, 1.0);\n"
    "  vColour = inColour; vUV = inUV; vFog = 0.0; }\n";

// inNormal is declared but not read, so the GLSL compiler may drop it as inactive; position,
// colour and coordinates keep the locations of the textured source.
const char* const kBuiltinVSUnlit3D = ZV_SHADER_VS_COMMON
    "layout(location = 0) in vec3 inPos;\n"
    "layout(location = 1) in vec4 inColour;\n"
    "layout(location = 2) in vec2 inUV;\n"
    "layout(location = 3) in vec3 inNormal;\n"
    "out vec4 vColour; out vec2 vUV; out float vFog;\n"
    "void main() {\n"
    "  vec4 p = vec4(inPos, 1.0);\n"
    "  gl_Position = worldviewprojmat * p;\n"
    "  vColour = inColour; vUV = inUV; vFog = FogFactor(p); }\n";

// Each light takes two vec4: 2i holds a direction, or a position with its range in w, and 2i+1 the
// colour. Directions point away from the light, hence the minus: normal (0,1,0) and direction
// (0,-1,0) give 1. Point lights do not fade; they count in full below the range and not at all
// from it on. All eight pairs are summed without an enable flag, so an unused slot needs a black
// colour. The test l > 0.0 avoids dividing by zero at the light's own position. Ambient is added
// after the vertex colour is multiplied in, and alpha is left alone.
const char* const kBuiltinVSLit3D = ZV_SHADER_VS_COMMON
    "layout(std140) uniform LightingConstantBuffer {\n"
    "  vec4 ambientcol; vec4 m_dirlights[16]; vec4 m_pointlights[16]; };\n"
    "layout(location = 0) in vec3 inPos;\n"
    "layout(location = 1) in vec4 inColour;\n"
    "layout(location = 2) in vec2 inUV;\n"
    "layout(location = 3) in vec3 inNormal;\n"
    "out vec4 vColour; out vec2 vUV; out float vFog;\n"
    "void main() {\n"
    "  vec4 p = vec4(inPos, 1.0);\n"
    "  gl_Position = worldviewprojmat * p;\n"
    "  vColour = inColour;\n"
    "  if (vmat.lightingenable != 0) {\n"
    "    vec3 n = normalize(mat3(worldmat) * inNormal);\n"
    "    vec3 wp = (worldmat * p).xyz;\n"
    "    vec3 sum = vec3(0.0);\n"
    "    for (int i = 0; i < 8; ++i) {\n"
    "      sum += max(0.0, -dot(n, m_dirlights[2 * i].xyz)) * m_dirlights[2 * i + 1].rgb;\n"
    "      vec3 d = wp - m_pointlights[2 * i].xyz; float l = length(d);\n"
    "      float inside = l < m_pointlights[2 * i].w ? 1.0 : 0.0;\n"
    "      sum += inside * max(0.0, l > 0.0 ? -dot(n, d) / l : 0.0) * m_pointlights[2 * i + 1].rgb; }\n"
    "    vColour = vec4(min(sum * inColour.rgb + ambientcol.rgb, vec3(1.0)), inColour.a); }\n"
    "  vUV = inUV; vFog = FogFactor(p); }\n";

// The alpha test also discards equality: with alpharef 0.5 a pixel of alpha 0.5 goes. The fog
// factor is clamped here, after interpolation, because the vertex stage passes it on unclamped.
// With fogstart 100 and rcpfogrange 0.01, depth 150 gives 0.5, halfway to the fog colour. The fog
// colour is three floats since std140 would align a vec3 to 16 bytes and move it; the two pads
// fill the block to 32 bytes.
#define ZV_SHADER_PS_COMMON                                                                             \
    "#version 330 core\n"                                                                               \
    "layout(std140) uniform PixelMaterialConstantBuffer {\n"                                            \
    "  int fogenable; float fogr; float fogg; float fogb; int alphatestenable; float alpharef;\n"       \
    "  float pad0; float pad1; } pmat;\n"                                                               \
    "in vec4 vColour; in vec2 vUV; in float vFog;\n"                                                    \
    "out vec4 oColour;\n"                                                                               \
    "void Finish(vec4 c) {\n"                                                                           \
    "  if (pmat.alphatestenable != 0 && pmat.alpharef >= c.a) discard;\n"                               \
    "  float f = clamp(vFog, 0.0, 1.0);\n"                                                              \
    "  vec3 rgb = pmat.fogenable != 0 ? c.rgb + f * (vec3(pmat.fogr, pmat.fogg, pmat.fogb) - c.rgb) : " \
    "c.rgb;\n"                                                                                          \
    "  oColour = vec4(rgb, c.a); }\n"

// The product is formed before Finish, so the alpha test sees texture alpha times vertex alpha.
const char* const kBuiltinPSTextured = ZV_SHADER_PS_COMMON
    "uniform sampler2D simpleTexture;\n"
    "void main() { Finish(texture(simpleTexture, vUV) * vColour); }\n";

const char* const kBuiltinPSUntextured = ZV_SHADER_PS_COMMON "void main() { Finish(vColour); }\n";

// No uniform block is declared here, so fog and alpha test settings have no effect and pixels of
// zero alpha are still written.
const char* const kBuiltinPSTexturedPlain =
    "#version 330 core\n"
    "in vec4 vColour; in vec2 vUV; in float vFog;\n"
    "out vec4 oColour;\n"
    "uniform sampler2D simpleTexture;\n"
    "void main() { oColour = texture(simpleTexture, vUV) * vColour; }\n";

// vColour is ignored, so one vertex that is not white would lose its tint or its alpha.
const char* const kBuiltinPSTextureOnly =
    "#version 330 core\n"
    "in vec4 vColour; in vec2 vUV; in float vFog;\n"
    "out vec4 oColour;\n"
    "uniform sampler2D simpleTexture;\n"
    "void main() { oColour = texture(simpleTexture, vUV); }\n";

const char* const kBuiltinPSUntexturedPlain =
    "#version 330 core\n"
    "in vec4 vColour; in vec2 vUV; in float vFog;\n"
    "out vec4 oColour;\n"
    "void main() { oColour = vColour; }\n";

#undef ZV_SHADER_VS_COMMON
#undef ZV_SHADER_PS_COMMON
