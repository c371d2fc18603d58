#pragma once

#include <cstdint>
#include <string>

// Files in the user's Steam cloud storage, and the publishing of one of them (with an optional
// preview) as a workshop item: both files are shared first, and the item is published once
// every share has succeeded. Share and publish outcomes are only logged. Main thread; the
// handlers run inside the library's callback pump. Every routine needs the remote-storage
// interface (the built-ins answer as if Steam were not running without it).

// Made and released with the Steam client: releasing ends a publish wherever it stands and
// lets go of every share still pending.
void Steam_RemoteStorage_Init();
void Steam_RemoteStorage_Shutdown();

// Cloud files larger than this are not read (the client keeps none larger).
constexpr int32_t kSteamCloudFileMaxBytes = 100 * 1024 * 1024;

// The cloud write of steam_file_write: the first length bytes of data (dataBytes long); a
// length beyond the data is cut to it and a negative one is refused. The old file of that name
// is forgotten first, the new one is kept for every platform. True when written.
bool Steam_FileWrite(const char* name, const char* data, size_t dataBytes, int32_t length);
// The same with the bytes of a local file, from the save area or else the program folder.
bool Steam_FileWriteFile(const char* name, const char* localName);
// The file's contents up to its first zero byte; empty when it cannot be read whole.
std::string Steam_FileRead(const char* name);
// Asks the client to share the file (the result is logged); true when asked.
bool Steam_FileShare(const char* name);
// Starts publishing file (and preview, when not empty) as a workshop item; false when another
// publish is under way, a file is missing, the user is not logged on or every share failed
// at once.
bool Steam_PublishWorkshopFile(const char* file, const char* preview, const char* title,
                               const char* description);
// GetQuota's total and available bytes; both -1 when the client cannot say.
void Steam_GetQuota(double& total, double& available);
