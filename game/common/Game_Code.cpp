/*
 * Bridges compiled game functions to the runtime: arguments arrive as TGameArg, become RValues and
 * go to a built-in, script, extension, array or variable routine. Reals and texts are made here
 * while a passed RValue is borrowed, so the temporary holders must live until the runtime call
 * returns. GameCode_Values converts a whole argument list, and GameCode_ValueOf one operand.
 * Indexed reads share g_arrayIndexError, which is cleared before the read and looked at after a
 * failed one.
 */
#include "game/common/Game_Code.h"

#include "Files/Base/Console.h"
#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Operators.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Variable/Variable_BuiltIn.h"

#include <cstring>
#include <vector>

namespace {
// The arguments of one call as values: reals and texts made here, side by side, values
// borrowed in place. Up to kGameCode_InlineArgs of them take no allocation.
constexpr size_t kGameCode_InlineArgs = 16;

// The pointer list has one entry per argument, but storage is filled only for reals and texts: a
// real, a borrowed value and a text give three pointers and two made values. The object must
// outlive the call that uses its pointers.
class GameCode_Values
{
public:
    explicit GameCode_Values(TGameArgs args)
    {
        m_count = args.size();
        // Both vectors get their full size before an element's address is taken, because growing
        // them later would leave the stored pointers dangling. 16 arguments still fit the member
        // arrays; 17 come here.
        if (m_count > kGameCode_InlineArgs) {
            m_heapMade.resize(m_count);
            m_heapPointers.resize(m_count);
        }
        RValue* made = m_count > kGameCode_InlineArgs ? m_heapMade.data() : m_made;
        RValue** pointers = m_count > kGameCode_InlineArgs ? m_heapPointers.data() : m_pointers;
        for (const TGameArg& a : args) {
            if (a.kind == TGameArg::Value) {
                *pointers++ = const_cast<RValue*>(a.value);
                continue;
            }
            RValue& v = made[m_madeCount++];
            RValue_InitUnset(&v);
            if (a.kind == TGameArg::Text)
                RValue_CreateString(&v, a.text ? a.text : "");
            else
                RValue_SetReal(&v, a.real);
            *pointers++ = &v;
        }
    }
    ~GameCode_Values()
    {
        RValue* made = m_count > kGameCode_InlineArgs ? m_heapMade.data() : m_made;
        // Frees just the values made here; borrowed ones still belong to the caller.
        for (size_t i = 0; i < m_madeCount; ++i) RValue_Free(&made[i]);
    }
    // A copy's pointers would still lead into the first object's m_made, so copying is ruled out.
    GameCode_Values(const GameCode_Values&) = delete;
    GameCode_Values& operator=(const GameCode_Values&) = delete;
    int Count() const { return int(m_count); }
    RValue** Pointers()
    {
        if (m_count == 0) return nullptr;
        return m_count > kGameCode_InlineArgs ? m_heapPointers.data() : m_pointers;
    }

private:
    size_t m_count = 0;
    size_t m_madeCount = 0;
    RValue m_made[kGameCode_InlineArgs];
    RValue* m_pointers[kGameCode_InlineArgs];
    std::vector<RValue> m_heapMade;
    std::vector<RValue*> m_heapPointers;
};

// One side of a comparison as a value: borrowed when it is one, else made in holder.
const RValue* GameCode_ValueOf(const TGameArg& a, CValueHolder& holder)
{
    if (a.kind == TGameArg::Value) return a.value;
    holder = Game_Value(a);
    return holder.Get();
}

// After a read of an element that the array does not have: the runtime's report.
void GameCode_ReportIndex()
{
    const TArrayIndexError& e = g_arrayIndexError;
    // A read can fail for another reason than a bad index; without the flag nothing is reported.
    if (!e.m_set) return;
    // A negative row length means the row itself was not there: row 5 of 3 gives "request 5
    // maximum size is 3". Otherwise the row exists and the column was outside it.
    if (e.m_rowLength < 0)
        Runtime_Error("first index out of bounds request %d maximum size is %d", e.m_row, e.m_rowCount);
    else
        Runtime_Error("second index out of bounds request %d,%d maximum size is %d", e.m_row, e.m_column,
                      e.m_rowLength);
}

bool GameCode_IsBuiltinVariable(int32_t id)
{
    return id >= 0 && id <= kVariableBuiltinMax;
}
}  // namespace

// ---- ids by name ----

int32_t Game_FindBuiltin(const char* name)
{
    // A linear search by exact name, which is why callers keep the id they get.
    for (int32_t i = 0; i < g_builtinCount; ++i)
        if (std::strcmp(g_builtinTable[i].m_name, name) == 0) return i;
    return -1;
}

int32_t Game_FindVariable(const char* name)
{
    // Built-ins are asked first, so a built-in name hides a game variable spelt the same.
    const int32_t builtin = Variable_BuiltIn_Find(name);
    if (builtin >= 0) return builtin;
    const int32_t slot = Variable_FindInstanceVarId(name);
    if (slot >= 0) return kVariableUserBase + slot;
    Runtime_Error("variable %s is not one of the game's compiled variables", name);
    return -1;
}

int32_t Game_FindObject(const char* name)
{
    const int32_t index = Object_Find(name);
    // Game_Obj keeps only an index of 0 or more, so an absent name is searched for and reported
    // again at each use.
    if (index < 0) g_debugConsole->Output("the game has no object %s\n", name);
    return index;
}

// ---- calls ----

void Game_CallBuiltinGeneral(CInstance* self, CInstance* other, int32_t id, TGameArgs args, RValue* result)
{
    GameCode_Values values(args);
    VM_CallBuiltin(self, other, result, values.Count(), id, values.Pointers());
}

CValueHolder Game_CallScript(TCompiledFn script, CInstance* self, CInstance* other, TGameArgs args)
{
    GameCode_Values values(args);
    CValueHolder result;
    // Set before the call, so a script that writes no result gives 0.
    RValue_SetReal(result.Get(), 0);
    script(self, other, result.Get(), values.Count(), values.Pointers());
    return result;
}

CValueHolder Game_CallExtension(CInstance* self, CInstance* other, const char* name, TGameArgs args)
{
    CValueHolder result;
    RValue_SetReal(result.Get(), 0);
    int32_t id = -1;
    // A name that resolves to an id below the extension range is not called either and gives the
    // same 0.
    if (!Code_Function_Find(name, &id) || id < kFunctionIdExtensionBase) return result;
    GameCode_Values values(args);
    VM_CallExtensionFunction(self, other, result.Get(), values.Count(), id, values.Pointers());
    return result;
}

// ---- script arguments and results ----

const RValue* Game_Arg(int argc, RValue** args, int i)
{
    // Static, because the caller receives a pointer to it that must stay valid after the return.
    static RValue undefined = {{0}, 0, VALUE_UNDEFINED};
    if (i < argc && args && args[i]) return args[i];
    Runtime_Error("referencing argument index out of range %d", i);
    return &undefined;
}

CValueHolder Game_ArgOr(int argc, RValue** args, int i)
{
    if (i < argc && args && args[i]) return CValueHolder(*args[i]);
    return Game_Value(-1);
}

void Game_Return(RValue* result, const TGameArg& value)
{
    // A caller may pass null when it wants no result.
    if (!result) return;
    CValueHolder holder;
    RValue::Assign(result, GameCode_ValueOf(value, holder));
}

// ---- values ----

double Game_Real(const TGameArg& v)
{
    if (v.kind == TGameArg::Real) return v.real;
    CValueHolder holder;
    return RValue_ToReal(GameCode_ValueOf(v, holder));
}

bool Game_True(const TGameArg& v)
{
    // The shortcut for plain reals makes no value: 0.5 is false and 0.6 is true.
    if (v.kind == TGameArg::Real) return v.real > 0.5;
    CValueHolder holder;
    return RValue_ToBool(GameCode_ValueOf(v, holder));
}

std::string Game_Text(const TGameArg& v)
{
    if (v.kind == TGameArg::Text) return v.text ? v.text : "";
    // A number gives an empty text here, not its digits; Game_String is the one that converts.
    if (v.kind != TGameArg::Value || v.value->Kind() != VALUE_STRING) return "";
    const char* text = RValue_GetStringPtr(v.value);
    return text ? text : "";
}

std::string Game_String(CInstance* self, CInstance* other, const TGameArg& v)
{
    // The text is copied out before the temporary holding the built-in's result is destroyed.
    return Game_Text(Game_Builtin<"string">(self, other, {v}));
}

void Game_Debug(CInstance* self, CInstance* other, const std::string& text)
{
    Game_Builtin<"show_debug_message">(self, other, {text});
}

CValueHolder Game_Value(const TGameArg& v)
{
    if (v.kind == TGameArg::Value) return CValueHolder(*v.value);
    RValue raw;
    RValue_InitUnset(&raw);
    if (v.kind == TGameArg::Text)
        RValue_CreateString(&raw, v.text ? v.text : "");
    else
        RValue_SetReal(&raw, v.real);
    // The raw value is handed to the holder, so it is not freed here.
    return CValueHolder::Adopt(raw);
}

CValueHolder Game_Element(const TGameArg& array, int32_t index)
{
    CValueHolder holder = Game_Value(array);
    CValueHolder out;
    // Cleared first, so that an error left by an earlier read is not reported for this one.
    g_arrayIndexError.m_set = false;
    if (!Array_GetElement(out.Get(), holder.Get(), index)) GameCode_ReportIndex();
    return out;
}

CValueHolder Game_Add(const TGameArg& a, const TGameArg& b)
{
    // Two holders, since both sides may need a made value at the same time; they last until the
    // sum is in raw.
    CValueHolder ha, hb;
    const RValue* va = GameCode_ValueOf(a, ha);
    const RValue* vb = GameCode_ValueOf(b, hb);
    RValue raw;
    RValue_InitUnset(&raw);
    RValue_Add(&raw, va, vb);
    return CValueHolder::Adopt(raw);
}

// ---- comparisons ----

int Game_Compare(const TGameArg& a, const TGameArg& b, bool ordering)
{
    CValueHolder ha, hb;
    // With a tolerance of 1e-05, 1 and 1.000005 compare as equal and give 0.
    return DS_CompareValues(GameCode_ValueOf(a, ha), GameCode_ValueOf(b, hb), kGameEpsilon, ordering);
}

// ---- variables ----

CValueHolder Game_GetVar(CInstance* instance, int32_t id, int32_t index)
{
    CValueHolder out;
    g_arrayIndexError.m_set = false;
    // A failed read of the whole value involves no index, so it is left unreported.
    if (!Variable_GetValue_Direct(instance, id, index, out.Get()) && index != kArrayNoIndex)
        GameCode_ReportIndex();
    return out;
}

void Game_SetVar(CInstance* instance, int32_t id, const TGameArg& value, int32_t index)
{
    CValueHolder holder;
    // The setter takes a non-const pointer, hence the cast; a made value is released when holder
    // goes out of scope, after the write.
    Variable_SetValue_Direct(instance, id, index, const_cast<RValue*>(GameCode_ValueOf(value, holder)));
}

CValueHolder Game_GetVarOf(int32_t target, int32_t id, int32_t index)
{
    CValueHolder out;
    g_arrayIndexError.m_set = false;
    const bool read = Variable_GetValue(target, id, index, out.Get());
    // An instance was found, so a failed read can only concern the index and is treated as in
    // Game_GetVar.
    if (!g_variableNoInstance) {
        if (!read && index != kArrayNoIndex) GameCode_ReportIndex();
        return out;
    }
    // Only built-in variables report the lack of an instance; should the report return, the result
    // still becomes 0 below.
    if (GameCode_IsBuiltinVariable(id)) {
        const char* name = Instance_ObjectName(target);
        Runtime_Error("Unable to find any instance for object index '%d' name '%s'", target,
                      name ? name : "(null)");
    }
    // A game variable of an object without instances reads as the value compiled code sets
    // up before the read.
    RValue_SetReal(out.Get(), 0);
    return out;
}

void Game_SetVarOf(int32_t target, int32_t id, const TGameArg& value, int32_t index)
{
    CValueHolder holder;
    Variable_SetValueQuiet(target, id, index, const_cast<RValue*>(GameCode_ValueOf(value, holder)));
}

CValueHolder Game_GetGlobalVar(int32_t id, int32_t index)
{
    CValueHolder out;
    g_arrayIndexError.m_set = false;
    // Built-in variables are not stored as members of the global object: they go through their own
    // accessor, with the global object passed as the instance.
    if (GameCode_IsBuiltinVariable(id))
        Variable_BuiltIn_Get(id, Variable_GlobalSelf(), index, out.Get());
    else if (!Variable_GetGlobal(id, index, out.Get()) && index != kArrayNoIndex)
        GameCode_ReportIndex();
    return out;
}

void Game_SetGlobalVar(int32_t id, const TGameArg& value, int32_t index)
{
    CValueHolder holder;
    const RValue* v = GameCode_ValueOf(value, holder);
    if (GameCode_IsBuiltinVariable(id))
        Variable_BuiltIn_Set(id, Variable_GlobalSelf(), index, const_cast<RValue*>(v));
    else
        Variable_SetGlobal(id, index, v);
}

// ---- events every object shares ----

void Game_PreCreate(CInstance* self, CInstance* other, const char* function)
{
    // The frame lasts to the end of the function, so the inherited event runs while this one is on
    // the script stack.
    CStackFrameScope frame(function);
    frame.SetLine(1);
    Game_Builtin<"event_inherited">(self, other);
}
