#pragma once

#include <cstddef>
#include <cstdint>

struct RValue;
struct TBuiltinReg;

// The maths family: maths, random numbers, strings, arrays and type tests. One registrar
// walks the family's tables in order (maths, random, strings, arrays).
void Math_RegisterFunctions();

// The tables of the family's topic files, in registration order.
extern const TBuiltinReg kMathBuiltins[];
extern const size_t kMathBuiltinCount;
extern const TBuiltinReg kMathRandomBuiltins[];
extern const size_t kMathRandomBuiltinCount;
extern const TBuiltinReg kMathStringBuiltins[];
extern const size_t kMathStringBuiltinCount;
extern const TBuiltinReg kMathArrayBuiltins[];
extern const size_t kMathArrayBuiltinCount;

// The maths epsilon that compiled comparisons and array_equals pass (initially 0.00001).
constexpr double kMathEpsilonDefault = 0.00001;
extern double g_mathEpsilon;
inline double Math_GetEpsilon()
{
    return g_mathEpsilon;
}
// Accepts 0 <= x < 1 (0 is kept as 0.00000000001); anything else changes nothing.
void Math_SetEpsilon(double x);

// Entry points that compiled game code calls directly.
double Math_Abs(double x);
double Math_Cos(double x);  // in double, snapped to 0 below 1e-5
double Math_DegToRad(double x);
float Math_LengthDirX(float length, float direction);
float Math_LengthDirY(float length, float direction);
float Math_PointDirection(float x1, float y1, float x2, float y2);
double Math_Sign(double x);
// A copy of the value with the largest (smallest) real; the first of equal values wins.
RValue* Math_Max(RValue* result, int count, RValue** args);
RValue* Math_Min(RValue* result, int count, RValue** args);
// Three-way order of two doubles for sorting; NaN on either side orders after.
int Median_CompareReals(const void* first, const void* second);

double Math_Random(double x);
double Math_RandomRange(double a, double b);
double Math_IRandom(int64_t n);
int64_t Math_IRandomRange(int64_t a, int64_t b);
RValue* Math_Choose(RValue* result, int count, RValue** args);

double Math_StringByteAt(const char* text, int32_t position);
// The value printed as string() prints it, in a new engine block the caller frees.
char* Math_ValueToString(const RValue* value);
// A new engine block with the value's text (first size at least 1); freed by the caller.
void RValue_PrintToNewBuffer(const RValue* value, int32_t firstSize, char** out);

// a[index] = value for compiled code (reports out-of-range indices as array_set does).
void Math_ArraySet(RValue* array, int32_t index, const RValue* value);
// The element, or undefined for a non-array or an array without storage (no message).
void Math_ArrayGet(RValue* result, RValue* array, int32_t index);
