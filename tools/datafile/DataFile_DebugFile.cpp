/*
 * Builds the debug information file for a bytecode program and derives its name. One pass over the
 * entries collects line tables and source texts side by side, leaving out entries without lines.
 * The counts are known only after that pass, so each payload is put together afterwards as a count
 * followed by its collected records, wrapped in a tagged chunk, and the chunks are placed in a
 * FORM container.
 */
#include "datafile/DataFile_DebugFile.h"

#include <algorithm>
#include <map>

namespace {
void DebugFile_U32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// A string of the file: u32 byte count with the NUL, the bytes, the NUL.
void DebugFile_Text(std::vector<uint8_t>& out, const std::string& text)
{
    DebugFile_U32(out, uint32_t(text.size() + 1));
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

// The array type takes a four-letter literal with its NUL; only the four letters are written.
void DebugFile_Chunk(std::vector<uint8_t>& out, const char (&tag)[5], const std::vector<uint8_t>& payload)
{
    out.insert(out.end(), tag, tag + 4);
    DebugFile_U32(out, uint32_t(payload.size()));
    out.insert(out.end(), payload.begin(), payload.end());
}

// An entry's source text: lines 1 to its last, each ended by a newline, and where each begins.
std::string DebugFile_Source(const TBytecodeEntry& e, std::map<int32_t, uint32_t>& starts)
{
    std::string text;
    // The map is ordered by line number, so its last key is the highest line; 0 makes the loop
    // below do nothing.
    const int32_t last = e.lineTexts.empty() ? 0 : e.lineTexts.rbegin()->first;
    for (int32_t n = 1; n <= last; ++n) {
        starts[n] = uint32_t(text.size());
        const auto it = e.lineTexts.find(n);
        if (it != e.lineTexts.end()) text += it->second;
        text += '\n';
    }
    return text;
}
}  // namespace

bool DataFile_BuildDebugFile(const TBytecodeProgram& program,
                             const std::vector<std::pair<int32_t, std::string>>& instanceNames,
                             std::vector<uint8_t>& out)
{
    out.clear();
    const std::vector<uint32_t> base = DataFile_BytecodeBufferOffsets(program);
    std::vector<uint8_t> lines, sources, instances;
    uint32_t entries = 0;
    for (size_t i = 0; i < program.entries.size(); ++i) {
        const TBytecodeEntry& e = program.entries[i];
        if (e.lines.empty()) continue;
        ++entries;
        std::map<int32_t, uint32_t> starts;
        const std::string text = DebugFile_Source(e, starts);
        // The index in the program, not the running count, since skipped entries leave gaps.
        DebugFile_U32(lines, uint32_t(i));
        DebugFile_U32(lines, uint32_t(e.lines.size()));
        for (const TBytecodeLine& l : e.lines) {
            // Moves the offset from the entry's own code to its place among all the buffers.
            DebugFile_U32(lines, base[i] + l.at);
            DebugFile_U32(lines, starts[l.line]);
        }
        DebugFile_U32(sources, uint32_t(i));
        DebugFile_Text(sources, text);
    }
    // out was cleared at the top, so it is empty on this path.
    if (entries == 0) return false;
    for (const auto& [id, name] : instanceNames) {
        DebugFile_U32(instances, uint32_t(id));
        DebugFile_Text(instances, name);
    }
    std::vector<uint8_t> body;
    std::vector<uint8_t> counted;
    DebugFile_U32(counted, entries);
    counted.insert(counted.end(), lines.begin(), lines.end());
    DebugFile_Chunk(body, "DBGI", counted);
    counted.clear();
    DebugFile_U32(counted, entries);
    counted.insert(counted.end(), sources.begin(), sources.end());
    DebugFile_Chunk(body, "SCPT", counted);
    counted.clear();
    DebugFile_U32(counted, uint32_t(instanceNames.size()));
    counted.insert(counted.end(), instances.begin(), instances.end());
    DebugFile_Chunk(body, "INST", counted);
    out = {'F', 'O', 'R', 'M'};
    // The length leaves out the eight bytes of FORM and the length itself.
    DebugFile_U32(out, uint32_t(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return true;
}

std::string DataFile_DebugFilePath(const std::string& path)
{
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of('/');
    // A dot counts only behind the last slash: "out/game.win" gives "out/game.zvdebug", but
    // "games.v2/demo" keeps its whole path and becomes "games.v2/demo.zvdebug".
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExtension ? path.substr(0, dot) : path) + ".zvdebug";
}
