#include "Files/Code/Code_Value.h"

#include "Files/Code/Code_GC.h"
#include "Files/Code/Code_Object.h"
#include "Platform/MemoryManager.h"
#include "Platform/Mutex.h"

#include <cstring>

namespace {
// Only its address matters: no value lives here, so no value ever matches it as owner.
const RValue Value_noLiveOwnerMark{};
}  // namespace

const RValue* const g_arrayNoLiveOwner = &Value_noLiveOwnerMark;

Mutex& RefValue_Lock()
{
    // A function-local static: made once, even when two threads come first at the same time.
    static Mutex lock("MemoryManagerMutex");
    return lock;
}

// ---- text blocks ----

void* Code_Alloc(size_t n)
{
    return MemoryManager::Alloc(n, "Files/Code/VM_Exec", __LINE__, false);
}
void Code_Free(void* block)
{
    MemoryManager::Free(block);
}
void VM_Free(void* block)
{
    MemoryManager::Free(block);
}

char* VM_StrDupWithLength(const char* text, int32_t* length)
{
    if (!text) {
        if (length) *length = 0;
        return nullptr;
    }
    const size_t n = std::strlen(text);
    char* copy = static_cast<char*>(MemoryManager::Alloc(n + 1, "Files/Code/VM_Exec", __LINE__, false));
    std::memcpy(copy, text, n + 1);
    if (length) *length = static_cast<int32_t>(n);
    return copy;
}

char* VM_StrDup(const char* text)
{
    return VM_StrDupWithLength(text, nullptr);
}

// ---- strings ----
// A record and its text share one allocation when made here (one allocation per string);
// a text that was attached later is a block of its own and is freed on its own.

namespace {
char* ValueString_InlineText(RefString* record)
{
    return reinterpret_cast<char*>(record + 1);
}
}  // namespace

RefString* RefString::CreateWithLength(int32_t n)
{
    if (n < 0) n = 0;
    void* block = MemoryManager::Alloc(sizeof(RefString) + static_cast<size_t>(n) + 1, "Files/Code/VM_Exec",
                                       __LINE__, false);
    RefString* record = new (block) RefString;
    record->m_text = ValueString_InlineText(record);
    record->m_text[n] = 0;
    record->m_count.store(1, std::memory_order_relaxed);
    record->m_length = n;
    return record;
}

RefString* RefString::CreateFromBytes(const char* bytes, int32_t length)
{
    RefString* record = CreateWithLength(length);
    if (length > 0) std::memcpy(record->m_text, bytes, static_cast<size_t>(length));
    return record;
}

RefString* RefString::CreateFromText(const char* text)
{
    if (!text) {
        void* block = MemoryManager::Alloc(sizeof(RefString), "Files/Code/VM_Exec", __LINE__, false);
        RefString* record = new (block) RefString;
        record->m_text = nullptr;
        record->m_count.store(1, std::memory_order_relaxed);
        record->m_length = 0;
        return record;
    }
    return CreateFromBytes(text, static_cast<int32_t>(std::strlen(text)));
}

void RefString::Dec(RefString* record)
{
    MutexLock lock(RefValue_Lock());
    if (record->m_count.fetch_sub(1, std::memory_order_acq_rel) > 1) return;
    if (record->m_text && record->m_text != ValueString_InlineText(record))
        MemoryManager::Free(record->m_text);
    record->m_text = nullptr;
    record->m_length = 0;
    record->~RefString();
    MemoryManager::Free(record);
}

// ---- values ----

void RValue_FreeOwned(RValue* value)
{
    switch (value->Kind()) {
        case VALUE_STRING:
            if (value->m_str) RefString::Dec(value->m_str);
            value->m_str = nullptr;
            break;
        case VALUE_ARRAY: {
            RefArray* record = value->m_arr;
            if (!record) break;
            MutexLock lock(RefValue_Lock());
            const int32_t before = record->m_count.fetch_sub(1, std::memory_order_acq_rel);
            if (record->m_owner == value) record->m_owner = nullptr;
            if (before <= 1) {
                RefArray_FreeRecord(record);
                value->m_arr = nullptr;
            }
            break;
        }
        case VALUE_PTR:
            if ((value->m_flags & kValueFlagOwnsPointee) && value->m_ptr) {
                delete static_cast<IValueOwned*>(value->m_ptr);
                value->m_ptr = nullptr;
            }
            break;
        default:
            break;
    }
}

namespace {
// Copies the payload of src into dst by kind and takes the references the copy holds.
// ownerIfNone: the owner an array without one receives.
void Value_CopyPayload(RValue* dst, const RValue* src, const RValue* ownerIfNone)
{
    dst->m_kind = src->m_kind;
    dst->m_flags = src->m_flags;
    switch (src->Kind()) {
        case VALUE_REAL:
        case VALUE_INT64:
        case VALUE_BOOL:
            dst->m_i64 = src->m_i64;
            break;
        case VALUE_PTR:
            dst->m_ptr = src->m_ptr;  // all 64 bits of a pointer
            break;
        case VALUE_INT32:
        case VALUE_ITERATOR:
            dst->m_i32 = src->m_i32;
            break;
        case VALUE_STRING:
            dst->m_str = src->m_str;
            if (dst->m_str) dst->m_str->Inc();
            break;
        case VALUE_ARRAY:
            dst->m_arr = src->m_arr;
            if (dst->m_arr) {
                dst->m_arr->Inc();
                if (!dst->m_arr->m_owner) dst->m_arr->m_owner = ownerIfNone;
            }
            break;
        case VALUE_OBJECT:
            dst->m_obj = src->m_obj;
            if (dst->m_obj) GC_WriteBarrier(ContextStack_Top(), dst->m_obj);
            break;
        default:
            break;  // vec3, undefined, vec4, vec44, accessor, null and unset copy no payload
    }
}
}  // namespace

void RValue::InitCopy(RValue* dst, const RValue* src)
{
    Value_CopyPayload(dst, src, src);
}

void RValue::Assign(RValue* dst, const RValue* src)
{
    if (dst == src) return;
    // A bitwise copy first: releasing dst must not free what src points into (dst may hold
    // the array src is an element of).
    RValue held;
    std::memcpy(static_cast<void*>(&held), src, sizeof held);
    if (!dst->OwnsResource()) {
        Value_CopyPayload(dst, &held, g_arrayNoLiveOwner);
        return;
    }
    if (held.Kind() == VALUE_ARRAY && held.m_arr) {
        held.m_arr->Inc();
        RValue_Free(dst);
        Value_CopyPayload(dst, &held, g_arrayNoLiveOwner);
        // Drop the keep-alive reference; the copy holds its own.
        RValue keep;
        keep.m_arr = held.m_arr;
        keep.m_flags = 0;
        keep.m_kind = VALUE_ARRAY;
        RValue_Free(&keep);
        return;
    }
    if (held.Kind() == VALUE_STRING && held.m_str) {
        held.m_str->Inc();
        RValue_Free(dst);
        Value_CopyPayload(dst, &held, g_arrayNoLiveOwner);
        RefString::Dec(held.m_str);
        return;
    }
    RValue_Free(dst);
    Value_CopyPayload(dst, &held, g_arrayNoLiveOwner);
}

void RValue_CreateStringBytes(RValue* value, const char* bytes, int32_t length)
{
    value->m_str = RefString::CreateFromBytes(bytes, length);
    value->m_kind = VALUE_STRING;
}

void RValue_CreateString(RValue* value, const char* text)
{
    value->m_str = RefString::CreateFromText(text);
    value->m_kind = VALUE_STRING;
}

void RValue_AssignString(RValue* value, const char* text)
{
    // The text may live in the record being released (a value assigned its own text).
    RefString* record = RefString::CreateFromText(text);
    RValue_Free(value);
    value->m_flags = 0;
    value->m_str = record;
    value->m_kind = VALUE_STRING;
}

void RValue_AdoptString(RValue* value, RefString* record)
{
    RValue_Free(value);
    value->m_flags = 0;
    value->m_str = record;
    value->m_kind = VALUE_STRING;
}

void RValue_SetFromHeldString(RValue* value, RefString* record)
{
    if (record) record->Inc();
    RValue_AdoptString(value, record);
}

const char* RValue_GetStringPtr(const RValue* value)
{
    if (value->Kind() != VALUE_STRING || !value->m_str) return nullptr;
    return value->m_str->m_text;
}

void VM_NewObjectValue(RValue* value)
{
    value->m_obj = ZVObjectBase_Alloc();
    value->m_flags = 0;
    value->m_kind = VALUE_OBJECT;
}

void VM_NewScriptRefValue(RValue* value)
{
    value->m_obj = CScriptRef_Alloc();
    value->m_flags = 0;
    value->m_kind = VALUE_OBJECT;
}
