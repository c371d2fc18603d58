#pragma once

#include <cstddef>
#include <string>

// A file written inside a folder that the game names, where the folder's contents may come
// from outside (an archive, a download): nothing is ever written through a symbolic link
// found below the folder. Any thread; every call blocks on the file system.
class CFolderFileWriter
{
public:
    CFolderFileWriter() = default;
    ~CFolderFileWriter();  // closes a file still open, keeping it
    CFolderFileWriter(const CFolderFileWriter&) = delete;
    CFolderFileWriter& operator=(const CFolderFileWriter&) = delete;

    // Creates or truncates root/relative for writing, making root and the missing folders of
    // relative ('/' separates; "." and ".." are resolved and may not climb above root). root
    // itself is followed as given. Refused, with linkRefused set, when a folder part of
    // relative or the file itself is a symbolic link, or the file has another hard link. An
    // existing file that is not a plain file (a FIFO, a device) is refused too, without
    // blocking. False with the reason on any failure; nothing is left open then.
    bool Open(const std::string& root, const std::string& relative, bool& linkRefused, std::string& why);
    // Writes all of data; false with the reason when it cannot.
    bool Write(const void* data, size_t size, std::string& why);
    // Closes the file; false with the reason when the data could not be completed.
    bool Close(std::string& why);
    // Closes the file and deletes it (a partial file that must not stay).
    void Discard();

private:
    int m_folder = -1;  // the file's folder, held open so that the name cannot be redirected
    int m_file = -1;
    std::string m_name;  // the file's name in that folder
};

// A whole file root/relative replaced so that it is never seen half written: the bytes go to a
// new temporary file in the same folder (created exclusively, never through a link) and, once
// all are there, are flushed to the disk and the temporary file is renamed over the target. A
// symbolic link at the target is itself replaced, never followed. The missing folders of
// relative are made; a folder part of relative that is a symbolic link is refused (root itself
// is followed as given). '/' separates; "." and ".." are resolved and may not climb above
// root. Until Commit succeeds the target is as it was. Any thread, one at a time per object;
// every call blocks on the file system.
class CFileReplacer
{
public:
    CFileReplacer() = default;
    ~CFileReplacer();  // discards what was not committed
    CFileReplacer(const CFileReplacer&) = delete;
    CFileReplacer& operator=(const CFileReplacer&) = delete;

    // Makes the temporary file; false with the reason when the target's folder cannot be
    // reached or the file cannot be made (nothing stays then).
    bool Begin(const std::string& root, const std::string& relative, std::string& why);
    // Appends data to the temporary file; false with the reason when it cannot.
    bool Write(const void* data, size_t size, std::string& why);
    // Flushes the temporary file and renames it over the target; false with the reason when
    // that fails, and the temporary file is then gone.
    bool Commit(std::string& why);
    // Closes and deletes the temporary file; the target stays as it was.
    void Discard();
    bool IsOpen() const { return m_file >= 0; }

private:
    int m_folder = -1;  // the target's folder, held open so that the name cannot be redirected
    int m_file = -1;
    std::string m_name, m_temp;  // the target's and the temporary file's names in that folder
};

// Replaces the whole file root/relative with size bytes of data, as CFileReplacer does. False
// with the reason on any failure; the target is then as it was and no temporary file stays.
// Any thread.
bool FileWrite_ReplaceWhole(const std::string& root, const std::string& relative, const void* data,
                            size_t size, std::string& why);
// The temporary files of CFileReplacer and FileWrite_ReplaceWhole are named
// ".zvtmp-<process id>-<count>". Whether name (a last part, no folder) is such a name.
bool FileWrite_IsTemporaryName(const std::string& name);
// Removes, in folder and in every folder below it (links never followed, at most 256 levels),
// the temporary files that a process killed during a replacing write left:
// those whose process no longer runs. The files of a process that still runs (another copy of
// the game writing now) stay, and so does every other file. The number removed. Any thread;
// blocks on the file system.
int FileWrite_RemoveStaleTemporaries(const std::string& folder);
// Tests only: makes the next writes of FileWrite_ReplaceWhole fail once this many bytes of a
// file have been written, as a full disk would; a negative count (the start value) turns it off.
void FileWrite_SetFailAfterBytesForTest(long long bytes);
