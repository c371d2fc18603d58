#include "Files/IO/LoadSave.h"

#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Room_Instances.h"


// TODO(files issue): the save-area and program-folder resolution; until then no file is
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

// TODO(files issue): asynchronous save and load jobs.
void LoadSave_FinishAsyncJobs() {}
