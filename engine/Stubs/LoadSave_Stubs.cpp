#include "Files/IO/LoadSave.h"

// TODO(the requests-and-saves issue): asynchronous save and load jobs.
void LoadSave_FinishAsyncJobs() {}
