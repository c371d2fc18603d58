#include "Files/Code/Code_GC.h"

#include "Files/Code/Code_Value.h"
#include "Platform/Hash.h"

// TODO(collector issue): the full collector's mark; nothing is collected yet.
void GC_MarkRValue(const RValue*, void*, int) {}

// TODO(collector issue): the generational collector gathers what structures refer to.
void GC_GatherRValueObject(const RValue* value, CPointerArray<ZVObjectBase>* list)
{
    if (!list) return;
    const uint32_t k = value->Kind();
    if ((k == VALUE_OBJECT || k == VALUE_ACCESSOR) && value->m_obj) list->Push(value->m_obj);
}
