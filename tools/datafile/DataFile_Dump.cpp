/*
 * Turns the bytes of a chunked container into a text listing without knowing the record layout of
 * its chunks. The main loop walks the chunk headers and finds by trial whether a payload reads as
 * a list of offsets. Where it does, the first word of each record is followed as the offset of its
 * name. Offsets count from the start of the whole buffer, not from the chunk.
 */
#include "datafile/DataFile_Dump.h"

#include <cstring>

namespace {
bool Dump_U32(const std::vector<uint8_t>& f, uint64_t at, uint32_t& v)
{
    if (at + 4 > f.size()) return false;
    std::memcpy(&v, f.data() + at, 4);
    return true;
}

// A stored text: its length in the 4 bytes before the offset and a terminating 0.
bool Dump_Text(const std::vector<uint8_t>& f, uint32_t at, std::string& text)
{
    uint32_t length = 0;
    // Testing at first keeps at - 4 from wrapping, and >= leaves room for the terminator: with at
    // 100 and length 5 the zero sits at 105.
    if (at < 4 || !Dump_U32(f, at - 4, length) || uint64_t(at) + length >= f.size() || f[at + length] != 0)
        return false;
    text.assign(reinterpret_cast<const char*>(f.data() + at), length);
    // The cast lets bytes above 127 through; as signed chars they would compare below 32.
    for (char c : text)
        if (static_cast<unsigned char>(c) < 32) return false;
    return true;
}

// The entries of a list at payload position at: a count, then that many offsets into the
// chunk (0: an empty slot). False when the words there cannot be a list.
bool Dump_List(const std::vector<uint8_t>& f, uint32_t begin, uint32_t end, uint32_t at,
               std::vector<uint32_t>& entries)
{
    entries.clear();
    uint32_t count = 0;
    if (!Dump_U32(f, at, count) || count > (end - at) / 4) return false;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t e = 0;
        Dump_U32(f, at + 4 + 4ull * i, e);
        if (e != 0 && (e < begin || e >= end)) return false;
        entries.push_back(e);
    }
    return true;
}
}  // namespace

bool DataFile_Dump(const std::vector<uint8_t>& f, std::string& out, std::string& why)
{
    out.clear();
    uint32_t formLength = 0;
    if (f.size() < 8 || std::memcmp(f.data(), "FORM", 4) != 0 || !Dump_U32(f, 4, formLength) ||
        uint64_t(formLength) + 8 > f.size()) {
        why = "not a data file (no FORM container of its stated length)";
        return false;
    }
    const uint64_t formEnd = uint64_t(formLength) + 8;
    for (uint64_t at = 8; at < formEnd;) {
        uint32_t length = 0;
        if (at + 8 > formEnd || !Dump_U32(f, at + 4, length) || at + 8 + length > formEnd) {
            // out keeps the lines of the chunks before the damaged one.
            why = "chunk header at " + std::to_string(at) + " runs past the container";
            return false;
        }
        const std::string tag(reinterpret_cast<const char*>(f.data() + at), 4);
        const uint32_t begin = uint32_t(at + 8), end = uint32_t(at + 8 + length);
        out += tag + " at " + std::to_string(begin) + " size " + std::to_string(length);
        // Records are lists of offsets, some behind a small version word.
        std::vector<uint32_t> entries;
        uint32_t first = 0;
        Dump_U32(f, begin, first);
        // A first word of 1 or 2 may also be a plain count, so this reading must hold as a whole.
        // With begin 1000, length 24 and words 1, 1008, it takes 1008 as a count, above 20 / 4,
        // and fails; the plain reading then finds one entry.
        const bool versioned =
            length >= 8 && first >= 1 && first <= 2 && Dump_List(f, begin, end, begin + 4, entries);
        const bool list = tag != "STRG" && tag != "GEN8" && tag != "OPTN" && length >= 4 &&
                          (versioned || Dump_List(f, begin, end, begin, entries));
        if (list) {
            out += " entries " + std::to_string(entries.size()) + "\n";
            for (size_t i = 0; i < entries.size(); ++i) {
                std::string name = "-";
                uint32_t nameAt = 0;
                // Dump_Text can fill name and still fail, in which case "?" replaces it.
                if (entries[i] != 0)
                    name = Dump_U32(f, entries[i], nameAt) && Dump_Text(f, nameAt, name) ? name
                                                                                         : std::string("?");
                out += "  " + std::to_string(i) + " " + name + "\n";
            }
        } else {
            out += "\n";
        }
        at = end;
    }
    return true;
}
