/*
 * Writes nested extension descriptions into one chunk, depth first: packages, their files, then
 * the functions of each file. Every level starts with a count and a block of reserved offsets, and
 * each record fills its own slot just before its first field goes out. The order of the write
 * calls is the record layout, so moving one changes the format.
 */
#include "datafile/DataFile_Extensions.h"

namespace {
void Extensions_Text(CChunkWriter& c, const std::string& text)
{
    if (text.empty())
        c.U32(0);
    else
        c.String(text);
}

// A list of count offsets, each patched when its record is written.
std::vector<size_t> Extensions_List(CChunkWriter& c, size_t count)
{
    c.U32(uint32_t(count));
    std::vector<size_t> slots;
    // All slots are reserved before any record is written, which keeps the offsets together right
    // behind the count.
    for (size_t i = 0; i < count; ++i) slots.push_back(c.ReserveU32());
    return slots;
}
}  // namespace

void DataFile_WriteEXTN(CDataFileWriter& file, const std::vector<TExtensionDesc>& packages)
{
    CChunkWriter& c = file.Chunk(DataFile_Tag("EXTN"));
    const std::vector<size_t> packageSlots = Extensions_List(c, packages.size());
    for (size_t p = 0; p < packages.size(); ++p) {
        const TExtensionDesc& pkg = packages[p];
        // Pos is taken before the name is written, so the offset leads to the record's first word.
        c.PatchLocalOffset(packageSlots[p], uint32_t(c.Pos()));
        Extensions_Text(c, pkg.name);
        Extensions_Text(c, pkg.second);
        Extensions_Text(c, pkg.third);
        const std::vector<size_t> fileSlots = Extensions_List(c, pkg.files.size());
        for (size_t f = 0; f < pkg.files.size(); ++f) {
            const TExtensionFileDesc& ef = pkg.files[f];
            c.PatchLocalOffset(fileSlots[f], uint32_t(c.Pos()));
            Extensions_Text(c, ef.fileName);
            // The final name goes before the init name, the reverse of their order in the struct.
            Extensions_Text(c, ef.final);
            Extensions_Text(c, ef.init);
            c.I32(ef.kind);
            const std::vector<size_t> functionSlots = Extensions_List(c, ef.functions.size());
            for (size_t n = 0; n < ef.functions.size(); ++n) {
                const TExtensionFunctionDesc& fn = ef.functions[n];
                c.PatchLocalOffset(functionSlots[n], uint32_t(c.Pos()));
                Extensions_Text(c, fn.name);
                c.I32(fn.id);
                c.I32(fn.kind);
                c.I32(fn.returnType);
                Extensions_Text(c, fn.external);
                // Arguments follow as a count and the plain values, with no offsets.
                c.I32(int32_t(fn.arguments.size()));
                for (int32_t a : fn.arguments) c.I32(a);
            }
        }
    }
}
