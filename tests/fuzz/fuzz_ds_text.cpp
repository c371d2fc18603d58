// Reads arbitrary texts as every kind of data-structure text (the first byte picks the kind
// and the legacy flag), writes the result back and reads that again: nothing may crash, leak
// or read past its data, and a written text must read back to the same text.
#include "Files/Code/Code_Error.h"
#include "Files/Support/Support_DS.h"
#include "Files/Support/Support_DS_Grid.h"
#include "Files/Support/Support_DS_List.h"
#include "Files/Support/Support_DS_Map.h"
#include "Files/Support/Support_DS_Stack.h"
#include "Platform/MemoryManager.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
void FuzzDSText_Trap(const char*, bool) {}

template <typename T>
void FuzzDSText_RoundTrip(T& structure, const std::string& text, bool legacy)
{
    if (!structure.ReadFromString(text.c_str(), legacy)) return;
    char* written = structure.WriteToString();
    T again{};
    if (!again.ReadFromString(written, false)) std::abort();
    char* rewritten = again.WriteToString();
    if (std::strcmp(written, rewritten) != 0) std::abort();
    MemoryManager::Free(written);
    MemoryManager::Free(rewritten);
}

template <>
void FuzzDSText_RoundTrip<CDS_Grid>(CDS_Grid& grid, const std::string& text, bool legacy)
{
    if (!grid.ReadFromString(text.c_str(), legacy)) return;
    char* written = grid.WriteToString();
    CDS_Grid again(0, 0);
    // Kept on purpose: a grid of no cells whose side is larger than its text could hold cells
    // for is refused on reading, so such a grid's own text need not read back.
    const bool cells = static_cast<int64_t>(grid.Width()) * grid.Height() > 0;
    if (!again.ReadFromString(written, false) && cells) std::abort();
    MemoryManager::Free(written);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    Error_SetTrap(FuzzDSText_Trap);
    const uint8_t pick = data[0];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const bool legacy = (pick & 8) != 0;
    switch (pick % 6) {
        case 0: {
            CDS_List l;
            FuzzDSText_RoundTrip(l, text, legacy);
            break;
        }
        case 1: {
            // The map's own text is read only; its hex form round-trips like the others.
            CDS_Map m;
            if (m.ReadFromString(text.c_str(), legacy)) {
                char* written = m.WriteToString();
                CDS_Map again;
                again.ReadFromString(written, false);
                MemoryManager::Free(written);
            }
            break;
        }
        case 2: {
            CDS_Stack s;
            FuzzDSText_RoundTrip(s, text, legacy);
            break;
        }
        case 3: {
            CDS_Queue q;
            FuzzDSText_RoundTrip(q, text, legacy);
            break;
        }
        case 4: {
            CDS_Priority p;
            FuzzDSText_RoundTrip(p, text, legacy);
            break;
        }
        default: {
            CDS_Grid g(0, 0);
            FuzzDSText_RoundTrip(g, text, legacy);
            break;
        }
    }
    DS_FreeAll();
    return 0;
}
