#pragma once

// Built-ins called by name the way game code calls them, for the fuzz targets that drive a
// file or a response through its script interface. The families are registered on first use,
// once for the process: a target that remakes the table must not call through here.
#include "Files/Base/Console.h"
#include "Files/Code/Code_Families.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"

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
