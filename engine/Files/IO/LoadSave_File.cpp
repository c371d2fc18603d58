#include "Files/IO/LoadSave.h"

bool LoadSave_IsContainedName(const char* name)
{
    if (!name || !*name || *name == '/' || *name == '\\') return false;
    int depth = 0;
    const char* segment = name;
    for (const char* at = name;; ++at) {
        if (*at != '/' && *at != '\\' && *at != 0) continue;
        const size_t length = size_t(at - segment);
        if (length == 2 && segment[0] == '.' && segment[1] == '.') {
            if (--depth < 0) return false;
        } else if (length > 0 && !(length == 1 && segment[0] == '.')) {
            ++depth;
        }
        if (*at == 0) break;
        segment = at + 1;
    }
    // A name that comes back to the folder itself names no file in it.
    return depth > 0;
}

void LoadSave_InitStub() {}
