#include "Files/IO/LoadSave.h"

// TODO(the save-area-and-buffers issue): the save-area and program-folder resolution; until then no file is
// found, so streams loaded from files stay empty.
char* LoadSave_ReadSaveFile(const char*, size_t* size)
{
    if (size) *size = 0;
    return nullptr;
}

char* LoadSave_ReadBundleFile(const char*, size_t* size)
{
    if (size) *size = 0;
    return nullptr;
}

// TODO(the requests-and-saves issue): asynchronous save and load jobs.
void LoadSave_FinishAsyncJobs() {}
