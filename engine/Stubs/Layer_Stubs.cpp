#include "Stubs/Layer_Stubs.h"

#include "Files/Object/Instance_Class.h"

#include <map>
#include <memory>

// TODO(layers issue): layers of the room with their elements; these keep a flat set by id.
namespace {
std::map<int32_t, std::unique_ptr<CLayer>>& LayerStubs_Layers()
{
    static auto* layers = new std::map<int32_t, std::unique_ptr<CLayer>>();
    return *layers;
}
}  // namespace

CLayer* LayerStubs_Add(int32_t id)
{
    auto layer = std::make_unique<CLayer>();
    layer->m_id = id;
    CLayer* raw = layer.get();
    LayerStubs_Layers()[id] = std::move(layer);
    return raw;
}

void LayerStubs_Reset()
{
    LayerStubs_Layers().clear();
}

CLayer* Layer_GetFromID(CRoom*, int32_t id)
{
    auto found = LayerStubs_Layers().find(id);
    return found == LayerStubs_Layers().end() ? nullptr : found->second.get();
}

void Layer_RemoveInstance(CRoom*, CInstance* instance)
{
    instance->m_instanceFlags &= ~kInstanceFlagOnLayer;
    instance->m_layerId = -1;
}

void Layer_AddInstanceToLayer(CRoom*, CLayer* layer, CInstance* instance)
{
    instance->m_instanceFlags |= kInstanceFlagOnLayer;
    instance->m_layerId = layer->m_id;
}
