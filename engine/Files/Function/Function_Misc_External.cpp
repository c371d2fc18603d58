// The front ends of the external-library built-ins: argument checks and translation; the
// bridge binds and calls.
#include "Files/Function/Function_Misc.h"

#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Extension/Extension_DLL.h"

namespace {
// Only the value 1 means a string here. In the fixed-count definers a kind of 0, 2 or -1 counts as
// a real, since each kind is compared with this constant and nothing else.
constexpr int kMiscExternal_StringKind = 1;
constexpr int kMiscExternal_Stdcall = 1;
// Used by external_define alone. The definers for 5 to 8 arguments need no such test because they
// pass kinds that are all false.
constexpr int kMiscExternal_MostStringArguments = 4;

// Reports first and then leaves -1 as the script's answer. It doesn't end the built-in, so a
// caller has to return straight after it.
void MiscExternal_Fail(RValue& result, const char* text)
{
    Error_ReportFatal(text, false);
    RValue_SetReal(&result, -1);
}

// Binds with the cdecl convention and the given kinds; the id or -1 (reported).
void MiscExternal_Define(RValue& result, const RValue* args, int32_t count, const bool* kinds, int resultArg)
{
    const char* dll = Arg_GetString(args, 0);
    const char* name = Arg_GetString(args, 1);
    // resultArg differs by family: external_define2 has its kinds at 2 and 3 and the result kind
    // at 4, while external_define6 has the result kind at 2.
    const bool resultIsString = Arg_GetInt32(args, resultArg) == kMiscExternal_StringKind;
    const int32_t id = DLL_Define(dll, name, false, count, kinds, resultIsString);
    if (id == -1) {
        MiscExternal_Fail(result, "Error defining an external function.");
        return;
    }
    RValue_SetReal(&result, id);
}

// external_define0 to 4: the kinds follow the names, the result kind comes last.
template <int N>
void F_external_define_n(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // C++ has no zero-length arrays, so N = 0 gets one unused element; the count passed on is
    // still 0.
    bool kinds[N > 0 ? N : 1] = {};
    for (int i = 0; i < N; ++i) kinds[i] = Arg_GetInt32(args, 2 + i) == kMiscExternal_StringKind;
    MiscExternal_Define(result, args, N, kinds, 2 + N);
}

// external_define5 to 8: reals only, the result kind after the names.
template <int N>
void F_external_define_reals(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const bool kinds[N] = {};
    MiscExternal_Define(result, args, N, kinds, 2);
}

// Skipping the id with args + 1 leaves exactly N values: external_call2 is registered with 3
// arguments and passes on args[1] and args[2].
template <int N>
void F_external_call_n(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const int32_t id = Arg_GetInt32(args, 0);
    DLL_Call(id, N, args + 1, &result);
}
}  // namespace

void F_external_define(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    const int32_t n = argc > 4 ? Arg_GetInt32(args, 4) : -1;
    // The count at index 4 must match the kinds that follow it: n = 2 needs argc = 7. As argc is
    // at least 5 here, a match also proves that n isn't negative.
    if (argc <= 4 || n + 5 != argc) {
        MiscExternal_Fail(result, "Wrong number of arguments to external_define()");
        return;
    }
    // Has to come before the loop, which writes n entries into an array of kDLLMaxArguments. The
    // message spells out 16, so it must change with the constant.
    if (n > kDLLMaxArguments) {
        MiscExternal_Fail(result, "DLL functions can have at most 16 arguments");
        return;
    }
    bool kinds[kDLLMaxArguments] = {};
    for (int32_t i = 0; i < n; ++i) {
        const int32_t kind = Arg_GetInt32(args, 5 + i);
        // Above four arguments any nonzero kind is refused, not just 1: a kind of 2 fails with n =
        // 5 but passes as a real with n = 4.
        if (n > kMiscExternal_MostStringArguments && kind != 0) {
            MiscExternal_Fail(result,
                              "DLL functions with more than 4 arguments cannot have string arguments");
            return;
        }
        kinds[i] = kind == kMiscExternal_StringKind;
    }
    const char* dll = Arg_GetString(args, 0);
    const char* name = Arg_GetString(args, 1);
    const bool stdcall = Arg_GetInt32(args, 2) == kMiscExternal_Stdcall;
    const bool resultIsString = Arg_GetInt32(args, 3) == kMiscExternal_StringKind;
    const int32_t id = DLL_Define(dll, name, stdcall, n, kinds, resultIsString);
    if (id == -1) {
        MiscExternal_Fail(result, "Error defining an external function.");
        return;
    }
    RValue_SetReal(&result, id);
}

void F_external_call(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    // A call without arguments becomes id -1 and leaves below, so argc - 1 can't be negative
    // further down.
    const int32_t id = argc > 0 ? Arg_GetInt32(args, 0) : -1;
    if (id < 0) {
        RValue_SetReal(&result, -1);
        return;
    }
    // The library's answer goes into a local value and reaches result only after the call has
    // returned; the numbered forms pass result directly.
    CValueHolder answer;
    DLL_Call(id, argc - 1, args + 1, answer.Get());
    RValue::Assign(&result, answer.Get());
}

void F_external_free(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    DLL_Free(Arg_GetString(args, 0));
}

// The two entries with -1 check argc themselves. The others follow from N: N + 3 for
// external_define0 to 4, always 3 for 5 to 8, and N + 1 for the calls.
const TBuiltinReg kMiscExternalBuiltins[] = {
    {"external_define", F_external_define, -1},
    {"external_define0", F_external_define_n<0>, 3},
    {"external_define1", F_external_define_n<1>, 4},
    {"external_define2", F_external_define_n<2>, 5},
    {"external_define3", F_external_define_n<3>, 6},
    {"external_define4", F_external_define_n<4>, 7},
    {"external_define5", F_external_define_reals<5>, 3},
    {"external_define6", F_external_define_reals<6>, 3},
    {"external_define7", F_external_define_reals<7>, 3},
    {"external_define8", F_external_define_reals<8>, 3},
    {"external_call", F_external_call, -1},
    {"external_call0", F_external_call_n<0>, 1},
    {"external_call1", F_external_call_n<1>, 2},
    {"external_call2", F_external_call_n<2>, 3},
    {"external_call3", F_external_call_n<3>, 4},
    {"external_call4", F_external_call_n<4>, 5},
    {"external_call5", F_external_call_n<5>, 6},
    {"external_call6", F_external_call_n<6>, 7},
    {"external_call7", F_external_call_n<7>, 8},
    {"external_call8", F_external_call_n<8>, 9},
    {"external_free", F_external_free, 1},
};
const size_t kMiscExternalBuiltinCount = sizeof kMiscExternalBuiltins / sizeof kMiscExternalBuiltins[0];
