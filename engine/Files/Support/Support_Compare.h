#pragma once

// The data-structure precision: the epsilon every search, sort, minimum, maximum and key
// lookup inside a list, map, grid or priority queue passes to DS_CompareValues
// (Files/Code/Code_Convert.h). Compiled code and array_equals pass the maths epsilon instead.

constexpr double kDSPrecisionDefault = 0.00000001;

// Stores |x| (ds_set_precision).
void DS_SetPrecision(double x);
double DS_GetPrecision();
