#pragma once

#include <cstdint>

class CRoom;
class CInstance;

// A layer of a room, as far as the instance code looks at it.
class CLayer
{
public:
    int32_t m_id = 0;
    bool m_deleting = false;  // being removed; no longer found for instances
};

// The room's layer with that id, or null.
CLayer* Layer_GetFromID(CRoom* room, int32_t id);
// Takes the instance off its layer, or only clears its layer flag and id when it is on none.
void Layer_RemoveInstance(CRoom* room, CInstance* instance);
// Puts the instance on the layer: sets its on-layer flag and stores the layer id.
void Layer_AddInstanceToLayer(CRoom* room, CLayer* layer, CInstance* instance);
