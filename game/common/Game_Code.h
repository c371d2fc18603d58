#pragma once

// What every compiled function of the game uses to reach the runtime: built-ins, scripts and
// extension functions called with script values, variables read and written with the game's
// rules, comparisons at the runtime's tolerance, and with-loops. Names are template arguments
// (Game_Builtin<"show_debug_message">), so each name's id is looked up once, on first use.
// Main thread only, like all compiled code.
#include "Files/Buffer/Buffer_Vertex.h"
#include "Files/Code/Code_Call.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_With.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Function/Function_Shader.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <utility>

class CInstance;

// A name as a template argument.
template <size_t N>
struct TGameName
{
    char text[N];
    constexpr TGameName(const char (&s)[N])
    {
        for (size_t i = 0; i < N; ++i) text[i] = s[i];
    }
};

// One argument of a call or one side of a comparison: a real, a text, or a value (borrowed
// for the call, never copied). Only the member of its kind is set: two plain stores make one,
// which the call then reads back whole.
struct TGameArg
{
    enum Kind { Real, Text, Value } kind;
    union {
        double real;
        const char* text;
        const RValue* value;
    };
    TGameArg(double d) : kind(Real), real(d) {}
    TGameArg(int n) : kind(Real), real(n) {}
    TGameArg(int64_t n) : kind(Real), real(double(n)) {}
    TGameArg(const char* s) : kind(Text), text(s) {}
    TGameArg(const std::string& s) : kind(Text), text(s.c_str()) {}
    TGameArg(const RValue* v) : kind(Value), value(v) {}
    TGameArg(const CValueHolder& v) : kind(Value), value(v.Get()) {}
};
using TGameArgs = std::initializer_list<TGameArg>;

// The runtime's comparison tolerance: two numbers closer than this are equal.
constexpr double kGameEpsilon = 1e-05;
// The constant "no instance".
constexpr int32_t kGameNoone = -4;
// A colour word as make_colour_rgb makes it: red in the low byte.
constexpr double Game_Rgb(int red, int green, int blue)
{
    return double(red + green * 256 + blue * 65536);
}
// with-targets besides objects and instance ids.
constexpr int32_t kGameSelf = -1;
constexpr int32_t kGameOther = -2;
constexpr int32_t kGameAll = -3;

// ---- ids by name ----

// The built-in's id, or -1 (the call then reports the unknown id).
int32_t Game_FindBuiltin(const char* name);
// The variable's id: a built-in variable's table index, else 100000 + the slot of the game's
// variable of that name. A name that is neither ends the game with a report (the variable is
// missing from the game's list of compiled variables).
int32_t Game_FindVariable(const char* name);
// The object's index, or -1 (reported) when the game has no object of that name.
int32_t Game_FindObject(const char* name);

// A built-in's form written in line (below), if it has one.
template <TGameName N>
struct TGameInline;

// A name's id and table entry (null for an unknown name), looked up again whenever the table
// has changed since (a second game in one run registers it anew; the entries move only then).
template <TGameName N>
struct TGameBuiltinRef
{
    static inline int32_t id = -1;
    static inline const BuiltinFunctionEntry* entry = nullptr;
    static inline uint32_t generation = 0;
    // For a name with a form written in line: the generation under which its slot held the
    // function the form stands for, else 0 (never a generation). Replacing an entry's function
    // moves the generation, so one comparison says the form may run.
    static inline uint32_t inLine = 0;
    [[gnu::noinline]] static void Find()
    {
        id = Game_FindBuiltin(N.text);
        entry = id >= 0 ? &g_builtinTable[id] : nullptr;
        generation = g_builtinGeneration;
        if constexpr (TGameInline<N>::kHas)
            inLine = entry && entry->m_function == TGameInline<N>::kFunction ? generation : 0;
    }
    [[gnu::always_inline]] static void Refresh()
    {
        if (generation != g_builtinGeneration) [[unlikely]]
            Find();
    }
};
template <TGameName N>
int32_t Game_BuiltinId()
{
    TGameBuiltinRef<N>::Refresh();
    return TGameBuiltinRef<N>::id;
}

template <TGameName N>
int32_t Game_VarId()
{
    static int32_t id = -1;
    if (id < 0) id = Game_FindVariable(N.text);
    return id;
}

template <TGameName N>
int32_t Game_Obj()
{
    static int32_t index = -1;
    if (index < 0) index = Game_FindObject(N.text);
    return index;
}

// ---- calls ----

// Any arguments: texts are made as values and released after the call, values are borrowed.
// result holds nothing on entry.
void Game_CallBuiltinGeneral(CInstance* self, CInstance* other, int32_t id, TGameArgs args, RValue* result);
// Up to this many reals, the common call, are made side by side in place and need no release.
constexpr size_t kGameInlineReals = 8;
// The reals of a call made as those values; false when there are more or one is not a real.
// Read before anything else runs, so that the kinds compiled code gives are known in place.
[[gnu::always_inline]] inline bool Game_RealValues(TGameArgs args, RValue* values)
{
    const size_t n = args.size();
    if (n > kGameInlineReals) return false;
    const TGameArg* a = args.begin();
    for (size_t i = 0; i < n; ++i) {
        if (a[i].kind != TGameArg::Real) return false;
        values[i].m_real = a[i].real;
        values[i].m_flags = 0;
        values[i].m_kind = VALUE_REAL;
    }
    return true;
}

// Built-in id with the reals made as values, its result made in the caller's place. The reals
// come in registers, so that a caller keeps them nowhere in memory.
template <class... Reals>
[[gnu::noinline]] CValueHolder Game_CallBuiltinReals(CInstance* self, CInstance* other, int32_t id,
                                                     Reals... reals)
{
    RValue values[sizeof...(Reals)];
    RValue* v = values;
    ((v->m_real = reals, v->m_flags = 0, v->m_kind = VALUE_REAL, ++v), ...);
    CValueHolder result;
    Code_Function_Invoke(self, other, result.Get(), int(sizeof...(Reals)), id, values);
    return result;
}
template <size_t... I>
[[gnu::always_inline]] inline CValueHolder Game_CallBuiltinRealsAt(CInstance* self, CInstance* other,
                                                                   int32_t id, const double* reals,
                                                                   std::index_sequence<I...>)
{
    return Game_CallBuiltinReals(self, other, id, reals[I]...);
}

// A script of the game, called directly: its result starts as the real 0.
CValueHolder Game_CallScript(TCompiledFn script, CInstance* self, CInstance* other, TGameArgs args = {});
// An extension function by name (its id is 500000 + its index); a name no package declares
// gives the real 0, as a function of a library that failed to load does.
CValueHolder Game_CallExtension(CInstance* self, CInstance* other, const char* name, TGameArgs args);

// ---- built-ins written in line ----
// A built-in whose common case is a few instructions has a form here: when a call gives
// exactly kArgs reals and the built-in's slot still holds the function the form stands for
// (kFunction), Write does that case and says so, and the result is the real kResult as the
// built-in gives it; false leaves the whole call to the built-in, nothing done. The case never
// reports, so the call needs no current built-in.
template <TGameName N>
struct TGameInline
{
    static constexpr bool kHas = false;
};

// The checked vertex writers: the buffer and the element's reals, into the element the
// buffer's format takes next.
template <int Bytes, int Usage, int Type, TBuiltinFn Function>
struct TGameInlineVertexFloats
{
    static constexpr bool kHas = true;
    static constexpr TBuiltinFn kFunction = Function;
    static constexpr size_t kArgs = Bytes / 4 + 1;
    static constexpr double kResult = 0;
    [[gnu::always_inline]] static bool Write(const double* v)
    {
        return VertexBuffer_WriteRealFloats<Bytes>(v[0], v + 1, Usage, Type);
    }
};
template <>
struct TGameInline<"vertex_position">
    : TGameInlineVertexFloats<8, kVFUsagePosition, kVFTypeFloat2, F_vertex_position>
{
};
template <>
struct TGameInline<"vertex_position_3d">
    : TGameInlineVertexFloats<12, kVFUsagePosition, kVFTypeFloat3, F_vertex_position_3d>
{
};
template <>
struct TGameInline<"vertex_texcoord">
    : TGameInlineVertexFloats<8, kVFUsageTexcoord, kVFTypeFloat2, F_vertex_texcoord>
{
};
template <>
struct TGameInline<"vertex_normal">
    : TGameInlineVertexFloats<12, kVFUsageNormal, kVFTypeFloat3, F_vertex_normal>
{
};
template <>
struct TGameInline<"vertex_float1"> : TGameInlineVertexFloats<4, 0, kVFTypeFloat1, F_vertex_float1>
{
};
template <>
struct TGameInline<"vertex_float2"> : TGameInlineVertexFloats<8, 0, kVFTypeFloat2, F_vertex_float2>
{
};
template <>
struct TGameInline<"vertex_float3"> : TGameInlineVertexFloats<12, 0, kVFTypeFloat3, F_vertex_float3>
{
};
template <>
struct TGameInline<"vertex_float4"> : TGameInlineVertexFloats<16, 0, kVFTypeFloat4, F_vertex_float4>
{
};
struct TGameInlineVertexColour
{
    static constexpr bool kHas = true;
    static constexpr TBuiltinFn kFunction = F_vertex_colour;
    static constexpr size_t kArgs = 3;
    static constexpr double kResult = 0;
    [[gnu::always_inline]] static bool Write(const double* v)
    {
        return VertexBuffer_WriteRealColour(v[0], v[1], v[2]);
    }
};
template <>
struct TGameInline<"vertex_colour"> : TGameInlineVertexColour
{
};
template <>
struct TGameInline<"vertex_color"> : TGameInlineVertexColour
{
};
template <>
struct TGameInline<"vertex_argb">
{
    static constexpr bool kHas = true;
    static constexpr TBuiltinFn kFunction = F_vertex_argb;
    static constexpr size_t kArgs = 2;
    static constexpr double kResult = 0;
    [[gnu::always_inline]] static bool Write(const double* v)
    {
        return VertexBuffer_WriteRealArgb(v[0], v[1]);
    }
};

// draw_sprite of a sprite drawn from its pages at a frame not below 0; its result is undefined.
template <>
struct TGameInline<"draw_sprite">
{
    static constexpr bool kHas = true;
    static constexpr TBuiltinFn kFunction = F_draw_sprite;
    static constexpr size_t kArgs = 4;
    static constexpr bool kUndefinedResult = true;
    [[gnu::always_inline]] static bool Write(const double* v)
    {
        return Function_DrawSpriteReals(v[0], v[1], v[2], v[3]);
    }
};

// The reals of a call of exactly N arguments, when every one is a real: read one by one into
// registers, with nothing stored.
template <size_t... I>
[[gnu::always_inline]] inline bool Game_InlineRealsAt(const TGameArg* a, double* values,
                                                      std::index_sequence<I...>)
{
    return ((a[I].kind == TGameArg::Real) && ...) && ((values[I] = a[I].real), ..., true);
}
template <size_t N>
[[gnu::always_inline]] inline bool Game_InlineReals(TGameArgs args, double (&values)[N])
{
    return args.size() == N && Game_InlineRealsAt(args.begin(), values, std::make_index_sequence<N>());
}

// The result of a form: the real kResult, or undefined for a form that says so.
template <class Form>
inline CValueHolder Game_InlineResult()
{
    CValueHolder result;
    if constexpr (requires { Form::kUndefinedResult; })
        RValue_SetUndefined(result.Get());
    else
        RValue_SetReal(result.Get(), Form::kResult);
    return result;
}

// The call through the built-in's slot, the reals made as values when reals says so.
[[gnu::always_inline]] inline CValueHolder Game_CallBuiltinSlot(CInstance* self, CInstance* other, int32_t id,
                                                                TGameArgs args, RValue* values, bool reals)
{
    CValueHolder result;
    if (reals)
        Code_Function_Invoke(self, other, result.Get(), int(args.size()), id, values);
    else
        Game_CallBuiltinGeneral(self, other, id, args, result.Get());
    return result;
}

// A built-in by name. The arguments are read before the id is looked up, so that the kinds
// compiled code gives are known in place.
template <TGameName N>
[[gnu::always_inline]] inline CValueHolder Game_Builtin(CInstance* self, CInstance* other,
                                                        TGameArgs args = {})
{
    RValue values[kGameInlineReals];
    if constexpr (TGameInline<N>::kHas) {
        using Form = TGameInline<N>;
        double reals[Form::kArgs];
        const bool inLine = Game_InlineReals(args, reals);
        using Ref = TGameBuiltinRef<N>;
        if (!inLine) {
            Ref::Refresh();
            return Game_CallBuiltinSlot(self, other, Ref::id, args, values, Game_RealValues(args, values));
        }
        if (Ref::inLine != g_builtinGeneration) [[unlikely]]
            Ref::Refresh();
        if (Ref::inLine == g_builtinGeneration && Form::Write(reals)) [[likely]]
            return Game_InlineResult<Form>();
        // A call the form does not take: the built-in gets the reals read, so the arguments are
        // needed nowhere else. One call out of line, its result made where the form's is, leaves
        // that result known where the two meet, so that releasing it costs nothing.
        return Game_CallBuiltinRealsAt(self, other, Ref::id, reals, std::make_index_sequence<Form::kArgs>());
    } else {
        const bool made = Game_RealValues(args, values);
        return Game_CallBuiltinSlot(self, other, Game_BuiltinId<N>(), args, values, made);
    }
}

// ---- script arguments and results ----

// Argument i of a script; a missing one ends the game with "referencing argument index out of
// range %d" (and reads as undefined while an error trap is on).
const RValue* Game_Arg(int argc, RValue** args, int i);
// Argument i when it was passed, else -1.
CValueHolder Game_ArgOr(int argc, RValue** args, int i);
void Game_Return(RValue* result, const TGameArg& value);

// ---- values ----

// Reports a kind that is no number, as compiled arithmetic does.
double Game_Real(const TGameArg& v);
// A condition: a real above 0.5 (the runtime's truth rule).
bool Game_True(const TGameArg& v);
// The text of a string value; empty for any other kind.
std::string Game_Text(const TGameArg& v);
// The text the built-in string gives for the value (numbers without needless decimals).
std::string Game_String(CInstance* self, CInstance* other, const TGameArg& v);
// show_debug_message of a text.
void Game_Debug(CInstance* self, CInstance* other, const std::string& text);
// The value an argument stands for, as a value of its own.
CValueHolder Game_Value(const TGameArg& v);
// Element index of an array value (a [row, column] pair through Game_Index2); reported as
// the runtime reports a read outside an array.
CValueHolder Game_Element(const TGameArg& array, int32_t index);
// The flat index of [row, column] in a two-dimensional array.
constexpr int32_t Game_Index2(int32_t row, int32_t column)
{
    return row * kArrayRowSplit + column;
}
// a + b with the runtime's operator rules (a number plus a text reads the text as a number; a
// text plus a number is fatal).
CValueHolder Game_Add(const TGameArg& a, const TGameArg& b);

// ---- comparisons at the runtime's tolerance ----

// -1, 0 or 1 as DS_CompareValues gives them; ordering tests report conversion errors.
int Game_Compare(const TGameArg& a, const TGameArg& b, bool ordering);
inline bool Game_Eq(const TGameArg& a, const TGameArg& b)
{
    return Game_Compare(a, b, false) == 0;
}
inline bool Game_Ne(const TGameArg& a, const TGameArg& b)
{
    return Game_Compare(a, b, false) != 0;
}
inline bool Game_Lt(const TGameArg& a, const TGameArg& b)
{
    return Game_Compare(a, b, true) < 0;
}
inline bool Game_Le(const TGameArg& a, const TGameArg& b)
{
    return Game_Compare(a, b, true) <= 0;
}
inline bool Game_Gt(const TGameArg& a, const TGameArg& b)
{
    return Game_Compare(a, b, true) > 0;
}
inline bool Game_Ge(const TGameArg& a, const TGameArg& b)
{
    return Game_Compare(a, b, true) >= 0;
}

// ---- variables ----
// A variable is named by its id (Game_VarId): built-in variables and the game's own ones
// share these calls. index is an array index, kArrayNoIndex for the whole value.

// Of one instance (self, or any instance the code holds).
CValueHolder Game_GetVar(CInstance* instance, int32_t id, int32_t index = kArrayNoIndex);
void Game_SetVar(CInstance* instance, int32_t id, const TGameArg& value, int32_t index = kArrayNoIndex);
// Through a target (an object index, covering its descendants, or an instance id): the first
// instance's value. With no instance a game variable reads as the real 0 and a built-in one
// ends the game ("Unable to find any instance for object index ...").
CValueHolder Game_GetVarOf(int32_t target, int32_t id, int32_t index = kArrayNoIndex);
// Written to every instance of the target, those created earlier in the step included; with
// none the write goes nowhere, silently.
void Game_SetVarOf(int32_t target, int32_t id, const TGameArg& value, int32_t index = kArrayNoIndex);
// Members of the global object.
CValueHolder Game_GetGlobalVar(int32_t id, int32_t index = kArrayNoIndex);
void Game_SetGlobalVar(int32_t id, const TGameArg& value, int32_t index = kArrayNoIndex);

template <TGameName N>
CValueHolder Game_Get(CInstance* instance, int32_t index = kArrayNoIndex)
{
    return Game_GetVar(instance, Game_VarId<N>(), index);
}
template <TGameName N>
void Game_Set(CInstance* instance, const TGameArg& value, int32_t index = kArrayNoIndex)
{
    Game_SetVar(instance, Game_VarId<N>(), value, index);
}
template <TGameName N>
CValueHolder Game_GetOf(int32_t target, int32_t index = kArrayNoIndex)
{
    return Game_GetVarOf(target, Game_VarId<N>(), index);
}
template <TGameName N>
void Game_SetOf(int32_t target, const TGameArg& value, int32_t index = kArrayNoIndex)
{
    Game_SetVarOf(target, Game_VarId<N>(), value, index);
}
template <TGameName N>
CValueHolder Game_GetGlobal(int32_t index = kArrayNoIndex)
{
    return Game_GetGlobalVar(Game_VarId<N>(), index);
}
template <TGameName N>
void Game_SetGlobal(const TGameArg& value, int32_t index = kArrayNoIndex)
{
    Game_SetGlobalVar(Game_VarId<N>(), value, index);
}

// ---- with ----

// Runs body once for every instance of target (kGameSelf, kGameOther, kGameAll, an object
// with its descendants, or an instance id), with self as that instance and other as the self
// the loop started with; both are given back afterwards. body may return false to leave.
template <class F>
void Game_With(CInstance*& self, CInstance*& other, int32_t target, F&& body)
{
    WithIterator it;
    if (WithIterator_Begin(&it, &self, &other, target) > 0) {
        do {
            if constexpr (std::is_same_v<decltype(body()), bool>) {
                if (!body()) break;
            } else {
                body();
            }
        } while (WithIterator_Next(&it, &self));
    }
    WithIterator_End(&it, &self, &other);
}

// ---- events every object shares ----

// The PreCreate event of every object of the game: the parent's PreCreate runs, nothing else.
// function is the event's compiled name, for the script stack.
void Game_PreCreate(CInstance* self, CInstance* other, const char* function);
