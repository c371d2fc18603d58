#include "Files/javascript/JS_Runtime.h"

// TODO(the text-and-data-objects issue): regular expressions.
void JS_RegExp_Free(void*, void*) {}
