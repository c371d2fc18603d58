/*
 * Gives game code file handles that work wholly in memory. Opening loads the whole file into a
 * growing buffer, or starts an empty one; reads, writes and seeks then move that buffer's
 * position, and its used size serves as the end of the file. Nothing reaches the disk before
 * LoadSave_FileClose, which saves the whole buffer under the name given at opening, so a failed
 * save shows only in its result. Apart from closing, the functions that take a handle expect a
 * valid one.
 */
#include "Files/IO/LoadSaveFOpen.h"

#include "Files/Buffer/Buffer_Class.h"
#include "Files/IO/LoadSave.h"
#include "Platform/MemoryManager.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
// A grow buffer of alignment 1 holding size bytes of block (adopted), all of them used.
IBuffer* LoadSaveFOpen_Adopt(char* block, size_t size)
{
    // The block belongs to this function from the call on, so a refused one is freed here. Buffer
    // sizes are 32-bit, hence the limit.
    if (!block || size > size_t(INT32_MAX)) {
        if (block) MemoryManager::Free(block);
        return nullptr;
    }
    IBuffer* buffer = new Buffer_Standard(block, int32_t(size), BUFFER_GROW, 1, true);
    // Reading, end-of-file tests and saving here go by UsedSize, so the loaded bytes have to count
    // as used.
    buffer->MarkUsed(int64_t(size));
    return buffer;
}

int32_t LoadSaveFOpen_Position(const OpenFile* file)
{
    return file->buffer->Tell();
}

// Takes 64 bits so that callers can add to a position without overflow, then limits the result to
// 0..INT32_MAX. The end of the file is not a limit here, so readers check against the used size
// themselves.
void LoadSaveFOpen_SetPosition(OpenFile* file, int64_t at)
{
    if (at < 0) at = 0;
    if (at > INT32_MAX) at = INT32_MAX;
    file->buffer->Seek(0, int32_t(at));
}
}  // namespace

// The mode's letters are gathered in any order and unknown ones, such as 'b', are ignored. "r+"
// sets reads and writes, "a" sets all three flags, and "w+" sets only writes, so it begins with an
// empty buffer.
OpenFile* LoadSave_FileOpen(const char* path, const char* mode)
{
    if (!path || !*path || !mode) return nullptr;
    bool reads = false, writes = false, appends = false, text = false;
    for (const char* m = mode; *m; ++m) {
        switch (*m) {
            case 'r':
                reads = true;
                break;
            case 'w':
                writes = true;
                break;
            case 'a':
                reads = writes = appends = true;
                break;
            case '+':
                writes = true;
                break;
            case 't':
                text = true;
                break;
            default:
                break;
        }
    }
    // "w" without "r", "a" or "+" starts empty; "r+" and "rw" keep the file's bytes.
    const bool truncates = std::strchr(mode, 'w') && !reads;
    IBuffer* buffer = nullptr;
    if (reads && !truncates) {
        // The save-area copy first: a resolved save-area path and a program-folder path
        // whose file has no save-area copy both reach their own file this way.
        size_t size = 0;
        char* block = LoadSave_ReadSaveFile(path, &size);
        if (!block) block = LoadSave_ReadBundleFile(path, &size);
        buffer = LoadSaveFOpen_Adopt(block, size);
    }
    // A file that was not found fails the open only for a pure read; "r+" and "a" go on with an
    // empty buffer.
    if (!buffer && !writes) return nullptr;
    auto* file = new OpenFile;
    if (buffer) {
        // In text mode reading starts after a UTF-8 byte order mark. The mark stays in the buffer,
        // so it is still there when the file is saved back.
        if (text && buffer->UsedSize() > 2 && std::memcmp(buffer->Data(), "\xEF\xBB\xBF", 3) == 0)
            buffer->Seek(0, 3);
        // Comes after the mark is skipped, so appending wins and starts at the end.
        if (appends) buffer->Seek(0, buffer->UsedSize());
    } else {
        buffer = new Buffer_Standard();
    }
    file->buffer = buffer;
    file->text = text;
    if (writes) {
        file->name = path;
        file->writeBack = true;
    }
    return file;
}

// The bytes are copied, so the caller keeps its own. No name is set, so closing such a handle
// discards the buffer instead of saving it.
OpenFile* LoadSave_FileOpenFromBytes(const char* bytes, int32_t size)
{
    if (size < 0) size = 0;
    // The extra byte holds a terminating zero that is not counted in the file's size.
    auto* block = static_cast<char*>(MemoryManager::Alloc(size_t(size) + 1, __FILE__, __LINE__, false));
    if (size > 0) std::memcpy(block, bytes, size_t(size));
    block[size] = 0;
    auto* file = new OpenFile;
    file->buffer = LoadSaveFOpen_Adopt(block, size_t(size));
    return file;
}

// The handle and its buffer are gone afterwards even when the save fails. A file opened for
// writing is saved even if nothing was written to it. A handle with nothing to save gives true.
bool LoadSave_FileClose(OpenFile* file)
{
    if (!file) return false;
    bool ok = true;
    if (file->writeBack && !file->name.empty())
        ok = file->buffer->SaveToFile(file->name.c_str(), 0, file->buffer->UsedSize());
    delete file->buffer;
    delete file;
    return ok;
}

// At the end the result is 0xFF, which is also a possible byte; LoadSave_FileEof asked before the
// call tells them apart. The position moves on in either case.
int LoadSave_FileGetChar(OpenFile* file)
{
    const int32_t at = LoadSaveFOpen_Position(file);
    LoadSaveFOpen_SetPosition(file, int64_t(at) + 1);
    if (at < 0 || at >= file->buffer->UsedSize()) return 0xFF;
    return file->buffer->Data()[at];
}

// Returns bytes, not elements, and may stop inside an element: 3 elements of 4 bytes with 10 bytes
// left copy 10 and return 10.
int32_t LoadSave_FileRead(void* destination, int32_t elementSize, int32_t count, OpenFile* file)
{
    // Multiplied in 64 bits, since the product of two 32-bit counts can overflow.
    const int64_t want = int64_t(elementSize) * count;
    const int32_t at = LoadSaveFOpen_Position(file);
    const int32_t used = file->buffer->UsedSize();
    if (!destination || elementSize <= 0 || count <= 0 || at >= used) return 0;
    const int64_t n = want < used - at ? want : used - at;
    std::memcpy(destination, file->buffer->Data() + at, size_t(n));
    LoadSaveFOpen_SetPosition(file, at + n);
    return int32_t(n);
}

int32_t LoadSave_FileWrite(const void* source, int32_t elementSize, int32_t count, OpenFile* file)
{
    return file->buffer->WriteBlock(source, elementSize, count);
}

// Turns each lone "\n" into "\r\n" and leaves an existing "\r\n" alone, whether or not the file
// was opened as text. "a\nb" is written as 4 bytes.
int32_t LoadSave_FileWriteText(OpenFile* file, const char* text)
{
    if (!text || !*text) return 0;
    std::vector<char> converted;
    converted.reserve(std::strlen(text) + 8);
    for (const char* p = text; *p; ++p) {
        if (*p == '\n' && (p == text || p[-1] != '\r')) converted.push_back('\r');
        converted.push_back(*p);
    }
    return file->buffer->WriteBlock(converted.data(), 1, int32_t(converted.size()));
}

// Skips white space, parses one number and returns the bytes passed, the white space included. For
// "  12.5 x" from position 0 it skips 2, parses 4, returns 6 and stops before the space.
int32_t LoadSave_FileReadReal(OpenFile* file, double* out)
{
    *out = 0.0;
    const int32_t used = file->buffer->UsedSize();
    int32_t at = LoadSaveFOpen_Position(file);
    if (at < 0) at = 0;
    const char* data = reinterpret_cast<const char*>(file->buffer->Data());
    const int32_t start = at;
    while (at < used && std::isspace((unsigned char)data[at])) ++at;
    // Only white space was left: the value stays 0 and the result counts what was skipped.
    if (at >= used) {
        LoadSaveFOpen_SetPosition(file, at);
        return at - start;
    }
    // strtod needs a terminated text: the number is parsed from a bounded copy.
    int32_t end = at;
    while (end < used && end - at < 512 && !std::isspace((unsigned char)data[end]) && data[end] != 0) ++end;
    const std::string number(data + at, size_t(end - at));
    char* stop = nullptr;
    const double value = std::strtod(number.c_str(), &stop);
    // Zero when the text does not start a number. The position then stays at that text, after the
    // white space, and a second call would not get past it. "12abc" uses 2 bytes and leaves "abc".
    const int32_t consumed = int32_t(stop - number.c_str());
    if (consumed > 0) *out = value;
    LoadSaveFOpen_SetPosition(file, at + consumed);
    return at + consumed - start;
}

// Returns the new position. An unknown origin leaves the position as it is.
int32_t LoadSave_FileSeek(OpenFile* file, int32_t offset, int origin)
{
    const int32_t used = file->buffer->UsedSize();
    switch (origin) {
        case 0:
            LoadSaveFOpen_SetPosition(file, offset);
            break;
        case 1:
            LoadSaveFOpen_SetPosition(file, int64_t(LoadSaveFOpen_Position(file)) + offset);
            break;
        case 2: {
            // As the buffer's own seek from the end: offset counts back from the end.
            const int32_t back = offset < 0 ? 0 : offset < used ? offset : used;
            LoadSaveFOpen_SetPosition(file, used - back);
            break;
        }
        default:
            break;
    }
    return LoadSaveFOpen_Position(file);
}

int32_t LoadSave_FileTell(const OpenFile* file)
{
    return LoadSaveFOpen_Position(file);
}

int32_t LoadSave_FileSize(const OpenFile* file)
{
    return file->buffer->UsedSize();
}

// True as soon as the position reaches the end, without a failed read first as C's feof needs; an
// empty file is at its end at once.
bool LoadSave_FileEof(const OpenFile* file)
{
    return LoadSaveFOpen_Position(file) >= file->buffer->UsedSize();
}

bool LoadSave_FileEoln(const OpenFile* file)
{
    // The end of the file counts as a line end, and testing it first keeps the index below inside
    // the used bytes. The byte is only looked at, not consumed.
    if (LoadSave_FileEof(file)) return true;
    const uint8_t c = file->buffer->Data()[LoadSaveFOpen_Position(file)];
    return c == '\r' || c == '\n';
}
