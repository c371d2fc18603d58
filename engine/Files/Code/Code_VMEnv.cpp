#include "Files/Code/Code_VM.h"

#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_VMMember.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Code/Code_With.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Platform/MemoryManager.h"

#include <vector>

// With-statement records on the value stack, in pointer-sized words from the top down:
// single {0, saved other, saved self}; list {next instance, 0, saved other, saved self};
// array {-1, cursor, block, saved other, saved self}, the block holding 0 and then the
// instances still to visit (the cursor points just past the last one).
namespace {
using TVMEnv_Word = uintptr_t;
constexpr TVMEnv_Word kVMEnv_Array = ~TVMEnv_Word(0);

uint8_t* VMEnv_Push(uint8_t* sp, TVMEnv_Word w)
{
    sp -= sizeof w;
    VM_Store(sp, w);
    return sp;
}

TVMEnv_Word VMEnv_Ptr(const void* p)
{
    return reinterpret_cast<TVMEnv_Word>(p);
}

// Records the with-statement beside the stack once its words are pushed.
uint8_t* VMEnv_Record(uint8_t* sp, VMFrame* f, int words, CInstance* self, CInstance* other,
                      CInstance* next = nullptr, CInstance** block = nullptr, CInstance** cursor = nullptr)
{
    f->m_with.push_back({f->PosOf(sp), f->m_depth, words, self, other, next, block, cursor});
    return sp;
}

uint8_t* VMEnv_Single(uint8_t* sp, VMFrame* f)
{
    CInstance* self = f->m_self;
    CInstance* other = f->m_other;
    sp = VMEnv_Push(sp, VMEnv_Ptr(self));
    sp = VMEnv_Push(sp, VMEnv_Ptr(other));
    sp = VMEnv_Push(sp, 0);
    return VMEnv_Record(sp, f, 3, self, other);
}

uint8_t* VMEnv_Skip(uint8_t* sp, VMFrame* f, uint32_t word)
{
    sp = VMEnv_Single(sp, f);
    VM_Jump(f, f->m_currentOffset + 4 * VM_WordBranchOffset(word));
    return sp;
}

bool VMEnv_Eligible(const CInstance* instance)
{
    return instance && !instance->IsDestroyed() && !instance->IsDeactivated();
}

// The instances of an object target, in the order they are first found (own list, then the
// pending lists), and the with-list order the block of three or more takes.
struct TVMEnv_Found
{
    std::vector<CInstance*> order;
};

void VMEnv_GatherObject(int32_t object, TVMEnv_Found& found)
{
    VM_ResetWithList();
    InstanceIterator walk;
    for (walk.Init(object, nullptr, nullptr, false); walk.State() == 0 && walk.Current(); walk.Next()) {
        CInstance* instance = walk.Current();
        if (!VMEnv_Eligible(instance)) continue;
        const bool listed = instance->m_withLink.owner != nullptr;
        VM_AddToWithList(instance);
        if (!listed) found.order.push_back(instance);
    }
    struct TVisit
    {
        int32_t object;
        TVMEnv_Found* found;
    } visit{object, &found};
    for (TInstanceList list : {TInstanceList::PendingCreate, TInstanceList::PendingActivate}) {
        Instance_VisitList(
            list, object,
            [](CInstance* instance, void* user) {
                auto* v = static_cast<TVisit*>(user);
                if (instance->m_objectIndex != v->object || !VMEnv_Eligible(instance)) return true;
                if (!VM_MoveToWithListTail(instance)) v->found->order.push_back(instance);
                return true;
            },
            &visit);
    }
}

// Starts the body for the instances found; other becomes the old self.
uint8_t* VMEnv_Begin(uint8_t* sp, VMFrame* f, uint32_t word, const std::vector<CInstance*>& order,
                     bool withList)
{
    const size_t n = order.size();
    if (n == 0) {
        if (withList) VM_ResetWithList();
        return VMEnv_Skip(sp, f, word);
    }
    CInstance* savedSelf = f->m_self;
    CInstance* savedOther = f->m_other;
    sp = VMEnv_Push(sp, VMEnv_Ptr(savedSelf));
    sp = VMEnv_Push(sp, VMEnv_Ptr(savedOther));
    f->m_other = savedSelf;
    if (n <= 2) {
        f->m_self = order[0];
        if (withList) VM_ResetWithList();
        sp = VMEnv_Push(sp, 0);
        if (n == 1) return VMEnv_Record(sp, f, 3, savedSelf, savedOther);
        sp = VMEnv_Push(sp, VMEnv_Ptr(order[1]));
        return VMEnv_Record(sp, f, 4, savedSelf, savedOther, order[1]);
    }
    auto** block =
        static_cast<CInstance**>(MemoryManager::Alloc(sizeof(CInstance*) * n, __FILE__, __LINE__, true));
    CInstance** cursor;
    if (withList) {
        cursor = VM_CollectWithList(block, f);
    } else {
        block[0] = nullptr;
        for (size_t i = 1; i < n; ++i) block[i] = order[i - 1];
        f->m_self = order[n - 1];
        cursor = block + n;
    }
    sp = VMEnv_Push(sp, VMEnv_Ptr(block));
    sp = VMEnv_Push(sp, VMEnv_Ptr(cursor));
    sp = VMEnv_Push(sp, kVMEnv_Array);
    return VMEnv_Record(sp, f, 5, savedSelf, savedOther, nullptr, block, cursor);
}

// Ends the record on top: self and other back, its words popped, its block freed.
uint8_t* VMEnv_End(uint8_t* sp, VMFrame* f)
{
    const TVMWithRecord r = f->m_with.back();
    f->m_with.pop_back();
    MemoryManager::Free(r.block);
    f->m_self = r.savedSelf;
    f->m_other = r.savedOther;
    return sp + sizeof(TVMEnv_Word) * size_t(r.words);
}
}  // namespace

uint8_t* DoPushEnv(uint32_t word, uint8_t* sp, const uint8_t*, VMFrame* f)
{
    if (word & 0x00800000u) {
        RValue v = VM_Load<RValue>(sp);
        sp += 16;
        if (v.Kind() != VALUE_OBJECT || !v.m_obj) {
            RValue_Free(&v);
            VM_Error(f, "FOo");
            return sp;
        }
        // The struct is the block's self for one pass (objects are the collector's, not counted).
        sp = VMEnv_Single(sp, f);
        f->m_other = f->m_self;
        f->m_self = VM_ObjectAsSelf(v.m_obj);
        return sp;
    }
    const int32_t target = VM_Load<int32_t>(sp);
    sp += 4;
    switch (target) {
        case -7:
            VM_Error(f, "Cannot use local in with statement");
            return sp;
        case -5:
            VM_Error(f, "Cannot use global in with statement");
            return sp;
        case -1:
        case -6:
            sp = VMEnv_Single(sp, f);
            f->m_other = f->m_self;
            return sp;
        case -2: {
            sp = VMEnv_Single(sp, f);
            CInstance* self = f->m_self;
            f->m_self = f->m_other;
            f->m_other = self;
            return sp;
        }
        case -3: {
            std::vector<CInstance*> order;
            InstanceIterator walk;
            for (walk.Init(-3, f->m_self, f->m_other, false); walk.Current(); walk.Next())
                if (VMEnv_Eligible(walk.Current())) order.push_back(walk.Current());
            return VMEnv_Begin(sp, f, word, order, false);
        }
        default:
            break;
    }
    if (target < 0) return VMEnv_Skip(sp, f, word);
    if (target < kTargetInstanceBase) {
        if (!Object_Exists(target)) return VMEnv_Skip(sp, f, word);
        TVMEnv_Found found;
        VMEnv_GatherObject(target, found);
        return VMEnv_Begin(sp, f, word, found.order, true);
    }
    CInstance* instance = Instance_FindById(target);
    if (!VMEnv_Eligible(instance)) return VMEnv_Skip(sp, f, word);
    return VMEnv_Begin(sp, f, word, {instance}, false);
}

uint8_t* DoPopEnv(uint32_t word, uint8_t* sp, const uint8_t*, VMFrame* f)
{
    const bool exitForm = ((word >> 16) & 0xFF) == 0xF0;
    // Mended: only a record this frame's pushenv made, at the top of the stack, is used; words a
    // script pushed itself would otherwise be taken for instances and blocks.
    if (f->m_with.empty() || f->m_with.back().pos != f->PosOf(sp) || f->m_with.back().depth != f->m_depth) {
        VM_Error(f, "DoPopEnv :: no with-statement record on the stack");
        return sp;
    }
    TVMWithRecord& r = f->m_with.back();
    if (exitForm) return VMEnv_End(sp, f);
    CInstance* next = nullptr;
    if (r.block) {
        next = r.cursor > r.block ? *--r.cursor : nullptr;
        if (next) VM_Store(sp + sizeof(TVMEnv_Word), VMEnv_Ptr(r.cursor));
    } else if (r.next) {
        // The second of two: the record becomes a single one.
        next = r.next;
        r.next = nullptr;
        r.words = 3;
        sp += sizeof(TVMEnv_Word);
        r.pos = f->PosOf(sp);
    }
    if (!next) return VMEnv_End(sp, f);
    f->m_self = next;
    VM_Jump(f, f->m_currentOffset + 4 * VM_WordBranchOffset(word));
    return sp;
}

void VM_DropWithRecords(VMFrame* f, int64_t abovePos)
{
    while (!f->m_with.empty() && (f->m_with.back().depth > f->m_depth || f->m_with.back().pos > abovePos)) {
        MemoryManager::Free(f->m_with.back().block);
        f->m_with.pop_back();
    }
}
