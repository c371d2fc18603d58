/*
 * Keeps the game's scripts and runs them. Script_Load fills the registry from the data file,
 * Script_Prepare binds each script to its code and runs the initialisation code, and
 * Script_Perform runs a script by index, as bytecode or as a compiled function. While a script
 * runs, g_scriptArguments points at its caller's argument array, which Script_GetArgument and
 * Script_SetArgument work on.
 */
#include "Files/Script/Script_Main.h"

#include "Files/Asset/Asset_Registry.h"
#include "Files/Base/Console.h"
#include "Files/Code/Code_Compiled.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Load.h"
#include "Files/Code/Code_Record.h"
#include "Files/Code/Code_Value.h"
#include "Files/Debug/Debug_NetworkInterface.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Script/Script_Class.h"
#include "Platform/MemoryManager.h"
#include "Files/Code/Code_Variable.h"

#include <cstdio>
#include <vector>

TScriptArguments g_scriptArguments = {nullptr, 0};

CAssetRegistry<CScript> g_scriptRegistry;
uint32_t g_scriptCodeGeneration = 1;

namespace {
CAssetRegistry<CScript>& ScriptMain_Registry()
{
    return g_scriptRegistry;
}

// Gives an empty text when no error is recorded, because its callers pass the result to a "%s"
// format, which must not get a null pointer.
const char* ScriptMain_LastErrorText()
{
    return g_errorLastText && g_errorLastText->m_text ? g_errorLastText->m_text : "";
}

// Saves the argument binding and restores it when the call returns.
class ScriptMain_Binding
{
public:
    // The old binding is saved in the initialiser, before the body overwrites it. When a script
    // with 2 arguments calls one with 3, the count reads 3 inside and 2 again afterwards.
    ScriptMain_Binding(RValue* values, int count) : m_saved(g_scriptArguments)
    {
        g_scriptArguments = {values, count};
    }
    ~ScriptMain_Binding() { g_scriptArguments = m_saved; }
    ScriptMain_Binding(const ScriptMain_Binding&) = delete;
    ScriptMain_Binding& operator=(const ScriptMain_Binding&) = delete;

private:
    TScriptArguments m_saved;
};
}  // namespace

bool Script_Exists(int index)
{
    return ScriptMain_Registry().Exists(index);
}
const char* Script_Name(int index)
{
    return ScriptMain_Registry().Name(index);
}
int Script_Find(const char* name)
{
    return ScriptMain_Registry().FindHighest(name);
}
int Script_Count()
{
    return ScriptMain_Registry().Count();
}
void Script_Free()
{
    ++g_scriptCodeGeneration;
    ScriptMain_Registry().Clear();
}
void Script_Init()
{
    Script_Free();
}
void Script_DeleteAll()
{
    Script_Free();
}

// Each record's offset is turned into an address inside the image, and the record checks its own
// bounds. One bad record empties the whole registry, so no partly read list is left behind.
bool Script_Load(const uint8_t* chunk, uint32_t length, const uint8_t* image)
{
    const size_t size = Loader_ImageSize(image);
    ++g_scriptCodeGeneration;
    std::string why;
    const bool ok = ScriptMain_Registry().LoadList(
        chunk, length, image, size,
        [&](CScript& script, uint32_t at) { return script.Load(image + at, image, size); }, why);
    if (!ok) {
        g_debugConsole->Output("SCPT: %s\n", why.c_str());
        Script_Free();
    }
    return ok;
}

// All scripts are bound before any initialisation code runs, because that code may call a script
// anywhere in the list. The first script that cannot be bound ends the work.
bool Script_Prepare()
{
    CAssetRegistry<CScript>& scripts = ScriptMain_Registry();
    for (int i = 0; i < scripts.Count(); ++i) {
        CScript* script = scripts.Data(i);
        if (!script) continue;
        // With neither compiled functions nor a code chunk there is nothing to link to, so
        // LinkCode is not tried and the script counts as unbound.
        const bool bound = (g_codeIsCompiled || g_loader.codeChunkPresent) && script->LinkCode();
        if (!bound) {
            char text[1024];
            std::snprintf(text, sizeof text, "COMPILATION ERROR in Script: %s\n%s", scripts.Name(i),
                          ScriptMain_LastErrorText());
            Error_Show(text, true);
            return false;
        }
    }
    // Global-initialisation code runs once, in list order, with the global object as self.
    CInstance* global = Variable_GlobalSelf();
    for (uint32_t index : g_loader.globalInitScripts) {
        CCode code(g_codeIsCompiled ? -1 : int32_t(index), 0);
        // Compared in 64 bits so that a large index stays positive: 0xFFFFFFFF is 4294967295 here,
        // not -1, and fails the test.
        if (g_codeIsCompiled && int64_t(index) < g_compiledFunctionCount) {
            code.m_compiled = &g_compiledFunctionTable[index];
            code.m_name = code.m_compiled->m_name;
        }
        RValue result;
        RValue_InitUnset(&result);
        Code_Execute(&code, global, global, &result, 0);
        RValue_Free(&result);
    }
    // With the collector on, each interpreted script's top-level body runs once (it defines the
    // script's functions); scripts bound to compiled functions have none.
    if (g_loader.gcOn && !g_codeIsCompiled) {
        // A game that waits for the debugger runs them once its client is ready.
        Debug_WaitUntilReady();
        for (int i = 0; i < scripts.Count(); ++i) {
            const CScript* script = scripts.Data(i);
            const CCode* code = script ? script->GetCode() : nullptr;
            // Only entries that have bytecode and a record word of 0 are run here; the others are
            // passed over.
            if (!code || !code->m_bytecode || code->m_recordWord != 0) continue;
            RValue result;
            RValue_InitUnset(&result);
            Script_Perform(i, global, global, 0, &result, nullptr);
            RValue_Free(&result);
        }
    }
    return true;
}

// A missing script returns at once, before the binding or the arguments are touched. Bytecode is
// preferred over a compiled function, and a script with neither does nothing and returns true. In
// that case result is not written, so the caller must have initialised it, as Script_Prepare does.
bool Script_Perform(int index, CInstance* self, CInstance* other, int argc, RValue* result, RValue* args)
{
    CScript* script = Script_Data(index);
    if (!script) return false;
    // A negative count would become a huge size when converted for the pointer vector below.
    if (argc < 0) argc = 0;
    const TCompiledFunction* entry = script->CompiledEntry();
    CCode* code = script->GetCode();
    bool ran = true;
    {
        // The inner block ends this binding before the arguments are released, so
        // g_scriptArguments is back on the outer call's values by then.
        ScriptMain_Binding binding(args, argc);
        if (code && code->m_bytecode && code->m_bytecode->m_size > 0) {
            ran = VM_ExecuteCode(code, self, other, result, argc, args);
            if (!ran) {
                // The error's text names the script it happened in, inside any outer script's.
                char text[1024];
                // Each failing level puts its own line in front: an error in B, called from A,
                // reads "In script A:", "In script B:", then the message, if A fails too. Text
                // beyond the array is cut off.
                std::snprintf(text, sizeof text, "In script %s:\n%s", Script_Name(index),
                              ScriptMain_LastErrorText());
                // The old string is released only after the new one is in place, so the global
                // does not point at a released string in between.
                RefString* previous = g_errorLastText;
                g_errorLastText = RefString::CreateFromText(text);
                RefString::Release(previous);
            }
        } else if (entry && entry->m_function) {
            // Compiled functions take an array of pointers, not of values, so one pointer is made
            // for each argument; with no arguments they get null.
            std::vector<RValue*> pointers(static_cast<size_t>(argc));
            for (int i = 0; i < argc; ++i) pointers[size_t(i)] = &args[i];
            entry->m_function(self, other, result, argc, argc ? pointers.data() : nullptr);
        }
    }
    for (int i = 0; i < argc; ++i) RValue_SetUndefined(&args[i]);
    return ran;
}

// Since out is raw memory, its fields are set to undefined directly, without releasing an old
// value. That also gives the failing path its result.
bool Script_GetArgument(int index, RValue* out)
{
    out->m_i64 = 0;
    out->m_flags = 0;
    out->m_kind = VALUE_UNDEFINED;
    if (index < 0 || index >= g_scriptArguments.m_count || !g_scriptArguments.m_values) {
        Runtime_Error("illegal access of argument, argument is not provided to script");
        return false;
    }
    RValue::InitCopy(out, &g_scriptArguments.m_values[index]);
    return true;
}

bool Script_SetArgument(int index, const RValue* value, int32_t arrayIndex)
{
    // Mended: the argument vector holds only count values; a write beyond it would land in
    // the caller's memory.
    if (index < 0 || index >= g_scriptArguments.m_count || !g_scriptArguments.m_values) {
        Runtime_Error("illegal access of argument, argument is not provided to script");
        return false;
    }
    // This writes into the array given to Script_Perform, so the new value is released together
    // with the other arguments when the call ends.
    Variable_AssignWithIndex(&g_scriptArguments.m_values[index], value, arrayIndex);
    return true;
}
