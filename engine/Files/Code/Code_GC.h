#pragma once

class ZVObjectBase;

// Records that container now refers to object (container may be null).
void GC_WriteBarrier(ZVObjectBase* container, ZVObjectBase* object);
// The container whose values are being written; null when the stack is empty.
ZVObjectBase* ContextStack_Top();
void ContextStack_Push(ZVObjectBase* container);
void ContextStack_Pop();

struct RValue;
template <typename T>
class CPointerArray;
// Marks the object a value of kind object or accessor refers to, for the full collector.
void GC_MarkRValue(const RValue* value, void* marker, int generation);
// Appends the object a value of kind object or accessor refers to, for the generational one.
void GC_GatherRValueObject(const RValue* value, CPointerArray<ZVObjectBase>* list);
