#pragma once

#include <cstdint>
#include <string>

class IBuffer;

// A file held whole in memory: opening reads it into a grow buffer, every read, write and
// seek works on that buffer, and closing writes it back into the save area when it was opened
// for writing. Nothing reaches the disk before the close. Main thread only.
struct OpenFile
{
    IBuffer* buffer = nullptr;  // owned grow buffer, alignment 1; its used size ends the data
    bool text = false;          // the mode held "t"
    std::string name;           // the path written back on close; empty for none
    bool writeBack = false;     // the mode asked for writing
};

// Mode letters: "r" read, "w" write (the file starts empty), "a" read, write and append,
// "+" write, "t" text (a UTF-8 byte-order mark at the start is stepped over). Other letters
// are ignored. Reading takes the save-area file of path, else the program folder's. Null when
// nothing was read and the mode does not write.
OpenFile* LoadSave_FileOpen(const char* path, const char* mode);
// An open file over a copy of size bytes that is never written back.
OpenFile* LoadSave_FileOpenFromBytes(const char* bytes, int32_t size);
// Writes back when flagged (false then when the write failed), then frees the file.
bool LoadSave_FileClose(OpenFile* file);
// The next byte, or 0xFF at (and past) the end, where the position still advances by one.
int LoadSave_FileGetChar(OpenFile* file);
// Bytes moved.
int32_t LoadSave_FileRead(void* destination, int32_t elementSize, int32_t count, OpenFile* file);
int32_t LoadSave_FileWrite(const void* source, int32_t elementSize, int32_t count, OpenFile* file);
// Writes text with every line feed not already after a carriage return as CR LF; the bytes
// written. An empty text writes nothing.
int32_t LoadSave_FileWriteText(OpenFile* file, const char* text);
// Skips white space, then reads a number as strtod does (0 when none); characters consumed.
int32_t LoadSave_FileReadReal(OpenFile* file, double* out);
// origin 0 start, 1 current, 2 end (other origins change nothing); the new position.
int32_t LoadSave_FileSeek(OpenFile* file, int32_t offset, int origin);
int32_t LoadSave_FileTell(const OpenFile* file);
// The length of the data.
int32_t LoadSave_FileSize(const OpenFile* file);
bool LoadSave_FileEof(const OpenFile* file);
// At the end, or the next byte is a carriage return or a line feed.
bool LoadSave_FileEoln(const OpenFile* file);
