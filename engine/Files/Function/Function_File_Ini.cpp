/*
 * Gives scripts one INI document at a time, held in FileIni_open. Opening, from a named file or
 * from plain text, first closes the document already open; the read, write, test and delete
 * built-ins then work on the new one until it is closed. Closing turns the document into text and
 * drops it, and only ini_close hands that text to the script. Built-ins that need a document fetch
 * it through FileIni_Get, which reports an error when there is none.
 */
#include "Files/Function/Function_File.h"

#include "Files/Base/IniFile_Class.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Value.h"

#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <memory>
#include <string>

namespace {
// The open document, or none.
std::unique_ptr<IniFile> FileIni_open;

// Writes the open document when it changed and has a name, then drops it; its text.
std::string FileIni_Close()
{
    // With nothing open the text is empty, so a second close in a row gives an empty string.
    if (!FileIni_open) return std::string();
    // The text has to be taken before reset() destroys the document.
    std::string text = FileIni_open->Serialize();
    FileIni_open.reset();
    return text;
}

// The error call may return, so the result can still be null: callers test it before use and fall
// back to a default, to 0 or to doing nothing.
IniFile* FileIni_Get(const char* error)
{
    if (!FileIni_open) Runtime_Error("%s", error);
    return FileIni_open.get();
}

constexpr const char* kFileIniRead = "Trying to read from undefined INI file";
constexpr const char* kFileIniWrite = "Trying to write to undefined INI file";
constexpr const char* kFileIniChange = "Trying to change undefined INI file";
}  // namespace

void File_IniOpen(const char* name)
{
    // Tested before the close, so a null or empty name leaves the current document open.
    if (!name || !*name) return;
    FileIni_Close();
    FileIni_open = std::make_unique<IniFile>(name, true);
}

void File_IniOpenFromString(const char* text)
{
    FileIni_Close();
    FileIni_open = std::make_unique<IniFile>();
    // Null text opens an empty document, and strlen is not called on it.
    FileIni_open->OpenFromString(text ? text : "", text ? std::strlen(text) : 0);
}

void FileIni_CloseAtShutdown()
{
    FileIni_Close();
}

void F_ini_open_from_string(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    File_IniOpenFromString(Arg_GetString(args, 0));
}

void F_ini_open(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    File_IniOpen(Arg_GetString(args, 0));
}

void F_ini_close(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    const std::string text = FileIni_Close();
    RValue_CreateStringBytes(&result, text.data(), int32_t(text.size()));
}

void F_ini_read_string(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    IniFile* ini = FileIni_Get(kFileIniRead);
    const char* value = ini ? ini->FindKey(Arg_GetString(args, 0), Arg_GetString(args, 1)) : nullptr;
    const std::string text = value ? std::string(value) : std::string(Arg_GetString(args, 2));
    RValue_CreateStringBytes(&result, text.data(), int32_t(text.size()));
}

void F_ini_read_real(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    IniFile* ini = FileIni_Get(kFileIniRead);
    const char* value = ini ? ini->FindKey(Arg_GetString(args, 0), Arg_GetString(args, 1)) : nullptr;
    // The default is used only when no value is found. A value that does not start with a number
    // reads as 0, and "12abc" reads as 12, since strtod stops at the first character it can't use.
    RValue_SetReal(&result, value ? std::strtod(value, nullptr) : Arg_GetReal(args, 2));
}

void F_ini_write_string(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (IniFile* ini = FileIni_Get(kFileIniWrite))
        ini->WriteString(Arg_GetString(args, 0), Arg_GetString(args, 1), Arg_GetString(args, 2));
}

void F_ini_write_real(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    IniFile* ini = FileIni_Get(kFileIniWrite);
    if (!ini) return;
    char text[256];
    // Six decimals are kept: 0.5 is stored as "0.500000" and 0.0000001 as "0.000000".
    std::snprintf(text, sizeof text, "%f", Arg_GetReal(args, 2));
    ini->WriteString(Arg_GetString(args, 0), Arg_GetString(args, 1), text);
}

void F_ini_key_exists(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    IniFile* ini = FileIni_Get(kFileIniRead);
    RValue_SetReal(&result, ini && ini->FindKey(Arg_GetString(args, 0), Arg_GetString(args, 1)) ? 1 : 0);
}

void F_ini_section_exists(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    IniFile* ini = FileIni_Get(kFileIniRead);
    RValue_SetReal(&result, ini && ini->FindSection(Arg_GetString(args, 0)) ? 1 : 0);
}

void F_ini_key_delete(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (IniFile* ini = FileIni_Get(kFileIniChange))
        ini->DeleteKey(Arg_GetString(args, 0), Arg_GetString(args, 1));
}

void F_ini_section_delete(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (IniFile* ini = FileIni_Get(kFileIniChange)) ini->DeleteSection(Arg_GetString(args, 0));
}

// The number in a row must cover the highest args index its handler reads, since the handlers
// check no count: ini_read_string reads args[0] to args[2] and has 3.
const TBuiltinReg kFileIniBuiltins[] = {
    {"ini_open_from_string", F_ini_open_from_string, 1},
    {"ini_open", F_ini_open, 1},
    {"ini_close", F_ini_close, 0},
    {"ini_read_string", F_ini_read_string, 3},
    {"ini_read_real", F_ini_read_real, 3},
    {"ini_write_string", F_ini_write_string, 3},
    {"ini_write_real", F_ini_write_real, 3},
    {"ini_key_exists", F_ini_key_exists, 2},
    {"ini_section_exists", F_ini_section_exists, 1},
    {"ini_key_delete", F_ini_key_delete, 2},
    {"ini_section_delete", F_ini_section_delete, 1},
};
const size_t kFileIniBuiltinCount = sizeof kFileIniBuiltins / sizeof kFileIniBuiltins[0];
