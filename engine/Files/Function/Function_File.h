#pragma once

#include "Files/Code/Code_Function.h"

#include <cstddef>
#include <cstdint>
#include <string>

struct HTTP_REQ_CONTEXT;

// The file family: binary, text and single-stream files; whole files, folders, names,
// programs and the command line; INI documents; HTTP; JSON, archives and CSV. One registrar
// walks the tables in that order.
void File_RegisterBuiltins();

// Closes every script file still open at shutdown. Files open for writing, and the open INI
// document when it changed, are written back first, so a game that quits without closing
// its files keeps what it wrote.
void File_CloseAllAtShutdown();
// The runner's shutdown step for the file family: File_CloseAllAtShutdown.
void Files_Free();

// The tables, in registration order.
extern const TBuiltinReg kFileTextBuiltins[];
extern const size_t kFileTextBuiltinCount;
extern const TBuiltinReg kFileSystemBuiltins[];
extern const size_t kFileSystemBuiltinCount;
extern const TBuiltinReg kFileIniBuiltins[];
extern const size_t kFileIniBuiltinCount;
extern const TBuiltinReg kFileHttpBuiltins[];
extern const size_t kFileHttpBuiltinCount;
extern const TBuiltinReg kFileJsonBuiltins[];
extern const size_t kFileJsonBuiltinCount;
extern const TBuiltinReg kFileZipBuiltins[];
extern const size_t kFileZipBuiltinCount;
extern const TBuiltinReg kFileCsvBuiltins[];
extern const size_t kFileCsvBuiltinCount;

// The engine's INI operations behind ini_open and ini_open_from_string: the open document is
// written (when changed) and closed first. A null or empty name does nothing.
void File_IniOpen(const char* name);
void File_IniOpenFromString(const char* text);

// The header text of http_request from a map: one "key: value\r\n" line per entry in the map's
// order, keys and values as the runtime prints them (empty for a missing map). length is the
// body's length; a string key exactly "Content-Length" whose value (a number or a numeric
// text) is smaller lowers it, never below 0, and that line carries length itself.
std::string File_HeadersFromMap(int32_t map, int32_t& length);
// The completions of the HTTP built-ins: the event-62 maps of a response as text, saved to the
// file whose path is the user data (an engine copy), or copied into the buffer whose index is
// the user data, at its position. "status" is 0 for a whole response with a body (a written
// file), -1 otherwise; a transfer that failed stores nothing in a file or a buffer.
int32_t File_HttpResultAsString(HTTP_REQ_CONTEXT* record, void* data, int32_t* asyncMap);
int32_t File_HttpResultToFile(HTTP_REQ_CONTEXT* record, void* data, int32_t* asyncMap);
int32_t File_HttpResultToBuffer(HTTP_REQ_CONTEXT* record, void* data, int32_t* asyncMap);

// Per-topic parts of the registrar's work: the text and binary tables cleared, and the
// shutdown closes of each topic.
void FileText_ResetTables();
void FileText_CloseAll();
void FileSystem_EndSearch();
void FileIni_CloseAtShutdown();
