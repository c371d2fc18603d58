#include "Files/Code/Code_Function.h"

#include "Files/Code/Code_Load.h"

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Value.h"
#include "Files/Extension/Extension_Main.h"
#include "Files/Script/Script_Main.h"
#include "Platform/MemoryManager.h"

#include <cstdlib>
#include <cstring>

BuiltinFunctionEntry* g_builtinTable = nullptr;
int32_t g_builtinCount = 0;
int32_t g_builtinCapacity = 0;
bool g_argumentChecks = true;
const BuiltinFunctionEntry* g_currentBuiltin = nullptr;
uint32_t g_builtinGeneration = 1;

void Code_Function_Changed()
{
    if (++g_builtinGeneration == 0) g_builtinGeneration = 1;
}

void Code_Function_Register(const char* name, TBuiltinFn function, int argCount, int)
{
    if (g_builtinCount >= g_builtinCapacity) {
        const int32_t old = g_builtinCapacity;
        g_builtinCapacity += kBuiltinTableGrowth;
        MemoryManager::SetLength(g_builtinTable,
                                 sizeof(BuiltinFunctionEntry) * static_cast<size_t>(g_builtinCapacity),
                                 "Files/Code/Code_Function", __LINE__);
        std::memset(static_cast<void*>(g_builtinTable + old), 0,
                    sizeof(BuiltinFunctionEntry) * static_cast<size_t>(g_builtinCapacity - old));
    }
    BuiltinFunctionEntry& entry = g_builtinTable[g_builtinCount++];
    std::memset(entry.m_name, 0, sizeof entry.m_name);
    if (name) std::strncpy(entry.m_name, name, sizeof entry.m_name - 1);
    entry.m_function = function;
    entry.m_argCount = argCount;
    entry.m_id = -1;
    Code_Function_Changed();
}

void Code_Function_RegisterTable(const TBuiltinReg* rows, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        Code_Function_Register(rows[i].name, rows[i].function, rows[i].argCount, 0);
}

bool Code_Function_Find(const char* name, int32_t* id)
{
    *id = -1;
    if (!name || !*name) return false;
    const int script = Script_Find(name);
    if (script >= 0) {
        *id = script + kFunctionIdScriptBase;
        return true;
    }
    // Interpreted code calls script_execute through its own id, which runs the script inline.
    if (!g_codeIsCompiled && std::strcmp(name, "script_execute") == 0) {
        *id = kFunctionIdScriptExecute;
        return true;
    }
    const int extension = Extension_FindFunction(name);
    if (extension >= 0) {
        *id = extension + kFunctionIdExtensionBase;
        return true;
    }
    // A name longer than the 63 characters an entry keeps was cut at registration: it is
    // found by the same cut.
    for (int32_t i = 0; i < g_builtinCount; ++i) {
        if (std::strncmp(g_builtinTable[i].m_name, name, kBuiltinNameSize - 1) == 0) {
            *id = i;
            return true;
        }
    }
    return false;
}

void Code_Function_GetEntry(int32_t index, BuiltinFunctionEntry** entry, TBuiltinFn* function, int* argCount)
{
    if (index < 0 || index >= g_builtinCount) return;
    if (entry) *entry = &g_builtinTable[index];
    if (function) *function = g_builtinTable[index].m_function;
    if (argCount) *argCount = g_builtinTable[index].m_argCount;
}

void Code_Function_Replace(const char* name, TBuiltinFn function)
{
    if (!name) return;
    for (int32_t i = 0; i < g_builtinCount; ++i) {
        if (std::strcmp(g_builtinTable[i].m_name, name) == 0) {
            // Setting the function it holds changes nothing, so no call looks its name up again.
            if (g_builtinTable[i].m_function != function) {
                g_builtinTable[i].m_function = function;
                Code_Function_Changed();
            }
            return;
        }
    }
}

namespace {
// Built-ins with a checked and an unchecked variant: the families register the checked
// one and fill in both here when they register.
struct CodeFunction_Variant
{
    const char* name;
    TBuiltinFn checked;
    TBuiltinFn unchecked;
};
const char* const kCodeFunction_VariantNames[] = {
    "ds_grid_set",   "ds_grid_get",   "vertex_position", "vertex_position_3d",
    "vertex_colour", "vertex_color",  "vertex_argb",     "vertex_texcoord",
    "vertex_normal", "vertex_float1", "vertex_float2",   "vertex_float3",
    "vertex_float4", "vertex_ubyte4", "vertex_submit",   "vertex_freeze",
};
constexpr size_t kCodeFunction_VariantCount =
    sizeof kCodeFunction_VariantNames / sizeof kCodeFunction_VariantNames[0];
CodeFunction_Variant CodeFunction_variants[kCodeFunction_VariantCount] = {};
}  // namespace

void Code_Function_SetVariants(const char* name, TBuiltinFn checked, TBuiltinFn unchecked)
{
    for (size_t i = 0; i < kCodeFunction_VariantCount; ++i) {
        if (std::strcmp(kCodeFunction_VariantNames[i], name) == 0) {
            CodeFunction_variants[i] = {kCodeFunction_VariantNames[i], checked, unchecked};
            return;
        }
    }
}

void Code_Function_SetArgumentChecks(bool enabled)
{
    g_argumentChecks = enabled;
    for (const CodeFunction_Variant& v : CodeFunction_variants) {
        if (!v.name) continue;
        TBuiltinFn fn = enabled ? v.checked : v.unchecked;
        if (fn) Code_Function_Replace(v.name, fn);
    }
}

void Code_Function_Free()
{
    MemoryManager::Free(g_builtinTable);
    g_builtinTable = nullptr;
    g_builtinCount = 0;
    g_builtinCapacity = 0;
    Code_Function_Changed();
}

int Code_OperandSize(int type)
{
    switch (type & 0xF) {
        case 0:
        case 3:
            return 8;
        case 1:
        case 2:
        case 4:
        case 5:
        case 6:
            return 4;
        default:
            return 0;
    }
}

namespace {
constexpr int kCodeFunction_InlineArgs = 16;
}  // namespace

void Code_Function_ReportUnknownId(int32_t id)
{
    // Mended: an unresolved or out-of-range id never reads past the table.
    Runtime_Error("unable to call built-in function with id %d", id);
}

RValue* Code_Function_Call(CInstance* self, CInstance* other, RValue* result, int argc, int32_t id,
                           RValue* args)
{
    if (argc < 0) argc = 0;
    const int wanted = id >= 0 && id < g_builtinCount ? g_builtinTable[id].m_argCount : -1;
    if (wanted <= argc) return Code_Function_Invoke(self, other, result, argc, id, args);
    // Fewer values than the built-in takes: the missing ones are undefined, so its getters
    // report them and nothing is read past what the caller gave. The count it sees is the
    // caller's, so its own count checks still apply.
    RValue inlineArgs[kCodeFunction_InlineArgs];
    RValue* values = inlineArgs;
    if (wanted > kCodeFunction_InlineArgs) {
        values = static_cast<RValue*>(MemoryManager::Alloc(sizeof(RValue) * static_cast<size_t>(wanted),
                                                           "Files/Code/Code_Function", __LINE__, false));
    }
    if (argc > 0) std::memcpy(static_cast<void*>(values), args, sizeof(RValue) * static_cast<size_t>(argc));
    for (int i = argc; i < wanted; ++i) {
        values[i].m_i64 = 0;
        values[i].m_flags = 0;
        values[i].m_kind = VALUE_UNDEFINED;
    }
    Code_Function_Invoke(self, other, result, argc, id, values);
    if (values != inlineArgs) MemoryManager::Free(values);
    return result;
}

namespace {
// More values than the inline buffer holds: a rare call, kept out of the common path so that
// path saves no registers around the allocation.
[[gnu::noinline]] RValue* CodeFunction_CallMany(CInstance* self, CInstance* other, RValue* result, int argc,
                                                int32_t id, RValue** args)
{
    auto* values = static_cast<RValue*>(MemoryManager::Alloc(sizeof(RValue) * static_cast<size_t>(argc),
                                                             "Files/Code/Code_Function", __LINE__, false));
    for (int i = 0; i < argc; ++i) std::memcpy(static_cast<void*>(&values[i]), args[i], sizeof(RValue));
    Code_Function_Invoke(self, other, result, argc, id, values);
    MemoryManager::Free(values);
    return result;
}
}  // namespace

namespace {
// Scattered values: gathered as bitwise copies (no reference count changes), kept out of the
// direct path so that it saves no registers and takes no room for them.
[[gnu::noinline]] RValue* CodeFunction_CallGathered(CInstance* self, CInstance* other, RValue* result,
                                                    int argc, int32_t id, RValue** args)
{
    if (argc > kCodeFunction_InlineArgs) return CodeFunction_CallMany(self, other, result, argc, id, args);
    if (argc < 0) argc = 0;
    RValue values[kCodeFunction_InlineArgs];
    for (int i = 0; i < argc; ++i) std::memcpy(static_cast<void*>(&values[i]), args[i], sizeof(RValue));
    return Code_Function_Invoke(self, other, result, argc, id, values);
}
}  // namespace

RValue* VM_CallBuiltinRest(CInstance* self, CInstance* other, RValue* result, int argc, int32_t id,
                           RValue** args)
{
    // Values that lie side by side (one argument, or an array of them) reach the built-in as
    // they are.
    if (argc > 0) {
        RValue* first = args[0];
        int i = 1;
        while (i < argc && args[i] == first + i) ++i;
        if (i == argc) return Code_Function_Invoke(self, other, result, argc, id, first);
    }
    return CodeFunction_CallGathered(self, other, result, argc, id, args);
}

// ---- code positions and source lines ----

const TLineEntry* Code_Function_FindLineEntry(const TLineTable* table, int32_t codeOffset)
{
    if (!table || !table->m_pairs || table->m_byteLength <= 0) return nullptr;
    const int32_t count = table->m_byteLength / static_cast<int32_t>(sizeof(TLineEntry));
    const TLineEntry* found = nullptr;
    for (int32_t i = 0; i < count && table->m_pairs[i].m_codeOffset <= codeOffset; ++i)
        found = &table->m_pairs[i];
    return found;
}

namespace {
// The byte length of the UTF-8 character that starts with c (a stray byte counts as one).
int32_t CodeFunction_CharLength(unsigned char c)
{
    if (c >= 0xF0) return 4;
    if (c >= 0xE0) return 3;
    if (c >= 0xC0) return 2;
    return 1;
}

// The character position limited to the text; -1 when there is no position.
int32_t CodeFunction_Position(const TLineEntry* pair, const char* text, int32_t* length)
{
    *length = text ? static_cast<int32_t>(std::strlen(text)) : 0;
    if (!pair || !text) return -1;
    int32_t position = pair->m_position;
    if (position > *length - 1) position = *length - 1;
    return position;
}

bool CodeFunction_IsBlank(char c)
{
    return c == ' ' || c == '\t';
}
}  // namespace

int Code_Function_MapLine(const TLineEntry* pair, const char* text, char** name)
{
    int32_t length = 0;
    const int32_t position = CodeFunction_Position(pair, text, &length);
    if (position < 0) return -1;
    int newlines = 0;
    for (int32_t i = 0; i < position;) {
        if (text[i] == '\n') {
            // The directive is looked for from the next line's second character on.
            const int32_t next = i + 1;
            if (next < length && std::strncmp(text + next + 1, "#line ", 6) == 0) {
                const char* p = text + next + 1 + 6;
                const char* nameStart = p;
                while (*p && !CodeFunction_IsBlank(*p) && *p != '\n' && *p != '\r') ++p;
                const char* nameEnd = p;
                while (CodeFunction_IsBlank(*p)) ++p;
                const int n = std::atoi(p);
                if (name) {
                    const size_t nameLength = static_cast<size_t>(nameEnd - nameStart);
                    *name = static_cast<char*>(
                        MemoryManager::Alloc(nameLength + 1, "Files/Code/Code_Function", __LINE__, false));
                    std::memcpy(*name, nameStart, nameLength);
                    (*name)[nameLength] = 0;
                }
                return newlines + n - 1;
            }
            ++newlines;
        }
        i += CodeFunction_CharLength(static_cast<unsigned char>(text[i]));
    }
    return newlines + 1;
}

const char* Code_Function_SourceLineText(const TLineEntry* pair, const char* text)
{
    static char line[256];
    if (!pair || !text) return "<unknown source line>";
    int32_t length = 0;
    int32_t position = CodeFunction_Position(pair, text, &length);
    if (position < 0) position = 0;
    int32_t lineStart = 0;
    for (int32_t i = 0; i < position;) {
        if (text[i] == '\n') lineStart = i + 1;
        i += CodeFunction_CharLength(static_cast<unsigned char>(text[i]));
    }
    int32_t n = 0;
    for (int32_t i = lineStart; i < length && text[i] != '\n';) {
        const int32_t c = CodeFunction_CharLength(static_cast<unsigned char>(text[i]));
        if (n + c > 255 || i + c > length) break;
        std::memcpy(line + n, text + i, static_cast<size_t>(c));
        n += c;
        i += c;
    }
    line[n] = 0;
    return line;
}
