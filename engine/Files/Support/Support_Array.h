#pragma once

#include <cstdint>

struct RValue;

// Array routines behind the array built-ins. They work on the values they are given in
// place (a built-in's arguments are borrowed copies of the caller's values).

// result (undefined) becomes a new array it owns: size copies of fill, or real 0s grown
// by setting element size - 1 when fill is null; empty for size <= 0.
void Array_CreateFilled(RValue* result, int32_t size, const RValue* fill);
// Copies length source elements to dest, skipping those the source lacks. Within one array
// the order follows the overlap, so no element is overwritten before it is read.
void Array_CopyRange(RValue* dest, int32_t destIndex, const RValue* src, int32_t srcIndex, int32_t length);
// Same row count, same row lengths and every element equal under DS_CompareValues.
bool Array_Equals(const RValue* a, const RValue* b, double epsilon);
