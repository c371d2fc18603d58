#include "Files/Command/Command_Unzip.h"

#include "Files/Base/Console.h"
#include "Files/IO/LoadSave.h"
#include "os/FileWrite.h"

#include <zip.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {
// Longest "folder/name" path the file layer is given.
constexpr size_t kCommandUnzip_MaxPath = 1023;
constexpr size_t kCommandUnzip_ReadChunk = 64 * 1024;

TUnzipLimits CommandUnzip_limits;

struct TCommandUnzipRun
{
    TCommandUnzipRun(const char* archive, const char* folder)
        : archiveName(archive), root(folder ? folder : "")
    {
    }
    const char* archiveName;
    const std::string root;
    uint64_t written = 0;  // bytes written for the archive so far
    bool stopped = false;  // the total limit was reached: nothing more is extracted
    std::vector<uint8_t> chunk;
};

// Whether the entry may be extracted at all, by its stated sizes; prints why not.
bool CommandUnzip_WithinLimits(TCommandUnzipRun& run, const zip_stat_t& stat)
{
    const TUnzipLimits& l = CommandUnzip_limits;
    const unsigned long long size = stat.size;
    if (stat.size > l.entryBytes) {
        g_debugConsole->Output(
            "UNZIP: %s: %s expands to %llu bytes, more than the %llu one entry may have; not "
            "extracted\n",
            run.archiveName, stat.name, size, (unsigned long long)l.entryBytes);
        return false;
    }
    const uint64_t packed = (stat.valid & ZIP_STAT_COMP_SIZE) ? std::max<uint64_t>(stat.comp_size, 1) : 1;
    if (stat.size > l.ratioFloor && stat.size / packed > l.ratio) {
        g_debugConsole->Output(
            "UNZIP: %s: %s expands to %llu bytes from %llu, more than %llu times; not "
            "extracted\n",
            run.archiveName, stat.name, size, (unsigned long long)packed, (unsigned long long)l.ratio);
        return false;
    }
    if (stat.size > l.totalBytes - std::min(run.written, l.totalBytes)) {
        g_debugConsole->Output(
            "UNZIP: %s: the archive expands to more than %llu bytes in all; %s and the "
            "entries after it are not extracted\n",
            run.archiveName, (unsigned long long)l.totalBytes, stat.name);
        run.stopped = true;
        return false;
    }
    return true;
}

enum class ECommandUnzipResult {
    Written,
    Refused,  // would go through a link already in the folder
    Failed,
};

// Streams the entry to root/name. The stated size bounds the loop, so a damaged archive that
// claims more than it holds costs no more than it delivers; a short read keeps what came.
// A file that cannot be written whole is deleted.
ECommandUnzipResult CommandUnzip_Extract(TCommandUnzipRun& run, zip_t* archive, const zip_stat_t& stat)
{
    CFolderFileWriter out;
    bool linkRefused = false;
    std::string why;
    if (!out.Open(run.root, stat.name, linkRefused, why)) {
        if (!linkRefused) {
            g_debugConsole->Output("UNZIP: Failed to write compressed file entry :o\n");
            return ECommandUnzipResult::Failed;
        }
        g_debugConsole->Output("UNZIP: %s: %s would be written through a link (%s); not extracted\n",
                               run.archiveName, stat.name, why.c_str());
        return ECommandUnzipResult::Refused;
    }
    zip_file_t* file = zip_fopen_index(archive, stat.index, 0);
    if (!file) {
        out.Discard();
        return ECommandUnzipResult::Failed;
    }
    run.chunk.resize(kCommandUnzip_ReadChunk);
    uint64_t done = 0;
    bool full = true, writeOk = true;
    while (done < stat.size) {
        const size_t want = size_t(std::min<uint64_t>(stat.size - done, kCommandUnzip_ReadChunk));
        const zip_int64_t got = zip_fread(file, run.chunk.data(), want);
        if (got <= 0) {
            full = false;
            break;
        }
        if (!out.Write(run.chunk.data(), size_t(got), why)) {
            writeOk = false;
            break;
        }
        done += uint64_t(got);
    }
    zip_fclose(file);
    run.written += done;
    if (!full) g_debugConsole->Output("read underflow detected\n");
    if (!writeOk || !out.Close(why)) {
        out.Discard();
        g_debugConsole->Output("UNZIP: Failed to write compressed file entry :o\n");
        return ECommandUnzipResult::Failed;
    }
    return ECommandUnzipResult::Written;
}
}  // namespace

TUnzipLimits Command_UnzipLimits()
{
    return CommandUnzip_limits;
}

void Command_UnzipSetLimits(const TUnzipLimits& limits)
{
    CommandUnzip_limits = limits;
}

int Command_UnzipFile(const char* zipPath, const char* folder, char* names, int stride, int count)
{
    int error = 0;
    zip_t* archive = zipPath ? zip_open(zipPath, ZIP_RDONLY, &error) : nullptr;
    if (!archive) {
        g_debugConsole->Output("Unable to open %s for decompression\n", zipPath ? zipPath : "");
        return 0;
    }
    TCommandUnzipRun run(zipPath, folder);
    const zip_int64_t entries = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < entries; ++i) {
        char* slot = names && i < count && stride > 0 ? names + size_t(i) * size_t(stride) : nullptr;
        if (slot) slot[0] = 0;
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (run.stopped || zip_stat_index(archive, zip_uint64_t(i), 0, &stat) != 0 ||
            !(stat.valid & ZIP_STAT_NAME))
            continue;
        // Mended: an entry may not write outside the target folder, and a name is never cut
        // into a different path.
        if (!LoadSave_IsContainedName(stat.name)) {
            g_debugConsole->Output("UNZIP: skipping entry outside the target folder: %s\n", stat.name);
            continue;
        }
        const std::string path = run.root + "/" + stat.name;
        if (path.size() > kCommandUnzip_MaxPath || (slot && path.size() > size_t(stride) - 1)) {
            g_debugConsole->Output("UNZIP: skipping entry whose name is too long: %s\n", stat.name);
            continue;
        }
        if (slot) {
            path.copy(slot, path.size());
            slot[path.size()] = 0;
        }
        if (!(stat.valid & ZIP_STAT_SIZE) || stat.size == 0) continue;
        // Mended: an archive may not expand without bound, nor write through a symbolic link
        // that is already in the folder; such an entry's slot is emptied again. A write that
        // fails keeps its name, as it always has.
        if (!CommandUnzip_WithinLimits(run, stat) ||
            CommandUnzip_Extract(run, archive, stat) == ECommandUnzipResult::Refused)
            if (slot) slot[0] = 0;
    }
    zip_close(archive);
    return int(entries);
}
