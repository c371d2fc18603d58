#pragma once

#include <cstdint>

// The base of script objects and instances. Only what the value layer needs stands here so
// far; the object runtime fills in the properties and the collector's bookkeeping.

enum ObjectKind : int32_t {
    OBJECT_KIND_PLAIN = 0,
    OBJECT_KIND_INSTANCE = 1,
    OBJECT_KIND_ACCESSOR = 2,
    OBJECT_KIND_SCRIPTREF = 3,
};

class ZVObjectBase
{
public:
    ZVObjectBase() = default;
    virtual ~ZVObjectBase() = default;
    ZVObjectBase(const ZVObjectBase&) = delete;
    ZVObjectBase& operator=(const ZVObjectBase&) = delete;

    int32_t m_objectKind = OBJECT_KIND_PLAIN;
    const char* m_className = "Object";
    uint32_t m_printMark = 0;  // visit mark of the value printer
};

// A function or method value bound to a script or built-in.
class CScriptRef : public ZVObjectBase
{
public:
    CScriptRef()
    {
        m_objectKind = OBJECT_KIND_SCRIPTREF;
        m_className = "Function";
    }
};

// A new object with the default slot count, owned by the collector.
ZVObjectBase* ZVObjectBase_Alloc();
CScriptRef* CScriptRef_Alloc();
