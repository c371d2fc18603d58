/*
 * Implements the numeric built-ins and the plain C++ maths entry points beside them. An F_
 * function converts its arguments, computes, and normally leaves a real in the result slot; the
 * two instance parameters are unused. Trigonometry and point functions narrow their arguments to
 * float and share the snapping helpers, while rounding, powers and aggregates stay in double, so
 * the two groups differ in their last digits. The one piece of mutable state is g_mathEpsilon,
 * written through Math_SetEpsilon. Math_RegisterFunctions hands the table at the end to the
 * runtime, followed by the tables of the related topics.
 */
#include "Files/Function/Function_Math.h"

#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {
constexpr float kMathPiF = 3.1415927410125732f;
// The single-precision pi held in a double: it is about 8.7e-8 above true pi, so degree
// conversions done in double agree with those done in float.
constexpr double kMathPiSingle = 3.1415927410125732;
// 1e-5 and 1e-4 rounded to single precision: the snapping bounds.
constexpr float kMathSnap = 0.0000099999997f;
constexpr float kMathFracSnap = 0.000099999997f;

// A single-precision result below the bound becomes 0.
float Math_SnapSingle(float r)
{
    // The sign is lost when a value snaps: -8.7e-8 becomes a positive zero. NaN fails the
    // comparison and is returned unchanged.
    return std::fabs(r) < kMathSnap ? 0.0f : r;
}

// Library functions run in double on the single argument, rounded back to single.
float Math_Single(double (*fn)(double), float x)
{
    return Math_SnapSingle(static_cast<float>(fn(x)));
}

// A fraction below 0.0001 in magnitude is dropped (towards zero); one close to 1 is not.
float Math_SnapFraction(float v)
{
    // For example, 5.00005 becomes 5, while 4.99995 truncates to 4, differs from it by 0.99995 and
    // is kept as it is.
    const float whole = std::trunc(v);
    return std::fabs(v - whole) < kMathFracSnap ? whole : v;
}

void Math_SetRealResult(RValue& result, double d)
{
    RValue_SetReal(&result, d);
}

float Math_ArgF(RValue* args, int i)
{
    return Arg_GetFloat(args, i);
}

// Takes an array of pointers to values, as compiled code passes it, whereas Math_PickArgs walks a
// contiguous argument array. With a count of 0 or less the result is real 0.
RValue* Math_PickRaw(RValue* result, int count, RValue** args, bool wantMax)
{
    int best = -1;
    double bestValue = 0;
    for (int i = 0; i < count; ++i) {
        const double v = RValue_ToReal(args[i]);
        // The test on best accepts the first value unconditionally. After that the strict
        // comparison makes NaN depend on its position: in slot 0 nothing can beat it, in a later
        // slot it is never picked.
        if (best < 0 || (wantMax ? v > bestValue : v < bestValue)) {
            best = i;
            bestValue = v;
        }
    }
    if (best < 0)
        RValue_SetReal(result, 0.0);
    else
        RValue::Assign(result, args[best]);
    return result;
}

// The comparison uses the converted reals, but the winning argument itself is assigned, so the
// result is not forced to be a real.
void Math_PickArgs(RValue& result, int argc, RValue* args, bool wantMax)
{
    int best = -1;
    double bestValue = 0;
    for (int i = 0; i < argc; ++i) {
        const double v = Arg_GetReal(args, i);
        if (best < 0 || (wantMax ? v > bestValue : v < bestValue)) {
            best = i;
            bestValue = v;
        }
    }
    if (best < 0)
        RValue_SetReal(&result, 0.0);
    else
        RValue::Assign(&result, &args[best]);
}

// Divides the dot product by the product of both lengths: (3,4) and (4,3) give 24 / (5 * 5) =
// 0.96. A vector of length zero leads to 0 / 0, which is NaN.
float Math_DotNormalised(const float* a, const float* b, int n)
{
    float dot = 0, la = 0, lb = 0;
    for (int i = 0; i < n; ++i) {
        dot += a[i] * b[i];
        la += a[i] * a[i];
        lb += b[i] * b[i];
    }
    return dot / (static_cast<float>(std::sqrt(la)) * static_cast<float>(std::sqrt(lb)));
}

// Arc sine and cosine in radians, or the domain message and 0.
bool Math_ArcArg(RValue* args, const char* message, float* x)
{
    *x = Math_ArgF(args, 0);
    // Both ends of the range are accepted. NaN fails both comparisons, so it passes as valid and
    // comes out of the arc function as NaN. On false the callers return the 0 they stored
    // beforehand.
    if (*x < -1.0f || *x > 1.0f) {
        Error_ReportFatal(message, false);
        return false;
    }
    return true;
}
}  // namespace

// Shared by the whole runtime: a change made by a script applies to each later read through
// Math_GetEpsilon, until it is set again.
double g_mathEpsilon = kMathEpsilonDefault;

void Math_SetEpsilon(double x)
{
    // Written as a negated range test so that NaN, which fails both comparisons, is refused
    // together with negative values and values of 1 or more.
    if (!(x >= 0 && x < 1)) return;
    g_mathEpsilon = x == 0 ? 0.00000000001 : x;
}

double Math_Abs(double x)
{
    return std::fabs(x);
}
double Math_Cos(double x)
{
    // Stays in double throughout, unlike F_cos, which narrows the argument and the result to
    // float. The two can therefore differ slightly for the same angle.
    const double r = std::cos(x);
    return std::fabs(r) < static_cast<double>(kMathSnap) ? 0.0 : r;
}
double Math_DegToRad(double x)
{
    return x * kMathPiSingle / 180.0;
}
double Math_Sign(double x)
{
    // NaN is neither above nor equal to zero and so ends up as -1.
    return x > 0 ? 1.0 : (x == 0 ? 0.0 : -1.0);
}

float Math_LengthDirX(float length, float direction)
{
    // The angle is in degrees and the conversion is inexact in float, so 10 * cos(90 degrees)
    // leaves a tiny residue; Math_SnapFraction turns it into zero.
    const float rad = direction * kMathPiF / 180.0f;
    return Math_SnapFraction(length * static_cast<float>(std::cos(rad)));
}

float Math_LengthDirY(float length, float direction)
{
    const float rad = direction * kMathPiF / 180.0f;
    // The negation makes y shrink as the angle rises from 0: length 10 at 90 degrees gives -10.
    // This matches Math_PointDirection, where a target with a smaller y lies at 90.
    return Math_SnapFraction(-(length * static_cast<float>(std::sin(rad))));
}

float Math_PointDirection(float x1, float y1, float x2, float y2)
{
    const float dx = x2 - x1;
    const float dy = y2 - y1;
    // Vertical directions are answered exactly instead of through the rounded arc tangent, and
    // coinciding points give 0.
    if (dx == 0.0f) {
        if (dy > 0) return 270.0f;
        if (dy < 0) return 90.0f;
        return 0.0f;
    }
    const float a = static_cast<float>(std::atan2(dy, dx)) * 180.0f / kMathPiF;
    // atan2 yields -180 to 180 with y growing downwards, so the angle is mirrored into 0 to 360.
    // From (0,0) to (1,1) it is 45 and becomes 315; to (1,-1) it is -45 and becomes 45.
    return a <= 0 ? -a : 360.0f - a;
}

RValue* Math_Max(RValue* result, int count, RValue** args)
{
    return Math_PickRaw(result, count, args, true);
}
RValue* Math_Min(RValue* result, int count, RValue** args)
{
    return Math_PickRaw(result, count, args, false);
}

int Median_CompareReals(const void* first, const void* second)
{
    const double d = *static_cast<const double*>(first) - *static_cast<const double*>(second);
    // The sign of the difference is tested because qsort wants an int, and casting the difference
    // itself would turn 1.5 - 1.2 into 0 and call the two equal.
    if (d == 0) return 0;
    if (d < 0) return -1;
    return 1;
}

// ---- rounding, powers and logarithms ----

void F_abs(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    Math_SetRealResult(r, std::fabs(Arg_GetReal(a, 0)));
}
void F_ceil(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    Math_SetRealResult(r, std::ceil(Arg_GetReal(a, 0)));
}
void F_floor(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    Math_SetRealResult(r, std::floor(Arg_GetReal(a, 0)));
}

void F_frac(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    double whole = 0;
    // modf truncates towards zero, so the fraction keeps the sign of the argument: -2.75 gives
    // -0.75.
    Math_SetRealResult(r, std::modf(Arg_GetReal(a, 0), &whole));
}

void F_round(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    const double x = Arg_GetReal(a, 0);
    // Ties to even through a 64-bit integer: -0.5 gives a positive zero; out of range gives 0.
    const double n = std::nearbyint(x);
    // The upper limit is 2 to the power 63, one more than the largest int64, hence the strict
    // comparison. Converting a value outside the range would be undefined behaviour; NaN fails the
    // test too and gives 0. Within range 2.5 gives 2 and 3.5 gives 4.
    const bool fits = n >= -9223372036854775808.0 && n < 9223372036854775808.0;
    Math_SetRealResult(r, fits ? static_cast<double>(static_cast<int64_t>(n)) : 0.0);
}

void F_sign(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    Math_SetRealResult(r, Math_Sign(Arg_GetReal(a, 0)));
}

void F_sqr(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    const double x = Arg_GetReal(a, 0);
    Math_SetRealResult(r, x * x);
}

void F_sqrt(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    const double x = Arg_GetReal(a, 0);
    // Stored before the check, so the error path returns a real 0 and the last line only has to
    // replace the number.
    RValue_SetReal(&r, 0.0);
    if (x < 0) {
        Error_ReportFatal("Cannot apply sqrt to negative number.", false);
        return;
    }
    r.m_real = std::sqrt(x);
}

void F_exp(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    Math_SetRealResult(r, std::exp(Arg_GetReal(a, 0)));
}
void F_ln(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    // Unlike sqrt, the logarithms report nothing outside their domain: 0 gives minus infinity and
    // a negative number gives NaN.
    Math_SetRealResult(r, std::log(Arg_GetReal(a, 0)));
}
void F_log10(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    Math_SetRealResult(r, std::log10(Arg_GetReal(a, 0)));
}

void F_log2(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    // A quotient of two rounded logarithms, so an exact power of two need not give an exact whole
    // number.
    Math_SetRealResult(r, std::log(Arg_GetReal(a, 0)) / std::log(2.0));
}

void F_logn(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    // The base comes first: logn(2, 8) is 3. A base of 1 makes the divisor log(1), which is 0.
    const double n = Arg_GetReal(a, 0);
    const double x = Arg_GetReal(a, 1);
    Math_SetRealResult(r, std::log(x) / std::log(n));
}

void F_power(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    const double x = Arg_GetReal(a, 0);
    const double n = Arg_GetReal(a, 1);
    Math_SetRealResult(r, std::pow(x, n));
}

// ---- trigonometry (single precision) ----

void F_sin(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    // The argument is already rounded to float here, so the sine of pi is about -8.7e-8 before
    // Math_Single snaps it to 0.
    Math_SetRealResult(r, Math_Single(std::sin, Math_ArgF(a, 0)));
}
void F_cos(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    Math_SetRealResult(r, Math_Single(std::cos, Math_ArgF(a, 0)));
}
void F_tan(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    Math_SetRealResult(r, Math_Single(std::tan, Math_ArgF(a, 0)));
}

void F_dsin(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    // Degrees are converted in float before the double call. The rounding left by this, as in
    // dsin(180), is what the snapping removes.
    Math_SetRealResult(r, Math_Single(std::sin, Math_ArgF(a, 0) * kMathPiF / 180.0f));
}
void F_dcos(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    Math_SetRealResult(r, Math_Single(std::cos, Math_ArgF(a, 0) * kMathPiF / 180.0f));
}
void F_dtan(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    // The radians for 90 degrees are not exactly half of pi, so the result there is a very large
    // finite number, not infinity.
    Math_SetRealResult(r, Math_Single(std::tan, Math_ArgF(a, 0) * kMathPiF / 180.0f));
}

void F_arcsin(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    float x = 0;
    // Makes the result a real 0 first; Math_ArcArg may refuse the argument, and the success path
    // writes only m_real, relying on the kind set here.
    RValue_SetReal(&r, 0.0);
    if (Math_ArcArg(a, "Error in function arcsin().", &x)) r.m_real = Math_Single(std::asin, x);
}
void F_arccos(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    float x = 0;
    RValue_SetReal(&r, 0.0);
    if (Math_ArcArg(a, "Error in function arccos().", &x)) r.m_real = Math_Single(std::acos, x);
}
void F_darcsin(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    float x = 0;
    RValue_SetReal(&r, 0.0);
    if (!Math_ArcArg(a, "Error in function arcsin().", &x)) return;
    // Snapping happens after the scaling, so here the 1e-5 bound counts in degrees, while in
    // arcsin it counts in radians.
    r.m_real = Math_SnapSingle(static_cast<float>(std::asin(x)) * 180.0f / kMathPiF);
}
void F_darccos(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    float x = 0;
    RValue_SetReal(&r, 0.0);
    if (!Math_ArcArg(a, "Error in function arccos().", &x)) return;
    r.m_real = Math_SnapSingle(static_cast<float>(std::acos(x)) * 180.0f / kMathPiF);
}

void F_arctan(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    Math_SetRealResult(r, Math_Single(std::atan, Math_ArgF(a, 0)));
}
void F_darctan(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    Math_SetRealResult(r,
                       Math_SnapSingle(static_cast<float>(std::atan(Math_ArgF(a, 0))) * 180.0f / kMathPiF));
}

void F_arctan2(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    // y is the first argument and x the second. Keeping both signs lets atan2 tell all four
    // quadrants apart, which arctan of a quotient cannot.
    const float y = Math_ArgF(a, 0);
    const float x = Math_ArgF(a, 1);
    Math_SetRealResult(r, Math_SnapSingle(static_cast<float>(std::atan2(y, x))));
}
void F_darctan2(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    const float y = Math_ArgF(a, 0);
    const float x = Math_ArgF(a, 1);
    // The result lies between -180 and 180 and y is not flipped: darctan2(1, 1) is 45, whereas
    // point_direction from (0,0) to (1,1) gives 315.
    Math_SetRealResult(r, Math_SnapSingle(static_cast<float>(std::atan2(y, x)) * 180.0f / kMathPiF));
}

// ---- angles, points and vectors ----

void F_degtorad(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    Math_SetRealResult(r, Math_DegToRad(Arg_GetReal(a, 0)));
}
void F_radtodeg(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    // Uses the same pi as Math_DegToRad, so converting there and back returns the starting angle
    // up to rounding.
    Math_SetRealResult(r, Arg_GetReal(a, 0) * 180.0 / kMathPiSingle);
}

void F_angle_difference(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    const float x = Math_ArgF(a, 0);
    const float y = Math_ArgF(a, 1);
    // Brings the difference between -360 and 360, keeping its sign, so that adding 540 below is
    // certain to give a positive number.
    const float m = static_cast<float>(std::fmod(x - y, 360.0));
    // The shift by 540 and back by 180 maps the result to -180 up to but not including 180. For 10
    // and 350: -340 + 540 = 200, minus 180 is 20. Exactly opposite angles give -180, not 180.
    Math_SetRealResult(r, static_cast<float>(std::fmod(m + 540.0f, 360.0)) - 180.0f);
}

void F_point_direction(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    Math_SetRealResult(
        r, Math_PointDirection(Math_ArgF(a, 0), Math_ArgF(a, 1), Math_ArgF(a, 2), Math_ArgF(a, 3)));
}

void F_point_distance(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    const float dx = Math_ArgF(a, 2) - Math_ArgF(a, 0);
    const float dy = Math_ArgF(a, 3) - Math_ArgF(a, 1);
    Math_SetRealResult(r, static_cast<float>(std::sqrt(dx * dx + dy * dy)));
}

void F_point_distance_3d(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    // The first point takes arguments 0 to 2 and the second 3 to 5, so matching coordinates are
    // three apart.
    const float dx = Math_ArgF(a, 3) - Math_ArgF(a, 0);
    const float dy = Math_ArgF(a, 4) - Math_ArgF(a, 1);
    const float dz = Math_ArgF(a, 5) - Math_ArgF(a, 2);
    Math_SetRealResult(r, static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz)));
}

void F_lengthdir_x(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    Math_SetRealResult(r, Math_LengthDirX(Math_ArgF(a, 0), Math_ArgF(a, 1)));
}
void F_lengthdir_y(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    Math_SetRealResult(r, Math_LengthDirY(Math_ArgF(a, 0), Math_ArgF(a, 1)));
}

void F_dot_product(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    // Works in double on the raw arguments, while the normalised variants copy theirs into float
    // arrays for Math_DotNormalised.
    Math_SetRealResult(r, Arg_GetReal(a, 0) * Arg_GetReal(a, 2) + Arg_GetReal(a, 1) * Arg_GetReal(a, 3));
}
void F_dot_product_3d(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    Math_SetRealResult(r, Arg_GetReal(a, 0) * Arg_GetReal(a, 3) + Arg_GetReal(a, 1) * Arg_GetReal(a, 4) +
                              Arg_GetReal(a, 2) * Arg_GetReal(a, 5));
}
void F_dot_product_normalised(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    const float u[2] = {Math_ArgF(a, 0), Math_ArgF(a, 1)};
    const float v[2] = {Math_ArgF(a, 2), Math_ArgF(a, 3)};
    Math_SetRealResult(r, Math_DotNormalised(u, v, 2));
}
void F_dot_product_3d_normalised(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    const float u[3] = {Math_ArgF(a, 0), Math_ArgF(a, 1), Math_ArgF(a, 2)};
    const float v[3] = {Math_ArgF(a, 3), Math_ArgF(a, 4), Math_ArgF(a, 5)};
    Math_SetRealResult(r, Math_DotNormalised(u, v, 3));
}

// ---- aggregates ----

void F_clamp(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    const double x = Arg_GetReal(a, 0);
    const double lo = Arg_GetReal(a, 1);
    const double hi = Arg_GetReal(a, 2);
    // The lower bound is applied first and the upper bound last, so the upper one wins when they
    // are crossed: clamp(5, 10, 3) raises 5 to 10, then returns 3.
    const double m = lo > x ? lo : x;
    Math_SetRealResult(r, hi < m ? hi : m);
}

void F_lerp(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    const double from = Arg_GetReal(a, 0);
    const double to = Arg_GetReal(a, 1);
    // The amount is not limited to 0..1, so values outside it extrapolate: lerp(10, 20, 1.5) is
    // 25.
    Math_SetRealResult(r, from + (to - from) * Arg_GetReal(a, 2));
}

void F_max(RValue& r, CInstance*, CInstance*, int argc, RValue* a)
{
    Math_PickArgs(r, argc, a, true);
}
void F_min(RValue& r, CInstance*, CInstance*, int argc, RValue* a)
{
    Math_PickArgs(r, argc, a, false);
}

void F_mean(RValue& r, CInstance*, CInstance*, int argc, RValue* a)
{
    double sum = 0;
    for (int i = 0; i < argc; ++i) sum += Arg_GetReal(a, i);
    // Without arguments the division would be 0 / 0, so 0 is returned instead.
    Math_SetRealResult(r, argc > 0 ? sum / argc : 0.0);
}

void F_median(RValue& r, CInstance*, CInstance*, int argc, RValue* a)
{
    RValue_SetReal(&r, 0.0);
    if (argc <= 0) return;
    // A stack buffer for the usual handful of arguments.
    double local[64];
    // Stays empty for up to 64 arguments. It is declared outside the branch because values may
    // point into it until the function returns.
    std::vector<double> heap;
    double* values = local;
    if (argc > 64) {
        heap.resize(static_cast<size_t>(argc));
        values = heap.data();
    }
    for (int i = 0; i < argc; ++i) values[i] = Arg_GetReal(a, i);
    std::qsort(values, static_cast<size_t>(argc), sizeof(double), Median_CompareReals);
    // An even count takes the upper of the two middle values without averaging: 1, 2, 3, 4 gives
    // index 2, which is 3.
    r.m_real = values[argc / 2];
}

void F_math_get_epsilon(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    Math_SetRealResult(r, g_mathEpsilon);
}
void F_math_set_epsilon(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    // A refused value is ignored without a message, and the result slot is left untouched either
    // way.
    Math_SetEpsilon(Arg_GetReal(a, 0));
}

// The order is behaviour: a built-in's id is its index in the global table.
const TBuiltinReg kMathBuiltins[] = {
    {"abs", F_abs, 1},
    {"ceil", F_ceil, 1},
    {"floor", F_floor, 1},
    {"frac", F_frac, 1},
    {"round", F_round, 1},
    {"sign", F_sign, 1},
    {"sqr", F_sqr, 1},
    {"sqrt", F_sqrt, 1},
    {"exp", F_exp, 1},
    {"ln", F_ln, 1},
    {"log10", F_log10, 1},
    {"log2", F_log2, 1},
    {"logn", F_logn, 2},
    {"power", F_power, 2},
    {"sin", F_sin, 1},
    {"cos", F_cos, 1},
    {"tan", F_tan, 1},
    {"dsin", F_dsin, 1},
    {"dcos", F_dcos, 1},
    {"dtan", F_dtan, 1},
    {"arcsin", F_arcsin, 1},
    {"arccos", F_arccos, 1},
    {"darcsin", F_darcsin, 1},
    {"darccos", F_darccos, 1},
    {"arctan", F_arctan, 1},
    {"darctan", F_darctan, 1},
    {"arctan2", F_arctan2, 2},
    {"darctan2", F_darctan2, 2},
    {"degtorad", F_degtorad, 1},
    {"radtodeg", F_radtodeg, 1},
    {"angle_difference", F_angle_difference, 2},
    {"point_direction", F_point_direction, 4},
    {"point_distance", F_point_distance, 4},
    {"point_distance_3d", F_point_distance_3d, 6},
    {"lengthdir_x", F_lengthdir_x, 2},
    {"lengthdir_y", F_lengthdir_y, 2},
    {"dot_product", F_dot_product, 4},
    {"dot_product_3d", F_dot_product_3d, 6},
    {"dot_product_normalised", F_dot_product_normalised, 4},
    {"dot_product_normalized", F_dot_product_normalised, 4},
    {"dot_product_3d_normalised", F_dot_product_3d_normalised, 6},
    {"dot_product_3d_normalized", F_dot_product_3d_normalised, 6},
    {"clamp", F_clamp, 3},
    {"lerp", F_lerp, 3},
    {"max", F_max, -1},
    {"max3", F_max, 3},
    {"min", F_min, -1},
    {"min3", F_min, 3},
    {"mean", F_mean, -1},
    {"median", F_median, -1},
    {"math_get_epsilon", F_math_get_epsilon, 0},
    {"math_set_epsilon", F_math_set_epsilon, 1},
};
// The header's extern declaration gives this constant external linkage; without it a const at
// namespace scope would be private to its source file.
const size_t kMathBuiltinCount = sizeof kMathBuiltins / sizeof kMathBuiltins[0];

void Math_RegisterFunctions()
{
    // Since ids follow table position, swapping these calls or inserting a row in an earlier table
    // shifts the ids of everything registered after it.
    Code_Function_RegisterTable(kMathBuiltins, kMathBuiltinCount);
    Code_Function_RegisterTable(kMathRandomBuiltins, kMathRandomBuiltinCount);
    Code_Function_RegisterTable(kMathStringBuiltins, kMathStringBuiltinCount);
    Code_Function_RegisterTable(kMathArrayBuiltins, kMathArrayBuiltinCount);
}
