#include "harness/Harness_Call.h"

#include "Files/Code/Code_Constant.h"
#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Families.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Platform/MemoryManager.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {
std::vector<std::string> Harness_errors;
bool Harness_fatal = false;

void Harness_Trap(const char* text, bool fatal)
{
    Harness_errors.emplace_back(text ? text : "");
    Harness_fatal = Harness_fatal || fatal;
}

bool Harness_ParseDouble(const std::string& text, double* out)
{
    if (text.empty()) return false;
    char* end = nullptr;
    *out = std::strtod(text.c_str(), &end);
    return *end == 0;
}

bool Harness_ParseInt64(const std::string& text, int64_t* out)
{
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    *out = std::strtoll(text.c_str(), &end, 0);
    return *end == 0 && errno == 0;
}
}  // namespace

namespace {
std::vector<std::string> Harness_Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t from = 0;
    for (size_t at; (at = text.find(separator, from)) != std::string::npos; from = at + 1) {
        parts.push_back(text.substr(from, at - from));
    }
    parts.push_back(text.substr(from));
    return parts;
}
}  // namespace

// a:ROW|ROW...: rows separated by '|', items of a row by ',', each item an argument word;
// "a:" is an empty array. The value owns its array.
bool Harness_ParseArray(const std::string& text, RValue* out)
{
    out->m_arr = RefArray::Create(out);
    out->m_kind = VALUE_ARRAY;
    if (text.empty()) return true;
    const std::vector<std::string> rows = Harness_Split(text, '|');
    for (size_t r = 0; r < rows.size(); ++r) {
        const std::vector<std::string> items = Harness_Split(rows[r], ',');
        for (size_t c = 0; c < items.size(); ++c) {
            RValue item;
            std::string why;
            if (items[c].empty() && items.size() == 1) break;  // an empty row
            if (!Harness_ParseArg(items[c], &item, why)) {
                RValue_Free(out);
                return false;
            }
            Variable_AssignWithIndex(out, &item, static_cast<int32_t>(r * kArrayRowSplit + c));
            RValue_Free(&item);
        }
    }
    if (out->m_arr && out->m_arr->m_rowCount < static_cast<int32_t>(rows.size())) {
        RefArray_GrowRows(out->m_arr, static_cast<int32_t>(rows.size()));
    }
    return true;
}

void Harness_Start()
{
    static bool started = false;
    Error_SetTrap(Harness_Trap);
    if (started) return;
    started = true;
    // The runtime's own start-up steps, in start-up order: variables, constants, families.
    Variable_BuiltIn_Init();
    if (g_constantCount == 0) Code_Constant_Init();
    Code_RegisterBuiltinFamilies(nullptr);
}

bool Harness_ParseArg(const std::string& word, RValue* out, std::string& why)
{
    RValue_InitUnset(out);
    out->m_flags = 0;
    if (word == "u") {
        out->m_kind = VALUE_UNDEFINED;
        return true;
    }
    if (word == "n") {
        out->m_kind = VALUE_NULL;
        return true;
    }
    const std::string rest = word.size() >= 2 ? word.substr(2) : std::string();
    if (word.size() < 2 || word[1] != ':') {
        why = "bad argument '" + word + "' (r:NUM i:NUM l:NUM b:0|1 s:TEXT u n)";
        return false;
    }
    int64_t i = 0;
    switch (word[0]) {
        case 'r':
            if (!Harness_ParseDouble(rest, &out->m_real)) break;
            out->m_kind = VALUE_REAL;
            return true;
        case 'i':
            if (!Harness_ParseInt64(rest, &i) || i < INT32_MIN || i > INT32_MAX) break;
            out->m_i32 = static_cast<int32_t>(i);
            out->m_kind = VALUE_INT32;
            return true;
        case 'l':
            if (!Harness_ParseInt64(rest, &i)) break;
            out->m_i64 = i;
            out->m_kind = VALUE_INT64;
            return true;
        case 'b':
            if (rest != "0" && rest != "1") break;
            out->m_real = rest == "1" ? 1.0 : 0.0;
            out->m_kind = VALUE_BOOL;
            return true;
        case 's':
            RValue_CreateStringBytes(out, rest.data(), static_cast<int32_t>(rest.size()));
            out->m_flags = 0;
            return true;
        case 'a':
            if (!Harness_ParseArray(rest, out)) break;
            return true;
        default:
            break;
    }
    RValue_InitUnset(out);
    why = "bad argument '" + word + "' (r:NUM i:NUM l:NUM b:0|1 s:TEXT u n)";
    return false;
}

std::string Harness_ResultText(const RValue* value)
{
    std::string text = RValue_TypeName(value);
    if (value->Kind() == VALUE_UNSET) return text;  // printing an unset value is an error
    size_t capacity = 64;
    char* start = static_cast<char*>(MemoryManager::Alloc(capacity, "tools/harness", __LINE__, false));
    char* cursor = start;
    *cursor = 0;
    RValue_PrintToBuffer(cursor, start, capacity, value);
    text += ' ';
    text.append(start, static_cast<size_t>(cursor - start));
    MemoryManager::Free(start);
    return text;
}

std::vector<std::string> Harness_SplitLine(const std::string& line)
{
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r') ++j;
        if (j > i) words.push_back(line.substr(i, j - i));
        i = j;
    }
    return words;
}

THarnessResult Harness_Call(const std::vector<std::string>& words)
{
    THarnessResult out;
    Harness_Start();
    Harness_errors.clear();
    Harness_fatal = false;
    if (words.empty()) return out;
    std::vector<RValue> args(words.size() - 1);
    size_t made = 0;
    bool ok = true;
    for (; made < args.size(); ++made) {
        std::string why;
        if (!Harness_ParseArg(words[made + 1], &args[made], why)) {
            out.errors.push_back("zvcall: " + why);
            out.fatal = true;
            ok = false;
            break;
        }
    }
    int32_t id = -1;
    if (ok && !Code_Function_Find(words[0].c_str(), &id)) {
        out.unknown = true;
        out.fatal = true;
        out.errors.push_back("zvcall: unknown built-in function '" + words[0] + "'");
        ok = false;
    }
    if (ok && (id < 0 || id >= g_builtinCount)) {
        out.fatal = true;
        out.errors.push_back("zvcall: '" + words[0] + "' is not a built-in function");
        ok = false;
    }
    if (ok) {
        RValue result;
        RValue_InitUnset(&result);
        Code_Function_Call(nullptr, nullptr, &result, static_cast<int>(args.size()), id, args.data());
        out.line = Harness_ResultText(&result);
        RValue_Free(&result);
        out.errors.insert(out.errors.end(), Harness_errors.begin(), Harness_errors.end());
        out.fatal = out.fatal || Harness_fatal;
    } else {
        out.line = "unknown";
    }
    for (size_t i = 0; i < made; ++i) RValue_Free(&args[i]);
    Harness_errors.clear();
    return out;
}

// TODO(runner issue): load the data file through the runner's loader once it is linked
// (read the container, pre-scan and hand every chunk to its reader) before the calls.
bool Harness_LoadGame(const char* path, std::string& why)
{
    why = std::string("cannot load '") + (path ? path : "") +
          "': the data-file loader is not linked into zvcall yet";
    return false;
}
