#pragma once

// The script registry: the index of the script of that name (the last one of that name
// wins), or -1.
int Script_Find(const char* name);
