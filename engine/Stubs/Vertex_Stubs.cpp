/*
 * Answers every buffer lookup with null, whatever index is passed.
 */
#include "Stubs/Vertex_Stubs.h"

TVertexBufferInfo* Vertex_GetBuffer(int)
{
    return nullptr;
}
