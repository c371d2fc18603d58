/*
 * Turns the three chunks the loader keeps into maps searched by code index or instance id. Loading
 * empties the maps, then runs one reader per chunk; each reader walks its entries in file order
 * and stops at the first bad one, keeping those already stored. Line pairs are copied and sorted,
 * while source texts and names stay as pointers into the loaded image, which must outlive them.
 * The lookups only search the maps and give null for an unknown key.
 */
#include "Files/Debug/Debug_Info.h"

#include "Files/Base/Console.h"
#include "Files/Code/Code_Function.h"
#include "Files/Runner/Runner_ByteReader.h"
#include "Main/Quillborn_Settings.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {
struct TDebugInfoTable
{
    // Owns the entries that table.m_pairs points at, so it must not be resized once the table is
    // set.
    std::vector<TLineEntry> pairs;
    TLineTable table{};
};

struct TDebugInfoState
{
    // Held by pointer, so a table's address stays the same while the map grows.
    std::map<int32_t, std::unique_ptr<TDebugInfoTable>> tables;  // by code index
    std::map<int32_t, const char*> sources;                      // texts inside the debug image
    std::map<int32_t, const char*> instanceNames;
};

TDebugInfoState& DebugInfo()
{
    static TDebugInfoState state;
    return state;
}

// The chunk body a kept pointer starts, from its count word (4 bytes before it) to the
// chunk's end.
CByteReader DebugInfo_Chunk(const uint8_t* kept, size_t length, uint32_t& count)
{
    // An absent chunk leaves the count at zero, so the callers' loops never run.
    count = 0;
    if (!kept) return CByteReader(nullptr, 0);
    count = CByteReader::DecodeU32(kept - 4);
    return CByteReader(kept, length);
}

// A string of the file: u32 byte count with its NUL, then the bytes; the text must end with
// that NUL.
bool DebugInfo_Text(CByteReader& in, const char*& text)
{
    uint32_t n = 0;
    // The length is checked before the last byte is looked at: zero would index before the text.
    // "abc" is stored with a count of 4.
    if (!in.ReadU32(n) || n == 0 || n > in.Remaining()) return false;
    const auto* at = reinterpret_cast<const char*>(in.Data() + in.Pos());
    if (at[n - 1] != '\0') return false;
    text = at;
    return in.Skip(n);
}

void DebugInfo_ReadLines()
{
    uint32_t count = 0;
    CByteReader in = DebugInfo_Chunk(g_loader.debugInfo, g_loader.debugInfoSize, count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t index = 0, pairs = 0;
        // A pair takes 8 bytes, so 20 bytes left allow at most 2 pairs. Dividing avoids the
        // overflow of pairs * 8, and checking here keeps a damaged count from sizing the vector
        // and lets the reads below go unchecked.
        if (!in.ReadU32(index) || !in.ReadU32(pairs) || pairs > in.Remaining() / 8 || index > INT32_MAX) {
            g_debugConsole->Output("DBGI: entry %u runs past the end of the chunk\n", i);
            return;
        }
        auto t = std::make_unique<TDebugInfoTable>();
        t->pairs.resize(pairs);
        for (TLineEntry& p : t->pairs) {
            uint32_t offset = 0, position = 0;
            in.ReadU32(offset);
            in.ReadU32(position);
            // Capped before the cast: 0x80000000 becomes 2147483647, not a negative offset that
            // would sort first.
            p.m_codeOffset = int32_t(std::min<uint32_t>(offset, INT32_MAX));
            p.m_position = int32_t(std::min<uint32_t>(position, INT32_MAX));
        }
        // Orders pairs by code offset; those with equal offsets keep their file order.
        std::stable_sort(t->pairs.begin(), t->pairs.end(), [](const TLineEntry& a, const TLineEntry& b) {
            return a.m_codeOffset < b.m_codeOffset;
        });
        t->table.m_byteLength = int32_t(std::min<size_t>(pairs * sizeof(TLineEntry), INT32_MAX));
        t->table.m_pairs = t->pairs.data();
        // A repeated index replaces the earlier table and frees it.
        DebugInfo().tables[int32_t(index)] = std::move(t);
    }
}

void DebugInfo_ReadSources()
{
    uint32_t count = 0;
    CByteReader in = DebugInfo_Chunk(g_loader.debugScripts, g_loader.debugScriptsSize, count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t index = 0;
        const char* text = nullptr;
        if (!in.ReadU32(index) || !DebugInfo_Text(in, text) || index > INT32_MAX) {
            g_debugConsole->Output("SCPT: source %u runs past the end of the chunk\n", i);
            return;
        }
        DebugInfo().sources[int32_t(index)] = text;
    }
}

void DebugInfo_ReadInstances()
{
    CByteReader in(g_loader.debugInstances, g_loader.debugInstancesSize);
    for (uint32_t i = 0; i < g_loader.debugInstanceCount; ++i) {
        uint32_t id = 0;
        const char* name = nullptr;
        if (!in.ReadU32(id) || !DebugInfo_Text(in, name)) {
            g_debugConsole->Output("INST: name %u runs past the end of the chunk\n", i);
            return;
        }
        DebugInfo().instanceNames[int32_t(id)] = name;
    }
}
}  // namespace

void DebugInfo_Load()
{
    // The readers only add or overwrite, so entries of an earlier file would otherwise remain.
    DebugInfo_Free();
    DebugInfo_ReadLines();
    DebugInfo_ReadSources();
    DebugInfo_ReadInstances();
}

const TLineTable* DebugInfo_LineTable(int32_t codeIndex)
{
    const auto& tables = DebugInfo().tables;
    const auto it = tables.find(codeIndex);
    // Points into the stored table, so it is valid until that table is replaced or freed.
    return it == tables.end() ? nullptr : &it->second->table;
}

const char* DebugInfo_SourceText(int32_t codeIndex)
{
    const auto& sources = DebugInfo().sources;
    const auto it = sources.find(codeIndex);
    return it == sources.end() ? nullptr : it->second;
}

const char* DebugInfo_InstanceName(int32_t id)
{
    const auto& names = DebugInfo().instanceNames;
    const auto it = names.find(id);
    return it == names.end() ? nullptr : it->second;
}

void DebugInfo_Free()
{
    DebugInfo().tables.clear();
    // Only pointers are dropped here; the texts belong to the debug image.
    DebugInfo().sources.clear();
    DebugInfo().instanceNames.clear();
}
