/*
 * Answers script queries by index and runs a script on behalf of game code. The three queries look
 * the script up and turn the answer into a real or a string. Execution first tries the first
 * argument as a callable object, then as a script index. The handlers are reached through the name
 * table at the end, which ResourceScript_Table hands out.
 */
#include "Files/Function/Function_Resource.h"

#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Object/Instance_Class.h"
#include "Main/Quillborn_Settings.h"
#include "Files/Script/Script_Class.h"
#include "Files/Script/Script_Main.h"
#include "Files/javascript/Javascript.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <iterator>

namespace {
// At most this many arguments follow the script index; further ones are dropped.
constexpr int kResourceScriptMaxArguments = 15;
}  // namespace

void F_script_exists(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    RValue_SetReal(&r, Script_Exists(Arg_GetInt32(a, 0)) ? 1 : 0);
}
void F_script_get_name(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    RValue_CreateString(&r, Script_Name(Arg_GetInt32(a, 0)));
}
void F_script_get_text(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    const CScript* script = Script_Data(Arg_GetInt32(a, 0));
    // GetSource hands over a buffer that this function must free, so the string value is made from
    // it before the buffer is released.
    char* text = script ? script->GetSource() : nullptr;
    RValue_CreateString(&r, text ? text : "");
    MemoryManager::Free(text);
}
void F_script_execute(RValue& r, CInstance* self, CInstance* other, int argc, RValue* a)
{
    if (argc < 1) return;
    // The first argument names the script, so with argc 4 count is 3, and with argc 20 it is cut
    // from 19 to 15 to fit args.
    const int count = std::clamp(argc - 1, 0, kResourceScriptMaxArguments);
    if (g_loader.gcOn && a[0].Kind() == VALUE_OBJECT && a[0].m_obj && JS_IsFunctionObject(a[0].m_obj)) {
        // Set before the call, so a function that writes no result gives undefined.
        RValue_SetUndefined(&r);
        JS_CallFunction(self, &r, a[0].m_obj, argc - 1, a + 1);
        return;
    }
    const int index = Arg_GetInt32(a, 0);
    if (!Script_Exists(index)) {
        Error_ReportFatal("Trying to execute non-existing script.", false);
        return;
    }
    RValue args[kResourceScriptMaxArguments];
    for (int i = 0; i < count; ++i) RValue::InitCopy(&args[i], &a[i + 1]);
    CValueHolder result;
    RValue_SetUndefined(result.Get());
    // A script that stopped on an error leaves its text as the last error; it is reported here
    // and the caller goes on with whatever result the script had made.
    if (!Script_Perform(index, self, other, count, result.Get(), args))
        Error_ReportFatal(g_errorLastText && g_errorLastText->m_text ? g_errorLastText->m_text : "", false);
    for (int i = 0; i < count; ++i) RValue_Free(&args[i]);
    // The result is gathered in its own holder and assigned only after the argument copies are
    // released.
    RValue::Assign(&r, result.Get());
}

namespace {
const TBuiltinReg kResourceScriptBuiltins[] = {
    {"script_exists", F_script_exists, 1},
    {"script_get_name", F_script_get_name, 1},
    {"script_get_text", F_script_get_text, 1},
    {"script_execute", F_script_execute, -1},
};
}  // namespace

TResourceTable ResourceScript_Table(const TResourceFormat&)
{
    return {kResourceScriptBuiltins, std::size(kResourceScriptBuiltins)};
}
