#pragma once

#include "Files/Code/Code_Value.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

class CInstance;

// Values for tests, each held by a CValueHolder.
CValueHolder Test_Real(double d);
CValueHolder Test_Str(const char* text);
CValueHolder Test_I32(int32_t n);
CValueHolder Test_I64(int64_t n);
CValueHolder Test_Bool(double d);
CValueHolder Test_Undef();
CValueHolder Test_Null();
CValueHolder Test_Unset();
CValueHolder Test_Kind(uint32_t kind);  // a value of that kind with a zero payload
// An array with the given rows of values (each row non-empty).
CValueHolder Test_Array(std::initializer_list<std::initializer_list<CValueHolder>> rows);

// The text the runtime prints for the value.
std::string Test_Print(const RValue* value);

// Records every error report while it lives (Runtime_Error returns instead of exiting).
class CErrorRecorder
{
public:
    CErrorRecorder();
    ~CErrorRecorder();
    CErrorRecorder(const CErrorRecorder&) = delete;
    CErrorRecorder& operator=(const CErrorRecorder&) = delete;

    const std::vector<std::string>& Texts() const;
    // The only report so far, or "" when there was none; several reports give them all
    // joined with " | ", so a test sees what it did not expect.
    std::string Text() const;
    void Clear();
};

// Calls a registered built-in by name, the way compiled code does; errors go to the
// recorder that is alive (the call itself installs none).
CValueHolder Test_CallBuiltin(const char* name, std::initializer_list<CValueHolder> args);
// The same with an instance as self and other.
CValueHolder Test_CallBuiltinAs(CInstance* self, const char* name, std::initializer_list<CValueHolder> args);
