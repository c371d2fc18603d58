#include "Files/Support/Support_Array.h"

#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Value.h"

void Array_CreateFilled(RValue* result, int32_t size, const RValue* fill)
{
    RValue_Free(result);
    result->m_arr = RefArray::Create(result);
    result->m_flags = 0;
    result->m_kind = VALUE_ARRAY;
    if (size <= 0) return;
    if (!fill) {
        RValue zero;
        zero.m_real = 0;
        zero.m_flags = 0;
        zero.m_kind = VALUE_REAL;
        Array_SetElement(result, &zero, size - 1);
        return;
    }
    // Last first, so each row is sized once; row 0 through a writer, one inline check a write.
    int32_t i = size - 1;
    for (; i >= kArrayRowSplit; --i) Array_SetElement(result, fill, i);
    g_arrayIndexError.m_set = false;
    CArrayWriter row0(result);
    for (; i >= 0; --i) RValue::Assign(row0.Ref(i), fill);
}

void Array_CopyRange(RValue* dest, int32_t destIndex, const RValue* src, int32_t srcIndex, int32_t length)
{
    if (length <= 0) return;
    // Mended: towards lower indices within one array the copy runs first to last; the
    // last-first order would overwrite source elements before reading them.
    const bool ascending = dest->m_arr == src->m_arr && destIndex < srcIndex;
    for (int32_t step = 0; step < length; ++step) {
        const int32_t k = ascending ? step : length - 1 - step;
        const RValue* item = Array_ElementPtr(src, srcIndex + k);
        if (!item) continue;
        // Held while writing: growing the destination may move the source's row.
        CValueHolder held(*item);
        Array_SetElement(dest, held.Get(), destIndex + k);
    }
}

bool Array_Equals(const RValue* a, const RValue* b, double epsilon)
{
    const RefArray* ra = a->m_arr;
    const RefArray* rb = b->m_arr;
    if (ra->m_rowCount != rb->m_rowCount) return false;
    for (int32_t r = 0; r < ra->m_rowCount; ++r) {
        const RefArrayRow& x = ra->m_rows[r];
        const RefArrayRow& y = rb->m_rows[r];
        if (x.m_length != y.m_length) return false;
        for (int32_t c = 0; c < x.m_length; ++c) {
            if (DS_CompareValues(&x.m_items[c], &y.m_items[c], epsilon, false) != 0) return false;
        }
    }
    return true;
}
