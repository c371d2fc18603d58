// Reads arbitrary bytes as the texts and files scripts keep in the save area (the first byte
// picks which): INI documents, "hiscore.dat", CSV texts and JSON texts. Each is read, written
// back and freed: nothing may crash, leak or read past its data.
#include "Files/Base/IniFile_Class.h"
#include "Files/Code/Code_Error.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Function/Function_File_Json.h"
#include "Files/Run/Run_Score.h"
#include "Files/Support/Support_DS.h"
#include "Files/Support/Support_Various.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {
void FuzzFileTexts_Trap(const char*, bool) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    Error_SetTrap(FuzzFileTexts_Trap);
    const char* text = reinterpret_cast<const char*>(data + 1);
    const std::string bytes(text, size - 1);
    switch (data[0] % 4) {
        case 0: {
            IniFile ini(bytes.data(), bytes.size());
            const std::string written = ini.Serialize();
            if (written.size() != ini.TextSize()) std::abort();
            IniFile again(written.data(), written.size());
            again.Serialize();
            break;
        }
        case 1:
            HighScore_Decode(data + 1, size - 1);
            HighScore_Encode();
            break;
        case 2: {
            std::string copy(bytes.c_str());  // the reader stops at a zero byte
            const int32_t count = CSV_CountLines(copy.c_str());
            if (count <= 0 || count > 4096) break;
            std::vector<char*> lines = CSV_SplitLines(copy.data(), count);
            const int32_t width = lines[0] ? CSV_CountFields(lines[0]) : 1;
            if (width > 4096) break;
            CSV_FillGrid(lines, DS_GridCreate(width, count));
            break;
        }
        default: {
            const int32_t id = File_JsonDecode(std::string(bytes.c_str()).c_str());
            std::string json;
            File_MapToJsonText(id, json);
            break;
        }
    }
    DS_FreeAll();
    return 0;
}
