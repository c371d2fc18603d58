/*
 * Keeps the script constants in two parallel arrays, one of names and one of values, that grow by
 * one with each definition and are searched from the end. The options chunk's constants take a
 * detour: their texts are first copied into a list, and Code_Constant_Prepare later turns them
 * into definitions, choosing between number and string. Both the typed and the text routes end in
 * Code_Constant_Add, which alone raises the count. Code_Constant_Free empties the table but leaves
 * the copied option list in place.
 */
#include "Files/Code/Code_Constant.h"

#include "Files/Code/Code_GC.h"
#include "Files/Code/Code_Value.h"
#include "Files/Function/Function_Zuvo.h"
#include "Files/Support/Support_Main.h"
#include "Platform/MemoryManager.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

// Counts definitions, not distinct names: a name defined twice counts twice.
int32_t g_constantCount = 0;

namespace {
// Entry i here belongs to entry i of the values. Both arrays are null while the table is empty.
char** CodeConstant_names = nullptr;
RValue* CodeConstant_values = nullptr;
// The options chunk's constants, copied: the chunk reader's texts may go before the game is
// prepared (the next file's option reset clears them).
std::vector<std::pair<std::string, std::string>> CodeConstant_options;

char CodeConstant_Lower(char c)
{
    // Folds A to Z and leaves other bytes alone, so the result does not depend on the locale.
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

bool CodeConstant_EqualNoCase(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b) {
        if (CodeConstant_Lower(*a) != CodeConstant_Lower(*b)) return false;
    }
    // The loop ends when either text ends; they are equal if both ended together. "pi" against
    // "pix" compares the zero with 'x' and fails.
    return *a == *b;
}

bool CodeConstant_IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::string CodeConstant_Trim(const char* text)
{
    if (!text) return std::string();
    const char* b = text;
    while (*b && static_cast<unsigned char>(*b) <= 32) ++b;
    // For a text of blanks alone, b already stands on the closing zero, so e equals b and the
    // result is empty. The unsigned casts keep bytes above 127 from counting as blanks.
    const char* e = b + std::strlen(b);
    while (e > b && static_cast<unsigned char>(e[-1]) <= 32) --e;
    return std::string(b, static_cast<size_t>(e - b));
}
}  // namespace

void Code_Constant_Add(const char* name, const RValue* value)
{
    const int32_t n = g_constantCount + 1;
    // Growing may move the arrays, so a pointer from Code_Constant_Find or Code_Constant_Value
    // must not be kept across a new definition.
    MemoryManager::SetLength(CodeConstant_names, sizeof(char*) * static_cast<size_t>(n),
                             "Files/Code/Code_Constant", __LINE__);
    MemoryManager::SetLength(CodeConstant_values, sizeof(RValue) * static_cast<size_t>(n),
                             "Files/Code/Code_Constant", __LINE__);
    // A null name is stored as an empty text, because Code_Constant_Find reads the stored names
    // without a null check.
    CodeConstant_names[g_constantCount] = VM_StrDup(name ? name : "");
    // The copy belongs to no container: an empty context for the write barrier.
    ContextStack_Push(nullptr);
    RValue::InitCopy(&CodeConstant_values[g_constantCount], value);
    ContextStack_Pop();
    // Raised last, when both slots are filled, so the count does not cover a half-written entry.
    g_constantCount = n;
}

void Code_Constant_AddReal(const char* name, double value)
{
    RValue v;
    v.m_real = value;
    v.m_flags = 0;
    v.m_kind = VALUE_REAL;
    // A real holds no reference, so the local needs no release, unlike the string in
    // Code_Constant_AddString.
    Code_Constant_Add(name, &v);
}

bool Code_Constant_IsValidName(const char* text)
{
    if (!text || !*text) return false;
    // The first character may not be a digit: "_2x" passes and "2x" does not. Bytes outside ASCII
    // are refused in any position.
    if (!CodeConstant_IsLetter(*text) && *text != '_') return false;
    for (const char* p = text + 1; *p; ++p) {
        if (!CodeConstant_IsLetter(*p) && !(*p >= '0' && *p <= '9') && *p != '_') return false;
    }
    return true;
}

bool Code_Constant_AddString(const char* name, const char* value)
{
    const std::string trimmed = CodeConstant_Trim(name);
    if (!Code_Constant_IsValidName(trimmed.c_str())) {
        char text[1024];
        std::snprintf(text, sizeof text, "Constant name %s  is not valid.", trimmed.c_str());
        Support_ShowMessageBox(text);
        return false;
    }
    const std::string v = CodeConstant_Trim(value);
    char* end = nullptr;
    // An empty value becomes the real 0 without being parsed.
    const double d = v.empty() ? 0.0 : std::strtod(v.c_str(), &end);
    // The whole text must be consumed: "12" becomes a real, while "12abc" stops at 'a' and stays a
    // string. strtod also takes hexadecimal, so "0x10" becomes 16.
    if (v.empty() || (end && *end == 0)) {
        Code_Constant_AddReal(trimmed.c_str(), d);
        return true;
    }
    RValue s;
    s.m_flags = 0;
    RValue_CreateString(&s, v.c_str());
    Code_Constant_Add(trimmed.c_str(), &s);
    // The table has its own copy by now, so the local reference is given up.
    RValue_Free(&s);
    return true;
}

const RValue* Code_Constant_Find(const char* name)
{
    if (!name) return nullptr;
    // Walking backwards makes the latest definition win: after "speed" as 1 and "SPEED" as 2,
    // either spelling finds 2.
    for (int32_t i = g_constantCount - 1; i >= 0; --i) {
        if (CodeConstant_EqualNoCase(CodeConstant_names[i], name)) return &CodeConstant_values[i];
    }
    return nullptr;
}

const char* Code_Constant_Name(int32_t i)
{
    return (i >= 0 && i < g_constantCount) ? CodeConstant_names[i] : nullptr;
}
const RValue* Code_Constant_Value(int32_t i)
{
    return (i >= 0 && i < g_constantCount) ? &CodeConstant_values[i] : nullptr;
}

void Code_Constant_Init()
{
    for (int32_t i = 0; i < kBuiltinConstantCount; ++i) {
        Code_Constant_AddReal(kBuiltinConstants[i].name, kBuiltinConstants[i].value);
    }
    // Runs after the built-in constants, so a platform constant of the same name takes precedence.
    Platform_AddConstants();
}

void Code_Constant_SetOptionConstants(const TOptionConstant* list, int32_t count)
{
    // A new list replaces the old one instead of adding to it.
    CodeConstant_options.clear();
    // Null texts become empty ones. An empty name is later refused by Code_Constant_Prepare, while
    // an empty value becomes the real 0.
    for (int32_t i = 0; list && i < count; ++i)
        CodeConstant_options.emplace_back(list[i].name ? list[i].name : "",
                                          list[i].value ? list[i].value : "");
}

bool Code_Constant_Prepare()
{
    // Definitions made before an invalid name stay in the table. The list is not cleared, so a
    // second call appends the same definitions again.
    for (const auto& [name, value] : CodeConstant_options)
        if (!Code_Constant_AddString(name.c_str(), value.c_str())) return false;
    return true;
}

void Code_Constant_Free()
{
    // The names and values are released first, while the arrays that lead to them still exist.
    for (int32_t i = 0; i < g_constantCount; ++i) {
        MemoryManager::Free(CodeConstant_names[i]);
        RValue_Free(&CodeConstant_values[i]);
    }
    MemoryManager::Free(CodeConstant_names);
    MemoryManager::Free(CodeConstant_values);
    CodeConstant_names = nullptr;
    CodeConstant_values = nullptr;
    // With null arrays and a zero count, the next definition starts a new table at index 0.
    g_constantCount = 0;
}
