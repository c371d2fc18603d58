/*
 * Moves bytes between one writer and one reader through a fixed block used as a circle. Write
 * advances only the write index and Read only the read index, both modulo the size, and each index
 * is touched under the lock. Equal indices mean empty.
 */
#include "Files/Sound/ZVOpenAL/RingBuffer.h"

#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cstring>

RingBuffer::RingBuffer(int size, int alignment)
    : m_size(std::max(size, 1)), m_alignment(std::max(alignment, 1))
{
    m_data = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(m_size), "RingBuffer", 10, true));
}

RingBuffer::~RingBuffer()
{
    MemoryManager::Free(m_data);
}

int RingBuffer::Available()
{
    MutexLock lock(m_lock);
    return (m_writeIndex + m_size - m_readIndex) % m_size;
}

int RingBuffer::FreeSpace()
{
    MutexLock lock(m_lock);
    // The extra -1 keeps a full ring from looking empty: with size 8 and both indices at 0, 7
    // bytes are free.
    return (m_readIndex + m_size - m_writeIndex - 1) % m_size;
}

int RingBuffer::Read(void* destination, int n)
{
    if (!destination || n <= 0 || !m_data) return 0;
    // The count may be stale once the lock is retaken, but only the reader shrinks it, so those
    // bytes are still there.
    const int available = Available();
    MutexLock lock(m_lock);
    int c = std::min(available, n);
    c -= c % m_alignment;
    const int first = std::min(c, m_size - m_readIndex);
    std::memcpy(destination, m_data + m_readIndex, size_t(first));
    std::memcpy(static_cast<uint8_t*>(destination) + first, m_data, size_t(c - first));
    m_readIndex = (m_readIndex + c) % m_size;
    return c;
}

int RingBuffer::Write(const void* source, int n)
{
    if (!source || n <= 0 || !m_data) return 0;
    const int space = FreeSpace();
    MutexLock lock(m_lock);
    int c = std::min(space, n);
    c -= c % m_alignment;  // a partial sample would shift every later one by a byte
    // The copy splits at the end of the block: size 8, index 6 and 5 bytes give 2 at the end, 3 at
    // the start, and a new index of 3.
    const int first = std::min(c, m_size - m_writeIndex);
    std::memcpy(m_data + m_writeIndex, source, size_t(first));
    std::memcpy(m_data, static_cast<const uint8_t*>(source) + first, size_t(c - first));
    m_writeIndex = (m_writeIndex + c) % m_size;
    return c;
}
