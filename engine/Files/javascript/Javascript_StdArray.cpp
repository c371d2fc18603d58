/*
 * Implements the Array prototype's methods and, in JS_InitArray, builds that prototype, its
 * constructor and the global name Array. The methods reach elements in two ways. One group (join,
 * pop, shift, slice, splice, reverse) goes through named properties and the length property, so it
 * also serves objects that are not arrays. The other (unshift, the callback methods, the searches,
 * sort) takes the element store from JSStdArray_SelfStore and stops with a TypeError for any other
 * self. The callback methods share JSStdArray_Iterate and JSStdArray_Reduce, and sort orders a
 * private copy before writing it back. Answers go into result; when script code leaves an
 * exception pending, these loops return at once and leave it to the caller.
 */
#include "Files/javascript/Javascript_Std.h"

#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_GC.h"
#include "Files/Code/Code_Variable.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {
// The property name of an index, so 12 gives "12". Callers build it as a temporary inside the call
// that uses it; the text lives only until that full expression ends, so the pointer must not be
// stored.
struct TJSIndexName
{
    // Room for the longest 64-bit value, 20 digits, and its terminator.
    char text[24];
    explicit TJSIndexName(uint64_t i)
    {
        std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(i));
    }
};

// Overwrites without releasing. It is meant for slots whose value has already been moved elsewhere
// bit for bit; on a slot that still owns its value the reference would be lost.
void JSStdArray_SetUnset(RValue* v)
{
    v->m_i64 = 0;
    v->m_flags = 0;
    v->m_kind = VALUE_UNSET;
}

// "length" through the object's properties as an unsigned 32-bit count (0 when it is none).
uint32_t JSStdArray_Length(ZVObjectBase* o)
{
    CValueHolder length, n;
    JS_Get(o, length.Get(), "length");
    if (length.Get()->Kind() == VALUE_UNSET) return 0;
    JS_ToUint32(n.Get(), length.Get());
    // A conversion that leaves anything but a real counts as length 0, so callers then simply see
    // an empty object.
    return n.Get()->Kind() == VALUE_REAL ? uint32_t(n.Get()->m_real) : 0;
}

// An integer argument: truncated toward zero, 0 for NaN, clamped to the int32 range.
int64_t JSStdArray_Integer(const RValue* v)
{
    const double d = JS_ToInteger(v);
    // The range is checked before the cast because casting an out-of-range double to an integer is
    // undefined. Infinity becomes INT32_MAX, which callers then cut down to the length.
    return d < -2147483648.0 ? INT32_MIN : d > 2147483647.0 ? INT32_MAX : int64_t(d);
}

// Turns a script's relative index into a position in 0..len, with negative values counting from
// the end. With len 5, -2 gives 3, -9 gives 0 and 8 gives 5.
int64_t JSStdArray_Relative(int64_t i, int64_t len)
{
    if (i < 0) return std::max<int64_t>(len + i, 0);
    return std::min<int64_t>(i, len);
}

// Only the unset kind means missing: an element holding undefined or null still exists. The
// methods use this to tell a hole from a stored undefined.
bool JSStdArray_Exists(ZVObjectBase* o, uint64_t i)
{
    RValue v;
    const uint32_t k = JS_GetProperty(o, &v, TJSIndexName(i).text);
    RValue_Free(&v);
    return k != VALUE_UNSET;
}

// Goes through the object's put routine instead of writing a slot, so the same call works for
// arrays and for other objects.
void JSStdArray_Put(ZVObjectBase* o, uint64_t i, const RValue* v)
{
    JS_Put(o, v, TJSIndexName(i).text, false);
}

// The answer of the deletion is not looked at; it is only released.
void JSStdArray_Delete(ZVObjectBase* o, uint64_t i)
{
    RValue done;
    JS_OrdinaryDeleteProperty(o, &done, TJSIndexName(i).text, true);
    RValue_Free(&done);
}

// Takes a double so that push can pass on a count beyond 32 bits without wrapping.
void JSStdArray_PutLength(ZVObjectBase* o, double n)
{
    RValue v;
    v.m_real = n;
    v.m_flags = 0;
    v.m_kind = VALUE_REAL;
    JS_Put(o, &v, "length", false);
}

// Moves property from to property to (deleting to when from is missing).
void JSStdArray_Move(ZVObjectBase* o, uint64_t from, uint64_t to)
{
    // Existence is tested before reading so that a hole stays a hole at its new place instead of
    // turning into a stored undefined.
    if (JSStdArray_Exists(o, from)) {
        CValueHolder v;
        JS_Get(o, v.Get(), TJSIndexName(from).text);
        JSStdArray_Put(o, to, v.Get());
    } else {
        JSStdArray_Delete(o, to);
    }
}

// Puts a new empty array into result and returns a bare pointer to it. The value is moved, not
// counted again, so result is the owner and callers must not overwrite result while they still
// fill the array.
ZVObjectBase* JSStdArray_NewResult(RValue& result)
{
    RValue a;
    JS_NewArray(&a, 0);
    RValue_Free(&result);
    result = a;
    return a.m_obj;
}

// The store of an Array self; a TypeError for any other self.
ZVObjectBase* JSStdArray_SelfStore(CInstance* self, const char* member)
{
    ZVObjectBase* o = JSStd_Self(self);
    // The class test answers false for a null self, so that case also ends in the TypeError below.
    // A null return means the exception has been raised and the caller has to return at once.
    ZVObjectBase* store = JSStd_ClassIs(o, "Array") ? JS_ElementStore(o) : nullptr;
    if (!store) {
        const std::string text =
            std::string("Array.prototype.") + member + " called on an object that is not an Array";
        JS_ThrowTypeError(text.c_str());
    }
    return store;
}

// Converts the separator first, then appends each element's text. Holes, undefined and null add no
// text of their own.
void ArrayProto_join(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    ZVObjectBase* o = JSStd_Self(self);
    std::string separator = ",";
    if (argc > 0) {
        RValue t;
        const int status = JS_ToString(&t, &args[0]);
        if (status == kJSFailed) JS_ThrowTypeError("Array.join : toString on seperator caused exception");
        // Covers both the failure just turned into a TypeError and an exception that was already
        // pending; result is left untouched in either case.
        if (status != kJSDone) return;
        separator = RValue_GetStringPtr(&t) ? RValue_GetStringPtr(&t) : "";
        RValue_Free(&t);
    }
    if (!o) {
        JSStd_SetText(result, "");
        return;
    }
    const uint32_t n = JSStdArray_Length(o);
    std::string text;
    bool previousAbsent = false;
    for (uint32_t i = 0; i < n; ++i) {
        // Kept as it is: an absent element also drops the separator before the next one.
        if (i != 0 && !previousAbsent) text += separator;
        CValueHolder e;
        if (JS_Get(o, e.Get(), TJSIndexName(i).text) == kJSPending) return;
        const uint32_t k = e.Get()->Kind();
        // Only a hole counts as absent here. [1, undefined, 3] gives "1,,3", while [1, hole, 3]
        // gives "1,3" because the separator before the 3 is dropped.
        previousAbsent = k == VALUE_UNSET;
        if (k == VALUE_UNSET || k == VALUE_UNDEFINED || k == VALUE_NULL) continue;
        RValue t;
        const int status = JS_ToString(&t, e.Get());
        if (status == kJSFailed) JS_ThrowTypeError("Array.join : toString on element caused exception");
        if (status != kJSDone) return;
        if (const char* s = RValue_GetStringPtr(&t)) text += s;
        RValue_Free(&t);
    }
    JSStd_SetText(result, text.c_str());
}

// Works like join with a fixed comma, but each element is first turned into an object and asked
// for its text through its own toLocaleString, called with that object as self.
void ArrayProto_toLocaleString(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    ZVObjectBase* o = JSStd_Self(self);
    const uint32_t n = o ? JSStdArray_Length(o) : 0;
    std::string text;
    bool previousAbsent = false;
    for (uint32_t i = 0; i < n; ++i) {
        if (i != 0 && !previousAbsent) text += ",";
        CValueHolder e;
        if (JS_Get(o, e.Get(), TJSIndexName(i).text) == kJSPending) return;
        const uint32_t k = e.Get()->Kind();
        previousAbsent = k == VALUE_UNSET;
        if (k == VALUE_UNSET || k == VALUE_UNDEFINED || k == VALUE_NULL) continue;
        CValueHolder object;
        if (F_JS_ToObject(object.Get(), e.Get()) != kJSDone) {
            JS_ThrowTypeError("Array.toLocaleString : toString on element caused exception");
            return;
        }
        CValueHolder method;
        JS_Get(object.Get()->m_obj, method.Get(), "toLocaleString");
        // An element without a callable method adds no text, though its separator has already been
        // written.
        if (!JS_IsCallable(method.Get())) continue;
        CValueHolder r;
        if (JS_CallFunction(object.Get()->m_obj, r.Get(), method.Get()->m_obj, 0, nullptr) == kJSPending)
            return;
        if (const char* s = Arg_GetString(r.Get(), 0)) text += s;
    }
    JSStd_SetText(result, text.c_str());
}

// Looks join up on the object itself, so a join replaced by a script is the one that runs. Without
// a callable join the answer is built from the class name, as in "[object Array]".
void ArrayProto_toString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    ZVObjectBase* o = JSStd_Self(self);
    CValueHolder join;
    if (o) JS_Get(o, join.Get(), "join");
    if (JS_IsCallable(join.Get())) {
        JS_CallFunction(o, &result, join.Get()->m_obj, 0, nullptr);
        return;
    }
    const std::string text = std::string("[object ") + (o && o->m_className ? o->m_className : "") + "]";
    (void)other;
    (void)argc;
    (void)args;
    JSStd_SetText(result, text.c_str());
}

// Appends self and then each argument to a new array. Array values are spread one level deep; an
// array inside them is stored as a single element.
void ArrayProto_concat(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    ZVObjectBase* out = JSStdArray_NewResult(result);
    ZVObjectBase* outStore = JS_ElementStore(out);
    uint32_t next = 0;
    RValue selfValue;
    JS_MakeObjectValue(&selfValue, JSStd_Self(self));
    // Position -1 stands for self, so that one loop body treats it just like the arguments.
    for (int a = -1; a < argc; ++a) {
        const RValue* v = a < 0 ? &selfValue : &args[a];
        if (v->Kind() == VALUE_OBJECT && JSStd_ClassIs(v->m_obj, "Array")) {
            ZVObjectBase* store = JS_ElementStore(v->m_obj);
            const uint32_t n = store ? JS_StoreLength(store) : 0;
            for (uint32_t i = 0; i < n; ++i) {
                const RValue* e = JS_StoreElement(store, i);
                // next moves on only when something is stored, so [1, hole, 2].concat(3) gives [1,
                // 2, 3].
                if (e->Kind() == VALUE_UNSET) continue;  // holes close up
                RValue copy = *e;
                // The new element gets the full attributes instead of whatever flags the source
                // element carried. The change is made on a local copy, so the source stays as it
                // is.
                copy.m_flags = kJSAllAttributes;
                JS_ArraySetElement(outStore, next++, &copy);
            }
            continue;
        }
        // Kept as it is: any other value joins as its text.
        RValue t;
        if (JS_ToString(&t, v) != kJSDone) {
            // The conversion may already have raised an exception of its own, which a second
            // TypeError must not replace.
            if (!JS_IsUnwinding()) JS_ThrowTypeError("Array.concat : toString on element caused exception");
            return;
        }
        t.m_flags = kJSAllAttributes;
        JS_ArraySetElement(outStore, next++, &t);
        RValue_Free(&t);
    }
}

// Reads the last element, then deletes it and shortens the object. An empty object answers
// undefined and its length is not written.
void ArrayProto_pop(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    ZVObjectBase* o = JSStd_Self(self);
    const uint32_t n = o ? JSStdArray_Length(o) : 0;
    if (n == 0) {
        JSStd_SetUndefined(result);
        return;
    }
    CValueHolder e;
    JS_Get(o, e.Get(), TJSIndexName(n - 1).text);
    RValue_Free(&result);
    RValue::InitCopy(&result, e.Get());
    // Deletes the property before the length is written, because on an object that is not an array
    // a smaller length does not remove any element by itself.
    JSStdArray_Delete(o, n - 1);
    JSStdArray_PutLength(o, n - 1);
}

// A single value pushed on an Array goes straight into the store, which spares the index texts and
// property lookups. Everything else, including several values at once, goes through named
// properties.
void ArrayProto_push(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    ZVObjectBase* o = JSStd_Self(self);
    if (!o) return;
    if (JSStd_ClassIs(o, "Array") && argc == 1) {
        if (ZVObjectBase* store = JS_ElementStore(o)) {
            // A frozen or sealed array takes no new element.
            if (!o->IsExtensible()) {
                JSStd_SetRealValue(result, JS_StoreLength(store));
                return;
            }
            RValue copy = args[0];
            copy.m_flags = kJSAllAttributes;
            JS_ArraySetElement(store, JS_StoreLength(store), &copy);
            JSStd_SetRealValue(result, JS_StoreLength(store));
            return;
        }
    }
    double n = JSStdArray_Length(o);
    // n advances together with i and so ends as the new length: with length 3 and two arguments it
    // writes "3" and "4", then sets length 5.
    for (int i = 0; i < argc; ++i, ++n) JSStdArray_Put(o, uint64_t(n), &args[i]);
    JSStdArray_PutLength(o, n);
    JSStd_SetRealValue(result, n);
}

void ArrayProto_reverse(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    ZVObjectBase* o = JSStd_Self(self);
    const uint32_t n = o ? JSStdArray_Length(o) : 0;
    // Swaps pairs from both ends toward the middle. With n 5 the pairs are 0/4 and 1/3, and the
    // middle element stays where it is.
    for (uint32_t lower = 0; lower < n / 2; ++lower) {
        const uint32_t upper = n - 1 - lower;
        CValueHolder lv, uv;
        JS_Get(o, lv.Get(), TJSIndexName(lower).text);
        JS_Get(o, uv.Get(), TJSIndexName(upper).text);
        // Presence is asked for separately from the values so that a hole moves to the other side
        // as a hole, by deletion. When both sides are missing there is nothing to do.
        const bool le = JSStdArray_Exists(o, lower), ue = JSStdArray_Exists(o, upper);
        if (le && ue) {
            JSStdArray_Put(o, lower, uv.Get());
            JSStdArray_Put(o, upper, lv.Get());
        } else if (le) {
            JSStdArray_Put(o, upper, lv.Get());
            JSStdArray_Delete(o, lower);
        } else if (ue) {
            JSStdArray_Put(o, lower, uv.Get());
            JSStdArray_Delete(o, upper);
        }
    }
    JSStd_SetObject(result, o);
}

void ArrayProto_shift(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    ZVObjectBase* o = JSStd_Self(self);
    if (!o) return;
    const uint32_t n = JSStdArray_Length(o);
    if (n == 0) {
        // Writing 0 gives an object that had no usable length a proper one.
        JSStdArray_PutLength(o, 0);
        JSStd_SetUndefined(result);
        return;
    }
    CValueHolder first;
    JS_Get(o, first.Get(), "0");
    RValue_Free(&result);
    RValue::InitCopy(&result, first.Get());
    // Runs upward so that each target has already been read by the step before. [a, b, c] becomes
    // [b, c, c], and the leftover last element is then deleted.
    for (uint32_t k = 1; k < n; ++k) JSStdArray_Move(o, k, k - 1);
    JSStdArray_Delete(o, n - 1);
    JSStdArray_PutLength(o, n - 1);
}

// Works on the store's slots directly instead of through property names, so self has to be a real
// Array.
void ArrayProto_unshift(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    ZVObjectBase* store = JSStdArray_SelfStore(self, "unshift");
    if (!store) return;
    const uint32_t n = JS_StoreLength(store);
    // The answer is set before any change; with no arguments it is simply the current length.
    JSStd_SetRealValue(result, double(n) + argc);
    if (argc <= 0) return;
    // Grow by writing the new last slot, then move every element up unchanged.
    RValue undefined;
    undefined.m_i64 = 0;
    undefined.m_flags = 0;
    undefined.m_kind = VALUE_UNDEFINED;
    JS_ArraySetElement(store, n + uint32_t(argc) - 1, &undefined);
    // Read after the growing write, so that it points at the block that write left in place.
    RValue* slots = store->m_slots;
    // The undefined written above only served to make the store grow. It is released because the
    // moves and copies below write over the slot without releasing it.
    RValue_Free(&slots[n + uint32_t(argc) - 1]);
    // Runs downward so that no element is overwritten before it has moved. With n 3 and two
    // arguments the moves are 2 to 4, 1 to 3 and 0 to 2.
    for (uint32_t i = n; i-- > 0;) {
        slots[i + uint32_t(argc)] = slots[i];
        // The value now belongs to the higher slot; clearing this one keeps two slots from owning
        // the same reference.
        JSStdArray_SetUnset(&slots[i]);
    }
    // The arguments keep their order: unshift(a, b) puts a at 0 and b at 1.
    for (int i = 0; i < argc; ++i) {
        RValue::InitCopy(&slots[i], &args[i]);
        slots[i].m_flags = kJSAllAttributes;
    }
}

// Copies properties start..end-1 of o into the new array out (missing ones leave gaps).
void JSStdArray_CopyRange(ZVObjectBase* o, ZVObjectBase* out, int64_t start, int64_t end)
{
    // Counts every position, skipped ones too, so a gap keeps its relative place: copying 2..4
    // with 3 missing fills 0 and 2 of out. start must not be negative, since positions are cast to
    // unsigned.
    uint64_t n = 0;
    for (int64_t k = start; k < end; ++k, ++n) {
        if (!JSStdArray_Exists(o, uint64_t(k))) continue;
        CValueHolder v;
        JS_Get(o, v.Get(), TJSIndexName(uint64_t(k)).text);
        v.Get()->m_flags = kJSAllAttributes;
        JS_Array_DefineOwnProperty(out, TJSIndexName(n).text, v.Get(), false);
    }
}

void ArrayProto_slice(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    // Created before self is looked at, so a null self still answers an empty array.
    ZVObjectBase* out = JSStdArray_NewResult(result);
    ZVObjectBase* o = JSStd_Self(self);
    if (!o) return;
    const int64_t len = JSStdArray_Length(o);
    // Both bounds end up in 0..len. With len 5, slice(-3, -1) becomes 2 and 4 and copies elements
    // 2 and 3. A start at or past the end copies nothing.
    const int64_t start = argc > 0 ? JSStdArray_Relative(JSStdArray_Integer(&args[0]), len) : 0;
    const int64_t end = argc > 1 ? JSStdArray_Relative(JSStdArray_Integer(&args[1]), len) : len;
    JSStdArray_CopyRange(o, out, start, end);
}

// Copies the removed range into the result first, then shifts the tail by the difference between
// inserted and removed counts, writes the new items into the opening and sets the length last.
void ArrayProto_splice(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    ZVObjectBase* out = JSStdArray_NewResult(result);
    ZVObjectBase* o = JSStd_Self(self);
    if (!o) return;
    const int64_t len = JSStdArray_Length(o);
    const int64_t start = argc > 0 ? JSStdArray_Relative(JSStdArray_Integer(&args[0]), len) : 0;
    // Without a count everything from start on goes; with no arguments nothing does.
    int64_t deleteCount = argc > 1 ? JSStdArray_Integer(&args[1]) : argc == 1 ? len - start : 0;
    // start never exceeds len, so the upper bound is at least 0, as std::clamp requires.
    deleteCount = std::clamp<int64_t>(deleteCount, 0, len - start);
    JSStdArray_CopyRange(o, out, start, start + deleteCount);
    const int64_t itemCount = argc > 2 ? argc - 2 : 0;
    if (itemCount < deleteCount) {
        // The tail moves down, so it is walked upward. With len 5 and splice(1, 2, x), 3 goes to 2
        // and 4 goes to 3, then the stale element 4 is deleted and the length becomes 4.
        for (int64_t k = start; k < len - deleteCount; ++k)
            JSStdArray_Move(o, uint64_t(k + deleteCount), uint64_t(k + itemCount));
        for (int64_t k = len - 1; k >= len - deleteCount + itemCount; --k) JSStdArray_Delete(o, uint64_t(k));
    } else if (itemCount > deleteCount) {
        // The tail moves up, so it is walked downward to read each element before it is
        // overwritten. With len 4 and splice(1, 0, x, y) the moves are 3 to 5, 2 to 4 and 1 to 3.
        for (int64_t k = len - deleteCount; k > start; --k)
            JSStdArray_Move(o, uint64_t(k + deleteCount - 1), uint64_t(k + itemCount - 1));
    }
    // Has to follow the moves, since the new items may land on elements that still had to be
    // shifted. With equal counts no move is needed and they just replace the removed ones.
    for (int64_t i = 0; i < itemCount; ++i) JSStdArray_Put(o, uint64_t(start + i), &args[2 + i]);
    JSStdArray_PutLength(o, double(len - deleteCount + itemCount));
}

// ---- iteration, search and sort ----

enum TJSIterKind { kEvery, kSome, kForEach, kMap, kFilter };

// The common loop of every, some, forEach, map and filter. The callback receives the value, its
// index and the array; kind decides what its answer does to result and whether the loop ends
// early.
void JSStdArray_Iterate(RValue& result, CInstance* self, int argc, RValue* args, TJSIterKind kind,
                        const char* member)
{
    ZVObjectBase* store = JSStdArray_SelfStore(self, member);
    if (!store) return;
    if (argc <= 0 || !JS_IsCallable(&args[0])) {
        const std::string text =
            std::string("Could not call comparison function from Array.prototype.") + member;
        JS_ThrowTypeError(text.c_str());
        return;
    }
    ZVObjectBase* array = JSStd_Self(self);
    // Only an object serves as the callback's self; any other second argument is passed over and
    // the callback gets null.
    ZVObjectBase* callbackSelf = argc > 1 && args[1].Kind() == VALUE_OBJECT ? args[1].m_obj : nullptr;
    ZVObjectBase* out = kind == kMap || kind == kFilter ? JSStdArray_NewResult(result) : nullptr;
    if (kind == kForEach) JSStd_SetUndefined(result);
    // Taken once, so elements the callback appends are not visited.
    const uint32_t n = JS_StoreLength(store);
    // The next free index of filter's result, which has no gaps: keeping 5 and 7 out of [5, 6, 7]
    // writes indices 0 and 1. map writes at i instead.
    uint32_t appended = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const RValue* e = JS_StoreElement(store, i);
        // The callback is not called for holes. map carries the unset value over at the same
        // index, so the positions after it still match the source.
        if (e->Kind() == VALUE_UNSET) {
            if (kind == kMap) JS_Array_PutByName(out, e, TJSIndexName(i).text);
            continue;
        }
        RValue call[3];
        // A counted copy keeps the value alive while the callback runs, whatever that does to the
        // array. It is released right after the call, before any of the exits below.
        RValue::InitCopy(&call[0], e);
        call[1].m_real = i;
        call[1].m_flags = 0;
        call[1].m_kind = VALUE_REAL;
        JS_MakeObjectValue(&call[2], array);
        CValueHolder r;
        const int status = JS_CallFunction(callbackSelf, r.Get(), args[0].m_obj, 3, call);
        RValue_Free(&call[0]);
        if (status == kJSPending) return;
        if (status == kJSFailed) {
            const std::string text =
                std::string("Type error occurred in function called by Array.prototype.") + member;
            JS_ThrowTypeError(text.c_str());
            return;
        }
        const bool truth = JS_ToBoolean(r.Get());
        if (kind == kEvery && !truth) {
            JSStd_SetBool(result, false);
            return;
        }
        if (kind == kSome && truth) {
            JSStd_SetBool(result, true);
            return;
        }
        if (kind == kMap) {
            RValue copy = *r.Get();
            copy.m_flags = kJSAllAttributes;
            JS_Array_PutByName(out, &copy, TJSIndexName(i).text);
        }
        if (kind == kFilter && truth) {
            RValue copy = *e;
            copy.m_flags = kJSAllAttributes;
            JS_Array_PutByName(out, &copy, TJSIndexName(appended++).text);
        }
    }
    // Reached only when no element ended the loop early, which includes the empty array: every
    // then answers true and some answers false.
    if (kind == kEvery) JSStd_SetBool(result, true);
    if (kind == kSome) JSStd_SetBool(result, false);
}

void ArrayProto_every(RValue& r, CInstance* s, CInstance*, int c, RValue* a)
{
    JSStdArray_Iterate(r, s, c, a, kEvery, "every");
}
void ArrayProto_some(RValue& r, CInstance* s, CInstance*, int c, RValue* a)
{
    JSStdArray_Iterate(r, s, c, a, kSome, "some");
}
void ArrayProto_forEach(RValue& r, CInstance* s, CInstance*, int c, RValue* a)
{
    JSStdArray_Iterate(r, s, c, a, kForEach, "forEach");
}
void ArrayProto_map(RValue& r, CInstance* s, CInstance*, int c, RValue* a)
{
    JSStdArray_Iterate(r, s, c, a, kMap, "map");
}
void ArrayProto_filter(RValue& r, CInstance* s, CInstance*, int c, RValue* a)
{
    JSStdArray_Iterate(r, s, c, a, kFilter, "filter");
}

// Folds the elements into one value, from the left or the right. The callback gets the
// accumulator, the value, the index and the array, with null as its self.
void JSStdArray_Reduce(RValue& result, CInstance* self, int argc, RValue* args, bool right)
{
    const char* member = right ? "reduceRight" : "reduce";
    ZVObjectBase* store = JSStdArray_SelfStore(self, member);
    if (!store) return;
    if (argc <= 0 || !JS_IsCallable(&args[0])) {
        const std::string text =
            std::string("Could not call comparison function from Array.prototype.") + member;
        JS_ThrowTypeError(text.c_str());
        return;
    }
    const int64_t n = JS_StoreLength(store);
    // With neither an element nor a start value there is nothing to return, so this is an error;
    // an empty array with a start value answers that value.
    if (argc < 2 && n == 0) {
        JS_ThrowTypeError("Reduce of empty array with no initial value");
        return;
    }
    ZVObjectBase* array = JSStd_Self(self);
    JSStdArray_NewResult(result);
    CValueHolder accumulator;
    int64_t i = right ? n - 1 : 0;
    if (argc >= 2) {
        RValue::InitCopy(accumulator.Get(), &args[1]);
    } else {
        RValue::InitCopy(accumulator.Get(), JS_StoreElement(store, uint32_t(i)));
        // The first element has become the accumulator and must not be visited again. Summing [1,
        // 2, 3] calls the function with 1, 2 and then 3, 3, giving 6.
        i += right ? -1 : 1;
    }
    // i is signed so that the walk from the right can end at -1.
    for (; right ? i >= 0 : i < n; i += right ? -1 : 1) {
        const RValue* e = JS_StoreElement(store, uint32_t(i));
        // A hole leaves the accumulator unchanged.
        if (e->Kind() == VALUE_UNSET) continue;
        RValue call[4];
        RValue::InitCopy(&call[0], accumulator.Get());
        RValue::InitCopy(&call[1], e);
        call[2].m_real = double(i);
        call[2].m_flags = 0;
        call[2].m_kind = VALUE_REAL;
        JS_MakeObjectValue(&call[3], array);
        CValueHolder r;
        const int status = JS_CallFunction(nullptr, r.Get(), args[0].m_obj, 4, call);
        // Both counted copies are released before the status is examined, so the error exits need
        // no clean-up of their own.
        RValue_Free(&call[0]);
        RValue_Free(&call[1]);
        if (status == kJSPending) return;
        if (status == kJSFailed) {
            const std::string text =
                std::string("Type error occurred in function called by Array.prototype.") + member;
            JS_ThrowTypeError(text.c_str());
            return;
        }
        // InitCopy does not release what its target held, so the old accumulator has to go first.
        // r holds the new one separately.
        RValue_Free(accumulator.Get());
        RValue::InitCopy(accumulator.Get(), r.Get());
    }
    RValue_Free(&result);
    RValue::InitCopy(&result, accumulator.Get());
}

void ArrayProto_reduce(RValue& r, CInstance* s, CInstance*, int c, RValue* a)
{
    JSStdArray_Reduce(r, s, c, a, false);
}
void ArrayProto_reduceRight(RValue& r, CInstance* s, CInstance*, int c, RValue* a)
{
    JSStdArray_Reduce(r, s, c, a, true);
}

void ArrayProto_indexOf(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    ZVObjectBase* store = JSStdArray_SelfStore(self, "indexOf");
    if (!store) return;
    // Not found is the answer set in advance, so the early returns below need not set it.
    JSStd_SetRealValue(result, -1);
    const uint32_t n = JS_StoreLength(store);
    if (n == 0) return;
    // Called without arguments, the search is for undefined.
    const RValue* wanted = JSStd_Arg(argc, args, 0);
    const int64_t start = argc >= 2 ? JSStdArray_Integer(&args[1]) : 0;
    if (start < 0) return;
    // A start at or past the length never enters the loop and leaves -1.
    for (uint64_t i = uint64_t(start); i < n; ++i)
        if (JS_StrictEquals(JS_StoreElement(store, uint32_t(i)), wanted)) {
            JSStd_SetRealValue(result, double(i));
            return;
        }
}

void ArrayProto_lastIndexOf(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    ZVObjectBase* store = JSStdArray_SelfStore(self, "lastIndexOf");
    if (!store) return;
    JSStd_SetRealValue(result, -1);
    const int64_t n = JS_StoreLength(store);
    if (n == 0) return;
    const RValue* wanted = JSStd_Arg(argc, args, 0);
    // Starts no later than the last element. The index is signed, so the downward walk ends at -1
    // and leaves the preset answer.
    const int64_t start = argc >= 2 ? std::min<int64_t>(JSStdArray_Integer(&args[1]), n - 1) : n - 1;
    for (int64_t i = start; i >= 0; --i)
        if (JS_StrictEquals(JS_StoreElement(store, uint32_t(i)), wanted)) {
            JSStd_SetRealValue(result, double(i));
            return;
        }
}

// Sorts values[low..high] with compare(x, y) giving -1, 0 or 1, or -4 / -5 to stop.
template <class TCompare>
int JSStdArray_QuickSort(RValue* values, int64_t low, int64_t high, TCompare compare)
{
    // Three-way partition around the middle value; the smaller side recurses and the larger
    // one loops, so equal keys cost one pass and the depth stays logarithmic.
    while (low < high) {
        // Takes the middle value as the pivot and parks it in front, which splits input that is
        // already in order evenly.
        std::swap(values[low], values[low + (high - low) / 2]);
        // Up to lt values are smaller than the pivot, lt to i-1 equal it, i to gt are still unseen
        // and those after gt are larger. A value swapped in from gt is unseen, so i stays put
        // then. [3, 2, 2, 1] ends as [1, 2, 2, 3] with lt 1 and gt 2.
        int64_t lt = low, gt = high, i = low + 1;
        while (i <= gt) {
            // values[lt] is the pivot throughout.
            const int c = compare(&values[i], &values[lt]);
            // Values only ever change places by swaps, so a stop halfway leaves them all present,
            // just in an unfinished order.
            if (c == -4 || c == -5) return c;
            if (c < 0)
                std::swap(values[lt++], values[i++]);
            else if (c > 0)
                std::swap(values[i], values[gt--]);
            else
                ++i;
        }
        // The run lt..gt equals the pivot and is already in its final place, so neither side
        // includes it. A stop code from the recursion is passed straight up.
        if (lt - low < high - gt) {
            if (const int c = JSStdArray_QuickSort(values, low, lt - 1, compare)) return c;
            low = gt + 1;
        } else {
            if (const int c = JSStdArray_QuickSort(values, gt + 1, high, compare)) return c;
            high = lt - 1;
        }
    }
    return 0;
}

int JSStdArray_CompareDefault(const RValue*, const RValue* x, const RValue* y)
{
    return JS_SortCompareDefault(x, y);
}

// Sorts values[0..n-1] by their texts, undefined last; -5 or -4 when a conversion fails or
// leaves an exception pending (nothing has moved then).
int JSStdArray_SortByText(RValue* values, uint32_t n)
{
    struct TKeyed
    {
        std::string text;
        // The value's position before the sort, used afterwards to fetch it.
        uint32_t index;
        bool undefined;
    };
    std::vector<TKeyed> keys(n);
    for (uint32_t i = 0; i < n; ++i) {
        keys[i].index = i;
        // undefined is never converted; the flag alone puts it behind every text.
        keys[i].undefined = values[i].Kind() == VALUE_UNDEFINED;
        if (keys[i].undefined) continue;
        RValue t;
        const int status = JS_ToString(&t, &values[i]);
        if (status == kJSFailed) return -5;
        if (status == kJSPending) return -4;
        if (const char* s = RValue_GetStringPtr(&t)) keys[i].text = s;
        RValue_Free(&t);
    }
    // Texts compare byte by byte, so the numbers 1, 9 and 10 come out as 1, 10, 9. Two undefined
    // values count as equal, which keeps this the strict ordering std::sort needs.
    std::sort(keys.begin(), keys.end(), [](const TKeyed& a, const TKeyed& b) {
        if (a.undefined != b.undefined) return b.undefined;
        return !a.undefined && a.text < b.text;
    });
    // Values move whole: nothing is copied or released.
    std::vector<RValue> moved(n);
    // Goes through a second buffer because rearranging in place would overwrite values not yet
    // read.
    for (uint32_t i = 0; i < n; ++i) moved[i] = values[keys[i].index];
    for (uint32_t i = 0; i < n; ++i) values[i] = moved[i];
    return 0;
}

// The sort works on its own counted copy of the dense elements: a comparator may grow, shrink
// or rewrite the array while it runs, and the store's length may pass its dense part.
struct TJSStdArray_SortCopy
{
    std::vector<RValue> values;
    explicit TJSStdArray_SortCopy(ZVObjectBase* store, int64_t length)
    {
        const uint32_t dense = store->m_slots ? store->m_slotCapacity : 0;
        const size_t n = size_t(std::min<int64_t>(length, dense));
        values.resize(n);
        for (size_t i = 0; i < n; ++i) {
            // Makes the entry a valid unset value before Assign replaces it.
            RValue_InitUnset(&values[i]);
            RValue::Assign(&values[i], &store->m_slots[i]);
            // The attribute flags are carried along explicitly, so they travel with their value to
            // its new position.
            values[i].m_flags = store->m_slots[i].m_flags;
        }
    }
    // Gives back the counted values on every way out of the sort, including the error returns.
    ~TJSStdArray_SortCopy()
    {
        for (RValue& v : values) RValue_Free(&v);
    }
    // A duplicate of this struct would release the same values a second time.
    TJSStdArray_SortCopy(const TJSStdArray_SortCopy&) = delete;
    TJSStdArray_SortCopy& operator=(const TJSStdArray_SortCopy&) = delete;
    // Writes the sorted order back into what is left of the store's dense part.
    void WriteBack(ZVObjectBase* store) const
    {
        const size_t dense = store->m_slots ? store->m_slotCapacity : 0;
        CContextScope scope(store);
        for (size_t i = 0; i < values.size() && i < dense; ++i) {
            RValue::Assign(&store->m_slots[i], &values[i]);
            store->m_slots[i].m_flags = values[i].m_flags;
        }
    }
};

// Chooses between the text order, when called without arguments, and the given comparator. Both
// run on the private copy, and the store is written only after the whole sort has succeeded.
void ArrayProto_sort(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    ZVObjectBase* store = JSStdArray_SelfStore(self, "sort");
    if (!store) return;
    if (argc > 0 && !JS_IsCallable(&args[0])) {
        JS_ThrowTypeError("Could not call comparison function from Array.prototype.sort");
        return;
    }
    TJSStdArray_SortCopy copy(store, JS_StoreLength(store));
    const int64_t n = int64_t(copy.values.size());
    RValue* values = copy.values.data();
    int code = 0;
    if (argc == 0 && n > 1) {
        // The text order: each element's text is made once, not at every comparison.
        code = JSStdArray_SortByText(values, uint32_t(n));
    } else if (n > 1 && argc > 0) {
        TJSSortComparator comparator;
        JS_SortComparatorInit(&comparator, &args[0]);
        // A straight-called comparator runs in the null context: pushed once for the sort,
        // since nothing between two comparisons reads it.
        comparator.contextHeld = comparator.native != nullptr;
        if (comparator.contextHeld) ContextStack_Push(nullptr);
        code = JSStdArray_QuickSort(values, 0, n - 1, [&comparator](const RValue* x, const RValue* y) {
            return JS_SortCompareResolved(&comparator, x, y);
        });
        // The quicksort reports a stopped comparator through its return code, so this pop is
        // reached and balances the push in that case too.
        if (comparator.contextHeld) ContextStack_Pop();
    } else if (n > 1) {
        code = JS_Array_QuickSort(values, 0, n - 1, nullptr, JSStdArray_CompareDefault);
    }
    // The exception is already pending. Returning before the write-back leaves the array in the
    // order it had.
    if (code == -4) return;
    if (code == -5) {
        JS_ThrowTypeError("Could not convert array entry to string in call to Array.prototype.sort.");
        return;
    }
    copy.WriteBack(store);
    // Answers the same array that was sorted, not a new one.
    JSStd_SetObject(result, JSStd_Self(self));
}
}  // namespace

// Lets callers outside use the template with a plain function pointer; comparator is handed
// through to compare untouched as its first argument.
int JS_Array_QuickSort(RValue* values, int64_t low, int64_t high, const RValue* comparator,
                       int (*compare)(const RValue*, const RValue*, const RValue*))
{
    return JSStdArray_QuickSort(values, low, high, [comparator, compare](const RValue* x, const RValue* y) {
        return compare(comparator, x, y);
    });
}

// Builds the prototype first, then the constructor, since the constructor has to refer to the
// prototype.
void JS_InitArray()
{
    ZVObjectBase* proto = JS_NewOrdinaryObject();
    JS_KeepAlive(proto);
    // This is not the name "Array" that JSStdArray_SelfStore tests for, so calling a store-based
    // method such as map on the prototype itself raises the TypeError.
    proto->m_className = "[[Array]]";
    proto->m_getOwnProperty = JS_OrdinaryGetOwnProperty;
    proto->m_defineOwnProperty = JS_OrdinaryDefineOwnProperty;
    proto->m_deleteProperty = JS_OrdinaryDeleteProperty;
    g_JSArrayPrototype = proto;
    const struct
    {
        const char* name;
        TBuiltinFn fn;
        int length;
    } members[] = {{"toString", ArrayProto_toString, 0},
                   {"toLocaleString", ArrayProto_toLocaleString, 0},
                   {"concat", ArrayProto_concat, 1},
                   {"join", ArrayProto_join, 0},
                   {"pop", ArrayProto_pop, 0},
                   {"push", ArrayProto_push, 1},
                   {"reverse", ArrayProto_reverse, 0},
                   {"shift", ArrayProto_shift, 0},
                   {"slice", ArrayProto_slice, 2},
                   {"sort", ArrayProto_sort, 1},
                   {"splice", ArrayProto_splice, 2},
                   {"unshift", ArrayProto_unshift, 1},
                   {"indexOf", ArrayProto_indexOf, 1},
                   {"lastIndexOf", ArrayProto_lastIndexOf, 1},
                   {"every", ArrayProto_every, 1},
                   {"some", ArrayProto_some, 1},
                   {"forEach", ArrayProto_forEach, 1},
                   {"map", ArrayProto_map, 1},
                   {"filter", ArrayProto_filter, 1},
                   {"reduce", ArrayProto_reduce, 1},
                   {"reduceRight", ArrayProto_reduceRight, 1}};
    // The members are writable and configurable, so scripts can replace them; toString, for one,
    // then picks up a replaced join.
    for (const auto& m : members)
        JS_AddNativeMember(proto, m.name, m.fn, m.length, kJSWritable | kJSConfigurable);
    CScriptRef* ctor = JS_NewNativeFunction(JS_ArrayConstruct, 0);
    // The same routine serves a plain call and new, so Array(3) and new Array(3) take the same
    // path.
    ctor->m_construct = JS_ArrayConstruct;
    JS_AddNativeMember(ctor, "isArray", Array_isArray, 0, 0);
    JS_SetSlotObject(ctor, 0, proto, VALUE_OBJECT, 0);
    // The link back from the prototype. As the prototype is kept alive for the whole game, this
    // also keeps the constructor reachable when there is no global object to name it.
    JS_SetNamedObject(proto, "constructor", ctor, 0);
    if (g_globalObject) JS_SetNamedObject(g_globalObject, "Array", ctor, 0);
}
