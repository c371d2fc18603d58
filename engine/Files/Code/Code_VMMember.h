#pragma once

#include "Files/Code/Code_Value.h"

#include <cstdint>

class CInstance;
class ZVObjectBase;
struct VMFrame;

// One variable reference of a push or a pop taken apart, with the stack items it names
// (index, scope, containers) already popped.
struct TVMRef
{
    int32_t id = -1;
    int32_t scope = 0;
    int32_t index = kArrayNoIndex;
    uint32_t bits = 0;
    RValue container{};  // scope -9 and -10
    RValue key{};        // scope -10
};

// The object a value holds: an object value's, or a pointer value's when it points at a live
// script object; null for anything else.
ZVObjectBase* VM_ObjectOfValue(const RValue& value);
// Any script object can be a frame's self; only a room instance is a CInstance, the others
// are carried in the same pointer.
CInstance* VM_ObjectAsSelf(ZVObjectBase* object);

// The variable's name for messages and member lookups, from the table its scope names.
const char* VM_RefName(const VMFrame* frame, const TVMRef& r);

// Member access of the object runtime, for the push and pop handlers. Reads leave an
// absent member undefined and answer false only when an element read failed (the index error
// record says why); a failed conversion or a missing container is thrown, or ignored while
// the bad-reference switch is on. out holds a value (unset is fine) on entry.
// container.member (scope -9):
bool VM_ReadMember(VMFrame* frame, const TVMRef& r, RValue* out);
bool VM_StoreMember(VMFrame* frame, const TVMRef& r, const RValue* value);
// container[key] (scope -10); a store into an array releases the stack's reference to it
// first, so that the element is written into the array the variable holds.
bool VM_ReadKey(VMFrame* frame, const TVMRef& r, RValue* out);
bool VM_StoreKey(VMFrame* frame, TVMRef& r, const RValue* value);
// delete container.member and delete container[key]: result receives the bool answer (or the
// real 0 of an ignored bad reference); nothing when an exception was thrown.
void VM_DeleteMember(VMFrame* frame, const TVMRef& r, RValue* result);
