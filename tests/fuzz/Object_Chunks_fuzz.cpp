// Feeds arbitrary bytes as a data file to the object chunk reader, with the format version of
// the file's own header: every read must stay inside the image whatever the offsets, counts
// and parent links say.
#include "Fuzz_DataFile.h"

#include "Files/Object/Object_Class.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz_WalkDataFile(
        data, size, [](const std::string& tag, const uint8_t* chunk, uint32_t length, const uint8_t* image) {
            if (tag == "OBJT" && Object_Load(chunk, length, image)) {
                // Every object's events, inherited and expanded included, are reachable.
                for (int32_t i = 0; i < g_objects.Count(); ++i)
                    if (const CObject* o = Object_FindByIndex(i)) o->GetEvent(4, 0);
            }
        });
    Object_Free();
    return 0;
}
