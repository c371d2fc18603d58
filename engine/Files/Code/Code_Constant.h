#pragma once

#include <cstdint>

struct RValue;

// The constant table: names to script values. The built-in constants are defined at
// start-up, the platform services add theirs, and after the data file is read the options
// chunk's and the extension packages' constants follow. Names may repeat; the last
// definition wins.

struct TBuiltinConstant
{
    const char* name;
    double value;
};
extern const TBuiltinConstant kBuiltinConstants[];
extern const int32_t kBuiltinConstantCount;

extern int32_t g_constantCount;

// Appends a definition; the name and the value are copied (references taken).
void Code_Constant_Add(const char* name, const RValue* value);
void Code_Constant_AddReal(const char* name, double value);
// Defines a constant named in the data file: the name is trimmed of characters with codes
// of 32 or less; an invalid name shows "Constant name %s  is not valid." and answers false.
// The value text becomes a real when all of it reads as a number, else a string.
bool Code_Constant_AddString(const char* name, const char* value);
// Not empty, an ASCII letter or '_' first, then letters, digits or '_'.
bool Code_Constant_IsValidName(const char* text);
// The value of the last definition of the name, compared without regard to ASCII case.
const RValue* Code_Constant_Find(const char* name);
// The name and value of definition i (0 <= i < g_constantCount), else null.
const char* Code_Constant_Name(int32_t i);
const RValue* Code_Constant_Value(int32_t i);
// Defines the built-in constants, then the platform services' ones. Called once by the
// runner's subsystem set-up, before a data file is read.
void Code_Constant_Init();

// The options chunk's constants, handed over by the chunk reader (sleep-margin and
// draw-colour entries already left out) and copied; a null list hands over none.
struct TOptionConstant
{
    const char* name;
    const char* value;
};
void Code_Constant_SetOptionConstants(const TOptionConstant* list, int32_t count);
// Defines the handed-over constants in order; the first invalid name stops the walk and
// answers false (start-up then fails with "Failed to define the constants.").
bool Code_Constant_Prepare();
void Code_Constant_Free();
