#include "Files/Extension/Extension_DLL.h"

#include "Files/Base/Console.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Value.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/IO/LoadSave.h"
#include "Files/Run/Run_Async.h"
#include "Files/Support/Support_DS_Map.h"
#include "Main/QuillbornM.h"
#include "os/Library.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace {
using DLLBridge_ThunkFnR = double (*)(void* proc, const double* reals, const char* const* texts);
using DLLBridge_ThunkFnS = const char* (*)(void* proc, const double* reals, const char* const* texts);

// One defined function. The index in the table is the id the scripts use.
struct SExternalFunction
{
    std::string path;            // where the library was loaded from
    TLibrary* module = nullptr;  // cleared by DLL_Free
    std::string name;            // the export asked for
    void* proc = nullptr;
    bool decorated = false;  // found only under its stdcall-decorated name
    int32_t argCount = 0;    // 0 to 16
    bool argIsString[kDLLMaxArguments] = {};
    bool resultIsString = false;
    // The callback hand-over takes four pointers whatever the definition says: a script's call
    // of it would hand over whatever lies in the registers, so it is never called again.
    bool registersCallbacks = false;
    // The thunk of the definition's signature: one of the two, by the result's kind.
    DLLBridge_ThunkFnR realThunk = nullptr;
    DLLBridge_ThunkFnS textThunk = nullptr;
};
std::vector<SExternalFunction> DLLBridge_table;

// What a library's "RegisterCallbacks" export is handed: the engine routines it may call, also
// from threads of its own, to build maps and post asynchronous events.
using DLLBridge_RegisterFn = void (*)(void* queueMapEvent, void* createMap, void* mapAddReal,
                                      void* mapAddString);

template <typename F>
void* DLLBridge_Address(F* function)
{
    return reinterpret_cast<void*>(function);
}

void DLLBridge_RegisterCallbacks(void* proc)
{
    reinterpret_cast<DLLBridge_RegisterFn>(proc)(
        DLLBridge_Address(&LoadSave_QueueAsyncMapEvent), DLLBridge_Address(&DS_CreateMapWithEntries),
        DLLBridge_Address(&DS_ExtMapAddReal), DLLBridge_Address(&DS_ExtMapAddString));
}

bool DLLBridge_EndsWithDll(const std::string& name)
{
    if (name.size() < 4) return false;
    const char* end = name.c_str() + name.size() - 4;
    return end[0] == '.' && (end[1] | 0x20) == 'd' && (end[2] | 0x20) == 'l' && (end[3] | 0x20) == 'l';
}

// The library of a path already loaded by a definition that still holds it.
TLibrary* DLLBridge_Loaded(const std::string& path)
{
    for (const SExternalFunction& e : DLLBridge_table)
        if (e.module && e.path == path) return e.module;
    return nullptr;
}

TLibrary* DLLBridge_Load(const std::string& path)
{
    int error = 0;
    std::string why;
    TLibrary* library = path.size() < kDLLMaxPath ? Library_Open(path, error, why) : nullptr;
    if (!library) {
        if (path.empty()) why = "no program folder to load a library from";
        if (path.size() >= kDLLMaxPath) why = "the library's path is too long";
        g_debugConsole->Output("LoadLibraryA failed with error code %d\n", error);
        g_debugConsole->Output("%s\n", why.c_str());
    }
    return library;
}

// The export, else its stdcall-decorated name ("_name@bytes": 8 a real, 4 a text).
void* DLLBridge_FindProc(TLibrary* library, const char* name, int32_t argCount, const bool* argKinds,
                         bool& decorated)
{
    decorated = false;
    if (void* proc = Library_Symbol(library, name)) return proc;
    int bytes = 0;
    for (int32_t i = 0; i < argCount; ++i) bytes += argKinds[i] ? 4 : 8;
    char decoratedName[512];
    const int n = std::snprintf(decoratedName, sizeof decoratedName, "_%s@%d", name, bytes);
    if (n < 0 || size_t(n) >= sizeof decoratedName) return nullptr;
    void* proc = Library_Symbol(library, decoratedName);
    decorated = proc != nullptr;
    return proc;
}

// ---- the call thunks: one machine signature per combination of argument and result kinds ----
// A definition picks its thunk once; a call then only unpacks the values and makes two jumps.

template <typename R>
using DLLBridge_ThunkFn = R (*)(void* proc, const double* reals, const char* const* texts);

template <typename T>
T DLLBridge_Pick(size_t i, const double* reals, const char* const* texts)
{
    if constexpr (std::is_same_v<T, double>)
        return reals[i];
    else
        return texts[i];
}

template <typename R, typename... A, size_t... I>
R DLLBridge_CallAt(void* proc, const double* reals, const char* const* texts, std::index_sequence<I...>)
{
    return reinterpret_cast<R (*)(A...)>(proc)(DLLBridge_Pick<A>(I, reals, texts)...);
}

// Each argument is passed by value as declared: a real as a double, a text as a pointer.
template <typename R, typename... A>
R DLLBridge_Call(void* proc, const double* reals, const char* const* texts)
{
    return DLLBridge_CallAt<R, A...>(proc, reals, texts, std::index_sequence_for<A...>());
}

// Up to four arguments, each a double or a text: the pack grows by one argument of the
// declared kind per level, so every combination has a thunk of its own.
template <typename R, typename... A>
DLLBridge_ThunkFn<R> DLLBridge_SelectMixed(int32_t count, const bool* isText)
{
    constexpr int32_t i = int32_t(sizeof...(A));
    if constexpr (i >= 4) {
        return &DLLBridge_Call<R, A...>;
    } else {
        if (i == count) return &DLLBridge_Call<R, A...>;
        if (isText[i]) return DLLBridge_SelectMixed<R, A..., const char*>(count, isText);
        return DLLBridge_SelectMixed<R, A..., double>(count, isText);
    }
}

template <size_t>
using DLLBridge_Double = double;

template <typename R, size_t... I>
DLLBridge_ThunkFn<R> DLLBridge_RealsOf(std::index_sequence<I...>)
{
    return &DLLBridge_Call<R, DLLBridge_Double<I>...>;
}

// Five to sixteen arguments, all doubles.
template <typename R>
DLLBridge_ThunkFn<R> DLLBridge_SelectReals(int32_t count)
{
    switch (count) {
        case 5:
            return DLLBridge_RealsOf<R>(std::make_index_sequence<5>());
        case 6:
            return DLLBridge_RealsOf<R>(std::make_index_sequence<6>());
        case 7:
            return DLLBridge_RealsOf<R>(std::make_index_sequence<7>());
        case 8:
            return DLLBridge_RealsOf<R>(std::make_index_sequence<8>());
        case 9:
            return DLLBridge_RealsOf<R>(std::make_index_sequence<9>());
        case 10:
            return DLLBridge_RealsOf<R>(std::make_index_sequence<10>());
        case 11:
            return DLLBridge_RealsOf<R>(std::make_index_sequence<11>());
        case 12:
            return DLLBridge_RealsOf<R>(std::make_index_sequence<12>());
        case 13:
            return DLLBridge_RealsOf<R>(std::make_index_sequence<13>());
        case 14:
            return DLLBridge_RealsOf<R>(std::make_index_sequence<14>());
        case 15:
            return DLLBridge_RealsOf<R>(std::make_index_sequence<15>());
        default:
            return DLLBridge_RealsOf<R>(std::make_index_sequence<16>());
    }
}

template <typename R>
DLLBridge_ThunkFn<R> DLLBridge_Select(int32_t count, const bool* isText)
{
    return count <= 4 ? DLLBridge_SelectMixed<R>(count, isText) : DLLBridge_SelectReals<R>(count);
}
}  // namespace

bool DLL_ResolvePath(const char* name, std::string& path)
{
    path.clear();
    if (!name) return false;
    std::string file = name;
    // Only files of the program folder are libraries: never one of the save area (which
    // downloads fill), never one found through the system's search path.
    if (file.find_first_of("/\\") != std::string::npos || file.find("..") != std::string::npos) return false;
    if (DLLBridge_EndsWithDll(file)) file.replace(file.size() - 4, 4, ".so");
    // The program folder's own file, whatever the current folder is.
    if (!file.empty()) path = LoadSave_MakeBundlePath(Runner_GetGameDirectory() + file);
    return true;
}

int32_t DLL_Define(const char* name, const char* proc, bool, int32_t argCount, const bool* argKinds,
                   bool resultIsString)
{
    if (!proc) proc = "";
    if (argCount > kDLLMaxArguments || argCount < 0) {
        g_debugConsole->Output(
            "ERROR :: DLL_Define :: function %s has too many parameters (limit 16) - has %d\n", proc,
            argCount);
        return -1;
    }
    bool kinds[kDLLMaxArguments] = {};
    bool anyText = false;
    for (int32_t i = 0; i < argCount; ++i) {
        kinds[i] = argKinds && argKinds[i];
        anyText = anyText || kinds[i];
    }
    if (argCount > 4 && anyText) {
        g_debugConsole->Output(
            "ERROR :: DLL_Define :: function %s has more than 4 parameters and they are not all numbers\n",
            proc);
        return -1;
    }
    std::string path;
    if (!DLL_ResolvePath(name, path)) {
        g_debugConsole->Output(
            "ERROR :: DLL_Define :: refusing library '%s': only files of the program folder load\n",
            name ? name : "");
        return -1;
    }
    TLibrary* module = DLLBridge_Loaded(path);
    const bool loadedNow = module == nullptr;
    if (loadedNow) module = DLLBridge_Load(path);
    if (!module) return -1;
    SExternalFunction e;
    e.proc = DLLBridge_FindProc(module, proc, argCount, kinds, e.decorated);
    if (!e.proc) {
        if (loadedNow) Library_Close(module);
        return -1;
    }
    e.path = path;
    e.module = module;
    e.name = proc;
    e.argCount = argCount;
    std::memcpy(e.argIsString, kinds, sizeof kinds);
    e.resultIsString = resultIsString;
    e.registersCallbacks = std::strstr(proc, "RegisterCallbacks") != nullptr;
    if (resultIsString)
        e.textThunk = DLLBridge_Select<const char*>(argCount, kinds);
    else
        e.realThunk = DLLBridge_Select<double>(argCount, kinds);
    DLLBridge_table.push_back(std::move(e));
    if (DLLBridge_table.back().registersCallbacks) DLLBridge_RegisterCallbacks(DLLBridge_table.back().proc);
    return int32_t(DLLBridge_table.size() - 1);
}

void DLL_Call(int32_t id, int32_t count, const RValue* args, RValue* result)
{
    if (!result) return;
    RValue_SetReal(result, 0);
    if (id < 0 || size_t(id) >= DLLBridge_table.size()) return;
    const SExternalFunction& e = DLLBridge_table[size_t(id)];
    if (count != e.argCount || !e.module || e.registersCallbacks || g_runnerSettings.extSkip) return;
    double reals[kDLLMaxArguments];
    const char* texts[kDLLMaxArguments];
    for (int32_t i = 0; i < count; ++i) {
        const RValue& v = args[i];
        reals[i] = 0;
        texts[i] = nullptr;
        switch (v.Kind()) {
            case VALUE_REAL:
            case VALUE_BOOL:
                reals[i] = v.m_real;
                break;
            case VALUE_INT32:
            case VALUE_INT64:
                reals[i] = Arg_GetReal(args, i);
                break;
            case VALUE_STRING:
                texts[i] = RValue_GetStringPtr(&v);
                break;
            case VALUE_PTR:
                texts[i] = static_cast<const char*>(v.m_ptr);
                break;
            default:
                break;
        }
    }
    if (e.realThunk) {
        result->m_real = e.realThunk(e.proc, reals, texts);
        return;
    }
    // The library owns the text it returns: it is copied at once. A null text is the empty one.
    const char* text = e.textThunk(e.proc, reals, texts);
    RValue_AssignString(result, text ? text : "");
}

void DLL_Free(const char* name)
{
    if (!name) return;
    std::string resolved;
    if (!DLL_ResolvePath(name, resolved)) resolved.clear();
    bool unloaded = false;
    for (SExternalFunction& e : DLLBridge_table) {
        if (!e.module || (e.path != name && e.path != resolved)) continue;
        if (!unloaded) Library_Close(e.module);
        unloaded = true;
        e.module = nullptr;
    }
}

void DLL_FreeTable()
{
    DLLBridge_table.clear();
}
