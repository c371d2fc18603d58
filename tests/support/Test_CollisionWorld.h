#pragma once

#include "support/Test_Objects.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CInstance;
class CObject;

// A room's worth of objects, sprites and instances for collision tests, with collision
// tracking switched on or off. Collision events it binds log "<self id>-<other id> " into
// Log(). Everything is freed, and the tree reset, at the end.
class CCollisionWorld
{
public:
    explicit CCollisionWorld(bool tracking);
    ~CCollisionWorld();
    CCollisionWorld(const CCollisionWorld&) = delete;
    CCollisionWorld& operator=(const CCollisionWorld&) = delete;

    // A sprite of one frame whose box fills w x h, with its origin at (ox, oy).
    int AddSprite(int w, int h, int ox = 0, int oy = 0, bool rotatedRect = false, bool precise = false);
    // An object with collisions enabled.
    CObject* AddObject(const char* name, int sprite, bool solid = false, int32_t parent = -100);
    // A Collision event of object with other that logs the pair (then runs extra, when given).
    void OnCollision(CObject* object, int32_t other, void (*extra)(CInstance*, CInstance*) = nullptr);
    // Starts the game in an empty room once the objects are in (the event lists and the
    // pair table are built then).
    void Ready();
    // An instance as the room makes one: listed, its box computed and entered in the tree.
    CInstance* Add(CObject* object, float x, float y);
    // Destroys and frees the instance now.
    void Free(CInstance* instance);
    // The room's active instances, in list order.
    std::vector<CInstance*> Instances() const;
    std::string& Log();

private:
    CObjectWorld m_world;
    bool m_savedTracking;
};
