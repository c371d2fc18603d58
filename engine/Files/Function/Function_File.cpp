#include "Files/Function/Function_File.h"

#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Value.h"

void File_RegisterBuiltins()
{
    FileText_ResetTables();
    Code_Function_RegisterTable(kFileTextBuiltins, kFileTextBuiltinCount);
    Code_Function_RegisterTable(kFileSystemBuiltins, kFileSystemBuiltinCount);
    Code_Function_RegisterTable(kFileIniBuiltins, kFileIniBuiltinCount);
    Code_Function_RegisterTable(kFileHttpBuiltins, kFileHttpBuiltinCount);
    Code_Function_RegisterTable(kFileJsonBuiltins, kFileJsonBuiltinCount);
    Code_Function_RegisterTable(kFileZipBuiltins, kFileZipBuiltinCount);
    Code_Function_RegisterTable(kFileCsvBuiltins, kFileCsvBuiltinCount);
}

void File_CloseAllAtShutdown()
{
    FileText_CloseAll();
    FileSystem_EndSearch();
    FileIni_CloseAtShutdown();
}

void Files_Free()
{
    File_CloseAllAtShutdown();
}

// ---- HTTP ----
// TODO(networking): HTTP requests. Until they exist no request starts: every request
// built-in answers -1, as for a URL it refuses.

void F_http_request_refused(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    RValue_SetReal(&result, -1);
}

void F_http_get_request_crossorigin(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    RValue_CreateString(&result, "");
}

void F_http_set_request_crossorigin(RValue&, CInstance*, CInstance*, int, RValue*) {}

const TBuiltinReg kFileHttpBuiltins[] = {
    {"http_post_string", F_http_request_refused, 2},
    {"http_get", F_http_request_refused, 1},
    {"http_get_file", F_http_request_refused, 2},
    {"http_request", F_http_request_refused, 4},
    {"http_get_request_crossorigin", F_http_get_request_crossorigin, 0},
    {"http_set_request_crossorigin", F_http_set_request_crossorigin, 1},
};
const size_t kFileHttpBuiltinCount = sizeof kFileHttpBuiltins / sizeof kFileHttpBuiltins[0];
