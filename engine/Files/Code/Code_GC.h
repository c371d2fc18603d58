#pragma once

#include "Platform/Hash.h"

#include <cstdint>

class ZVObjectBase;
struct RValue;

// The generational mark-and-sweep collector of script objects. It is active only when the
// data file's header asks for it (info flag bit 15); while inactive the write barrier, the
// remembered sets, the context stack and every collection do nothing. Main thread only,
// except the "GC Thread", which releases the properties of objects handed to it.

// Records that container now refers to object (container may be null).
void GC_WriteBarrier(ZVObjectBase* container, ZVObjectBase* object);
// The container whose values are being written; null when the stack is empty.
ZVObjectBase* ContextStack_Top();
// Appends (only while the collector is on).
void ContextStack_Push(ZVObjectBase* container);
// Drops the top when the stack is not empty.
void ContextStack_Pop();
int32_t ContextStack_Count();

// Marks the object a value of kind object or accessor refers to (marker: the mark bitmap,
// size: its size in bits), for the full collector and the data structures.
void GC_MarkRValue(const RValue* value, void* marker, int size);
// Appends the object a value of kind object or accessor refers to, for the generational one.
void GC_GatherRValueObject(const RValue* value, CPointerArray<ZVObjectBase>* list);

constexpr int kGCGenerations = 4;

struct GCGeneration
{
    GCGeneration();
    ~GCGeneration();
    GCGeneration(const GCGeneration&) = delete;
    GCGeneration& operator=(const GCGeneration&) = delete;

    void AddToRememberedSet(ZVObjectBase* object);
    // Ignores null, and, unless forced, an object of another generation.
    void AddRoot(ZVObjectBase* object, bool forced);
    void Widen(int32_t slot);
    void Reset();

    CHashMap<ZVObjectBase*, ZVObjectBase*>* m_remembered;  // owned
    CPointerArray<ZVObjectBase> m_roots;
    int32_t m_number = 0;
    int32_t m_lowSlot = 0x7FFFFFFF;
    int32_t m_highSlot = -1;
    int32_t m_lastCollection = -1;  // frame number, -1 never
    int32_t m_referenceMarked = 0;
    int32_t m_marked = 0;
    int32_t m_freed = 0;
    float m_ratio = 4096.0f;  // freed per marked object at the reference point
    int32_t m_previousMaxAge = 0;
    int32_t m_maxAge = 0;
    int32_t m_suggested = 0;
    int64_t m_durationUs = 0;
};

// Whether the collector is on: the data file's header info flag bit 15.
bool GC_IsEnabled();
// Thread mode (on at start): unreachable objects go to the "GC Thread" in batches instead of
// being freed on the main thread. Switched by debug_event's "MultithreadGCOn"/"...Off".
void GC_SetThreadMode(bool on);
bool GC_GetThreadMode();
uint32_t GC_Epoch();

// Slot table. Register places the object at the first empty slot from the hint on (growing
// by half when full) and answers the index; Unregister clears its slot and sets m_gcSlot -1.
int32_t GC_RegisterObject(ZVObjectBase* object);
void GC_UnregisterObject(ZVObjectBase* object);
void GC_WidenRange(int generation, int32_t slot);
// An object kept aside for reuse coming back for the length of a call: in generation 0 of the
// current epoch, and while the collector is on registered as a new object is (generation 0's
// range widened).
void GC_ReviveObject(ZVObjectBase* object);
// An object going aside for reuse: out of the remembered sets while the collector is on, and
// out of the slot table.
void GC_RetireObject(ZVObjectBase* object);
int32_t GC_RegisteredCount();
int32_t GC_SlotCapacity();
ZVObjectBase* GC_SlotAt(int32_t index);
GCGeneration& GC_Generation(int generation);
void GC_RemoveFromRememberedSets(ZVObjectBase* object);
// One further engine-held object the roots include (null: none).
void GC_SetEngineRoot(ZVObjectBase* object);

// Once per frame step: collects the next generation, then chooses the one after.
void GC_Step();
int GC_NextGeneration();
// The generation to collect after g, from the statistics of g's last collection.
int GC_ChooseNextGeneration(int g);
// Collects generation g (ignored when off or g > 3).
void GC_Collect(int generation, int frame, bool collectRoots);
// Marks from every root. With a query object: whether it is unreachable, freeing nothing.
// Without: frees the unreachable objects (in slices of the sweep cursor); answers false.
bool GC_FullCollect(ZVObjectBase* query);
// Waits for the collector thread's batch and merges its chains (main thread).
void GC_WaitForThread();
// Starts "GC Thread" once; later calls while it runs do nothing.
void GC_StartThread();
bool GC_ThreadRunning();
// Shutdown: waits for the thread and resets every generation and the counters.
void GC_Reset();
// Shutdown: frees every registered object (dispose calls off) and clears the globals object
// and scope pointers.
void GC_FreeAll();
// The runner's shutdown step: GC_Reset, GC_FreeAll, the free list purged, the thread stopped.
void GC_Shutdown();

// The collector thread's hand-over counters (read with acquire ordering), for tests.
uint32_t GC_Requests();
uint32_t GC_Completions();
// Test seam: blocks until the collector thread has finished every batch and waits for the next
// one with no time limit; answers how many times it has begun that wait. Returns at once when
// no thread runs.
uint32_t GC_WaitForThreadIdle();
