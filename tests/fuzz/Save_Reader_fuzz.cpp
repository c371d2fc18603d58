// Feeds arbitrary bytes to the saved-game readers: first the whole stream (runner block,
// globals, cameras, rooms block, virtual buttons) parsed and checked; then, from the start
// again, the globals record, a room's part with its layers and instances applied to a scratch
// room, and the cameras. Every count must be checked against the bytes left and nothing may be
// read past the end.
#include "Files/Buffer/Buffer_Class.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Graphics/Graphics_Camera.h"
#include "Files/IO/IO_GameSave.h"
#include "Files/IO/IO_RoomRecord.h"
#include "Files/Room/Room_Class.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {
void SaveReaderFuzz_Trap(const char*, bool) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        Error_SetTrap(SaveReaderFuzz_Trap);
        Variable_InitNameTables(4, 4);
        Variable_ResetFlagTable(8);
        Variable_CreateGlobalObject(4);
        return true;
    }();
    (void)ready;
    Buffer_Standard buffer(int32_t(size), BUFFER_GROW, 1);
    buffer.WriteBlock(data, 1, int32_t(size));
    buffer.Seek(0, 0);
    std::string why;
    GameSave_CheckStream(&buffer, why);
    buffer.Seek(0, 0);
    TSavedGlobals globals;
    if (!SaveRecord_ReadGlobals(&buffer, globals, why)) return 0;
    SaveRecord_ApplyGlobals(globals);
    TSavedRoom saved;
    if (!SaveRecord_ReadRoom(&buffer, true, saved, why)) return 0;
    CRoom room;
    SaveRecord_ApplyRoom(room, saved, false);
    TSavedCameras cameras;
    if (!CCameraManager::Parse(&buffer, cameras, why)) return 0;
    g_CM.ApplySaved(cameras);
    g_CM.FreeAll();
    return 0;
}
