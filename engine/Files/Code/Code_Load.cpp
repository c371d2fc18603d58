#include "Files/Code/Code_Load.h"
#include "Files/Code/Code_Variable.h"

#include "Files/Base/Console.h"
#include "Files/Code/Code_Compiled.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_VM.h"
#include "Files/Runner/Runner_ByteReader.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Variable/Variable_BuiltIn.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

bool g_codeIsCompiled = true;
int32_t g_codeChunkCount = 0;

namespace {
std::vector<uint32_t> CodeLoad_entryOffsets;  // bytecode mode: file offsets of the CODE entries
int32_t CodeLoad_variGlobalCount = 0, CodeLoad_variInstanceCount = 0;

constexpr int32_t kCodeLoad_ArgumentsId = 10000000;
constexpr int32_t kCodeLoad_MaxIndex = 0x0FFFFFFF - 100000;

// The chunk as a reader over the image, positioned at its payload.
bool CodeLoad_Reader(const uint8_t* chunk, uint32_t length, const uint8_t* image, CByteReader& r)
{
    const size_t size = Loader_ImageSize(image);
    if (!chunk || chunk < image || size_t(chunk - image) > size || length > size - size_t(chunk - image))
        return false;
    r = CByteReader(image, size_t(chunk - image) + length);
    return r.Seek(size_t(chunk - image));
}

// A NUL-terminated name at a file offset, or null when it lies outside the image.
const char* CodeLoad_Name(const uint8_t* image, uint32_t offset)
{
    return offset == 0 ? nullptr : CByteReader(image, Loader_ImageSize(image)).StringAt(offset);
}

// The loader owns the image and patches it in place; readers are handed it as const.
uint8_t* CodeLoad_Writable(const uint8_t* image)
{
    return const_cast<uint8_t*>(image);
}

uint32_t CodeLoad_U32At(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
void CodeLoad_PutU32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// An unknown name: shown as a fatal load error. A game started by another game ends itself
// and patching goes on with -1; any other process ends with exit code 1.
void CodeLoad_Unresolved(const char* format, const char* name, bool throughRuntimeError)
{
    Error_Fatal(throughRuntimeError, format, name ? name : "");
}

bool CodeLoad_BadChain(const char* name)
{
    char text[1024];
    std::snprintf(text, sizeof text, "Error on load\nBad reference chain for %s\n", name);
    Error_Show(text, true);
    return false;
}

enum class CodeLoad_Chain { Function, VariableOld, VariableNew };

// Patches k operands from the first occurrence on. Mended: every step is checked against the
// image, and a chain that leaves it, stands still or is longer than the image could hold
// stops the load instead of writing where the file points.
// The payload of the CODE chunk, where all bytecode lies; false when the file has none.
bool CodeLoad_CodeRange(const uint8_t* image, size_t& begin, size_t& end)
{
    std::vector<TChunkRef> chunks;
    std::string why;
    if (!Form_ReadDirectory(image, Loader_ImageSize(image), chunks, why)) return false;
    for (const TChunkRef& c : chunks) {
        if (c.tag != Form_Tag("CODE")) continue;
        begin = c.offset;
        end = size_t(c.offset) + c.length;
        return true;
    }
    return false;
}

bool CodeLoad_PatchChain(const uint8_t* image, const std::string& name, uint32_t first, uint32_t count,
                         int32_t id, CodeLoad_Chain kind)
{
    if (count == 0) return true;
    uint8_t* base = CodeLoad_Writable(image);
    // Operands are patched only inside the bytecode: a chain that pointed at names or other
    // chunks would rewrite them (a name's terminator, a record's offset).
    size_t begin = 0, end = 0;
    if (!CodeLoad_CodeRange(image, begin, end)) return CodeLoad_BadChain(name.c_str());
    // Each occurrence is an instruction and its 4-byte operand: no more fit in the chunk.
    if (count > (end - begin) / 8) return CodeLoad_BadChain(name.c_str());
    int64_t offset = first;
    for (uint32_t i = 0; i < count; ++i) {
        if (offset < int64_t(begin) || uint64_t(offset) + 8 > end) return CodeLoad_BadChain(name.c_str());
        uint8_t* word = base + offset + 4;
        const uint32_t old = CodeLoad_U32At(word);
        int64_t distance = 0;
        switch (kind) {
            case CodeLoad_Chain::Function:
                CodeLoad_PutU32(word, uint32_t(id));
                distance = old;
                break;
            case CodeLoad_Chain::VariableOld:
                CodeLoad_PutU32(word, (old & 0xF0000000u) | (uint32_t(id) & 0x0FFFFFFFu));
                distance = int32_t(old << 3) >> 3;  // low 29 bits, sign-extended
                break;
            case CodeLoad_Chain::VariableNew:
                CodeLoad_PutU32(word, (old & 0xF0000000u) | (uint32_t(id) & 0x0FFFFFFFu));
                distance = int32_t(old << 4) >> 4;  // low 28 bits, sign-extended
                break;
        }
        if (i + 1 < count && distance == 0) return CodeLoad_BadChain(name.c_str());
        offset += distance;
    }
    return true;
}

// One 12-byte FUNC or old VARI entry: {name, occurrence count, first occurrence}.
struct TCodeLoad_Ref
{
    uint32_t name, count, first;
};
bool CodeLoad_ReadRef(CByteReader& r, TCodeLoad_Ref& out)
{
    return r.ReadU32(out.name) && r.ReadU32(out.count) && r.ReadU32(out.first);
}

bool CodeLoad_PatchFunction(const uint8_t* image, const TCodeLoad_Ref& ref)
{
    const char* name = CodeLoad_Name(image, ref.name);
    int32_t id = -1;
    if (!name || !Code_Function_Find(name, &id)) {
        CodeLoad_Unresolved("Error on load\nUnable to find function %s\n", name, false);
        id = -1;
    }
    return CodeLoad_PatchChain(image, name ? std::string(name) : "<unnamed>", ref.first, ref.count, id,
                               CodeLoad_Chain::Function);
}
}  // namespace

bool Code_GetChunkEntry(int32_t index, TCodeEntry& out)
{
    if (index < 0 || size_t(index) >= CodeLoad_entryOffsets.size() || !g_loader.image) return false;
    const uint8_t* image = g_loader.image;
    CByteReader r(image, g_loader.size);
    uint32_t name = 0;
    if (!r.Seek(CodeLoad_entryOffsets[size_t(index)]) || !r.ReadU32(name) || !r.ReadU32(out.length))
        return false;
    out.name = CodeLoad_Name(image, name);
    out.localsCount = out.argumentWord = 0;
    out.parentOffset = 0;
    if (g_loader.newFormats) {
        const size_t field = r.Pos() + 4;
        int32_t relative = 0;
        if (!r.ReadU16(out.localsCount) || !r.ReadU16(out.argumentWord) || !r.ReadI32(relative) ||
            !r.ReadU32(out.parentOffset))
            return false;
        const int64_t start = int64_t(field) + relative;
        if (start < 0 || uint64_t(start) + out.length > g_loader.size) return false;
        out.bytecode = image + start;
    } else {
        if (out.length > r.Remaining()) return false;
        out.bytecode = image + r.Pos();
    }
    return true;
}

bool Code_LoadChunkHeader(const uint8_t* chunk, uint32_t length, const uint8_t* image)
{
    CodeLoad_entryOffsets.clear();
    g_codeChunkCount = 0;
    if (g_codeIsCompiled) return true;
    CByteReader r(nullptr, 0);
    uint32_t count = 0;
    if (!CodeLoad_Reader(chunk, length, image, r) || !r.ReadU32(count) || count > r.Remaining() / 4)
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t at = 0;
        r.ReadU32(at);
        CodeLoad_entryOffsets.push_back(at);
    }
    g_codeChunkCount = int32_t(count);
    return true;
}

void Code_RemapOldOpcodes(uint8_t* bytecode, uint32_t length)
{
    static const uint8_t kMap[32] = {0,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                                     20, 21, 21, 21, 21, 21, 21, 22, 23, 24, 25, 26, 27, 28, 29, 31};
    uint32_t pc = 0;
    while (pc + 4 <= length) {
        uint8_t* p = bytecode + pc;
        const uint32_t word = CodeLoad_U32At(p);
        const uint32_t top = word >> 24;
        const uint32_t op = kMap[top & 0x1F];
        uint32_t remapped = (word & 0x00FFFFFFu) | ((top & 0xE0u) << 24) | (op << 24);
        if (op == 21) remapped = (remapped & 0xFFFF00FFu) | (((top - 16) & 0xFFu) << 8);
        CodeLoad_PutU32(p, remapped);
        // The step uses the word before the remap, with the interpreter's one length rule (a
        // debugger string, type 7, has a 4-byte operand).
        pc += uint32_t(VM_InstructionLength(word));
    }
}

bool Code_LoadChunk(const uint8_t* chunk, uint32_t length, const uint8_t* image)
{
    CByteReader r(nullptr, 0);
    uint32_t count = 0;
    if (!CodeLoad_Reader(chunk, length, image, r) || !r.ReadU32(count) || count > r.Remaining() / 4)
        return false;
    const size_t size = Loader_ImageSize(image);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t at = 0, nameOffset = 0, codeLength = 0;
        CByteReader entry(image, size);
        if (!r.ReadU32(at) || !entry.Seek(at) || !entry.ReadU32(nameOffset) || !entry.ReadU32(codeLength))
            return false;
        const char* name = CodeLoad_Name(image, nameOffset);
        if (g_codeIsCompiled) {
            // The data file's code names must be the compiled functions of the same indices:
            // a file written for another build would run the wrong code.
            const bool bound = name && int32_t(i) < g_compiledFunctionCount &&
                               g_compiledFunctionTable[i].m_name &&
                               std::strcmp(g_compiledFunctionTable[i].m_name, name) == 0;
            if (!bound) {
                char text[1024];
                std::snprintf(text, sizeof text, "Error on load\nUnable to find function %s\n",
                              name ? name : "<unnamed>");
                Error_Show(text, true);
                return false;
            }
            continue;
        }
        if (!g_loader.newFormats) {
            if (codeLength > entry.Remaining()) return false;
            Code_RemapOldOpcodes(CodeLoad_Writable(image) + entry.Pos(), codeLength);
        }
        TCodeEntry e;
        if (!Code_GetChunkEntry(int32_t(i), e)) return false;
        // A nested function's code lies inside its parent's, which is checked as a whole.
        if (e.parentOffset != 0) continue;
        // Mended: the interpreter trusts what it runs, so every entry is checked here: a damaged
        // one stops the load, named with the offset of its first bad instruction.
        std::string why;
        if (!VM_ValidateCode(e.bytecode, e.length, uint32_t(g_loader.strings.size()), why)) {
            g_debugConsole->Output("CODE: entry %u (%s): %s\n", unsigned(i), name ? name : "<unnamed>",
                                   why.c_str());
            return false;
        }
    }
    return true;
}

bool Code_ChunkHoldsBytecode(const uint8_t* chunk, uint32_t length, const uint8_t* image, bool newFormats)
{
    CByteReader r(nullptr, 0);
    uint32_t count = 0;
    if (!CodeLoad_Reader(chunk, length, image, r) || !r.ReadU32(count) || count > r.Remaining() / 4)
        return false;
    CByteReader entry(image, Loader_ImageSize(image));
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t at = 0, nameOffset = 0, codeLength = 0;
        if (!r.ReadU32(at) || !entry.Seek(at) || !entry.ReadU32(nameOffset) || !entry.ReadU32(codeLength))
            return false;
        (void)newFormats;
        if (codeLength > 0) return true;
    }
    return false;
}

bool Code_Load(const uint8_t* chunk, uint32_t length, const uint8_t* image)
{
    g_loader.codeChunkPresent = true;
    return Code_LoadChunkHeader(chunk, length, image) && Code_LoadChunk(chunk, length, image);
}

bool Function_LoadChunkOld(const uint8_t* chunk, uint32_t length, const uint8_t* image)
{
    CByteReader r(nullptr, 0);
    if (!CodeLoad_Reader(chunk, length, image, r)) return false;
    TCodeLoad_Ref ref;
    while (r.Remaining() >= 12 && CodeLoad_ReadRef(r, ref))
        if (!CodeLoad_PatchFunction(image, ref)) return false;
    return true;
}

bool Function_LoadChunk(const uint8_t* chunk, uint32_t length, const uint8_t* image)
{
    if (!g_loader.newFormats) return Function_LoadChunkOld(chunk, length, image);
    CByteReader r(nullptr, 0);
    uint32_t count = 0;
    if (!CodeLoad_Reader(chunk, length, image, r) || !r.ReadU32(count) || count > r.Remaining() / 12)
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        TCodeLoad_Ref ref;
        if (!CodeLoad_ReadRef(r, ref) || !CodeLoad_PatchFunction(image, ref)) return false;
    }
    if (r.Remaining() == 0) return true;
    std::string why;
    const size_t at = r.Pos();
    if (Variable_LoadCodeLocals(image, Loader_ImageSize(image), at, why)) return true;
    g_debugConsole->Output("FUNC: %s\n", why.c_str());
    return false;
}

bool Variable_LoadChunkOld(const uint8_t* chunk, uint32_t length, const uint8_t* image)
{
    CodeLoad_variGlobalCount = CodeLoad_variInstanceCount = 0;
    CByteReader r(nullptr, 0);
    if (!CodeLoad_Reader(chunk, length, image, r)) return false;
    TCodeLoad_Ref ref;
    while (r.Remaining() >= 12 && CodeLoad_ReadRef(r, ref)) {
        const char* name = CodeLoad_Name(image, ref.name);
        const int32_t id = name ? Variable_FindOrAddGlobalName(name) : -1;
        if (id < 0) CodeLoad_Unresolved("Error on load\nUnable to find variable %s\n", name, false);
        // The global object is sized from the names: old files give no counts.
        if (id >= kVariableUserBase && id - kVariableUserBase >= CodeLoad_variGlobalCount)
            CodeLoad_variGlobalCount = id - kVariableUserBase + 1;
        if (!CodeLoad_PatchChain(image, name ? std::string(name) : "<unnamed>", ref.first, ref.count, id,
                                 CodeLoad_Chain::VariableOld))
            return false;
    }
    return true;
}

bool Variable_LoadChunk(const uint8_t* chunk, uint32_t length, const uint8_t* image)
{
    if (!g_loader.newFormats) return Variable_LoadChunkOld(chunk, length, image);
    if (length < 32) return true;  // refused: too short to hold the counts and an entry
    CByteReader r(nullptr, 0);
    uint32_t globals = 0, instances = 0, locals = 0;
    if (!CodeLoad_Reader(chunk, length, image, r) || !r.ReadU32(globals) || !r.ReadU32(instances) ||
        !r.ReadU32(locals))
        return false;
    if (instances == 0) instances = 2;
    // The counts size the name tables: no more names than the chunk could hold.
    if (globals > length || instances > length || locals > length) return false;
    CodeLoad_variGlobalCount = int32_t(globals);
    CodeLoad_variInstanceCount = int32_t(instances);
    Variable_InitNameTables(int32_t(globals), int32_t(instances));
    g_startupConsole->Output("got %d global variables\n", int(globals));
    g_startupConsole->Output("got %d instance variables\n", int(instances));
    g_startupConsole->Output("got %d local variables\n", int(locals));
    if (g_loader.gcOn) Variable_FindOrAddId("arguments", -1, kCodeLoad_ArgumentsId);
    while (r.Remaining() >= 20) {
        uint32_t nameOffset = 0, count = 0, first = 0;
        int32_t scope = 0, index = 0;
        r.ReadU32(nameOffset);
        if (nameOffset == 0) break;
        r.ReadI32(scope);
        r.ReadI32(index);
        r.ReadU32(count);
        r.ReadU32(first);
        const char* name = CodeLoad_Name(image, nameOffset);
        if (name && g_loader.gcOn && scope == -6 && std::strcmp(name, "arguments") == 0) {
            scope = -1;
            index = kCodeLoad_ArgumentsId;
        }
        // Mended: a global or instance id names a slot of a table sized by the counts above;
        // an id outside it would grow the table to whatever the file says.
        // Any other id must fit the 28 bits of the operand it is patched into.
        const bool special = scope == -1 && index == kCodeLoad_ArgumentsId;
        const bool fits = index >= 0 && index < kCodeLoad_MaxIndex;
        if (!special &&
            ((scope == -5 && (!fits || uint32_t(index) >= globals)) ||
             (scope == -1 && (!fits || uint32_t(index) >= instances)) || (scope != -6 && !fits))) {
            g_debugConsole->Output("VARI: variable %s has id %d outside its table\n",
                                   name ? name : "<unnamed>", int(index));
            return false;
        }
        const int32_t id = name ? Variable_FindOrAddId(name, scope, index) : -1;
        if (id < 0) CodeLoad_Unresolved("Error on load\nUnable to find variable %s\n", name, true);
        if (!CodeLoad_PatchChain(image, name ? std::string(name) : "<unnamed>", first, count, id,
                                 CodeLoad_Chain::VariableNew))
            return false;
    }
    return true;
}

bool FUNC_Load(const uint8_t* chunk, uint32_t length, const uint8_t* image)
{
    return Function_LoadChunk(chunk, length, image);
}

bool VARI_Load(const uint8_t* chunk, uint32_t length, const uint8_t* image)
{
    return Variable_LoadChunk(chunk, length, image);
}

void Loader_BindCompiledVariables()
{
    // Interpreted code names its variables through VARI alone.
    const TLinkRecord* link = g_codeIsCompiled ? CompiledCode_Link() : nullptr;
    int32_t globals = CodeLoad_variGlobalCount, instances = CodeLoad_variInstanceCount;
    if (link) {
        if (!g_globalObject && link->m_globalNameCount > 0) globals = link->m_globalNameCount;
        if (link->m_instanceNameCount > 0) instances = link->m_instanceNameCount;
        Variable_InitNameTables(globals, instances);
        TCompiledRef** refs = link->m_variableRefs;
        int32_t listed = 0;
        while (refs && refs[listed]) ++listed;
        for (int32_t i = 0; i < instances && i < listed; ++i)
            Variable_FindOrAddId(refs[i]->m_name, kScopeInstance, i);
        for (int32_t i = 0; i < globals && i < listed; ++i)
            Variable_FindOrAddId(refs[i]->m_name, kScopeGlobal, i);
        for (int32_t i = 0; i < listed; ++i)
            if (refs[i]->m_id == -1) refs[i]->m_id = Variable_BuiltIn_Find(refs[i]->m_name);
    }
    if (!link && !g_loader.newFormats && !g_codeIsCompiled) {
        // Old interpreted files name every variable in one list: instances get a slot for each.
        instances = globals;
        Variable_InitNameTables(globals, instances);
    }
    Variable_CreateGlobalObject(globals > instances ? globals : instances);
}

bool Loader_ResolveCompiledReferences()
{
    const TLinkRecord* link = g_codeIsCompiled ? CompiledCode_Link() : nullptr;
    if (!link) return true;
    for (TCompiledRef** ref = link->m_variableRefs; ref && *ref; ++ref)
        (*ref)->m_id = Variable_FindOrAddGlobalName((*ref)->m_name);
    for (TCompiledRef** ref = link->m_builtinRefs; ref && *ref; ++ref) {
        int32_t id = -1;
        // An unknown built-in keeps -1; calling it reports instead of running something else.
        if (!Code_Function_Find((*ref)->m_name, &id))
            g_debugConsole->Output("Unresolved function %s\n", (*ref)->m_name);
        (*ref)->m_id = id;
    }
    return true;
}
