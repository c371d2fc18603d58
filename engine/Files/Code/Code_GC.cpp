/*
 * Finds unreachable script objects and frees them, by generation, with a mark and sweep over one
 * table of registered objects. GC_Step runs once a frame: GC_Collect takes back the thread's
 * previous batch, marks from the remembered set and the roots, sweeps the slots of the generations
 * collected, then ages, promotes and records the figures that choose the next generation. The main
 * thread marks and sweeps; the collector thread only strips the properties of dead objects handed
 * over in a batch. The epoch, the bitmap and the table are shared by these steps without a lock,
 * so only the hand-over fields may be touched from both threads. GC_FullCollect marks across
 * generations instead.
 */
#include "Files/Code/Code_GC.h"

#include "Files/Base/Console.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_VMSupport.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Support/Support_DS.h"
#include "Files/javascript/JS_Runtime.h"
#include "Main/Quillborn_Settings.h"
#include "Platform/MemoryManager.h"
#include "Platform/Mutex.h"
#include "Platform/Timing.h"
#include "os/Clock.h"
#include "os/Thread.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace {
constexpr int32_t kGCInitialSlots = 128;
// While GCMark_collected holds this value, the generation test in GCMark_Visit lets objects of
// generations 0 to 4 through.
constexpr int kGCOutsideCollection = 4;
// Upper limit of the batch interval the thread's pacing reckons with: 40 ms.
constexpr int64_t kGCMaxIntervalUs = 40000;

// Raised at the start of a collection. An object is marked when its stamp has reached this number,
// so old marks expire without being cleared.
uint32_t GC_epoch = 0;

// The slot table: every registered object, by its collector slot.
ZVObjectBase** GCSlots_items = nullptr;
int32_t GCSlots_capacity = 0;
int32_t GCSlots_used = 0;
// Where the search for a free slot begins; no free slot lies below it.
int32_t GCSlots_hint = 0;

// One bit per slot, set when the slot's object is marked. It matches the table only until slots
// are moved by GCCollect_PromoteAndCompact.
uint32_t* GCMark_bitmap = nullptr;
int32_t GCMark_words = 0;
int GCMark_collected = kGCOutsideCollection;
int32_t GCMark_count = 0;
// Allocated once and never destroyed, so it stays usable while static objects are torn down at
// exit.
std::vector<ZVObjectBase*>& GCMark_Stack()
{
    static std::vector<ZVObjectBase*>* stack = new std::vector<ZVObjectBase*>();
    return *stack;
}

int GCStep_next = 0;
int GCStep_frame = 0;
bool GCMode_thread = true;
ZVObjectBase* GC_engineRoot = nullptr;

// Position of GC_FullCollect's sweep, kept between calls.
int32_t GCFull_cursor = 0, GCFull_total = 0, GCFull_step = 0;

// Hand-over with the collector thread. The main thread fills the batch and raises the
// request count; the thread empties it and raises the completion count. Both sides wait on
// the condition variable instead of polling the counters.
struct TGCHandOver
{
    TGCHandOver()
    {
        OsMutex_Init(lock);
        OsCondition_Init(changed);
    }
    TOsMutex lock;  // held once at a time: the condition's waits release it
    TOsCondition changed;
    std::atomic<uint32_t> requests{0};
    std::atomic<uint32_t> completions{0};
    bool quit = false;
    // Filled by the main thread before the request count rises, walked by the thread without the
    // lock, and cleared in GC_WaitForThread once the completion count has caught up.
    CPointerArray<ZVObjectBase> batch;
    ZVObjectBase* freedHead = nullptr;  // the thread's chain of freed objects
    ZVObjectBase* freedTail = nullptr;
    TValueNodeChain nodes;  // the thread's chain of recycled value nodes
    Thread* thread = nullptr;
    // Set when a batch is handed over and cleared when its result is merged, so GC_WaitForThread
    // returns at once when there is nothing to take back.
    bool lastUsedThread = false;
    bool idle = false;       // the thread waits for a batch, with no time limit
    uint32_t idleWaits = 0;  // how often it began that wait
};
// Holds the hand-over's lock for the length of a scope.
class GCHandOver_Hold
{
public:
    explicit GCHandOver_Hold(TGCHandOver& h) : m_lock(h.lock) { OsMutex_Lock(m_lock); }
    ~GCHandOver_Hold() { OsMutex_Unlock(m_lock); }
    GCHandOver_Hold(const GCHandOver_Hold&) = delete;
    GCHandOver_Hold& operator=(const GCHandOver_Hold&) = delete;

private:
    TOsMutex& m_lock;
};

TGCHandOver& GC_HandOver()
{
    static TGCHandOver* h = new TGCHandOver();
    return *h;
}

GCGeneration* GC_Gens()
{
    static GCGeneration* gens = [] {
        auto* g = new GCGeneration[kGCGenerations];
        for (int i = 0; i < kGCGenerations; ++i) g[i].m_number = i;
        return g;
    }();
    return gens;
}

// Rounds up to whole words (432 slots need 14) and never shrinks. All words are zeroed, since bits
// left from the last collection would keep dead objects alive.
void GCMark_SizeBitmap()
{
    const int32_t words = (GCSlots_capacity + 31) / 32;
    if (words > GCMark_words) {
        MemoryManager::SetLength(GCMark_bitmap, sizeof(uint32_t) * size_t(words), "Files/Code/Code_GC",
                                 __LINE__);
        GCMark_words = words;
    }
    if (GCMark_bitmap) std::fill(GCMark_bitmap, GCMark_bitmap + GCMark_words, 0u);
}

// A slot outside the bitmap, -1 included, reads as unmarked. Slot 37 is bit 5 of word 1.
bool GCMark_BitSet(int32_t slot)
{
    return slot >= 0 && slot / 32 < GCMark_words && (GCMark_bitmap[slot >> 5] >> (slot & 31)) & 1u;
}

// Marks one object; pushes it for scanning when it was not marked in this epoch.
void GCMark_Visit(ZVObjectBase* object, bool forced)
{
    if (!object) return;
    // Older objects are neither marked nor scanned, which keeps a young collection short. What
    // they alone refer to must therefore come in through the remembered set; forced lifts this
    // test for such entries and for roots.
    if (!forced && object->m_generation > GCMark_collected) return;
    if (object->m_markStamp >= GC_epoch) return;
    // Stamped before the push, so an object enters the stack at most once per epoch and cycles of
    // references end.
    object->m_markStamp = GC_epoch;
    ++GCMark_count;
    // An object that was asked to dispose but is reachable again loses the flag, so its dispose
    // method is called again when it next dies.
    object->m_flags &= ~kObjectFlagDisposed;
    const int32_t slot = object->m_gcSlot;
    if (slot >= 0 && slot < GCMark_words * 32) GCMark_bitmap[slot >> 5] |= 1u << (slot & 31);
    GCMark_Stack().push_back(object);
}

void GCMark_Value(const RValue& v)
{
    const uint32_t k = v.Kind();
    if ((k == VALUE_OBJECT || k == VALUE_ACCESSOR) && v.m_obj) GCMark_Visit(v.m_obj, false);
}

// An explicit work stack in place of recursion: a long chain of objects cannot overflow the
// machine stack.
void GCMark_Drain()
{
    std::vector<ZVObjectBase*>& stack = GCMark_Stack();
    while (!stack.empty()) {
        ZVObjectBase* object = stack.back();
        stack.pop_back();
        if (object->m_objectKind == OBJECT_KIND_SCRIPTREF) {
            auto* ref = static_cast<CScriptRef*>(object);
            GCMark_Value(ref->m_scope);
            GCMark_Value(ref->m_boundSelf);
        }
        GCMark_Visit(object->m_prototype, false);
        if (object->m_variables) {
            int32_t cursor = 0;
            RValue* node = nullptr;
            while (object->m_variables->Next(&cursor, nullptr, &node)) GCMark_Value(*node);
        }
        // Scans the whole capacity, not just the slots in use, so every element up to
        // m_slotCapacity must hold a valid value.
        if (object->m_slots) {
            for (uint32_t i = 0; i < object->m_slotCapacity; ++i) GCMark_Value(object->m_slots[i]);
        }
    }
}

// Drains at once, so the stack is empty again between roots.
void GCMark_Root(ZVObjectBase* object, bool forced)
{
    GCMark_Visit(object, forced);
    GCMark_Drain();
}

bool GCRoots_AddActive(CInstance* instance, void* user)
{
    static_cast<GCGeneration*>(user)->AddRoot(instance, true);
    return true;
}

bool GCRoots_MarkInstance(CInstance* instance, void*)
{
    GCMark_Root(instance, false);
    return true;
}

// Instances are added whatever their generation, because GC_Collect marks roots with forced set.
// An object may be listed twice; the mark stamp makes the second visit return at once.
void GCCollect_GatherRoots(GCGeneration& gen)
{
    Instance_VisitList(TInstanceList::Active, -1, GCRoots_AddActive, &gen);
    Instance_VisitList(TInstanceList::Inactive, -1, GCRoots_AddActive, &gen);
    gen.AddRoot(Instance_DummyInstance(), true);
    gen.AddRoot(GC_engineRoot, true);
    DS_CollectAllObjectRefs(&gen.m_roots);
}

// The object of an unmarked slot is unreachable: freed now, handed to the thread, or (with
// a "dispose" method) asked to dispose first and freed by a later collection.
// Function objects found dead are deleted after the sweep: a dead object's "dispose" lookup
// during the sweep may still read one.
std::vector<ZVObjectBase*>& GCSweep_Deferred()
{
    static std::vector<ZVObjectBase*>* deferred = new std::vector<ZVObjectBase*>();
    return *deferred;
}

// Takes one of three ways: script references leave the table and wait in the deferred list; with
// the thread, an object goes into the batch or has its dispose method called; without it,
// GC_FreeObject runs here. All of them return true, so an object merely asked to dispose counts
// towards m_freed too.
bool GCSweep_Release(ZVObjectBase* object, int32_t slot, bool useThread)
{
    if (object->m_gcSlot != slot)
        g_debugConsole->Output("Entry in wrong slot - entry = %d, actual = %d\n", slot, object->m_gcSlot);
    GC_RemoveFromRememberedSets(object);
    if (object->m_objectKind == OBJECT_KIND_SCRIPTREF) {
        GC_UnregisterObject(object);
        GCSweep_Deferred().push_back(object);
        return true;
    }
    if (useThread) {
        RValue dispose;
        RValue_InitUnset(&dispose);
        // An object already flagged as disposed skips the lookup, leaves dispose unset and so goes
        // to the batch this time.
        if (!(object->m_flags & kObjectFlagDisposed)) ZVObjectBase_GetDisposeMethod(object, &dispose);
        if (dispose.Kind() == VALUE_UNSET) {
            // The table has no lock, so the slot is emptied here on the main thread before the
            // object is handed over.
            GC_UnregisterObject(object);
            object->m_generation = 0;
            object->m_className = nullptr;
            object->m_getOwnProperty = nullptr;
            object->m_deleteProperty = nullptr;
            object->m_defineOwnProperty = nullptr;
            GC_HandOver().batch.Push(object);
        } else {
            // The flag is set before the call and the object keeps its slot. If the method makes
            // it reachable again, the next mark that visits it clears the flag.
            object->m_flags |= kObjectFlagDisposed;
            RValue result;
            RValue_InitUnset(&result);
            JS_CallValue(object, &result, &dispose, 0, nullptr);
            RValue_Free(&result);
            RValue_Free(&dispose);
        }
        return true;
    }
    GC_FreeObject(object, false);
    return true;
}

// Both ends are inclusive. For low 40 and high 70 it reads words 1 and 2, starting at bit 8 of the
// first and ending at bit 6 of the second.
int32_t GCSweep_Range(int g, int32_t low, int32_t high, bool useThread)
{
    // A generation without slots has low 0x7FFFFFFF and high -1, which ends here.
    if (low > high) return 0;
    // Taken before the sweep because releases lower GCSlots_used; compared with seen, it ends the
    // loop once as many entries have been met as the table held.
    const int32_t usedAtStart = GCSlots_used;
    int32_t seen = 0, freed = 0;
    for (int32_t w = low >> 5; w <= (high >> 5) && w < GCMark_words; ++w) {
        const uint32_t word = GCMark_bitmap[w];
        if (word == 0xFFFFFFFFu) {
            seen += 32;
        } else {
            for (int b = 0; b < 32; ++b) {
                const int32_t slot = w * 32 + b;
                if (slot < low || slot > high || slot >= GCSlots_capacity) continue;
                if ((word >> b) & 1u) {
                    ++seen;
                    continue;
                }
                // Read through the global each time: a dispose method can register objects, and
                // growing the table may move it.
                ZVObjectBase* object = GCSlots_items[slot];
                if (!object) continue;
                ++seen;
                // An object older than g was not visited by the marking unless forced, so its
                // clear bit does not mean it is dead.
                if (object->m_generation > g) continue;
                // Instances belong to their room; objects made during this collection (by a
                // "dispose" method) were never marked and are not garbage.
                if (object->m_objectKind == OBJECT_KIND_INSTANCE || object->m_creationEpoch == GC_epoch)
                    continue;
                if (GCSweep_Release(object, slot, useThread)) ++freed;
            }
        }
        if (seen >= usedAtStart) break;
    }
    for (ZVObjectBase* function : GCSweep_Deferred()) GC_FreeObject(function, false);
    GCSweep_Deferred().clear();
    return freed;
}

// Moves each set below g - 1 up by one, as GCCollect_PromoteAndCompact does with the objects. It
// runs downwards so that no entry moves twice: for g = 3, set 1 goes into set 2, then set 0 into
// set 1. For g below 2 nothing moves.
void GCCollect_AgeRememberedSets(int g)
{
    GCGeneration* gens = GC_Gens();
    for (int k = g - 2; k >= 0; --k) {
        int32_t cursor = 0;
        ZVObjectBase* object = nullptr;
        while (gens[k].m_remembered->Next(&cursor, &object, nullptr)) gens[k + 1].AddToRememberedSet(object);
        gens[k].m_remembered->Reset();
    }
}

// Raises every object below generation g - 1 by one and closes the holes of the table.
void GCCollect_PromoteAndCompact(int g)
{
    GCGeneration* gens = GC_Gens();
    // Slots and generations both change below, so the ranges are rebuilt from nothing by the Widen
    // calls.
    for (int k = 0; k < kGCGenerations; ++k) {
        gens[k].m_lowSlot = 0x7FFFFFFF;
        gens[k].m_highSlot = -1;
    }
    int32_t hole = -1;
    for (int32_t j = 0; j < GCSlots_capacity; ++j) {
        ZVObjectBase* object = GCSlots_items[j];
        if (!object) {
            if (hole < 0) hole = j;
            continue;
        }
        if (object->m_generation < g - 1) ++object->m_generation;
        int32_t at = j;
        // From hole up to j every slot is empty, so after a move hole + 1 is the next free one.
        // With A, -, B, -, C, B moves to slot 1 and C to slot 2, keeping their order.
        if (hole >= 0) {
            GCSlots_items[hole] = object;
            GCSlots_items[j] = nullptr;
            // The object's own slot number must follow the move, or GC_UnregisterObject would not
            // find its entry.
            object->m_gcSlot = hole;
            at = hole++;
        }
        gens[object->m_generation].Widen(at);
    }
}

// Keeps the figures GCStep_ChooseNext decides by. The reference count is taken at the first
// collection, and again when older generations were collected since this one last ran; in between
// it stands still so that growth can be measured against it.
void GCCollect_Statistics(int g, int frame, int32_t maxAge, int64_t start)
{
    GCGeneration* gens = GC_Gens();
    GCGeneration& gen = gens[g];
    const int32_t m = GCMark_count;
    if (gen.m_lastCollection == -1) {
        gen.m_referenceMarked = m;
        gen.m_suggested = g;
    } else if (frame > gen.m_lastCollection + 1) {
        gen.m_suggested = g;
        // The loop goes on to the end, so m_suggested becomes the oldest generation collected
        // since this one's last turn.
        for (int k = g + 1; k < kGCGenerations; ++k) {
            if (gens[k].m_lastCollection <= gen.m_lastCollection) continue;
            gen.m_referenceMarked = m;
            // With nothing marked there is no quotient, and 4096 stands for a very high yield.
            gen.m_ratio = m == 0 ? 4096.0f : float(gen.m_freed) / float(m);
            gen.m_previousMaxAge = gen.m_maxAge;
            gen.m_suggested = k;
        }
    }
    gen.m_maxAge = maxAge;
    gen.m_lastCollection = frame;
    gen.m_marked = m;
    // Covers the main thread's work only; the freeing done by the collector thread is not in it.
    gen.m_durationUs = Timing_NowMicroseconds() - start;
}

int GCStep_ChooseNext(int g);
}  // namespace

int GC_ChooseNextGeneration(int g)
{
    return GCStep_ChooseNext(g);
}

namespace {
// Returns 0 unless there is a sign that collecting g no longer pays: the live set grew, the yield
// fell, generation 1 became slow, or remembered objects are old. With 200 or fewer marked objects
// a young collection is cheap enough to repeat.
int GCStep_ChooseNext(int g)
{
    GCGeneration* gens = GC_Gens();
    GCGeneration& gen = gens[g];
    const int32_t m0 = gen.m_referenceMarked, m = gen.m_marked, f = gen.m_freed;
    if (m0 == 0 || m <= 200) return 0;
    int e = 0;
    // A reference of 300 with 700 marked gives 2.33 and moves on to an older generation.
    if (double(m) / double(m0) > 2.0) {
        e = 1;  // the live set has grown: look at an older generation
    } else {
        if (m > 0) {
            const float r = float(f) / float(m);
            if (gen.m_ratio > 0) {
                // The yield must have dropped below half the reference. With m_ratio 0.8, freeing
                // 150 against 500 marked gives 0.3, and 0.3 / 0.8 = 0.375 passes.
                if (r < 4.0f && r / gen.m_ratio < 0.5f) e = 1;
                // The reference creeps up by a tenth each time, so even a steady yield passes the
                // test in the end: starting equal to m_ratio, it is under half on the ninth turn.
                gen.m_ratio *= 1.1f;
            }
        }
        if (e < 1 && g == 1 && gens[0].m_durationUs > 0 &&
            double(gens[1].m_durationUs) / double(gens[0].m_durationUs) > 2.0)
            e = 1;
    }
    // e is at most 1 here, so the age test always follows.
    if (g < 2) {
        // The age is counted in epochs, that is in collections, not in frames.
        if (gen.m_maxAge > 30)
            e = 1;
        else if (gen.m_suggested > g && gen.m_maxAge >= gen.m_previousMaxAge)
            e = gen.m_suggested - g + 1;
    }
    // From generation 0 with 3 suggested, e would be 4; the limit makes the next generation 2.
    e = std::min(e, 2);
    if (e <= 0) return 0;
    int next = g + e;
    // Past the oldest generation the round begins again at 0, and generation 3 measures its growth
    // from its latest count.
    if (next >= kGCGenerations) {
        gens[3].m_referenceMarked = gens[3].m_marked;
        next = 0;
    }
    return next;
}

// Each turn announces that it is idle, waits for a request, strips the batch, reports completion
// and then rests for a while. It never touches the slot table or the remembered sets.
uint32_t GCThread_Proc(Thread*)
{
    TGCHandOver& h = GC_HandOver();
    bool seenBatch = false, hasDeadline = false;
    int64_t previousStart = 0, deadline = 0, previousSleep = -1;
    for (;;) {
        {
            GCHandOver_Hold hold(h);
            h.idle = true;
            ++h.idleWaits;
            // Wakes a caller of GC_WaitForThreadIdle, which waits for this state and not just for
            // the completion count.
            OsCondition_NotifyAll(h.changed);
            // The condition is tested again after each wake, since a condition wait may return
            // without cause.
            while (!(h.quit || h.completions.load(std::memory_order_acquire) <
                                   h.requests.load(std::memory_order_acquire)))
                OsCondition_Wait(h.changed, h.lock);
            h.idle = false;
            // A stop request ends the loop only when no batch is outstanding, so a batch already
            // handed over is still finished.
            if (h.completions.load(std::memory_order_acquire) >= h.requests.load(std::memory_order_acquire))
                break;
        }
        const int64_t now = Timing_NowMicroseconds();
        if (seenBatch) {
            // The time between the last two batch starts predicts the next one. The deadline
            // counts from the start of this batch, so the work itself uses up part of the
            // interval.
            const int64_t interval = std::min(now - previousStart, kGCMaxIntervalUs);
            deadline = now + interval;
            hasDeadline = true;
        }
        seenBatch = true;
        previousStart = now;
        // No lock is needed here: the main thread leaves the batch and the freed chain alone until
        // the completion count has caught up.
        for (int32_t i = 0; i < h.batch.Count(); ++i) {
            ZVObjectBase* object = h.batch[i];
            ZVObjectBase_ReleaseProperties(object, false, &h.nodes);
            object->m_outer = nullptr;
            object->m_freeNext = h.freedHead;
            // Objects are put in front, so the first one stays the tail, which the merge needs to
            // join the chains.
            if (!h.freedHead) h.freedTail = object;
            h.freedHead = object;
        }
        {
            GCHandOver_Hold hold(h);
            // Raised under the lock so that a waiter cannot miss it between its test and its wait.
            // The release order makes the finished chain visible to the main thread.
            h.completions.fetch_add(1, std::memory_order_release);
        }
        OsCondition_NotifyAll(h.changed);
        if (!hasDeadline) continue;
        // Pacing: rest for part of the time left before the next batch is expected; a new
        // batch or a stop request ends the rest early.
        const int64_t remaining = deadline - Timing_NowMicroseconds();
        // The rest starts at 0 and moves 2% of the way towards the time left: with 10000 us left
        // it is 0, then 200, then 396. It is cut to 90% of the time left, and to 0 when the
        // deadline has passed.
        int64_t s = 0;
        if (previousSleep >= 0)
            s = previousSleep > int64_t(0.9 * double(remaining))
                    ? int64_t(0.9 * double(remaining))
                    : previousSleep + int64_t(double(remaining - previousSleep) * 0.02);
        if (s < 0) s = 0;
        previousSleep = s;
        if (s > 0) {
            const int64_t until = Clock_MonotonicNanoseconds() + s * 1000;
            GCHandOver_Hold hold(h);
            while (!(h.quit || h.completions.load(std::memory_order_acquire) <
                                   h.requests.load(std::memory_order_acquire)) &&
                   OsCondition_WaitUntil(h.changed, h.lock, until)) {
            }
        }
    }
    return 0;
}

// The thread finishes an outstanding batch before it leaves, so the wait at the end only merges
// the result. The quit flag is taken back after the join, so GC_StartThread can be used again.
void GC_StopThread()
{
    TGCHandOver& h = GC_HandOver();
    if (!h.thread) return;
    {
        GCHandOver_Hold hold(h);
        h.quit = true;
    }
    OsCondition_NotifyAll(h.changed);
    h.thread->Join();
    delete h.thread;
    h.thread = nullptr;
    h.quit = false;
    GC_WaitForThread();
}
}  // namespace

// ---- generations ----

GCGeneration::GCGeneration() : m_remembered(new CHashMap<ZVObjectBase*, ZVObjectBase*>(16)) {}
GCGeneration::~GCGeneration()
{
    delete m_remembered;
}

void GCGeneration::AddToRememberedSet(ZVObjectBase* object)
{
    if (object && !m_remembered->Find(object)) m_remembered->Insert(object, object);
}

void GCGeneration::AddRoot(ZVObjectBase* object, bool forced)
{
    if (!object) return;
    if (!forced && object->m_generation != m_number) return;
    m_roots.Push(object);
}

// The range only grows here; it may cover slots of other generations, which the sweep filters out
// by m_generation.
void GCGeneration::Widen(int32_t slot)
{
    m_lowSlot = std::min(m_lowSlot, slot);
    m_highSlot = std::max(m_highSlot, slot);
}

void GCGeneration::Reset()
{
    m_roots.Clear();
    m_remembered->Reset();
    m_lowSlot = 0x7FFFFFFF;
    m_highSlot = -1;
    // With -1 the next collection takes its own mark count as the reference.
    m_lastCollection = -1;
    m_referenceMarked = m_marked = m_freed = 0;
    m_ratio = 4096.0f;
    m_previousMaxAge = m_maxAge = 0;
    m_suggested = 0;
    m_durationUs = 0;
}

GCGeneration& GC_Generation(int generation)
{
    return GC_Gens()[std::clamp(generation, 0, kGCGenerations - 1)];
}

// ---- switches ----

bool GC_IsEnabled()
{
    return g_loader.gcOn;
}
void GC_SetThreadMode(bool on)
{
    // Takes effect at the next collection; the thread itself is neither started nor stopped.
    GCMode_thread = on;
}
bool GC_GetThreadMode()
{
    return GCMode_thread;
}
uint32_t GC_Epoch()
{
    return GC_epoch;
}
int GC_NextGeneration()
{
    return GCStep_next;
}
void GC_SetEngineRoot(ZVObjectBase* object)
{
    GC_engineRoot = object;
}
uint32_t GC_Requests()
{
    return GC_HandOver().requests.load(std::memory_order_acquire);
}
uint32_t GC_Completions()
{
    return GC_HandOver().completions.load(std::memory_order_acquire);
}

// A completed batch may still be followed by the pacing rest, so this also waits for idle. Without
// a thread it returns at once.
uint32_t GC_WaitForThreadIdle()
{
    TGCHandOver& h = GC_HandOver();
    GCHandOver_Hold hold(h);
    if (!h.thread) return h.idleWaits;
    while (!(h.idle &&
             h.completions.load(std::memory_order_acquire) >= h.requests.load(std::memory_order_acquire)))
        OsCondition_Wait(h.changed, h.lock);
    return h.idleWaits;
}

// ---- slot table ----

int32_t GC_RegisterObject(ZVObjectBase* object)
{
    if (!GCSlots_items) {
        GCSlots_capacity = kGCInitialSlots;
        GCSlots_items = static_cast<ZVObjectBase**>(MemoryManager::Alloc(
            sizeof(ZVObjectBase*) * size_t(GCSlots_capacity), "Files/Code/Code_GC", __LINE__, true));
    }
    const int32_t at = object->m_gcSlot;
    if (at >= 0 && at < GCSlots_capacity && GCSlots_items[at] == object) return at;
    if (GCSlots_used >= GCSlots_capacity) {
        // Grows by half: 128, 192, 288, 432. The new part is cleared because the search takes a
        // null entry for a free slot.
        const int32_t grown = GCSlots_capacity * 3 / 2;
        MemoryManager::SetLength(GCSlots_items, sizeof(ZVObjectBase*) * size_t(grown), "Files/Code/Code_GC",
                                 __LINE__);
        std::fill(GCSlots_items + GCSlots_capacity, GCSlots_items + grown, nullptr);
        GCSlots_capacity = grown;
    }
    int32_t i = GCSlots_hint;
    while (GCSlots_items[i]) i = (i + 1) % GCSlots_capacity;
    GCSlots_items[i] = object;
    ++GCSlots_used;
    GCSlots_hint = i;
    object->m_gcSlot = i;
    return i;
}

// The object's slot number is always cleared, but the table entry only when it really is this
// object's, so another object's entry is never lost.
void GC_UnregisterObject(ZVObjectBase* object)
{
    const int32_t i = object->m_gcSlot;
    object->m_gcSlot = -1;
    if (i < 0 || i >= GCSlots_capacity || GCSlots_items[i] != object) return;
    GCSlots_items[i] = nullptr;
    GCSlots_hint = std::min(GCSlots_hint, i);
    --GCSlots_used;
}

void GC_ReviveObject(ZVObjectBase* object)
{
    object->m_generation = 0;
    // The current epoch marks it as new, so a sweep now in progress leaves it alone although it
    // was not marked.
    object->m_creationEpoch = GC_epoch;
    // While the collector is off nothing reads the table for such an object: it goes back
    // aside when its call returns.
    if (!g_loader.gcOn) return;
    GC_RegisterObject(object);
    GC_Gens()[0].Widen(object->m_gcSlot);
}

void GC_RetireObject(ZVObjectBase* object)
{
    if (g_loader.gcOn) GC_RemoveFromRememberedSets(object);
    if (object->m_gcSlot >= 0) GC_UnregisterObject(object);
}

void GC_WidenRange(int generation, int32_t slot)
{
    if (generation >= 0 && generation < kGCGenerations && slot >= 0) GC_Gens()[generation].Widen(slot);
}

int32_t GC_RegisteredCount()
{
    return GCSlots_used;
}
int32_t GC_SlotCapacity()
{
    return GCSlots_capacity;
}
ZVObjectBase* GC_SlotAt(int32_t index)
{
    return index >= 0 && index < GCSlots_capacity ? GCSlots_items[index] : nullptr;
}

// ---- barrier and marking ----

void GC_WriteBarrier(ZVObjectBase* container, ZVObjectBase* object)
{
    if (!container || !object || !GC_IsEnabled()) return;
    const int c = container->m_generation, g = object->m_generation;
    // A container no older than the object is itself visited whenever the object's generation is
    // collected, so it needs no entry.
    if (c <= g || g < 0 || c >= kGCGenerations) return;
    GCGeneration* gens = GC_Gens();
    gens[g].AddToRememberedSet(object);
    for (int k = g + 1; k < c; ++k) gens[k].AddToRememberedSet(container);
}

void GC_RemoveFromRememberedSets(ZVObjectBase* object)
{
    // Every set, not only those up to the object's generation: ageing moves entries into the
    // sets of older generations, and a stale entry would point at a freed object.
    GCGeneration* gens = GC_Gens();
    for (int k = 0; k < kGCGenerations; ++k) gens[k].m_remembered->Remove(object);
}

void GC_MarkRValue(const RValue* value, void*, int)
{
    const uint32_t k = value->Kind();
    if ((k == VALUE_OBJECT || k == VALUE_ACCESSOR) && value->m_obj) GCMark_Root(value->m_obj, false);
}

void GC_GatherRValueObject(const RValue* value, CPointerArray<ZVObjectBase>* list)
{
    if (!list) return;
    const uint32_t k = value->Kind();
    if ((k == VALUE_OBJECT || k == VALUE_ACCESSOR) && value->m_obj) list->Push(value->m_obj);
}

// ---- collections ----

void GC_WaitForThread()
{
    TGCHandOver& h = GC_HandOver();
    if (!h.lastUsedThread) return;
    {
        GCHandOver_Hold hold(h);
        while (h.completions.load(std::memory_order_acquire) < h.requests.load(std::memory_order_acquire))
            OsCondition_Wait(h.changed, h.lock);
    }
    ZVObjectBase_MergeFreed(h.freedHead, h.freedTail, h.nodes);
    h.freedHead = h.freedTail = nullptr;
    h.batch.Clear();
    h.lastUsedThread = false;
}

void GC_Collect(int g, int frame, bool collectRoots)
{
    if (!GC_IsEnabled() || g < 0 || g >= kGCGenerations) return;
    // The sweep below fills the same batch, so the thread must have finished with the last one.
    GC_WaitForThread();
    TGCHandOver& h = GC_HandOver();
    // Without a running thread a thread-mode collection frees on the main thread: waiting for
    // a thread that never answers would hang the game.
    const bool useThread = GCMode_thread && h.thread != nullptr;
    ++GC_epoch;
    const int64_t start = Timing_NowMicroseconds();
    GCMark_SizeBitmap();
    GCGeneration* gens = GC_Gens();
    GCGeneration& gen = gens[g];
    gen.m_roots.Clear();
    if (collectRoots) GCCollect_GatherRoots(gen);

    GCMark_collected = g;
    GCMark_count = 0;
    int32_t maxAge = 0;
    int32_t cursor = 0;
    ZVObjectBase* object = nullptr;
    while (gen.m_remembered->Next(&cursor, &object, nullptr)) {
        // The set may also hold older containers; only the age of objects of this generation
        // counts.
        if (object->m_generation == g) maxAge = std::max(maxAge, int32_t(GC_epoch - object->m_creationEpoch));
        GCMark_Root(object, true);
    }
    for (int32_t i = 0; i < gen.m_roots.Count(); ++i) GCMark_Root(gen.m_roots[i], true);
    // Restored before the sweep, whose dispose methods run other code.
    GCMark_collected = kGCOutsideCollection;

    int32_t low = 0x7FFFFFFF, high = -1;
    // Marking covered generations 0 to g, so the sweep takes the union of their ranges.
    for (int k = 0; k <= g; ++k) {
        low = std::min(low, gens[k].m_lowSlot);
        high = std::max(high, gens[k].m_highSlot);
    }
    gen.m_freed = GCSweep_Range(g, low, high, useThread);
    if (useThread) {
        {
            GCHandOver_Hold hold(h);
            // Raised even when the batch is empty; the thread then simply reports completion.
            h.requests.fetch_add(1, std::memory_order_release);
            h.lastUsedThread = true;
        }
        OsCondition_NotifyAll(h.changed);
    }
    GCCollect_AgeRememberedSets(g);
    if (g >= 2) GCCollect_PromoteAndCompact(g);
    GCCollect_Statistics(g, frame, maxAge, start);
}

void GC_Step()
{
    if (GC_IsEnabled()) {
        const int g = GCStep_next;
        GC_Collect(g, GCStep_frame, true);
        GCStep_next = GCStep_ChooseNext(g);
    }
    // Frames are counted while the collector is off as well, so the gaps GCCollect_Statistics
    // looks at are real ones.
    ++GCStep_frame;
}

bool GC_FullCollect(ZVObjectBase* query)
{
    if (!GC_IsEnabled()) return false;
    GC_WaitForThread();
    ++GC_epoch;
    GCMark_SizeBitmap();
    GCMark_collected = kGCOutsideCollection;
    GCMark_Root(g_globalObject, false);
    Instance_VisitList(TInstanceList::Active, -1, GCRoots_MarkInstance, nullptr);
    Instance_VisitList(TInstanceList::Inactive, -1, GCRoots_MarkInstance, nullptr);
    GCMark_Root(Instance_DummyInstance(), false);
    GCMark_Root(GC_engineRoot, false);
    DS_MarkAllObjectRefs(GCMark_bitmap, GCSlots_capacity);
    // With a query nothing is freed: the answer is true when the object was not reached. An object
    // without a slot also gives true.
    if (query) return !GCMark_BitSet(query->m_gcSlot);

    // The step equals the whole table, so one call sweeps it all and the cursor returns to 0.
    if (GCFull_cursor == 0) GCFull_total = GCFull_step = GCSlots_capacity;
    const int32_t end = std::min(GCFull_cursor + GCFull_step, GCFull_total);
    // Marks the bits past the end of the table: for 432 slots, bits 16 to 31 of word 13.
    if (GCMark_words > 0 && (GCSlots_capacity & 31))
        GCMark_bitmap[GCSlots_capacity >> 5] |= ~0u << (GCSlots_capacity & 31);
    for (int32_t i = GCFull_cursor; i < end && i < GCSlots_capacity; ++i) {
        ZVObjectBase* object = GCSlots_items[i];
        if (!object || GCMark_BitSet(i)) continue;
        if (object->m_objectKind == OBJECT_KIND_INSTANCE || object->m_creationEpoch == GC_epoch) continue;
        GC_FreeObject(object, false);
    }
    GCFull_cursor = end >= GCFull_total ? 0 : end;
    return false;
}

// ---- thread and shutdown ----

void GC_StartThread()
{
    TGCHandOver& h = GC_HandOver();
    if (h.thread) return;
    h.thread = new Thread();
    if (!h.thread->Start(GCThread_Proc, nullptr, "GC Thread", 1)) {
        g_debugConsole->Output("Failed to start the GC thread (%u)\n", h.thread->m_lastError);
        // With the pointer back to null, GC_Collect frees on the main thread instead.
        delete h.thread;
        h.thread = nullptr;
    }
}

bool GC_ThreadRunning()
{
    return GC_HandOver().thread != nullptr;
}

// Forgets sets, roots, ranges and statistics, but registered objects keep their slots.
void GC_Reset()
{
    GC_WaitForThread();
    GCStep_next = 0;
    GCStep_frame = 0;
    GCFull_cursor = 0;
    GCGeneration* gens = GC_Gens();
    for (int k = 0; k < kGCGenerations; ++k) gens[k].Reset();
}

void GC_FreeAll()
{
    GC_WaitForThread();
    // Dispose methods are off while everything is torn down, since they could reach objects
    // already freed.
    g_objectDisposeCalls = false;
    // Passes until a pass finds nothing: a count that disagreed with the table must not
    // keep shutdown looping.
    bool found = true;
    while (GCSlots_used > 0 && found) {
        found = false;
        for (int32_t i = 0; i < GCSlots_capacity; ++i) {
            ZVObjectBase* object = GCSlots_items[i];
            if (!object) continue;
            found = true;
            // Instances are deleted by their room; here they only leave the table.
            if (object->m_objectKind == OBJECT_KIND_INSTANCE)
                GC_UnregisterObject(object);
            else
                GC_FreeObject(object, false);
            // An object whose own slot disagrees is taken out of the table all the same.
            if (GCSlots_items[i] == object) {
                GCSlots_items[i] = nullptr;
                --GCSlots_used;
            }
        }
    }
    GCSlots_used = 0;
    GCSlots_hint = 0;
    g_globalObject = nullptr;
    g_innermostScope = nullptr;
    GC_engineRoot = nullptr;
    JS_FreeStandardObjects();  // the runtime's prototypes were among the objects freed
    g_objectDisposeCalls = true;
}

void GC_Shutdown()
{
    // The thread goes first and its last batch is merged, so the steps after it have the objects
    // to themselves.
    GC_StopThread();
    GC_Reset();
    GC_FreeAll();
    VM_FreeLocalsPool();
    ZVObjectBase_PurgeFreeList();
    while (ContextStack_Count() > 0) ContextStack_Pop();
}
