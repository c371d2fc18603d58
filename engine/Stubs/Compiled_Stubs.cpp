#include "Files/Code/Code_Compiled.h"

// TODO(issue 4): the link record fills these from the compiled game code.
const TCompiledFunction* g_compiledFunctionTable = nullptr;
int32_t g_compiledFunctionCount = 0;
