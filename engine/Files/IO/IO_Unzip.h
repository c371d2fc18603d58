#pragma once

// Extracts every file of the archive at zipPath into folder (as "folder/name") and answers
// the number of entries, or 0 when the archive cannot be opened. For the first count entries
// "folder/name" is written into names at index x stride (stride bytes each, NUL-terminated).
// Entries whose name is absolute or climbs out of the folder, and names too long for a slot
// or a path, are skipped with a console line (their slot is left empty).
int Command_UnzipFile(const char* zipPath, const char* folder, char* names, int stride, int count);
