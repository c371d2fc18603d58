/*
 * Fills a growable buffer with given bytes and rewinds it for reading.
 */
#include "support/Test_Buffer.h"

CTestBuffer::CTestBuffer(const uint8_t* data, size_t size) : Buffer_Standard(int32_t(size), BUFFER_GROW, 1)
{
    WriteBlock(data, 1, int32_t(size));
    Seek(0, 0);
}
