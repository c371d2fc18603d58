// Reads arbitrary bytes as a model's text, writes the model back in the file form and reads
// that again: nothing may crash, leak or read past its data, and the written text must read
// back to the same text.
#include "Files/Code/Code_Error.h"
#include "Files/Graphics/Graphics_3D_Model.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {
void FuzzModelText_Trap(const char*, bool) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Error_SetTrap(FuzzModelText_Trap);
    C3DModel model;
    model.LoadFromText(reinterpret_cast<const char*>(data), size);
    const std::string written = model.ToFileText();
    C3DModel again;
    again.LoadFromText(written.data(), written.size());
    if (again.CommandCount() != model.CommandCount()) std::abort();
    if (again.ToFileText() != written) std::abort();
    return 0;
}
