#pragma once

#include <cstdint>

// A growable block of little-endian bytes with a read/write position: the byte records of
// the data-structure texts, legacy sound files and other in-memory records. Reads at or
// past the end answer 0 and leave the position; writes grow the block (doubling).
class MemoryStream
{
public:
    // n zero bytes (none for 0), position 0.
    explicit MemoryStream(uint64_t initialSize = 0);
    ~MemoryStream();
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    // Frees owned data (an external block is left to its owner); the position stays.
    void FreeData();
    // Reads the given memory from now on (position 0); the external flag is left as it is.
    void SetData(void* data, uint64_t size);
    // Copies (or, external, views) bytes of source at its position; answers the bytes taken.
    uint64_t InitFrom(MemoryStream* source, uint64_t count, bool external);

    uint8_t* GetData() const { return m_data; }
    uint32_t GetSize() const { return static_cast<uint32_t>(m_size); }
    uint32_t GetPosition() const { return static_cast<uint32_t>(m_position); }
    void SetPosition(uint64_t p) { m_position = p; }
    // origin 0 start, 1 current, 2 end; any other origin leaves the position.
    uint32_t Seek(int64_t offset, int origin);

    uint64_t Read(void* destination, int64_t n);
    int32_t ReadInt32();
    int64_t ReadInt64();
    double ReadDouble();
    // An int32 length, then that many bytes into a new NUL-terminated engine block (*text,
    // null for length 0); answers the bytes read. Only the bytes present are allocated.
    int32_t ReadString(char** text);

    int64_t Write(const void* source, int64_t n);
    void WriteInt32(int32_t v);
    void WriteInt64(int64_t v);
    void WriteDouble(double v);
    void WriteString(const char* text);

    // The leading run of hexadecimal pairs becomes the data, position 0; "" changes nothing.
    void LoadHex(const char* text);
    // The bytes before the position as upper-case hex in a new engine block; null at 0.
    char* ToHex() const;
    // The file from the save area, else the program folder, without its first skip bytes.
    void LoadFromFile(const char* name, int32_t skip);
    // Undoes the data file's byte scrambling of script texts from start for count bytes
    // (to the end when count <= 0).
    void Unscramble(uint32_t seed, int32_t start, int32_t count);

    bool m_external = false;
    uint64_t m_size = 0;
    uint64_t m_position = 0;
    uint8_t* m_data = nullptr;

private:
    // Room for n bytes at the position; false when the block could not grow.
    bool Reserve(uint64_t n);
};

// The byte permutation that scrambles script texts for a seed (the data-file writer applies
// it; Unscramble applies its inverse).
void Support_ScrambleTable(uint32_t seed, uint8_t table[256]);

// Inflates the zlib data at the source's position (an int32 length first; 0 means the whole
// source) into a new stream at position 0, owned by the caller; null on any error.
MemoryStream* ZDecompressStream(MemoryStream* source);
