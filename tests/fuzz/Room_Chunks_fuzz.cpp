// Reads arbitrary bytes as a data file and hands its ROOM chunk to the room reader, with the
// header's format version when the file has one. Nothing may crash or read past the data.
#include "Fuzz_DataFile.h"

#include "Files/Room/Room_Class.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz_WalkDataFile(
        data, size, [](const std::string& tag, const uint8_t* chunk, uint32_t length, const uint8_t* image) {
            if (tag != "ROOM") return;
            Room_Load(chunk, length, image);
            g_rooms.Clear();
        });
    return 0;
}
