#pragma once

#include "Files/Runner/Runner_ByteReader.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

struct RValue;

// The remote debugger's wire (docs/debugger.md): little-endian fields, strings as a u32 byte
// count that includes the NUL, then the bytes and the NUL. Replies are built in a byte vector
// and sent with one write; requests are read through a bounds-checked reader.

constexpr uint32_t kDebugTag = 0xBE11C0DEu;
constexpr uint32_t kDebugHeaderWord = 44;
constexpr size_t kDebugRequestHeader = 16;  // tag, 44, total length, command
// The longest string a request may carry (the packet splitter caps whole packets).
constexpr uint32_t kDebugMaxString = 1u << 20;
// The most a reply grows to: the items a request asks for past it are left out (the counts
// say how many were sent), so a short request naming big things many times cannot take the
// game's memory. Room for a 4096 x 4096 texture.
constexpr size_t kDebugMaxReply = size_t(96) << 20;
// Tests: a smaller limit (0: back to kDebugMaxReply).
void Debug_SetReplyLimitForTest(size_t bytes);
size_t Debug_ReplyLimit();

class CDebugWriter
{
public:
    explicit CDebugWriter(std::vector<uint8_t>& out) : m_out(out) {}
    void U8(uint8_t v) { m_out.push_back(v); }
    void U16(uint16_t v);
    void U32(uint32_t v);
    void S32(int32_t v) { U32(uint32_t(v)); }
    void U64(uint64_t v);
    void F32(float v);
    void F64(double v);
    void Raw(const void* bytes, size_t n);
    // A missing text is sent as "<null>".
    void String(const char* text);
    void String(const char* text, size_t length);
    void Pointer(const void* p) { U64(uint64_t(reinterpret_cast<uintptr_t>(p))); }
    size_t Pos() const { return m_out.size(); }
    // Writes a u32 that is known only later: 0 now, its offset returned for PatchU32.
    size_t Reserve32();
    void PatchU32(size_t at, uint32_t v);
    std::vector<uint8_t>& Bytes() { return m_out; }
    // The reply has reached its limit: no further item goes in.
    bool Full() const { return m_out.size() >= Debug_ReplyLimit(); }
    // Whether n more bytes keep the reply within its limit.
    bool Fits(size_t n) const { return n <= Debug_ReplyLimit() && m_out.size() <= Debug_ReplyLimit() - n; }

private:
    std::vector<uint8_t>& m_out;
};

// A request's fields. Every read fails (false, output untouched) rather than step past the
// packet, and a failed read leaves the reader failed, so a loop over a count that runs past
// the packet stops at the first item that is not there.
class CDebugRequest
{
public:
    CDebugRequest(const uint8_t* data, size_t size) : m_in(data, size) {}
    bool U32(uint32_t& v) { return Ok(m_in.ReadU32(v)); }
    bool S32(int32_t& v) { return Ok(m_in.ReadI32(v)); }
    bool U64(uint64_t& v) { return Ok(m_in.ReadU64(v)); }
    bool F64(double& v);
    bool Bytes(void* out, size_t n) { return Ok(m_in.ReadRaw(out, n)); }
    // A string: its count (the NUL included, at most kDebugMaxString) and bytes; the text
    // is what comes before the first NUL.
    bool String(std::string& out);
    bool Skip(size_t n) { return Ok(m_in.Skip(n)); }
    size_t Remaining() const { return m_failed ? 0 : m_in.Remaining(); }
    size_t Pos() const { return m_in.Pos(); }
    bool Failed() const { return m_failed; }
    // A count of items of at least itemBytes each: false when the rest of the packet cannot
    // hold that many (so no loop ever runs longer than the packet allows).
    bool Count(uint32_t& n, size_t itemBytes);

private:
    bool Ok(bool ok)
    {
        if (!ok) m_failed = true;
        return ok && !m_failed;
    }
    CByteReader m_in;
    bool m_failed = false;
};

// The arrays and objects whose addresses the link has sent since the game last ran: only
// those are looked into when the client names an address (so a stale or made-up one is
// answered like a null one). Cleared whenever game code may have run since they were sent.
class CDebugSentAddresses
{
public:
    void Add(const void* p) { m_sent.insert(p); }
    bool Has(const void* p) const { return p && m_sent.count(p) != 0; }
    void Clear() { m_sent.clear(); }
    size_t Size() const { return m_sent.size(); }

private:
    std::unordered_set<const void*> m_sent;
};
CDebugSentAddresses& Debug_SentAddresses();

// The kind word, then by kind: f64 (real, bool), string, u64 address (array, pointer,
// object), s32 (int32), u64 (int64), nothing for the others.
void Debug_WriteValue(CDebugWriter& w, const RValue& value);
