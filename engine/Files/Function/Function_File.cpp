/*
 * Hands the file family's built-in tables to the function registry, and at shutdown asks each
 * topic to close what is still open.
 */
#include "Files/Function/Function_File.h"

void File_RegisterBuiltins()
{
    // Resetting comes first, so the tables are cleared before the built-ins that use them are
    // registered.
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
