#pragma once

#include <cstdint>

// A vertex buffer as the buffer built-ins copy from it.
struct TVertexBufferInfo
{
    uint8_t* data = nullptr;
    int32_t vertexCount = 0;
    bool frozen = false;
    int32_t format = -1;  // vertex format id; -1 none
};
// The vertex buffer at index, or null when the index names none.
// TODO(the surfaces-and-GPU issue): vertex buffers; until then no index names one.
TVertexBufferInfo* Vertex_GetBuffer(int index);
