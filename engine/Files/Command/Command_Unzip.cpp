#include "Files/IO/IO_Unzip.h"

#include "Files/Base/Console.h"
#include "Files/IO/LoadSave.h"

#include <zip.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {
// Longest "folder/name" path the file layer is given.
constexpr size_t kCommandUnzip_MaxPath = 1023;
constexpr size_t kCommandUnzip_ReadChunk = 64 * 1024;

// Reads an entry whole; the stated size only bounds the loop, so a damaged archive that
// claims more than it holds costs no more memory than it delivers.
bool CommandUnzip_ReadEntry(zip_t* archive, zip_uint64_t index, zip_uint64_t size, std::vector<uint8_t>& out)
{
    zip_file_t* file = zip_fopen_index(archive, index, 0);
    if (!file) return false;
    out.clear();
    bool full = true;
    while (out.size() < size) {
        const size_t want = size_t(std::min<zip_uint64_t>(size - out.size(), kCommandUnzip_ReadChunk));
        const size_t at = out.size();
        out.resize(at + want);
        const zip_int64_t got = zip_fread(file, out.data() + at, want);
        if (got <= 0) {
            out.resize(at);
            full = false;
            break;
        }
        out.resize(at + size_t(got));
    }
    if (!full) g_debugConsole->Output("read underflow detected\n");
    zip_fclose(file);
    return true;
}
}  // namespace

int Command_UnzipFile(const char* zipPath, const char* folder, char* names, int stride, int count)
{
    int error = 0;
    zip_t* archive = zipPath ? zip_open(zipPath, ZIP_RDONLY, &error) : nullptr;
    if (!archive) {
        g_debugConsole->Output("Unable to open %s for decompression\n", zipPath ? zipPath : "");
        return 0;
    }
    const zip_int64_t entries = zip_get_num_entries(archive, 0);
    std::vector<uint8_t> data;
    for (zip_int64_t i = 0; i < entries; ++i) {
        const zip_uint64_t index = zip_uint64_t(i);
        char* slot = names && i < count && stride > 0 ? names + size_t(i) * size_t(stride) : nullptr;
        if (slot) slot[0] = 0;
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME)) continue;
        // Mended: an entry may not write outside the target folder, and a name is never cut
        // into a different path.
        if (!LoadSave_IsContainedName(stat.name)) {
            g_debugConsole->Output("UNZIP: skipping entry outside the target folder: %s\n", stat.name);
            continue;
        }
        const std::string path = std::string(folder ? folder : "") + "/" + stat.name;
        if (path.size() > kCommandUnzip_MaxPath || (slot && path.size() > size_t(stride) - 1)) {
            g_debugConsole->Output("UNZIP: skipping entry whose name is too long: %s\n", stat.name);
            continue;
        }
        if (slot) {
            path.copy(slot, path.size());
            slot[path.size()] = 0;
        }
        const zip_uint64_t size = (stat.valid & ZIP_STAT_SIZE) ? stat.size : 0;
        if (size == 0) continue;
        if (!CommandUnzip_ReadEntry(archive, index, size, data)) continue;
        if (!File_WriteBlock(path.c_str(), data.data(), data.size()))
            g_debugConsole->Output("UNZIP: Failed to write compressed file entry :o\n");
    }
    zip_close(archive);
    return int(entries);
}
