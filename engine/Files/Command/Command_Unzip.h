#pragma once

#include <cstdint>

// Extracts every file of the archive at zipPath into folder (as "folder/name") and answers
// the number of entries, or 0 when the archive cannot be opened. For the first count entries
// "folder/name" is written into names at index x stride (stride bytes each, NUL-terminated).
// Entries whose name is absolute or climbs out of the folder, names too long for a slot or a
// path, entries that would be written through a symbolic link in the folder, and entries
// past the size limits below are skipped with a console line naming the archive (their slot
// is left empty). Entries are streamed to disk; a file cut short by a limit is deleted.
int Command_UnzipFile(const char* zipPath, const char* folder, char* names, int stride, int count);

// How far an archive may expand. An entry past entryBytes, or one that expands more than
// ratio times its compressed size once it is past ratioFloor bytes, is not extracted; once
// the archive has written totalBytes, the remaining entries are not extracted either.
struct TUnzipLimits
{
    uint64_t entryBytes = uint64_t(256) << 20;
    uint64_t totalBytes = uint64_t(512) << 20;
    uint64_t ratio = 100;
    uint64_t ratioFloor = uint64_t(1) << 20;
};
TUnzipLimits Command_UnzipLimits();
// Tests lower the limits to keep their archives small.
void Command_UnzipSetLimits(const TUnzipLimits& limits);
