#pragma once

#include "Files/Graphics/Matrix_Class.h"

#include <cstdint>

class GraphicsRecorder;
struct VertexPosNormColourTex;

// The legacy 3D layer of legacy projects: whole-view projections, world transforms with a
// stack of saved world matrices, and the 3D primitive builder with its solid shapes. Angles
// are degrees; positions are room units. Main thread only.

// ---- projections: each sets the back end's view (and projection) and marks culling stale ----
// View = look-at (from, to, up); the projection is left as it is.
void GR_3D_SetProjection(const float from[3], const float to[3], const float up[3]);
// View = look-at; projection = perspective by field of view (degrees), aspect, near and far.
void GR_3D_SetProjectionExt(const float from[3], const float to[3], const float up[3], float angle,
                            float aspect, float zNear, float zFar);
// The rectangle (x, y, w, h) on the plane z = 0, turned by angle, fills the view: looking down
// from z = -16000 orthographically (sprite culling off), or from z = -w in perspective.
void GR_3D_SetProjectionOrtho(float x, float y, float w, float h, float angle);
void GR_3D_SetProjectionPerspective(float x, float y, float w, float h, float angle);

// ---- world transforms ----
// World = m (set) or world x m (add: m applies after the transforms already there).
void GR_3D_TransformSet(const Matrix& m);
void GR_3D_TransformAdd(const Matrix& m);
// The translation and scaling matrices of the transform built-ins.
Matrix GR_3D_TranslationMatrix(float x, float y, float z);
Matrix GR_3D_ScalingMatrix(float x, float y, float z);
// (x, y, z, 1) x world, without division by w.
void GR_3D_TransformVertex(float x, float y, float z, float out[3]);

// The stack of saved world matrices: 51 slots, empty at start; it lives for the process.
constexpr int kTransformStackSize = 51;
void GR_3D_TransformStackClear();
bool GR_3D_TransformStackEmpty();
// False when full (push) or empty (pop, top, discard), changing nothing.
bool GR_3D_TransformStackPush();
bool GR_3D_TransformStackPop();
bool GR_3D_TransformStackTop();
bool GR_3D_TransformStackDiscard();

// ---- the primitive builder ----
// Lists of 36-byte vertices. A list longer than its kind's capacity (1,000 vertices; 999 for
// triangle lists) is drawn in chunks, repeating the vertices that keep strips and fans joined.
// A texture handle is -1, a texture id in use or a live texture-page entry (whose rectangle
// maps u and v); any other number draws untextured and is never read as an address.
constexpr int kBuilder3DMaxVerts = 1001;
void GR_3D_PrimitiveBegin(int kind, intptr_t texture);
// Vertices without a colour take the draw colour with bit 0 clear; coloured ones have bit 0
// set, with the alpha byte from alpha (0..1) on top. Without a normal it is (0, 0, 0).
void GR_3D_Vertex(float x, float y, float z);
void GR_3D_VertexColour(float x, float y, float z, uint32_t colour, float alpha);
void GR_3D_VertexTexture(float x, float y, float z, float u, float v);
void GR_3D_VertexTextureColour(float x, float y, float z, float u, float v, uint32_t colour, float alpha);
void GR_3D_VertexNormal(float x, float y, float z, float nx, float ny, float nz);
void GR_3D_VertexNormalColour(float x, float y, float z, float nx, float ny, float nz, uint32_t colour,
                              float alpha);
void GR_3D_VertexNormalTexture(float x, float y, float z, float nx, float ny, float nz, float u, float v);
void GR_3D_VertexNormalTextureColour(float x, float y, float z, float nx, float ny, float nz, float u,
                                     float v, uint32_t colour, float alpha);
// Submits the list to the vertex batch, or to the recorder while one is set. The list stays:
// a second end submits it again; the next begin empties it.
void GR_3D_PrimitiveEnd();
// While set (a model is being recorded), lists go to the recorder instead of the batch.
void GR_3D_SetRecorder(GraphicsRecorder* recorder);
GraphicsRecorder* GR_3D_GetRecorder();
// The list as it stands (tests).
int GR_3D_BuilderCount();
const VertexPosNormColourTex* GR_3D_BuilderVertices();

// ---- solid shapes, in the draw colour, with texture repeats hr and vr ----
// Round shapes take 3..128 steps (clamped). Walls and floors of no length draw nothing.
void GR_3D_DrawBlock(float x1, float y1, float z1, float x2, float y2, float z2, intptr_t texture, float hr,
                     float vr);
void GR_3D_DrawCylinder(float x1, float y1, float z1, float x2, float y2, float z2, intptr_t texture,
                        float hr, float vr, bool closed, int steps);
void GR_3D_DrawCone(float x1, float y1, float z1, float x2, float y2, float z2, intptr_t texture, float hr,
                    float vr, bool closed, int steps);
void GR_3D_DrawEllipsoid(float x1, float y1, float z1, float x2, float y2, float z2, intptr_t texture,
                         float hr, float vr, int steps);
void GR_3D_DrawWall(float x1, float y1, float z1, float x2, float y2, float z2, intptr_t texture, float hr,
                    float vr);
void GR_3D_DrawFloor(float x1, float y1, float z1, float x2, float y2, float z2, intptr_t texture, float hr,
                     float vr);
