/*
 * Gathers the instances a with-statement runs over and hands them out one at a time.
 * WithIterator_Begin saves self and other, turns the target into an ordered list of instances and
 * stores it through CodeWith_Start; WithIterator_Next walks that block backwards to its null
 * entry, and WithIterator_End frees it and puts self and other back. Object targets pass through
 * one shared circular list, which the VM_ functions also fill and drain, so gathering for an
 * object drops whatever that list held.
 */
#include "Files/Code/Code_With.h"

#include "Files/Code/Code_VM.h"

#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Platform/MemoryManager.h"

#include <vector>

namespace {
// The with-list: a circular list through the instances' with-links, used while the
// instances of an object target are collected.
TInstanceLink& CodeWith_Head()
{
    static auto* head = new TInstanceLink();
    return *head;
}

void CodeWith_Append(CInstance* instance)
{
    TInstanceLink& head = CodeWith_Head();
    TInstanceLink& link = instance->m_withLink;
    // Mended: an instance met twice (listed and pending) is visited once, and its node is
    // never linked into the list a second time.
    if (link.owner) return;
    link.previous = head.previous;
    link.next = &head;
    head.previous->next = &link;
    head.previous = &link;
    link.owner = &head;
    link.item = instance;
}

void CodeWith_Unlink(TInstanceLink& link)
{
    link.previous->next = link.next;
    link.next->previous = link.previous;
    // Linked to itself, the node can be unlinked again without effect; the cleared owner is what
    // lets CodeWith_Append take the instance again.
    link.previous = link.next = &link;
    link.owner = nullptr;
}

CInstance** CodeWith_Block(size_t n)
{
    return static_cast<CInstance**>(MemoryManager::Alloc(sizeof(CInstance*) * n, __FILE__, __LINE__, true));
}

// Instances visited in order: self gets the first, the block holds null and the rest in
// reverse, so that Next hands them out from the end.
int CodeWith_Start(WithIterator* it, CInstance** self, CInstance** other,
                   const std::vector<CInstance*>& order)
{
    if (order.empty()) return 0;
    const size_t n = order.size();
    it->list = CodeWith_Block(n);
    it->list[0] = nullptr;
    // For A, B, C the block becomes null, C, B with the cursor past B: A is already in self, Next
    // yields B, then C, then meets the null and stops. A single instance leaves just the null.
    for (size_t i = 1; i < n; ++i) it->list[i] = order[n - i];
    it->cursor = it->list + n;
    *self = order[0];
    *other = it->savedSelf;
    return int(n);
}

void CodeWith_CollectPending(TInstanceList list, int32_t objectIndex)
{
    Instance_VisitList(
        list, objectIndex,
        [](CInstance* instance, void* user) {
            if (instance->m_objectIndex == *static_cast<int32_t*>(user) && instance->IsActive())
                CodeWith_Append(instance);
            return true;
        },
        &objectIndex);
}

int CodeWith_Object(WithIterator* it, CInstance** self, CInstance** other, int32_t target)
{
    if (!Object_Exists(target)) return 0;
    // Nodes from an earlier use must go first: CodeWith_Append skips an instance that still has an
    // owner, and leftovers would be visited as part of this target.
    VM_ResetWithList();
    InstanceIterator walk;
    for (walk.Init(target, *self, *other, false); walk.State() == 0 && walk.Current(); walk.Next())
        if (walk.Current()->IsActive()) CodeWith_Append(walk.Current());
    CodeWith_CollectPending(TInstanceList::PendingCreate, target);
    CodeWith_CollectPending(TInstanceList::PendingActivate, target);
    // The with-list is taken from its first node, so the last appended is visited first.
    std::vector<CInstance*> order;
    TInstanceLink& head = CodeWith_Head();
    while (head.next != &head) {
        TInstanceLink* first = head.next;
        order.push_back(first->item);
        CodeWith_Unlink(*first);
    }
    // With A and B appended by the walk and P from a pending list, the visits run P, B, A.
    return CodeWith_Start(it, self, other, std::vector<CInstance*>(order.rbegin(), order.rend()));
}

int CodeWith_One(WithIterator* it, CInstance** self, CInstance** other, CInstance* instance)
{
    // Mended: a missing self or other runs no pass rather than a block with no instance.
    if (!instance) return 0;
    return CodeWith_Start(it, self, other, {instance});
}
}  // namespace

int WithIterator_Begin(WithIterator* it, CInstance** self, CInstance** other, int32_t target)
{
    it->savedSelf = *self;
    it->savedOther = *other;
    it->list = it->cursor = nullptr;
    if (target == -1 || target == -6) return CodeWith_One(it, self, other, it->savedSelf);
    if (target == -2) return CodeWith_One(it, self, other, it->savedOther);
    if (target == -3) {
        // Gathered straight into a vector, so the shared with-list is left untouched.
        std::vector<CInstance*> order;
        InstanceIterator walk;
        for (walk.Init(-3, *self, *other, false); walk.Current(); walk.Next())
            if (walk.Current()->IsActive()) order.push_back(walk.Current());
        return CodeWith_Start(it, self, other, std::vector<CInstance*>(order.rbegin(), order.rend()));
    }
    if (target == -4 || target == -5 || target == -7) return -1;
    if (target < -7) return 0;
    if (target < kObjectIndexLimit) return CodeWith_Object(it, self, other, target);
    CInstance* instance = Instance_FindById(target);
    return instance && instance->IsActive() ? CodeWith_One(it, self, other, instance) : 0;
}

bool WithIterator_Next(WithIterator* it, CInstance** self)
{
    // A missing block and a cursor already back at the null both end the loop, so calling again
    // after the end still answers false.
    if (!it->cursor || it->cursor == it->list) return false;
    CInstance* next = *--it->cursor;
    if (!next) return false;
    *self = next;
    return true;
}

void WithIterator_End(WithIterator* it, CInstance** self, CInstance** other)
{
    // A Begin that answered 0 or less left no block to free. Clearing both pointers keeps a second
    // End from freeing the block twice.
    if (it->list) MemoryManager::Free(it->list);
    it->list = it->cursor = nullptr;
    *self = it->savedSelf;
    *other = it->savedOther;
}

void VM_ResetWithList()
{
    TInstanceLink& head = CodeWith_Head();
    while (head.next != &head) CodeWith_Unlink(*head.next);
}

bool VM_MoveToWithListTail(CInstance* instance)
{
    TInstanceLink& head = CodeWith_Head();
    TInstanceLink& link = instance->m_withLink;
    // Unlike CodeWith_Append, which leaves a listed instance where it is, this takes it out and
    // links it again at the end.
    const bool listed = link.owner == &head;
    if (listed) CodeWith_Unlink(link);
    link.previous = head.previous;
    link.next = &head;
    head.previous->next = &link;
    head.previous = &link;
    link.owner = &head;
    link.item = instance;
    return listed;
}

void VM_AddToWithList(CInstance* instance)
{
    VM_MoveToWithListTail(instance);
}

CInstance** VM_CollectWithList(CInstance** out, VMFrame* frame)
{
    // For A, B, C this writes null, A, B and leaves C in the frame's self. One entry is written
    // per node, so out needs that much room; an empty list writes nothing and leaves self alone.
    TInstanceLink& head = CodeWith_Head();
    CInstance* previous = nullptr;
    while (head.next != &head) {
        TInstanceLink* link = head.next;
        *out++ = previous;
        previous = link->item;
        frame->m_self = link->item;
        CodeWith_Unlink(*link);
    }
    return out;
}
