#pragma once

// Plain geometric questions, all in single precision. Rectangles of the point and triangle
// tests are taken as given; the rectangle-against-rectangle test normalises both first.

bool Geom_PointInTriangle(float px, float py, float x1, float y1, float x2, float y2, float x3, float y3);
bool Geom_PointInCircle(float px, float py, float cx, float cy, float r);
bool Geom_PointInRectangle(float px, float py, float x1, float y1, float x2, float y2);
// 0 apart, 1 the first shape wholly inside the second, 2 overlapping (touching counts).
int Geom_RectangleInCircle(float x1, float y1, float x2, float y2, float cx, float cy, float r);
int Geom_RectangleInRectangle(float sx1, float sy1, float sx2, float sy2, float dx1, float dy1, float dx2,
                              float dy2);
int Geom_RectangleInTriangle(float x1, float y1, float x2, float y2, float tx1, float ty1, float tx2,
                             float ty2, float tx3, float ty3);
