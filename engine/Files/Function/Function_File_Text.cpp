/*
 * Implements three families of script file built-ins: binary files, text files, and a single C
 * stream that the older calls share. The open calls for binary and text files find a free slot,
 * resolve the name to a path in the save area or program folder, store the opened file and return
 * the slot number; later calls look that number up again and report a runtime error when the slot
 * does not fit the request. The single-stream calls take no slot and work on one global stream
 * with its own state. Results go back through the result argument, and the table at the end ties
 * script names to functions.
 */
#include "Files/Function/Function_File.h"

#include "Files/Base/Console.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Value.h"
#include "Files/IO/LoadSave.h"
#include "Files/IO/LoadSaveFOpen.h"

#include <cstdio>
#include <string>

namespace {
// Index 0 is not handed out by either table, so at most 31 text files and 31 binary files are open
// at once.
constexpr int kFileTextSlots = 32;
enum FileTextState : int { kFileTextClosed = 0, kFileTextReading = 1, kFileTextWriting = 2 };

// The state decides whether the slot is free, so file and state have to change together, as the
// take and close helpers do.
struct TFileTextSlot
{
    std::string name;
    OpenFile* file = nullptr;
    int state = kFileTextClosed;
};
// Needs a separate used flag because mode 0 is a valid open mode and so cannot also mean a free
// slot.
struct TFileBinSlot
{
    // Holds the resolved path rather than the name the script gave, so that a rewrite can reopen
    // the same file without resolving again.
    std::string name;
    int mode = 0;  // 0 read, 1 write, 2 read and write
    OpenFile* file = nullptr;
    bool used = false;
};

// Slots 1 to 31 serve the text files; slot 0's stream serves the single-stream built-ins.
TFileTextSlot FileText_slots[kFileTextSlots];
// A plain C stream rather than an OpenFile, so it must be closed with fclose and not through
// LoadSave_FileClose.
std::FILE* FileText_legacy = nullptr;
int FileText_legacyState = kFileTextClosed;
// Numbered apart from the text slots: a text file and a binary file can both be number 3 at the
// same time.
TFileBinSlot FileText_bins[kFileTextSlots];

void FileText_SetReal(RValue& result, double d)
{
    RValue_SetReal(&result, d);
}

// Finds a slot without claiming it. The slot stays free until FileText_Take sets its state, so a
// failed open in between has nothing to give back.
int FileText_FreeTextSlot()
{
    for (int i = 1; i < kFileTextSlots; ++i)
        if (FileText_slots[i].state == kFileTextClosed) return i;
    Runtime_Error("Cannot open another file (maximum exceeded).");
    return -1;
}

// Returns the stream of a slot open for reading, or null after raising the error, so callers test
// the pointer. The slot still owns the file and callers must not close it.
OpenFile* FileText_Reading(const RValue* args)
{
    const int32_t slot = Arg_GetInt32(args, 0);
    // The range tests come first so that a bad number from a script is rejected before it is used
    // as an index.
    if (slot < 1 || slot >= kFileTextSlots || FileText_slots[slot].state != kFileTextReading) {
        Runtime_Error("File is not opened for reading.");
        return nullptr;
    }
    return FileText_slots[slot].file;
}

// The counterpart for writing. A slot opened for reading is refused here just like a closed one,
// since the state must match exactly.
OpenFile* FileText_Writing(const RValue* args)
{
    const int32_t slot = Arg_GetInt32(args, 0);
    if (slot < 1 || slot >= kFileTextSlots || FileText_slots[slot].state != kFileTextWriting) {
        Runtime_Error("File not opened for writing.");
        return nullptr;
    }
    return FileText_slots[slot].file;
}

// Claims the slot and replaces the -1 that the open built-ins put in the result at their start.
// Call it last, once nothing can fail any more.
void FileText_Take(RValue& result, int slot, const std::string& name, OpenFile* file, int state)
{
    FileText_slots[slot].name = name;
    FileText_slots[slot].file = file;
    FileText_slots[slot].state = state;
    FileText_SetReal(result, slot);
}

// Leaves the slot as a fresh one, so closing it a second time finds no file and changes nothing.
void FileText_CloseSlot(TFileTextSlot& s)
{
    if (s.file) LoadSave_FileClose(s.file);
    s.file = nullptr;
    s.name.clear();
    s.state = kFileTextClosed;
}

// Whether path (a resolved save-area name) can be written when its file is closed; when not,
// failLine (the open's own failure line, with name) and the reason go to the debug console.
// A name the save area refused (empty path) has had its reason printed by the refusal.
bool FileText_Writable(const std::string& name, const std::string& path, const char* failLine)
{
    // Stays empty when the path itself is empty, because the check is then skipped; in that case
    // just the failure line is printed, without a reason.
    std::string why;
    if (!path.empty() && LoadSave_CanWriteSaveFile(path.c_str(), why)) return true;
    g_debugConsole->Output(failLine, name.c_str());
    if (!why.empty()) g_debugConsole->Output("File %s cannot be written: %s\n", name.c_str(), why.c_str());
    return false;
}

// Looks up a binary slot. The caller supplies the message because rewrite, close and the other
// calls word the error differently; null means the error was already raised.
TFileBinSlot* FileText_Bin(const RValue* args, const char* error)
{
    const int32_t slot = Arg_GetInt32(args, 0);
    if (slot < 1 || slot >= kFileTextSlots || !FileText_bins[slot].used) {
        Runtime_Error("%s", error);
        return nullptr;
    }
    return &FileText_bins[slot];
}

void FileText_CloseBin(TFileBinSlot& b)
{
    if (b.file) LoadSave_FileClose(b.file);
    // Assigning a default slot clears the used flag along with the path and mode, which makes the
    // number available again.
    b = TFileBinSlot();
}

// A null stream is skipped, so this can run before an open whether or not a stream is in use.
void FileText_LegacyClose()
{
    if (FileText_legacy) std::fclose(FileText_legacy);
    FileText_legacy = nullptr;
    FileText_legacyState = kFileTextClosed;
}

// Both the state and the stream must fit. A stream opened for writing is refused for reads even
// though its C mode, such as "w+b", would allow them.
bool FileText_LegacyState(int want, const char* error)
{
    if (FileText_legacyState == want && FileText_legacy) return true;
    Runtime_Error("%s", error);
    return false;
}

// Legacy reads: up to and including a line feed (keepEnd) or up to a line end that is
// consumed but not kept, the end of the file, or 1023 characters.
std::string FileText_LegacyLine(bool keepEnd)
{
    std::string line;
    // A longer line comes back in pieces: 2000 characters without a line end are returned as 1023
    // and then 977 by the next call.
    while (line.size() < 1023) {
        const int c = std::fgetc(FileText_legacy);
        // Whatever was gathered before the end of the file is still returned, so a last line
        // without a line feed is not lost.
        if (c == EOF) break;
        if (keepEnd) {
            line += char(c);
            if (c == '\n') break;
        } else {
            if (c == '\n' || c == '\r') break;
            line += char(c);
        }
    }
    return line;
}
}  // namespace

// Forgets the entries without closing their streams. Use FileText_CloseAll when files may still be
// open.
void FileText_ResetTables()
{
    for (TFileTextSlot& s : FileText_slots) s = TFileTextSlot();
    for (TFileBinSlot& b : FileText_bins) b = TFileBinSlot();
    FileText_legacy = nullptr;
    FileText_legacyState = kFileTextClosed;
}

// Closes both slot tables and the single stream. Slots that are already free pass through
// unchanged.
void FileText_CloseAll()
{
    for (int i = 1; i < kFileTextSlots; ++i) FileText_CloseSlot(FileText_slots[i]);
    for (int i = 1; i < kFileTextSlots; ++i) FileText_CloseBin(FileText_bins[i]);
    FileText_LegacyClose();
}

// ---- binary files ----

void F_file_bin_open(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // Set first so that each early return below leaves -1 as the answer.
    FileText_SetReal(result, -1);
    const std::string name = Arg_GetString(args, 0);
    const int32_t mode = Arg_GetInt32(args, 1);
    int slot = 1;
    while (slot < kFileTextSlots && FileText_bins[slot].used) ++slot;
    if (slot >= kFileTextSlots) return Runtime_Error("Cannot open another file (maximum exceeded).");
    // The save area wins over the program folder when both have the file. A name found in neither
    // gets a save-area path, which lets a writing mode create it there.
    const std::string path = LoadSave_SaveFileExists(name)     ? LoadSave_MakeSavePath(name)
                             : LoadSave_BundleFileExists(name) ? LoadSave_MakeBundlePath(name)
                                                               : LoadSave_MakeSavePath(name);
    // A mode that writes fails here, not silently at the close, when the file cannot be written.
    if (mode != 0 && !FileText_Writable(name, path, "Error opening binary file %s\n")) return;
    OpenFile* file = path.empty() ? nullptr
                                  : LoadSave_FileOpen(path.c_str(), mode == 0   ? "rb"
                                                                    : mode == 1 ? "wb"
                                                                                : "rw");
    if (!file) return g_debugConsole->Output("Error opening binary file %s\n", name.c_str());
    // Modes other than 0 and 1 are stored as 2, so a script passing 7 gets the same slot mode as
    // one passing 2.
    FileText_bins[slot] = {path, mode == 0 ? 0 : mode == 1 ? 1 : 2, file, true};
    FileText_SetReal(result, slot);
}

void F_file_bin_rewrite(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    TFileBinSlot* b = FileText_Bin(args, "Trying to rewrite unopened file.");
    if (!b) return;
    // The old stream is closed before the same path is opened again, so two streams are not open
    // on one file while it is emptied.
    LoadSave_FileClose(b->file);
    b->file = LoadSave_FileOpen(b->name.c_str(), "wb+");
    if (!b->file) {
        // Only a name without a path could fail here; the slot is given up rather than kept empty.
        *b = TFileBinSlot();
        return;
    }
    LoadSave_FileSeek(b->file, 0, 0);
    // From here on the slot counts as write mode: write_byte accepts it even if it was opened with
    // mode 0, and read_byte raises an error.
    b->mode = 1;
}

void F_file_bin_close(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (TFileBinSlot* b = FileText_Bin(args, "Trying to close unopened file.")) FileText_CloseBin(*b);
}

// On a refused slot the error is raised and the result is left as it was passed in.
void F_file_bin_position(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (TFileBinSlot* b = FileText_Bin(args, "File is not opened."))
        FileText_SetReal(result, LoadSave_FileTell(b->file));
}

void F_file_bin_size(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (TFileBinSlot* b = FileText_Bin(args, "File is not opened."))
        FileText_SetReal(result, LoadSave_FileSize(b->file));
}

void F_file_bin_seek(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (TFileBinSlot* b = FileText_Bin(args, "File is not opened."))
        LoadSave_FileSeek(b->file, Arg_GetInt32(args, 1), 0);
}

void F_file_bin_read_byte(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // The answer stays 0 when the slot is refused or the read fails.
    FileText_SetReal(result, 0);
    TFileBinSlot* b = FileText_Bin(args, "File is not opened.");
    if (!b) return;
    uint8_t byte = 0;
    // Mode 1 is tested first so that a write-only slot fails without touching the stream. Reading
    // past the end gives the same error, because fewer than one byte arrives.
    if (b->mode == 1 || LoadSave_FileRead(&byte, 1, 1, b->file) != 1)
        return Runtime_Error("Error reading byte.");
    FileText_SetReal(result, byte);
}

void F_file_bin_write_byte(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    TFileBinSlot* b = FileText_Bin(args, "File is not opened.");
    // A slot opened for reading ignores the write without an error; an unopened one has already
    // raised its error in the lookup.
    if (!b || b->mode == 0) return;
    // Keeps the low eight bits, so 300 is written as 44 and -1 as 255.
    const uint8_t byte = uint8_t(Arg_GetInt32(args, 1) & 0xFF);
    LoadSave_FileWrite(&byte, 1, 1, b->file);
}

// ---- text files ----

void F_file_text_open_from_string(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    FileText_SetReal(result, -1);
    // Checked before a slot is looked for, so a value of the wrong kind yields -1 and a console
    // line rather than a runtime error.
    if (args[0].Kind() != VALUE_STRING)
        return g_debugConsole->Output("ERROR!!! :: wrong type for filename\n");
    const int slot = FileText_FreeTextSlot();
    if (slot < 0) return;
    const char* text = RValue_GetStringPtr(&args[0]);
    // A string value with no text behind it is treated as empty, since building a std::string from
    // a null pointer is undefined.
    const std::string bytes = text ? text : "";
    FileText_Take(result, slot, "FileFromString",
                  LoadSave_FileOpenFromBytes(bytes.data(), int32_t(bytes.size())), kFileTextReading);
}

void F_file_text_open_read(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    FileText_SetReal(result, -1);
    const int slot = FileText_FreeTextSlot();
    if (slot < 0) return;
    const std::string name = Arg_GetString(args, 0);
    // The save area is searched first, so a saved copy hides the program folder's file of the same
    // name. Found in neither, the path stays empty and the open ends with -1 and a console line.
    const std::string path = LoadSave_SaveFileExists(name)     ? LoadSave_MakeSavePath(name)
                             : LoadSave_BundleFileExists(name) ? LoadSave_MakeBundlePath(name)
                                                               : std::string();
    if (path.empty()) return g_debugConsole->Output("ERROR!!! :: Failed to open file: %s\n", name.c_str());
    OpenFile* file = LoadSave_FileOpen(path.c_str(), "rt");
    if (!file) return g_debugConsole->Output("ERROR!!! :: Failed to open file: %s\n", path.c_str());
    FileText_Take(result, slot, path, file, kFileTextReading);
}

namespace {
// The start both write opens share: -1 until a text slot is free and the save-area file named
// by the first argument may be written (said on the console when not).
bool FileText_BeginWrite(RValue& result, RValue* args, int& slot, std::string& name, std::string& path)
{
    FileText_SetReal(result, -1);
    // The slot is found before the name is resolved, so with 31 text files open the call ends here
    // with a runtime error and the disk is not consulted.
    slot = FileText_FreeTextSlot();
    if (slot < 0) return false;
    name = Arg_GetString(args, 0);
    path = LoadSave_MakeSavePath(name);
    return FileText_Writable(name, path, "ERROR!!! :: Failed to open file: %s\n");
}
}  // namespace

void F_file_text_open_write(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    int slot = -1;
    std::string name, path;
    if (!FileText_BeginWrite(result, args, slot, name, path)) return;
    OpenFile* file = LoadSave_FileOpen(path.c_str(), "w");
    if (!file) return g_debugConsole->Output("ERROR!!! :: Failed to open file: %s\n", name.c_str());
    FileText_Take(result, slot, path, file, kFileTextWriting);
}

void F_file_text_open_append(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    int slot = -1;
    std::string name, path;
    // Fills slot, name and path for the rest of the function; after false the result already holds
    // -1 and the reason has been reported.
    if (!FileText_BeginWrite(result, args, slot, name, path)) return;
    // A file only the program folder has is copied into the save area first; the program
    // folder's file stays as it was.
    if (!LoadSave_SaveFileExists(name) && LoadSave_BundleFileExists(name)) {
        // Copies in binary so that the bytes reach the save area unchanged. This happens just once
        // per name, as the next append finds the save-area copy.
        OpenFile* from = LoadSave_FileOpen(LoadSave_MakeBundlePath(name).c_str(), "rb");
        OpenFile* to = LoadSave_FileOpen(path.c_str(), "wb");
        if (from && to) LoadSave_FileWrite(from->buffer->Data(), 1, LoadSave_FileSize(from), to);
        LoadSave_FileClose(from);
        // The written data reaches the disk when the file is closed, so the copy has to be closed
        // before the append open below reads the same path.
        LoadSave_FileClose(to);
    }
    OpenFile* file = LoadSave_FileOpen(path.c_str(), "a+");
    if (!file) return g_debugConsole->Output("ERROR!!! :: Failed to open file: %s\n", name.c_str());
    FileText_Take(result, slot, path, file, kFileTextWriting);
}

void F_file_text_close(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // Checks the range alone and not the state, so closing a valid slot that is already closed
    // does nothing and raises no error.
    const int32_t slot = Arg_GetInt32(args, 0);
    if (slot < 1 || slot >= kFileTextSlots)
        return Runtime_Error("Trying to close text file that has not been opened.");
    FileText_CloseSlot(FileText_slots[slot]);
}

void F_file_text_read_string(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // Stops in front of the line end and leaves it unread. Scripts call file_text_readln to move
    // on; without it the next call would return an empty string.
    OpenFile* file = FileText_Reading(args);
    std::string text;
    while (file && !LoadSave_FileEoln(file)) text += char(LoadSave_FileGetChar(file));
    RValue_CreateStringBytes(&result, text.data(), int32_t(text.size()));
}

void F_file_text_read_real(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // Stays 0 when the slot is not open for reading.
    double value = 0;
    if (OpenFile* file = FileText_Reading(args)) LoadSave_FileReadReal(file, &value);
    FileText_SetReal(result, value);
}

void F_file_text_readln(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    OpenFile* file = FileText_Reading(args);
    std::string text;
    // The line feed is kept in the result: "ab\ncd" gives "ab\n" and then "cd", the last line
    // having none because the file ends first.
    while (file && !LoadSave_FileEof(file)) {
        const char c = char(LoadSave_FileGetChar(file));
        text += c;
        if (c == '\n') break;
    }
    RValue_CreateStringBytes(&result, text.data(), int32_t(text.size()));
}

void F_file_text_eof(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    OpenFile* file = FileText_Reading(args);
    // A slot that is not open for reading answers 0 after its error, so a loop waiting for 1 does
    // not end on a wrong slot number.
    FileText_SetReal(result, file && LoadSave_FileEof(file) ? 1 : 0);
}

void F_file_text_eoln(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    OpenFile* file = FileText_Reading(args);
    FileText_SetReal(result, file && LoadSave_FileEoln(file) ? 1 : 0);
}

void F_file_text_write_string(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (OpenFile* file = FileText_Writing(args)) LoadSave_FileWriteText(file, Arg_GetString(args, 1));
}

void F_file_text_write_real(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    OpenFile* file = FileText_Writing(args);
    if (!file) return;
    char text[64];
    // The trailing space keeps successive numbers apart. %g keeps six significant digits, so 0.5
    // becomes "0.5 " and 1234567 becomes "1.23457e+06 ".
    std::snprintf(text, sizeof text, "%g ", Arg_GetReal(args, 1));
    LoadSave_FileWriteText(file, text);
}

void F_file_text_writeln(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (OpenFile* file = FileText_Writing(args)) LoadSave_FileWriteText(file, "\n");
}

// ---- the single-stream built-ins ----
// They go through the save-area rules like every other file built-in: a name outside the
// save area and the program folder is refused, never opened where it points.

void F_file_open_read(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    const std::string name = Arg_GetString(args, 0);
    // The current stream is closed before the new name is looked up, so a name that does not exist
    // leaves no stream open.
    FileText_LegacyClose();
    if (!LoadSave_SaveFileExists(name) && !LoadSave_BundleFileExists(name)) return;
    FileText_legacy = LoadSave_OpenFile(name, "rb");
    if (FileText_legacy) FileText_legacyState = kFileTextReading;
}

void FileText_LegacyOpenWrite(const RValue* args, const char* mode, const char* error)
{
    // Unlike the read open, a bad argument is rejected before the close, so the stream already in
    // use stays open.
    if (args[0].Kind() != VALUE_STRING || !RValue_GetStringPtr(&args[0])) return Runtime_Error("%s", error);
    const std::string name = RValue_GetStringPtr(&args[0]);
    FileText_LegacyClose();
    FileText_legacy = LoadSave_OpenFile(name, mode);
    // When the open fails the state stays closed, and the next write raises its own error through
    // FileText_LegacyState.
    if (FileText_legacy) FileText_legacyState = kFileTextWriting;
}

void F_file_open_write(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    FileText_LegacyOpenWrite(args, "w+b", "Error opening file for writing.");
}

void F_file_open_append(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    FileText_LegacyOpenWrite(args, "a+b", "Error opening file for appending.");
}

void F_file_close(RValue&, CInstance*, CInstance*, int, RValue*)
{
    FileText_LegacyClose();
}

void F_file_read_string(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    // The line end is consumed here, unlike in file_text_read_string, so repeated calls walk
    // through the lines without a readln in between.
    const std::string line = FileText_LegacyState(kFileTextReading, "File not opened for reading.")
                                 ? FileText_LegacyLine(false)
                                 : "";
    RValue_CreateStringBytes(&result, line.data(), int32_t(line.size()));
}

void F_file_read_real(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    double value = 0;
    // The state check must come first, because fscanf would otherwise run on a null stream. Text
    // that is not a number gives 0.
    if (FileText_LegacyState(kFileTextReading, "File not opened for reading.") &&
        std::fscanf(FileText_legacy, "%lf", &value) != 1)
        value = 0;
    FileText_SetReal(result, value);
}

void F_file_readln(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    const std::string line = FileText_LegacyState(kFileTextReading, "File not opened for reading.")
                                 ? FileText_LegacyLine(true)
                                 : "";
    RValue_CreateStringBytes(&result, line.data(), int32_t(line.size()));
}

void F_file_eof(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    bool end = false;
    if (FileText_LegacyState(kFileTextReading, "File is not opened for reading.")) {
        // The end shows once a read finds nothing more, as with the C stream's own flag,
        // but also right after the last byte was read.
        const int c = std::fgetc(FileText_legacy);
        if (c == EOF)
            end = true;
        else
            std::ungetc(c, FileText_legacy);
    }
    FileText_SetReal(result, end ? 1 : 0);
}

void F_file_write_string(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (!FileText_LegacyState(kFileTextWriting, "File not opened for writing.")) return;
    // A string value without text writes nothing, as fputs needs a valid pointer.
    if (args[0].Kind() == VALUE_STRING && !RValue_GetStringPtr(&args[0])) return;
    std::fputs(Arg_GetString(args, 0), FileText_legacy);
}

void F_file_write_real(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // Right-aligned in ten columns with four decimals: 3.14159 becomes "    3.1416". No separator
    // follows, so a number of ten or more characters touches its neighbour.
    if (FileText_LegacyState(kFileTextWriting, "File not opened for writing."))
        std::fprintf(FileText_legacy, "%10.4f", Arg_GetReal(args, 0));
}

void F_file_writeln(RValue&, CInstance*, CInstance*, int, RValue*)
{
    if (FileText_LegacyState(kFileTextWriting, "File not opened for writing."))
        std::fputc('\n', FileText_legacy);
}

// The number in each row is the argument count. The functions index args without looking at the
// count they were passed, so it must cover the highest index used: file_bin_open reads args 0 and
// 1 and is listed with 2.
const TBuiltinReg kFileTextBuiltins[] = {
    {"file_bin_open", F_file_bin_open, 2},
    {"file_bin_rewrite", F_file_bin_rewrite, 1},
    {"file_bin_close", F_file_bin_close, 1},
    {"file_bin_position", F_file_bin_position, 1},
    {"file_bin_size", F_file_bin_size, 1},
    {"file_bin_seek", F_file_bin_seek, 2},
    {"file_bin_read_byte", F_file_bin_read_byte, 1},
    {"file_bin_write_byte", F_file_bin_write_byte, 2},
    {"file_text_open_from_string", F_file_text_open_from_string, 1},
    {"file_text_open_read", F_file_text_open_read, 1},
    {"file_text_open_write", F_file_text_open_write, 1},
    {"file_text_open_append", F_file_text_open_append, 1},
    {"file_text_close", F_file_text_close, 1},
    {"file_text_read_string", F_file_text_read_string, 1},
    {"file_text_read_real", F_file_text_read_real, 1},
    {"file_text_readln", F_file_text_readln, 1},
    {"file_text_eof", F_file_text_eof, 1},
    {"file_text_eoln", F_file_text_eoln, 1},
    {"file_text_write_string", F_file_text_write_string, 2},
    {"file_text_write_real", F_file_text_write_real, 2},
    {"file_text_writeln", F_file_text_writeln, 1},
    {"file_open_read", F_file_open_read, 1},
    {"file_open_write", F_file_open_write, 1},
    {"file_open_append", F_file_open_append, 1},
    {"file_close", F_file_close, 0},
    {"file_read_string", F_file_read_string, 0},
    {"file_read_real", F_file_read_real, 0},
    {"file_readln", F_file_readln, 0},
    {"file_eof", F_file_eof, 0},
    {"file_write_string", F_file_write_string, 1},
    {"file_write_real", F_file_write_real, 1},
    {"file_writeln", F_file_writeln, 0},
};
// Computed beside the table because sizeof needs the full array type, which a plain extern
// declaration without a size does not give.
const size_t kFileTextBuiltinCount = sizeof kFileTextBuiltins / sizeof kFileTextBuiltins[0];
