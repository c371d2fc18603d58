/*
 * Implements the script functions that draw random numbers, pick one of their arguments and set or
 * read the seed, on top of the generator behind the Random_ calls. The Math_ functions do the
 * arithmetic on plain C++ values, while the F_ functions convert script arguments, draw and store
 * the answer in the result. The table at the end binds script names to the F_ functions.
 */
#include "Files/Function/Function_Math.h"

#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Support/Support_Random.h"

#include <cmath>
#include <cstdlib>

namespace {
// n + 1 for n >= 0, else n - 1, wrapping instead of overflowing at the ends of the range.
int64_t MathRandom_Widen(int64_t n)
{
    // The sum is done unsigned because signed overflow is undefined: 5 gives 6, -5 gives -6, and
    // INT64_MAX wraps to INT64_MIN.
    const uint64_t u = static_cast<uint64_t>(n);
    return static_cast<int64_t>(n >= 0 ? u + 1 : u - 1);
}
}  // namespace

double Math_Random(double x)
{
    return Random_Real(1.0) * x;
}

double Math_RandomRange(double a, double b)
{
    // The bounds may come in either order: (10, 4) and (4, 10) both scale the draw by 6 and add 4.
    return Random_Real(1.0) * std::fabs(b - a) + (a < b ? a : b);
}

double Math_IRandom(int64_t n)
{
    // Kept on purpose: n passes through a double, so values beyond 2^53 lose their low bits.
    const int64_t m = static_cast<int64_t>(static_cast<double>(n));
    // F_irandom does not call this function, so a script's bound skips the trip through double and
    // keeps all its bits.
    return static_cast<double>(Random_Int64(MathRandom_Widen(m)));
}

int64_t Math_IRandomRange(int64_t a, int64_t b)
{
    const int64_t lo = a < b ? a : b;
    const int64_t hi = a < b ? b : a;
    // Counts both ends, so 3 to 7 gives 5. Unsigned arithmetic keeps a distance above INT64_MAX
    // defined; the full 64-bit range wraps to 0.
    const uint64_t span = static_cast<uint64_t>(hi) - static_cast<uint64_t>(lo) + 1;
    // Added unsigned for the same reason: lo -2 and a draw of 4 give 2.
    return static_cast<int64_t>(static_cast<uint64_t>(lo) +
                                static_cast<uint64_t>(Random_Int64(static_cast<int64_t>(span))));
}

RValue* Math_Choose(RValue* result, int count, RValue** args)
{
    if (count <= 0) {
        RValue_SetReal(result, 0.0);
        return result;
    }
    // Here args holds pointers to values, whereas F_choose picks from an array of values.
    RValue::Assign(result, args[Random_Int(count)]);
    return result;
}

void F_random(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    RValue_SetReal(&r, Math_Random(Arg_GetReal(a, 0)));
}

void F_random_range(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    // Read into locals so that argument 0 is converted first; C++ leaves the order inside a call
    // open.
    const double lo = Arg_GetReal(a, 0);
    const double hi = Arg_GetReal(a, 1);
    RValue_SetReal(&r, Math_RandomRange(lo, hi));
}

void F_irandom(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    const int64_t n = Arg_GetInt64(a, 0);
    RValue_SetReal(&r, static_cast<double>(Random_Int64(MathRandom_Widen(n))));
}

void F_irandom_range(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    const int64_t lo = Arg_GetInt64(a, 0);
    const int64_t hi = Arg_GetInt64(a, 1);
    RValue_SetReal(&r, static_cast<double>(Math_IRandomRange(lo, hi)));
}

void F_choose(RValue& r, CInstance*, CInstance*, int argc, RValue* a)
{
    if (argc <= 0) {
        RValue_SetReal(&r, 0.0);
        return;
    }
    RValue::Assign(&r, &a[Random_Int(argc)]);
}

void F_randomize(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    // The script receives what Random_SetSeed returns, unlike random_set_seed, which answers 0.
    RValue_SetReal(&r, static_cast<double>(Random_SetSeed(Random_ClockSeed())));
}

void F_random_set_seed(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    Random_SetSeed(Arg_GetUInt32(a, 0));
    RValue_SetReal(&r, 0.0);
}

void F_random_get_seed(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    RValue_SetReal(&r, static_cast<double>(Random_GetSeed()));
}

void F_random_use_old_version(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    // Only a value above 0 turns the old version on; 0 and negative values turn it off.
    Random_SetOldVersion(Arg_GetInt32(a, 0) > 0);
    RValue_SetReal(&r, 0.0);
}

const TBuiltinReg kMathRandomBuiltins[] = {
    {"random", F_random, 1},
    {"random_range", F_random_range, 2},
    {"irandom", F_irandom, 1},
    {"irandom_range", F_irandom_range, 2},
    {"choose", F_choose, -1},
    {"randomize", F_randomize, 0},
    {"randomise", F_randomize, 0},
    {"random_set_seed", F_random_set_seed, 1},
    {"random_get_seed", F_random_get_seed, 0},
    {"random_use_old_version", F_random_use_old_version, 1},
};
const size_t kMathRandomBuiltinCount = sizeof kMathRandomBuiltins / sizeof kMathRandomBuiltins[0];
