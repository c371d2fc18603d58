#include "Files/Support/Support_Compare.h"

#include <cmath>

namespace {
// Main thread only, like every data-structure operation that reads it.
double SupportCompare_precision = kDSPrecisionDefault;
}  // namespace

void DS_SetPrecision(double x)
{
    SupportCompare_precision = std::fabs(x);
}
double DS_GetPrecision()
{
    return SupportCompare_precision;
}
