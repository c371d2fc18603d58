#include "Files/Support/Support_DS.h"

#include <cmath>

// TODO(script library issue): the data-structure precision belongs with the value
// comparison; it stands here until that lands.
namespace {
double CompareStubs_precision = 0.00000001;
}  // namespace

double DS_GetPrecision()
{
    return CompareStubs_precision;
}
void DS_SetPrecision(double x)
{
    CompareStubs_precision = std::fabs(x);
}
