#pragma once

#include "Platform/Mutex.h"

#include <cstdint>

// A byte ring shared by one writer thread and one reader thread. One byte always stays empty,
// so it holds at most size - 1 bytes. With an alignment of n, reads and writes move whole
// n-byte units only, so a stream of samples stays aligned when the ring overflows.
class RingBuffer
{
public:
    explicit RingBuffer(int size, int alignment = 1);
    ~RingBuffer();
    RingBuffer(const RingBuffer&) = delete;
    RingBuffer& operator=(const RingBuffer&) = delete;

    int Available();
    int FreeSpace();
    // Copies up to n bytes out; returns the count copied.
    int Read(void* destination, int n);
    // Stores up to n bytes; what does not fit is dropped. Returns the count stored.
    int Write(const void* source, int n);

private:
    Mutex m_lock{"ZVRingBufferMutex"};
    uint8_t* m_data = nullptr;
    int m_size = 0;
    int m_alignment = 1;
    int m_readIndex = 0;
    int m_writeIndex = 0;
};
