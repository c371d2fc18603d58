// Feeds arbitrary bytes as a data file to the readers of the script, code, function and
// variable chunks, which patch the image in place: every read and write must stay inside it.
// Bytecode that passes the CODE reader's check also gets its handler table built.
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Load.h"
#include "Files/Code/Code_Record.h"
#include "Main/Quillborn_Settings.h"
#include "Files/Runner/Runner_FormReader.h"
#include "Files/Script/Script_Main.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {
void CodeChunksFuzz_Trap(const char*, bool) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Reports are handed to a trap: an unknown name must not end the process.
    Error_SetTrap(CodeChunksFuzz_Trap);
    std::vector<uint8_t> image(data, data + size);
    uint8_t* p = image.empty() ? nullptr : image.data();
    std::vector<TChunkRef> chunks;
    std::string why;
    if (!Form_ReadDirectory(p, size, chunks, why)) return 0;
    g_loader.image = p;
    g_loader.size = size;
    g_loader.newFormats = size > 9 && (data[9] & 1);  // either format, chosen by a byte of the input
    for (const TChunkRef& c : chunks) {
        const std::string tag = Form_TagText(c.tag);
        const uint8_t* payload = p + c.offset;
        if (tag == "SCPT")
            Script_Load(payload, c.length, p);
        else if (tag == "CODE") {
            g_codeIsCompiled = !Code_ChunkHoldsBytecode(payload, c.length, p, g_loader.newFormats);
            if (Code_Load(payload, c.length, p) && !g_codeIsCompiled) {
                for (int32_t i = 0; i < g_codeChunkCount; ++i) {
                    TCodeEntry e;
                    if (!Code_GetChunkEntry(i, e)) continue;
                    VMBuffer buffer(e.bytecode, int32_t(e.length), false);
                    buffer.BuildHandlerTable();
                }
            }
        } else if (tag == "FUNC")
            FUNC_Load(payload, c.length, p);
        else if (tag == "VARI")
            VARI_Load(payload, c.length, p);
    }
    Script_Free();
    g_codeIsCompiled = true;
    g_loader.image = nullptr;
    g_loader.size = 0;
    return 0;
}
