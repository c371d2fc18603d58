#pragma once

#include "Files/Math/Math_Convert.h"

class CInstance;

// A turned rectangle: four corners in order around it.
struct TCollisionQuad
{
    double x[4];
    double y[4];
};

// The instance's mask rectangle turned and scaled as the instance draws it.
TCollisionQuad OBB_FromInstance(const CInstance* instance);
// Unit normals of the edges P0->P1 and P1->P2.
void OBB_EdgeNormals(const TCollisionQuad& quad, double nx[2], double ny[2]);
// Separating-axis tests: quads that only touch along an edge do not overlap.
bool OBB_Overlap(const TCollisionQuad& a, const TCollisionQuad& b);
bool OBB_ContainsPoint(const TCollisionQuad& quad, double px, double py);
bool OBB_IntersectsLine(const TCollisionQuad& quad, double x1, double y1, double x2, double y2);
bool OBB_IntersectsEllipse(const TCollisionQuad& quad, double cx, double cy, double a, double b);
// Whether the point lies in the ellipse inscribed in the integer rectangle.
bool Ellipse_ContainsPoint(int left, int top, int right, int bottom, double px, double py);
