/*
 * Sets up global collector and variable state for one test and puts the saved collector flag and
 * thread mode back afterwards. The constructor shuts the collector down before changing its mode,
 * then builds the name tables before the globals object.
 */
#include "support/Test_Objects.h"

#include "Files/Code/Code_GC.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_Variable.h"
#include "Main/Quillborn_Settings.h"
#include "Platform/MemoryManager.h"

CObjectWorld::CObjectWorld(bool collectorOn, int32_t globals, int32_t instanceVars, bool withThread)
    : m_savedGcOn(g_loader.gcOn), m_savedThreadMode(GC_GetThreadMode())
{
    GC_Shutdown();
    g_loader.gcOn = collectorOn;
    GC_SetThreadMode(withThread);
    Variable_InitNameTables(globals, instanceVars);
    Variable_ResetFlagTable(10000);
    // The thread starts with the globals object only in thread mode.
    if (!withThread) g_loader.gcOn = false;
    Variable_CreateGlobalObject(globals);
    g_loader.gcOn = collectorOn;
    // This globals object was made with the collector flag off, so it is entered by hand:
    // generation 3's range is widened to its slot and the object is remembered there.
    if (collectorOn && !withThread) {
        GC_WidenRange(3, g_globalObject->m_gcSlot);
        GC_Generation(3).AddToRememberedSet(g_globalObject);
    }
}

CObjectWorld::~CObjectWorld()
{
    GC_Shutdown();
    Variable_FreeNameTables();
    g_loader.gcOn = m_savedGcOn;
    GC_SetThreadMode(m_savedThreadMode);
}

ZVObjectBase* CObjectWorld::Globals() const
{
    return g_globalObject;
}

int64_t Test_ObjectMemoryBytes()
{
    // Each value-node cell in use counts as 16 bytes, so 10 cells add 160.
    return MemoryManager::TotalHeapBytes() + int64_t(ValueNode_Stats().poolInUse) * 16;
}
