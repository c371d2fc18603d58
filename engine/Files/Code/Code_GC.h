#pragma once

class ZVObjectBase;

// Records that container now refers to object (container may be null).
void GC_WriteBarrier(ZVObjectBase* container, ZVObjectBase* object);
// The container whose values are being written; null when the stack is empty.
ZVObjectBase* ContextStack_Top();
void ContextStack_Push(ZVObjectBase* container);
void ContextStack_Pop();
