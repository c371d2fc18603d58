/*
 * Runs single commands, given as words, against the runtime: calls of functions and scripts, reads
 * of names, and directives that step a loaded game or choose the self instance. Harness_Run picks
 * the handler by the first word, and Harness_ParseArg turns argument words into values. Errors
 * raised by the runtime arrive through Harness_Trap in shared lists, which Harness_BeginCollect
 * empties and Harness_EndCollect moves into the command's result. Harness_LoadGame must come
 * before anything that needs a game, and Harness_EndGame undoes it so that the runtime can be made
 * again.
 */
#include "harness/Harness_Call.h"

#include "Files/Base/Console.h"
#include "Files/Code/Code_Call.h"
#include "Files/Code/Code_Constant.h"
#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Families.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Command/Command_Game.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Base/IniFile_Class.h"
#include "Files/Run/Run_MainLoop.h"
#include "Main/Quillborn_Settings.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Main/Quillborn.h"
#include "Main/QuillbornM.h"
#include "Platform/MemoryManager.h"
#include "os/Process.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {
// Errors trapped since the last Harness_BeginCollect, in the order they were raised; Harness_fatal
// tells whether one or more of them was fatal.
std::vector<std::string> Harness_errors;
bool Harness_fatal = false;
// Whether the runtime's tables exist, made either by Harness_Start or by the runner's start-up in
// Harness_LoadGame. Making them twice is what this flag prevents.
bool Harness_started = false;
bool Harness_gameLoaded = false;
// The id of the instance that is self and other; none: the global object (or no self at all
// without a game).
constexpr int32_t kHarnessNoInstance = INT32_MIN;
int32_t Harness_selfId = kHarnessNoInstance;
// Errors of the game's start-up are kept apart from Harness_errors, which the next command clears.
// They wait here until Harness_TakeStartErrors fetches them.
std::vector<std::string> Harness_startErrors;
bool Harness_startFatal = false;

// Every console prints here instead of on standard output.
class THarnessConsole : public tagIConsole
{
public:
    void Output(const char* format, ...) override __attribute__((format(printf, 2, 3)))
    {
        if (!format) return;
        va_list args;
        va_start(args, format);
        std::vfprintf(stderr, format, args);
        va_end(args);
        std::fflush(stderr);
    }
};
THarnessConsole Harness_console;

// The text is copied, so the caller's buffer may go away after the call. A later error that is not
// fatal does not take back an earlier fatal one.
void Harness_Trap(const char* text, bool fatal)
{
    Harness_errors.emplace_back(text ? text : "");
    Harness_fatal = Harness_fatal || fatal;
}

bool Harness_ParseDouble(const std::string& text, double* out)
{
    // Empty text is refused first, since strtod would stop at its end and it would pass as 0. The
    // whole text must be used up: "1.5" passes and "1.5x" does not.
    if (text.empty()) return false;
    char* end = nullptr;
    *out = std::strtod(text.c_str(), &end);
    return *end == 0;
}

bool Harness_ParseInt64(const std::string& text, int64_t* out)
{
    if (text.empty()) return false;
    char* end = nullptr;
    // strtoll reports overflow only through errno and does not reset it, so an old value would
    // look like a failure here. Base 0 takes prefixes: 0x10 is 16 and 010 is 8.
    errno = 0;
    *out = std::strtoll(text.c_str(), &end, 0);
    return *end == 0 && errno == 0;
}
}  // namespace

namespace {
// From the opening quote at, the position just after the closing one; npos when the text
// ends first. A backslash takes the character after it along.
size_t Harness_QuotedEnd(const std::string& text, size_t at)
{
    for (size_t i = at + 1; i < text.size(); ++i) {
        if (text[i] == '\\') {
            ++i;
        } else if (text[i] == '"') {
            return i + 1;
        }
    }
    return std::string::npos;
}

// Whether an s"..." item starts at.
bool Harness_QuotedAt(const std::string& text, size_t at)
{
    // The position may equal the length of the text, where nothing matches; one beyond it would
    // throw.
    return text.compare(at, 2, "s\"") == 0;
}

// Splits at separator outside the quotes of s"..." items; an item starts at the beginning and
// after every ',' or '|'.
std::vector<std::string> Harness_Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t from = 0;
    bool itemStart = true;
    for (size_t i = 0; i < text.size();) {
        // A quoted item is jumped over whole, so separators inside it do not split: r:1,s"a,b" at
        // ',' gives r:1 and s"a,b". Quotes count only at the start of an item, so those within
        // s:TEXT are plain characters.
        if (itemStart && Harness_QuotedAt(text, i)) {
            const size_t end = Harness_QuotedEnd(text, i + 1);
            // Without a closing quote the rest stays in the last part, and Harness_Unquote refuses
            // it later.
            if (end == std::string::npos) break;
            i = end;
            itemStart = false;
            continue;
        }
        itemStart = text[i] == ',' || text[i] == '|';
        if (text[i] == separator) {
            parts.push_back(text.substr(from, i - from));
            from = i + 1;
        }
        ++i;
    }
    // The last part is added even when empty, so the result has at least one part and "a|" gives
    // two.
    parts.push_back(text.substr(from));
    return parts;
}

// The text of an s"..." word: the quotes stripped and the escapes \" \\ \n \t replaced;
// false for another escape, a missing closing quote or anything after it.
bool Harness_Unquote(const std::string& word, std::string& out)
{
    out.clear();
    // Starts behind the s and the opening quote; the caller has checked both with
    // Harness_QuotedAt.
    for (size_t i = 2; i < word.size(); ++i) {
        const char c = word[i];
        if (c == '"') return i + 1 == word.size();
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++i >= word.size()) return false;
        switch (word[i]) {
            case '"':
            case '\\':
                out += word[i];
                break;
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            default:
                return false;
        }
    }
    return false;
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
            // A lone empty item means a row without elements. An empty item beside others, as in
            // "r:1,", goes on to Harness_ParseArg and is refused.
            if (items[c].empty() && items.size() == 1) break;  // an empty row
            // The items come back through Harness_ParseArg, so an item may be an array itself. It
            // can hold just one element, because the outer array has already split at every
            // separator outside quotes. The reason in why is dropped, as the outer call reports
            // the whole word.
            if (!Harness_ParseArg(items[c], &item, why)) {
                RValue_Free(out);
                return false;
            }
            // Row and column are packed into one index: column 2 of row 1 goes to kArrayRowSplit +
            // 2.
            Variable_AssignWithIndex(out, &item, static_cast<int32_t>(r * kArrayRowSplit + c));
            RValue_Free(&item);
        }
    }
    // Rows exist so far only up to the last one with an element. In "a:r:1|" the second row is
    // empty, and growing to two rows keeps it.
    if (out->m_arr && out->m_arr->m_rowCount < static_cast<int32_t>(rows.size())) {
        RefArray_GrowRows(out->m_arr, static_cast<int32_t>(rows.size()));
    }
    return true;
}

void Harness_Start()
{
    // The trap is set on each call, even when the runtime already exists, so that errors reach
    // this collector whatever was installed in between.
    Error_SetTrap(Harness_Trap);
    if (Harness_started) return;
    Harness_started = true;
    // The runtime's own start-up steps, in start-up order: variables, constants, families.
    Variable_BuiltIn_Init();
    if (g_constantCount == 0) Code_Constant_Init();
    Code_RegisterBuiltinFamilies(nullptr);
}

void Harness_ConsoleToStderr()
{
    g_debugConsole = &Harness_console;
    g_outputConsole = &Harness_console;
}

bool Harness_ParseArg(const std::string& word, RValue* out, std::string& why)
{
    // The value starts as unset, so the branches below fill in only the payload and the kind they
    // need.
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
    // This form has to be tested before the check for a colon, because its second character is a
    // quote.
    if (Harness_QuotedAt(word, 0)) {
        std::string text;
        if (!Harness_Unquote(word, text)) {
            why = "bad argument '" + word +
                  "' (s\"TEXT\" takes the escapes \\\" \\\\ \\n \\t and ends at its quote)";
            return false;
        }
        RValue_CreateStringBytes(out, text.data(), static_cast<int32_t>(text.size()));
        out->m_flags = 0;
        return true;
    }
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
            // The number is parsed in 64 bits and then checked, so i:3000000000 is refused instead
            // of wrapping; l:3000000000 is accepted.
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
            // A boolean keeps its value in the real field, as 1.0 or 0.0.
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
    // A failed parse may have left a number in the payload, so the value is made unset again.
    // Harness_ParseArray has freed its own array by then.
    RValue_InitUnset(out);
    why = "bad argument '" + word + "' (r:NUM i:NUM l:NUM b:0|1 s:TEXT u n)";
    return false;
}

// Gives the type name, a blank and the printed value; an unset value gives the type name alone.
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
    // The length comes from the cursor and not from a search for the closing zero, so a string
    // with a zero byte inside is kept whole.
    text.append(start, static_cast<size_t>(cursor - start));
    MemoryManager::Free(start);
    return text;
}

// Cuts a line at blanks that are not inside an s"..." item: f s"a b" r:1 gives three words. Quotes
// and escapes stay in the words for Harness_ParseArg to resolve.
std::vector<std::string> Harness_SplitLine(const std::string& line)
{
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && blank(line[i])) ++i;
        const size_t start = i;
        // Only in an array word can a quoted item begin after ',' or '|'; in other words a quote
        // counts at the very start alone.
        const bool array = line.compare(i, 2, "a:") == 0;
        bool itemStart = true;
        if (array) i += 2;
        while (i < line.size() && !blank(line[i])) {
            if (itemStart && Harness_QuotedAt(line, i)) {
                const size_t end = Harness_QuotedEnd(line, i + 1);
                // An unclosed quote takes the rest of the line into this word, which the argument
                // parser then refuses.
                i = end == std::string::npos ? line.size() : end;
                itemStart = false;
                continue;
            }
            itemStart = array && (line[i] == ',' || line[i] == '|');
            ++i;
        }
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

namespace {
// The instance that is self and other: the chosen one while it exists, else the global object
// (null while no game is loaded).
CInstance* Harness_Self()
{
    // The id is looked up at each use instead of keeping a pointer, because the instance may be
    // destroyed while the game runs and a kept pointer would dangle.
    if (Harness_selfId != kHarnessNoInstance) {
        if (CInstance* instance = Instance_FindById(Harness_selfId)) return instance;
    }
    return Harness_gameLoaded ? Variable_GlobalSelf() : nullptr;
}

bool Harness_SelfIsInstance(const CInstance* self)
{
    return self && self != Variable_GlobalSelf();
}

// The running room's first instance: the first of its records that has one, else the head of
// its active list.
CInstance* Harness_FirstInstance()
{
    CRoom* room = Room_Current();
    if (!room) return nullptr;
    for (const TRoomInstance& record : room->m_records) {
        if (CInstance* instance = room->FindInstance(record.id)) return instance;
    }
    return room->m_active.head;
}

// Must come before the runtime calls of a command. Harness_Start runs first, so errors from making
// the tables are cleared along with old ones and are not charged to this command.
void Harness_BeginCollect()
{
    Harness_Start();
    Harness_errors.clear();
    Harness_fatal = false;
}

// The trapped errors are appended behind those the harness put in the result itself, and a fatal
// mark already set there stays.
void Harness_EndCollect(THarnessResult& out)
{
    out.errors.insert(out.errors.end(), Harness_errors.begin(), Harness_errors.end());
    out.fatal = out.fatal || Harness_fatal;
    Harness_errors.clear();
    Harness_fatal = false;
}

// Builds the result of a command that was refused before it ran: a fatal error and no output line.
THarnessResult Harness_Usage(const std::string& text)
{
    THarnessResult out;
    out.hasLine = false;
    out.fatal = true;
    out.errors.push_back("zvcall: " + text);
    return out;
}

// A whole decimal number, 0 or more.
bool Harness_ParseCount(const std::string& text, int64_t* out)
{
    // Checking for digits first refuses signs, blanks and hexadecimal, which strtoll would partly
    // accept; errno then catches numbers too large for 64 bits.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
    errno = 0;
    *out = std::strtoll(text.c_str(), nullptr, 10);
    return errno == 0;
}
}  // namespace

THarnessResult Harness_Call(const std::vector<std::string>& words)
{
    THarnessResult out;
    Harness_BeginCollect();
    if (words.empty()) return out;
    std::vector<RValue> args(words.size() - 1);
    // Counts the arguments fully built. When the third of four fails, this stays at 2 and only
    // those two are freed at the end.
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
    // Script ids lie between the two bases and built-in ids below g_builtinCount. An id outside
    // both ranges is refused before it can be used as an index.
    const bool script = id >= kFunctionIdScriptBase && id < kFunctionIdExtensionBase;
    if (ok && !script && (id < 0 || id >= g_builtinCount)) {
        out.fatal = true;
        out.errors.push_back("zvcall: '" + words[0] + "' is not a built-in function");
        ok = false;
    }
    if (ok) {
        CInstance* self = Harness_Self();
        RValue result;
        RValue_InitUnset(&result);
        const int argc = static_cast<int>(args.size());
        // The two calls take their arguments differently: a script gets an array of pointers to
        // values, a built-in function the values side by side.
        if (script) {
            // A script of the loaded game, called as game code calls one.
            std::vector<RValue*> pointers;
            for (RValue& a : args) pointers.push_back(&a);
            result.m_flags = 0;
            Script_CallByIndex(self, self, &result, argc, id - kFunctionIdScriptBase, pointers.data());
        } else {
            Code_Function_Call(self, self, &result, argc, id, args.data());
        }
        // The text must be made before the result is freed, since printing reads the value's
        // contents.
        out.line = Harness_ResultText(&result);
        RValue_Free(&result);
    } else {
        out.line = "unknown";
        out.ran = false;
    }
    for (size_t i = 0; i < made; ++i) RValue_Free(&args[i]);
    Harness_EndCollect(out);
    return out;
}

THarnessResult Harness_ReadName(const std::string& text)
{
    THarnessResult out;
    Harness_BeginCollect();
    std::string name = text;
    int32_t index = kArrayNoIndex;
    const size_t open = text.find('[');
    if (open != std::string::npos) {
        name = text.substr(0, open);
        // [I], or [ROW,COLUMN] for an element of a two-dimensional array.
        const std::string inside = text.back() == ']' ? text.substr(open + 1, text.size() - open - 2) : "";
        const size_t comma = inside.find(',');
        int64_t i = 0, column = 0;
        // The column must stay below kArrayRowSplit, or it would run over into the next row. For
        // x[2,3] the index becomes 2 * kArrayRowSplit + 3.
        const bool ok = comma == std::string::npos
                            ? Harness_ParseCount(inside, &i)
                            : Harness_ParseCount(inside.substr(0, comma), &i) &&
                                  Harness_ParseCount(inside.substr(comma + 1), &column) &&
                                  column < kArrayRowSplit;
        if (ok && comma != std::string::npos) i = i * kArrayRowSplit + column;
        if (!ok || i < 0 || i > INT32_MAX) {
            out.line = "unknown";
            out.ran = false;
            out.fatal = true;
            out.errors.push_back("zvcall: bad index in '=" + text + "'");
            return out;
        }
        index = static_cast<int32_t>(i);
    }
    // A variable of the game's compiled code: of self, or of the global object ("global.").
    const bool global = name.compare(0, 7, "global.") == 0;
    if (global) name = name.substr(7);
    // The lookup gives -1 while no game is loaded, so names then go straight to the constants and
    // built-in variables.
    const int32_t slot = Harness_gameLoaded ? Variable_FindInstanceVarId(name.c_str()) : -1;
    // A built-in variable wins over a variable of the game's code with the same name, even behind
    // "global.", where the name then ends as an error.
    if (slot >= 0 && Variable_BuiltIn_Find(name.c_str()) < 0) {
        CInstance* self = Harness_Self();
        RValue value;
        RValue_InitUnset(&value);
        // When self is not an instance, a name without the prefix is read from the global object
        // too.
        if (global || !Harness_SelfIsInstance(self))
            Variable_GetGlobal(kVariableUserBase + slot, index, &value);
        else
            Variable_GetValue_Direct(self, kVariableUserBase + slot, index, &value);
        out.line = value.Kind() == VALUE_UNSET ? "unset" : Harness_ResultText(&value);
        RValue_Free(&value);
        Harness_EndCollect(out);
        return out;
    }
    if (global) {
        out.line = "unknown";
        out.fatal = true;
        out.errors.push_back("zvcall: '" + name + "' is not a variable of the game's code");
        Harness_EndCollect(out);
        return out;
    }
    // Constants have no elements, so a name with an index skips them. Without an index a constant
    // is found before a built-in variable of the same name.
    if (index == kArrayNoIndex) {
        if (const RValue* constant = Code_Constant_Find(name.c_str())) {
            out.line = Harness_ResultText(constant);
            Harness_EndCollect(out);
            return out;
        }
    }
    const int32_t id = Variable_BuiltIn_Find(name.c_str());
    CInstance* self = Harness_Self();
    if (id < 0) {
        out.unknown = true;
        // Only a name found nowhere counts as unknown; an instance variable read without an
        // instance is an error of its own. Both end in the shared failure lines below.
        out.errors.push_back("zvcall: unknown built-in constant or variable '" + name + "'");
    } else if (id < g_builtinInstanceVariableCount && !Harness_SelfIsInstance(self)) {
        // Ids below g_builtinInstanceVariableCount need a real instance to read from, and neither
        // null nor the global object will do.
        out.errors.push_back("zvcall: '" + name + "' belongs to an instance, and self is not one");
    } else {
        RValue value;
        RValue_InitUnset(&value);
        Variable_BuiltIn_Get(id, self, index, &value);
        out.line = Harness_ResultText(&value);
        RValue_Free(&value);
        Harness_EndCollect(out);
        return out;
    }
    out.line = "unknown";
    out.ran = false;
    out.fatal = true;
    Harness_EndCollect(out);
    return out;
}

THarnessResult Harness_Step(int64_t frames)
{
    if (!Harness_gameLoaded) return Harness_Usage("@step needs a game (--game FILE)");
    THarnessResult out;
    out.hasLine = false;
    Harness_BeginCollect();
    // The run state is tested before each frame, so a game that ends itself on frame 3 of 10 stops
    // the loop there. Zero frames do nothing.
    for (int64_t i = 0; i < frames && g_runnerSettings.runState == 1; ++i) {
        Main_Tick();
        Runner_ProcessMessages();
    }
    Harness_EndCollect(out);
    return out;
}

// The id is checked before it is stored, so a failed choice leaves the former self in place.
bool Harness_SetSelf(int32_t id)
{
    if (!Instance_FindById(id)) return false;
    Harness_selfId = id;
    return true;
}

THarnessResult Harness_Run(const std::vector<std::string>& words)
{
    if (words.empty()) {
        THarnessResult none;
        none.hasLine = false;
        return none;
    }
    const std::string& first = words[0];
    if (first[0] == '=') {
        if (words.size() != 1 || first.size() < 2) {
            THarnessResult out = Harness_Usage("'=NAME' takes a name and nothing else");
            // Unlike the directives, a read is answered with an output line even when it is
            // refused.
            out.hasLine = true;
            out.line = "unknown";
            out.ran = false;
            return out;
        }
        return Harness_ReadName(first.substr(1));
    }
    if (first == "@env") {
        // @env NAME WORD: sets a variable of the process's environment to the text of an
        // argument word (s:TEXT, or s"TEXT" for blanks), for switches read at each use.
        THarnessResult out;
        out.hasLine = false;
        RValue value;
        RValue_InitUnset(&value);
        std::string why;
        if (words.size() != 3 || !Harness_ParseArg(words[2], &value, why) || value.Kind() != VALUE_STRING)
            return Harness_Usage("@env takes a name and a text word (s:TEXT or s\"TEXT\")");
        Process_SetEnv(words[1].c_str(), RValue_GetStringPtr(&value));
        RValue_Free(&value);
        return out;
    }
    if (first == "@step" || first == "@self") {
        int64_t n = 0;
        if (words.size() != 2 || !Harness_ParseCount(words[1], &n))
            return Harness_Usage(first + " takes one whole number");
        if (first == "@step") return Harness_Step(n);
        THarnessResult out;
        out.hasLine = false;
        // The range is checked before the cast, so a large number cannot wrap round to the id of
        // another instance.
        if (n > INT32_MAX || !Harness_SetSelf(static_cast<int32_t>(n))) {
            out.fatal = true;
            out.errors.push_back("zvcall: no instance " + words[1]);
        }
        return out;
    }
    if (first == "@instance") {
        // @instance OBJECT N: the N-th instance of the object (named, or by index), counted as
        // instance_find counts, becomes self: for instances the game makes while it runs.
        THarnessResult out;
        out.hasLine = false;
        int64_t index = -1, n = 0;
        if (words.size() != 3 || !Harness_ParseCount(words[2], &n))
            return Harness_Usage("@instance takes an object and a whole number");
        // A word of digits is taken as an index and anything else as a name. A negative index is
        // turned away below, before the search.
        if (!Harness_ParseCount(words[1], &index)) index = Object_Find(words[1].c_str());
        CInstance* self = Harness_Self();
        CInstance* found = index >= 0 && index <= INT32_MAX && n <= INT32_MAX
                               ? Command_InstanceFind(self, self, int32_t(index), int32_t(n))
                               : nullptr;
        if (!found) {
            out.fatal = true;
            out.errors.push_back("zvcall: no instance " + words[2] + " of " + words[1]);
            return out;
        }
        // The id is stored and not the pointer, so Harness_Self can tell later whether the
        // instance still exists.
        Harness_selfId = found->m_id;
        return out;
    }
    if (first[0] == '@')
        return Harness_Usage("unknown directive '" + first +
                             "' (@step N, @self ID, @instance OBJECT N, @env NAME TEXT)");
    return Harness_Call(words);
}

bool Harness_LoadGame(const char* path, std::string& why)
{
    if (!path || !*path) {
        why = "no game file named";
        return false;
    }
    // The runner's start-up makes the runtime; Harness_Start must not make it a second time.
    Harness_started = true;
    // Collecting begins before the runner starts, so that errors raised while the game loads reach
    // the start-up list.
    Harness_BeginCollect();
    // Headless, on drivers that need no display and no sound card.
    Process_SetEnv("SDL_VIDEODRIVER", "offscreen");
    Process_SetEnv("SDL_AUDIODRIVER", "dummy");
    Runner_ParseTokens({"zvcall", "-game", path, "-headless"});
    TRunnerSettings& s = g_runnerSettings;
    // The calls run in the first room after its creation code: the headless stop is the
    // runner's test ending, not the harness's.
    s.headlessRunsOn = true;
    std::error_code ec;
    // An absolute path keeps pointing at the same file if the working directory changes later. If
    // it cannot be worked out, the name stays as it was given.
    const std::filesystem::path full = std::filesystem::absolute(s.gameFileName, ec);
    if (!ec) s.gameFileName = full.lexically_normal().string();
    Harness_gameLoaded = true;  // from here on the runner's state needs its shutdown
    Runner_InitSubsystems();
    Runner_Start();
    // No waiting on the clock between the steps the calls ask for.
    Main_SetPacing(false);
    THarnessResult collected;
    Harness_EndCollect(collected);
    Harness_startErrors = collected.errors;
    Harness_startFatal = collected.fatal;
    // A failed start still leaves Harness_gameLoaded set, so Harness_EndGame has to be called here
    // as well to shut the runner down.
    if (!Runner_GameStarted()) {
        why = std::string("the game '") + path + "' could not be started";
        return false;
    }
    // In a room without instances the self id stays as it was, and with no id chosen Harness_Self
    // gives the global object.
    if (CInstance* first = Harness_FirstInstance()) Harness_selfId = first->m_id;
    return true;
}

std::vector<std::string> Harness_TakeStartErrors(bool& fatal)
{
    fatal = Harness_startFatal;
    Harness_startFatal = false;
    std::vector<std::string> errors;
    // The swap empties the stored list, so a second call returns nothing and a fatal start is
    // reported once.
    errors.swap(Harness_startErrors);
    return errors;
}

THarnessResult Harness_EndGame()
{
    THarnessResult out;
    out.hasLine = false;
    if (!Harness_gameLoaded) return out;
    Harness_BeginCollect();
    // Cleared before the shutdown: a second call returns at once, and Harness_Self no longer asks
    // for the global object.
    Harness_gameLoaded = false;
    Harness_selfId = kHarnessNoInstance;
    TRunnerSettings& s = g_runnerSettings;
    // Read before the run state is changed and the runner torn down. Game_End runs only for a game
    // that really started, while the shutdown steps run in either case.
    const bool started = Runner_GameStarted();
    s.runState = 0;
    if (started) Game_End();
    Runner_EndRun();
    Runner_Shutdown();
    // The loop is paced again, as it was before the game was loaded.
    Main_SetPacing(true);
    // The shutdown has freed the runtime the start-up made: the next Harness_Start makes it anew.
    Harness_started = false;
    // The pointer is cleared after the delete so that a later load or a second shutdown does not
    // meet a freed object.
    delete g_loader.ini;
    g_loader.ini = nullptr;
    // Collected last, so that errors raised by the game's end and by the shutdown are in the
    // result.
    Harness_EndCollect(out);
    return out;
}
