#pragma once

// Built-ins called by name the way game code calls them, for the fuzz targets that drive a
// file or a response through its script interface. The families are registered on first use,
// once for the process: a target that remakes the table must not call through here.
#include "Files/Base/Console.h"
#include "Files/Code/Code_Families.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"

#include <cstring>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

// A script argument: a text when text is given, else the number.
struct TFuzzArg
{
    TFuzzArg(double value) : real(value) {}
    TFuzzArg(const char* value) : text(value) {}
    TFuzzArg(const std::string& value) : text(value.c_str()) {}
    const char* text = nullptr;
    double real = 0;
};

// The built-in's result (undefined when no built-in has that name).
inline CValueHolder Fuzz_CallBuiltin(const char* name, std::initializer_list<TFuzzArg> in)
{
    static const bool registered = [] {
        DummyConsole quiet;
        Code_RegisterBuiltinFamilies(&quiet);
        return true;
    }();
    (void)registered;
    CValueHolder result;
    // The lookup walks the table: the ids of the few names a target calls are kept.
    static std::map<std::string, int32_t> ids;
    auto at = ids.find(name);
    if (at == ids.end()) {
        int32_t found = -1;
        Code_Function_Find(name, &found);
        at = ids.emplace(name, found).first;
    }
    const int32_t id = at->second;
    if (id < 0) return result;
    std::vector<CValueHolder> values(in.size());
    std::vector<RValue*> pointers;
    size_t i = 0;
    for (const TFuzzArg& a : in) {
        if (a.text)
            RValue_CreateString(values[i].Get(), a.text);
        else
            RValue_SetReal(values[i].Get(), a.real);
        pointers.push_back(values[i++].Get());
    }
    VM_CallBuiltin(nullptr, nullptr, result.Get(), int(pointers.size()), id, pointers.data());
    return result;
}

// The result as a number (0 for any other kind).
inline double Fuzz_Real(const CValueHolder& value)
{
    const RValue* v = value.Get();
    return v->Kind() == VALUE_REAL ? v->m_real : 0.0;
}

inline void FuzzBuiltins_Nothing(RValue&, CInstance*, CInstance*, int, RValue*) {}

// Built-ins that only compute on their arguments and the runtime's values.
inline bool FuzzBuiltins_Allowed(const char* name)
{
    static const char* const kRefused[] = {"save", "load", "file",  "async",
                                           "http", "url",  "shell", "network"};
    for (const char* word : kRefused)
        if (std::strstr(name, word)) return false;
    static const char* const kPrefixes[] = {
        "@@",          "$",        "string",      "real",    "chr",      "ord",
        "array_",      "ds_",      "variable_",   "is_",     "typeof",   "instanceof",
        "method",      "script_",  "struct_",     "json_",   "base64_",  "md5_",
        "sha1_",       "math_",    "lengthdir_",  "point_",  "int64",    "bool",
        "ptr",         "weak_ref", "debug_event", "abs",     "sign",     "floor",
        "ceil",        "round",    "frac",        "min",     "max",      "clamp",
        "lerp",        "mean",     "median",      "sqr",     "power",    "exp",
        "ln",          "log",      "sin",         "cos",     "tan",      "arc",
        "dsin",        "dcos",     "dtan",        "darc",    "degtorad", "radtodeg",
        "dot_product", "choose",   "random",      "irandom", "buffer_",  "show_debug_message",
    };
    for (const char* prefix : kPrefixes)
        if (std::strncmp(name, prefix, std::strlen(prefix)) == 0) return true;
    return false;
}

// Every built-in outside that list does nothing: fuzzed code reaches no file, network or dialog.
inline void Fuzz_RestrictToComputingBuiltins()
{
    for (int32_t i = 0; i < g_builtinCount; ++i)
        if (!FuzzBuiltins_Allowed(g_builtinTable[i].m_name))
            g_builtinTable[i].m_function = FuzzBuiltins_Nothing;
    Code_Function_Changed();
}
