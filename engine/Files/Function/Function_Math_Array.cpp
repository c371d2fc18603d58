/*
 * Implements the array built-ins, the type tests and the conversions to bool, int64 and pointer.
 * An array call first validates its arguments, then hands the element work to the Array_ routines.
 * Those leave a bad index in the shared g_arrayIndexError, which MathArray_IndexError turns into a
 * message, so it has to be called directly after the access it reports on. Two-index calls fold
 * row and column into one flat index and then follow the same path. Setters come in three forms:
 * without a result, returning the element after the write, or returning it from before.
 */
#include "Files/Function/Function_Math.h"

#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Support/Support_Array.h"

#include <cmath>

namespace {
// An array value: the whole kind word is 2 (flag bits included).
bool MathArray_IsArray(const RValue* v)
{
    return v->m_kind == VALUE_ARRAY;
}
bool MathArray_HasStorage(const RValue* v)
{
    // An array value can have a null m_arr, so the kind alone does not allow access to the
    // elements.
    return MathArray_IsArray(v) && v->m_arr;
}

// The shared check: argument 0 must be an array with storage (and the count right when
// wanted). A failure reports the count text for an array value, else the kind text.
bool MathArray_Check(int argc, const RValue* args, int wantArgs, const char* name, bool lowKind = false)
{
    // The count is tested first so that args[0] is not read when there are no arguments. With
    // lowKind the test uses Kind() in place of the whole m_kind word.
    const bool isArray = argc > 0 && (lowKind ? args[0].Kind() == VALUE_ARRAY : MathArray_IsArray(&args[0]));
    // array_get does not insist on its count, but never reads an index it was not given.
    const bool countOk = wantArgs < 0 ? argc >= 2 : argc == wantArgs;
    if (countOk && isArray && args[0].m_arr) return true;
    // With a wrong count, an array gets \"takes 3 arguments\" but a number gets \"argument 0 is
    // not an array\": the kind text wins. An array without storage gets the count text even when
    // its count is right.
    if (isArray || argc == 0)
        Runtime_Error("%s :: takes %d arguments", name, wantArgs < 0 ? 2 : wantArgs);
    else
        Runtime_Error("%s :: argument 0 is not an array", name);
    return false;
}

// Reports the recorded index error with the text's prefix; true when there was one.
bool MathArray_IndexError(const char* prefix)
{
    // Callers with a step still to do stop on true; those at their end ignore the return value.
    if (!g_arrayIndexError.m_set) return false;
    Runtime_Error("%s [%d,%d] out of range [%d,%d]", prefix, g_arrayIndexError.m_row,
                  g_arrayIndexError.m_column, g_arrayIndexError.m_rowCount, g_arrayIndexError.m_rowLength);
    return true;
}

// row * 32000 + column; an index past the 32-bit range names no element.
int32_t MathArray_Flat(int32_t row, int32_t column)
{
    // Computed in 64 bits because the product can exceed an int32: row 1, column 5 gives 32005,
    // but row 100000 gives 3200000000 and is replaced by -1 below. A negative index within range
    // passes through unchanged.
    const int64_t flat = static_cast<int64_t>(row) * kArrayRowSplit + column;
    return (flat < INT32_MIN + 1 || flat > INT32_MAX) ? -1 : static_cast<int32_t>(flat);
}

// Expects the arguments as array, index, value. With pre set, the element is read back after the
// write, so the result holds what the array now contains; after an index error the result is not
// written.
void MathArray_Set(RValue& result, RValue* args, int32_t index, const char* errorPrefix, bool pre)
{
    Array_SetElement(&args[0], &args[2], index);
    if (MathArray_IndexError(errorPrefix)) return;
    if (pre) Array_GetElement(&result, &args[0], index);
}

// The element is read into the result first; an unreadable index stops before writing.
void MathArray_SetPost(RValue& result, RValue* array, const RValue* value, int32_t index,
                       const char* errorPrefix)
{
    // This order is the point of the post form: reading after the write would return the new
    // value. It also means that only an index that can already be read gets written.
    Array_GetElement(&result, array, index);
    // array_set_post does not validate its array beforehand, so a value of another kind is stopped
    // here, before the write and without a message from this function.
    if (!MathArray_IsArray(array)) return;
    if (MathArray_IndexError(errorPrefix)) return;
    Array_SetElement(array, value, index);
}

void MathArray_SetBool(RValue& result, bool b)
{
    // Releases what the result held before its fields are overwritten. The caller's bool is
    // already computed by then, so a result that is also the argument does no harm.
    RValue_Free(&result);
    result.m_real = b ? 1.0 : 0.0;
    result.m_flags = 0;
    result.m_kind = VALUE_BOOL;
}

void MathArray_KindTest(RValue& result, const RValue* args, uint32_t kind)
{
    // Compares the exact kind and answers with a real, not a bool. An int32 or a bool is therefore
    // not real to is_real, although both are numbers.
    RValue_SetReal(&result, args[0].m_kind == kind ? 1.0 : 0.0);
}

// The argument as a real with reports silenced; false when it cannot be read as one.
bool MathArray_QuietReal(RValue* args, double* out)
{
    // Both flags are global and may already be in use by an outer caller, so they are saved here
    // and put back after the conversion.
    const bool silence = g_errorSilence;
    const bool silenced = g_errorSilenced;
    g_errorSilence = true;
    // Cleared so that a report silenced earlier is not mistaken for a failure of this conversion.
    g_errorSilenced = false;
    *out = Arg_GetReal(args, 0);
    const bool failed = g_errorSilenced;
    g_errorSilence = silence;
    g_errorSilenced = silenced;
    return !failed;
}
}  // namespace

void Math_ArraySet(RValue* array, int32_t index, const RValue* value)
{
    if (!MathArray_HasStorage(array)) {
        // The same texts as MathArray_Check gives for array_set, including the count text for an
        // array that has no storage.
        Runtime_Error(MathArray_IsArray(array) ? "array_set :: takes 3 arguments"
                                               : "array_set :: argument 0 is not an array");
        return;
    }
    // The slot itself is written: copy on write applies when it shares the array.
    Variable_AssignWithIndex(array, value, index);
    MathArray_IndexError("array_set :: variable Index");
}

void Math_ArrayGet(RValue* result, RValue* array, int32_t index)
{
    if (!MathArray_HasStorage(array)) {
        RValue_SetUndefined(result);
        return;
    }
    Array_GetElement(result, array, index);
    // Only a missing array is passed over silently; a bad index in a real one is still reported.
    MathArray_IndexError("array_get :: Index");
}

void F_array_create(RValue& r, CInstance*, CInstance*, int argc, RValue* a)
{
    // Both arguments are optional: no size means 0, and without a fill value a null pointer is
    // passed on.
    const int32_t size = argc > 0 ? Arg_GetInt32(a, 0) : 0;
    Array_CreateFilled(&r, size, argc > 1 ? &a[1] : nullptr);
}

void F_array_copy(RValue&, CInstance*, CInstance*, int argc, RValue* a)
{
    // The destination comes first: array and start index, then source array and start index, then
    // the length.
    if (!MathArray_Check(argc, a, 5, "array_copy", true)) return;
    if (a[2].Kind() != VALUE_ARRAY) {
        Runtime_Error("array_copy :: argument 2 is not an array");
        return;
    }
    const int32_t destIndex = Arg_GetInt32(a, 1);
    const int32_t srcIndex = Arg_GetInt32(a, 3);
    Array_CopyRange(&a[0], destIndex, &a[2], srcIndex, Arg_GetInt32(a, 4));
}

void F_array_equals(RValue& r, CInstance*, CInstance*, int argc, RValue* a)
{
    if (!MathArray_Check(argc, a, 2, "array_equals", true)) return;
    // MathArray_Check covers argument 0 only, so the second array needs its own test for kind and
    // storage.
    if (a[1].Kind() != VALUE_ARRAY || !a[1].m_arr) {
        Runtime_Error("array_equals :: argument 1 is not an array");
        return;
    }
    // The tolerance is the shared maths epsilon, so math_set_epsilon changes what counts as equal
    // here.
    MathArray_SetBool(r, Array_Equals(&a[0], &a[1], Math_GetEpsilon()));
}

void F_array_get(RValue& r, CInstance*, CInstance*, int argc, RValue* a)
{
    // The -1 asks for at least two arguments instead of an exact count; further ones are ignored.
    if (!MathArray_Check(argc, a, -1, "array_get")) return;
    Array_GetElement(&r, &a[0], Arg_GetInt32(a, 1));
    MathArray_IndexError("array_get :: Index");
}

void F_array_set(RValue&, CInstance*, CInstance*, int argc, RValue* a)
{
    if (!MathArray_Check(argc, a, 3, "array_set")) return;
    // MathArray_Set needs a result to refer to, but with pre false it never writes it, so this
    // placeholder is only initialised.
    RValue unused;
    RValue_InitUnset(&unused);
    MathArray_Set(unused, a, Arg_GetInt32(a, 1), "array_set :: variable Index", false);
}

void F_array_set_pre(RValue& r, CInstance*, CInstance*, int argc, RValue* a)
{
    if (!MathArray_Check(argc, a, 3, "array_set")) return;
    MathArray_Set(r, a, Arg_GetInt32(a, 1), "array_set_pre :: variable Index", true);
}

void F_array_set_post(RValue& r, CInstance*, CInstance*, int argc, RValue* a)
{
    // Too few arguments end the call without a message, unlike the other setters. The check also
    // guarantees that a[1] and a[2] exist.
    if (argc < 3) return;
    MathArray_SetPost(r, &a[0], &a[2], Arg_GetInt32(a, 1), "array_set_post :: variable Index");
}

void F_array_get_2D(RValue& r, CInstance*, CInstance*, int argc, RValue* a)
{
    if (!MathArray_Check(argc, a, 3, "array_get_2D")) return;
    // Read in its own statement so that the row is converted before the column; inside a single
    // call C++ would leave the order open.
    const int32_t row = Arg_GetInt32(a, 1);
    Array_GetElement(&r, &a[0], MathArray_Flat(row, Arg_GetInt32(a, 2)));
    MathArray_IndexError("array_get_2d :: variable Index");
}

void F_array_set_2D(RValue&, CInstance*, CInstance*, int argc, RValue* a)
{
    if (!MathArray_Check(argc, a, 4, "array_set_2d")) return;
    const int32_t row = Arg_GetInt32(a, 1);
    // The value is argument 3 here because the column takes slot 2, which is why MathArray_Set,
    // reading args[2], cannot be reused.
    Array_SetElement(&a[0], &a[3], MathArray_Flat(row, Arg_GetInt32(a, 2)));
    MathArray_IndexError("array_set_2d :: variable Index");
}

void F_array_set_2D_pre(RValue& r, CInstance*, CInstance*, int argc, RValue* a)
{
    if (!MathArray_Check(argc, a, 4, "array_set_2d")) return;
    const int32_t row = Arg_GetInt32(a, 1);
    // Kept in a variable because the write and the read back must use the same element.
    const int32_t index = MathArray_Flat(row, Arg_GetInt32(a, 2));
    Array_SetElement(&a[0], &a[3], index);
    if (MathArray_IndexError("array_set_2d_pre :: variable Index")) return;
    Array_GetElement(&r, &a[0], index);
}

void F_array_set_2D_post(RValue& r, CInstance*, CInstance*, int argc, RValue* a)
{
    if (!MathArray_Check(argc, a, 4, "array_set_2d")) return;
    const int32_t row = Arg_GetInt32(a, 1);
    MathArray_SetPost(r, &a[0], &a[3], MathArray_Flat(row, Arg_GetInt32(a, 2)),
                      "array_set_2d_post :: variable Index");
}

void F_array_length_1d(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    RValue_SetReal(&r, Array_Length(&a[0]));
}

void F_array_length_2d(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    const int32_t row = Arg_GetInt32(a, 1);
    const RefArray* record = a[0].Kind() == VALUE_ARRAY ? a[0].m_arr : nullptr;
    // The order of the tests matters: a missing record or a row outside the array ends the
    // condition before m_rows is indexed, and the length is then 0. Rows have separate lengths, so
    // the answer holds for this row only.
    const bool inside = record && row >= 0 && row < record->m_rowCount;
    RValue_SetReal(&r, inside ? record->m_rows[row].m_length : 0);
}

void F_array_height_2d(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    // A value that is no array, or one without storage, counts as having 0 rows and raises no
    // error.
    const RefArray* record = a[0].Kind() == VALUE_ARRAY ? a[0].m_arr : nullptr;
    RValue_SetReal(&r, record ? record->m_rowCount : 0);
}

void F_is_real(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    MathArray_KindTest(r, a, VALUE_REAL);
}
void F_is_string(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    MathArray_KindTest(r, a, VALUE_STRING);
}
void F_is_array(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    MathArray_KindTest(r, a, VALUE_ARRAY);
}
void F_is_ptr(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    MathArray_KindTest(r, a, VALUE_PTR);
}
void F_is_vec3(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    MathArray_KindTest(r, a, VALUE_VEC3);
}
void F_is_undefined(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    MathArray_KindTest(r, a, VALUE_UNDEFINED);
}
void F_is_int32(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    MathArray_KindTest(r, a, VALUE_INT32);
}
void F_is_vec4(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    MathArray_KindTest(r, a, VALUE_VEC4);
}
void F_is_matrix(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    MathArray_KindTest(r, a, VALUE_VEC44);
}
void F_is_int64(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    MathArray_KindTest(r, a, VALUE_INT64);
}
void F_is_bool(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    MathArray_KindTest(r, a, VALUE_BOOL);
}

void F_is_nan(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    double d = 0;
    // d is tested only if the conversion succeeded, so a value that cannot be read as a number
    // gives 0 and no error message.
    RValue_SetReal(&r, MathArray_QuietReal(a, &d) && std::isnan(d) ? 1.0 : 0.0);
}

void F_is_infinity(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    double d = 0;
    // Infinity of either sign counts.
    RValue_SetReal(&r, MathArray_QuietReal(a, &d) && std::isinf(d) ? 1.0 : 0.0);
}

void F_typeof(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    RValue_AssignString(&r, RValue_TypeName(&a[0]));
}

void F_bool(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    MathArray_SetBool(r, RValue_ToBool(&a[0]));
}

void F_int64(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    // Converted before the result is released, so the call still works if the result and the
    // argument are the same value.
    const int64_t v = RValue_ToInt64(&a[0]);
    RValue_Free(&r);
    r.m_i64 = v;
    r.m_flags = 0;
    r.m_kind = VALUE_INT64;
}

void F_ptr(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    const intptr_t v = RValue_ToPtr(&a[0]);
    RValue_Free(&r);
    // The pointer is rebuilt from a plain integer address; nothing here takes ownership of what it
    // points to.
    r.m_ptr = reinterpret_cast<void*>(v);
    r.m_flags = 0;
    r.m_kind = VALUE_PTR;
}

// Row order matters as in the other tables: a new row in the middle moves the ids of those after
// it. array_create has -1 because its function copes with a varying number of arguments.
const TBuiltinReg kMathArrayBuiltins[] = {
    {"array_create", F_array_create, -1},
    {"array_copy", F_array_copy, 5},
    {"array_equals", F_array_equals, 2},
    {"array_get", F_array_get, 2},
    {"array_set", F_array_set, 3},
    {"array_set_pre", F_array_set_pre, 3},
    {"array_set_post", F_array_set_post, 3},
    {"array_get_2D", F_array_get_2D, 3},
    {"array_set_2D", F_array_set_2D, 4},
    {"array_set_2D_pre", F_array_set_2D_pre, 4},
    {"array_set_2D_post", F_array_set_2D_post, 4},
    {"array_length_1d", F_array_length_1d, 1},
    {"array_length_2d", F_array_length_2d, 2},
    {"array_height_2d", F_array_height_2d, 1},
    {"is_real", F_is_real, 1},
    {"is_string", F_is_string, 1},
    {"is_array", F_is_array, 1},
    {"is_ptr", F_is_ptr, 1},
    {"is_vec3", F_is_vec3, 1},
    {"is_undefined", F_is_undefined, 1},
    {"is_int32", F_is_int32, 1},
    {"is_vec4", F_is_vec4, 1},
    {"is_matrix", F_is_matrix, 1},
    {"is_int64", F_is_int64, 1},
    {"is_bool", F_is_bool, 1},
    {"is_nan", F_is_nan, 1},
    {"is_infinity", F_is_infinity, 1},
    {"typeof", F_typeof, 1},
    {"bool", F_bool, 1},
    {"int64", F_int64, 1},
    {"ptr", F_ptr, 1},
};
const size_t kMathArrayBuiltinCount = sizeof kMathArrayBuiltins / sizeof kMathArrayBuiltins[0];
