#pragma once

#include <cstdint>

class ZVObjectBase;

// A clean script-object world for one test: the collector switched on or off as asked, fresh
// name tables, a globals object, no instances. Everything it made is freed at the end.
class CObjectWorld
{
public:
    CObjectWorld(bool collectorOn, int32_t globals = 16, int32_t instanceVars = 16, bool withThread = false);
    ~CObjectWorld();
    CObjectWorld(const CObjectWorld&) = delete;
    CObjectWorld& operator=(const CObjectWorld&) = delete;

    ZVObjectBase* Globals() const;

private:
    bool m_savedGcOn;
    bool m_savedThreadMode;
};

// Heap bytes the allocator holds right now plus the bytes of value-node cells in use.
int64_t Test_ObjectMemoryBytes();
