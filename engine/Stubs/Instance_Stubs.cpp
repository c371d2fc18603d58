/*
 * Sets up an instance with its start and previous positions equal to its current one and registers
 * it with the garbage collector; destruction takes it out of the lists and the collector again.
 */
#include "Files/Code/Code_GC.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Events.h"

// TODO(issue 5): the instance record's constructor and destructor.
CInstance::CInstance(float x, float y, int32_t id, int32_t objectIndex, bool)
    : ZVObjectBase(Variable_InstanceVariableCount(), VALUE_UNSET), m_id(id), m_objectIndex(objectIndex)
{
    m_x = m_xstart = m_xprevious = x;
    m_y = m_ystart = m_yprevious = y;
    m_createCounter = g_eventCounter;
    GC_RegisterObject(this);
    if (GC_IsEnabled()) {
        m_generation = 0;
        m_creationEpoch = GC_Epoch();
        GC_WidenRange(0, m_gcSlot);
    }
    m_objectKind = OBJECT_KIND_INSTANCE;
}

CInstance::~CInstance()
{
    // Done first, so the pending lists drop their pointer before the instance is torn down.
    Room_ForgetInstance(this);
    delete m_pathTimeline;
    if (GC_IsEnabled()) GC_RemoveFromRememberedSets(this);
    GC_UnregisterObject(this);
}
