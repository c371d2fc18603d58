/*
 * Turns the command line and the ini file into runner settings and drives the process from start
 * to exit. WinMain runs passes, one for each data file: it parses the options, starts the game,
 * ticks until the run state changes, ends the game, shuts down and either returns or loops for a
 * relaunch. The results are shared through g_runnerSettings, where some options also set a flag
 * that keeps the ini file from overriding them. The rest works out the program, game and save
 * folders and writes a crash report for headless runs.
 */
#include "Main/QuillbornM.h"

#include "Files/Base/Console.h"
#include "Files/Code/Code_Compiled.h"
#include "Files/Code/Code_Error.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Room/Room_Class.h"
#include "Files/Base/IniFile_Class.h"
#include "Files/Run/Run_MainLoop.h"
#include "Main/Quillborn_Settings.h"
#include "Files/Support/Support_File.h"
#include "Main/Quillborn.h"
#include "Platform/Timing.h"
#include "Files/Function/Function_Action.h"
#include "Files/Physics/Physics_Check.h"
#include "os/Dialog.h"
#include "os/Process.h"
#include "os/Window.h"

#include <cstdlib>
#include <cstring>

TRunSettings g_run;
// Carries the next game from the end of one pass, where Runner_PrepareRelaunch fills it, to the
// start of the next, where WinMain takes and clears it.
TRelaunch g_relaunch;

namespace {
// The copy handed out through Runner_ParameterString. It is capped at kMaxTokens, but options are
// applied from the full input, so those past the cap still work.
std::vector<std::string> QuillbornM_tokens;
// Set once the cap has been reported, so the notice appears once per parse however many tokens
// follow.
bool QuillbornM_tokensFull = false;
std::string QuillbornM_programName;
// Empty until Runner_GetSavePrePend works it out or a relaunch sets it.
std::string QuillbornM_savePrePend;

void QuillbornM_AddToken(const std::string& token)
{
    if (QuillbornM_tokens.size() < kMaxTokens) {
        QuillbornM_tokens.push_back(token);
    } else if (!QuillbornM_tokensFull) {
        QuillbornM_tokensFull = true;
        g_debugConsole->Output("Command line: more than %zu tokens; parameter_string sees the first %zu\n",
                               kMaxTokens, kMaxTokens);
    }
}

// Reads leading digits only: "12x" gives 12, and text without a number gives 0.
int QuillbornM_Int(const std::string& text)
{
    return int(std::strtol(text.c_str(), nullptr, 10));
}

void QuillbornM_SetDebug()
{
    g_runnerSettings.debugFlag = true;
    g_runnerSettings.debugOutputFlags = 2;
    Physics_InstallAssertHandler();
}

// Applies one option; i moves past the values it takes. An unknown token is ignored.
void QuillbornM_ApplyOption(const std::vector<std::string>& tokens, size_t& i)
{
    TRunnerSettings& s = g_runnerSettings;
    const std::string& t = tokens[i];
    // Takes the next token whatever it looks like, so "-game -debug" names a file "-debug". At the
    // end of the list it gives an empty string and leaves i alone.
    auto value = [&]() -> std::string { return i + 1 < tokens.size() ? tokens[++i] : std::string(); };
    if (t == "-debug") {
        // Ignored once a game file is set, and that includes the data.win WinMain finds beside the
        // program before parsing.
        if (s.gameFileName.empty()) QuillbornM_SetDebug();
    } else if (t == "-trace")
        s.traceFlag = true;
    else if (t == "-vmtrace")
        s.vmTrace = true;
    else if (t == "-ext")
        s.extSkip = true;
    else if (t == "-noerrors") {
        s.noErrors = true;
        Error_SetShowErrors(false);
    } else if (t == "-oldexec")
        s.newExecution = false;
    else if (t == "-noaudio")
        s.noAudio = true;
    else if (t == "-inawindow")
        s.inAWindow = true;
    else if (t == "-game")
        s.gameFileName = value();
    else if (t == "-exit")
        s.exitGameName = value();
    else if (t == "-dir")
        s.dirPath = value();
    else if (t == "-zvdebugpath")
        s.debugPath = value();
    else if (t == "-record") {
        s.recordFlag = true;
        s.recordFile = value();
    } else if (t == "-steam")
        s.steamLock = true;
    else if (t == "-software" || t == "-intel" || t == "-vanillaGFX" || t == "-compresstextures") {
    } else if (t == "-audiodebug")
        s.debugOutputFlags |= 0x10;
    else if (t == "-networkdebug")
        s.networkDebug = true;
    else if (t == "-playback") {
        // Shares the file name with -record; the two flags tell which way it is used.
        s.playbackFlag = true;
        s.recordFile = value();
    } else if (t == "-output") {
        s.outputFile = value();
        Console_SetOutputFile(s.outputFile.c_str());
    } else if (t == "-debugoutput") {
        s.debugOutputFile = value();
        Console_EnableStartup();
        Console_SetDebugOutputFile(s.debugOutputFile.c_str());
    } else if (t == "-headless") {
        s.headless = true;
        Dialog_SetHeadless(true);
    } else if (t == "-debugserver") {
        const std::string port = value();
        char* end = nullptr;
        const long n = std::strtol(port.c_str(), &end, 10);
        // The empty test is needed because strtol reads "" as a clean 0, which is a valid port
        // here. *end catches trailing text such as "80x". A refused port leaves the setting as it
        // was.
        if (port.empty() || *end || n < 0 || n > 65535)
            Process_WriteRaw(2,
                             ("-debugserver needs a port from 0 to 65535, not \"" + port + "\"\n").c_str());
        else
            s.debugServerPort = int32_t(n);
    } else if (t == "-debugwait") {
        s.debugWait = true;
    } else if (t == "-profiledump") {
        // Two values in this order: the file, then the seconds between reports.
        s.profileDumpFile = value();
        s.profileSeconds = QuillbornM_Int(value());
    } else if (t.rfind("qbplayer:", 0) == 0) {
        std::string arg = t;
        if (!arg.empty() && arg.back() == '/') arg.pop_back();
        s.launchArgs = arg.rfind("qbplayer://", 0) == 0 ? arg.substr(11) : arg.substr(9);
    } else if (t == "-sleepmargin") {
        SleepMargin = Timing_ClampSleepMargin(std::strtoll(value().c_str(), nullptr, 10));
        // Marks the value as coming from the command line, so Runner_ReadWindowsIniOptions leaves
        // it alone. The vertex-buffer and sync options below do the same.
        s.sleepMarginGiven = true;
    } else if (t == "-multivb") {
        s.vertexBufferMethodGiven = true;
        s.vertexBufferMethod = 0;
    } else if (t == "-novb") {
        s.vertexBufferMethodGiven = true;
        s.noVertexBuffer = true;
    } else if (t == "-manualvsync") {
        s.alternateSyncGiven = true;
        s.alternateSync = true;
    } else if (t == "-nodirectinput")
        s.noDirectInput = true;
    else if (t == "--help" || t == "-help" || t == "-h")
        s.helpRequested = true;
    else if (i > 0 && t.size() > 1 && t[0] == '-') {
        // Still ignored (the game may read it with parameter_string), but a typing mistake shows.
        Process_WriteRaw(2, ("Unknown option " + t + ": ignored\n").c_str());
    }
}

// False, with out untouched, when there is no ini or no such key. A key whose text is no number
// still counts as found and gives 0.
bool QuillbornM_IniInt(const IniFile* ini, const char* section, const char* key, int& out)
{
    const char* v = ini ? ini->FindKey(section, key) : nullptr;
    if (!v) return false;
    out = int(std::strtol(v, nullptr, 10));
    return true;
}

// The old naming convention's folders, and signal-safe text for the crash report.
void QuillbornM_WriteHex(uint64_t v, int digits)
{
    char text[20];
    // Highest digit first: with 8 digits the first shift is 28 bits and the last 0. The buffer has
    // room for 19 digits at most.
    for (int i = 0; i < digits; ++i) text[i] = "0123456789abcdef"[(v >> (4 * (digits - 1 - i))) & 15];
    text[digits] = 0;
    Process_WriteRaw(1, text);
}

// Fills the buffer from its end backwards, since the digits come out lowest first. 24 bytes hold
// the 19 digits of the largest value, a sign and the terminator.
void QuillbornM_WriteDecimal(int64_t v)
{
    char text[24];
    int n = sizeof text;
    text[--n] = 0;
    const bool negative = v < 0;
    // Negated as unsigned, because the smallest int64_t has no positive counterpart and negating
    // it directly would overflow.
    uint64_t u = negative ? uint64_t(0) - uint64_t(v) : uint64_t(v);
    // The body runs at least once, so that 0 prints as "0".
    do {
        text[--n] = char('0' + u % 10);
        u /= 10;
    } while (u);
    if (negative) text[--n] = '-';
    Process_WriteRaw(1, text + n);
}

// Runs inside a signal handler, so it walks the existing frame list and writes from stack buffers
// and literals, without strings or the console classes.
void QuillbornM_HeadlessCrashReport(int signal, void* address)
{
    Process_WriteRaw(1, "\n");
    Process_WriteRaw(1, "Exception detected during headless!\n");
    Process_WriteRaw(1, "QBS stack frame is!\n");
    // The call frames as the call-stack built-in gives them, head first, read in place: a
    // signal handler may not allocate.
    for (const StackTraceFrame* f = g_stackTraceHead; f; f = f->m_previous) {
        Process_WriteRaw(1, f->m_name ? f->m_name : "");
        // A negative line means none is known. Lines are stored from 0 and printed from 1, so a
        // stored 4 shows as ":5".
        if (f->m_line >= 0) {
            Process_WriteRaw(1, ":");
            QuillbornM_WriteDecimal(int64_t(f->m_line) + 1);
        }
        Process_WriteRaw(1, "\n");
    }
    if (g_stackTraceHead && g_stackTraceHead->m_name && *g_stackTraceHead->m_name) {
        Process_WriteRaw(1, "Failing function is\n");
        Process_WriteRaw(1, g_stackTraceHead->m_name);
        Process_WriteRaw(1, "\n");
    }
    Process_WriteRaw(1, "ERROR!!! :: Exception happened code=");
    QuillbornM_WriteHex(uint32_t(signal), 8);
    Process_WriteRaw(1, " address=0x");
    QuillbornM_WriteHex(uint64_t(reinterpret_cast<uintptr_t>(address)), 16);
    Process_WriteRaw(1, "\n");
}
}  // namespace

int Runner_ParameterCount()
{
    return int(QuillbornM_tokens.size());
}

// An index outside the stored tokens gives an empty string, the same as an empty token;
// Runner_ParameterCount tells them apart.
std::string Runner_ParameterString(int index)
{
    return index >= 0 && index < int(QuillbornM_tokens.size()) ? QuillbornM_tokens[size_t(index)]
                                                               : std::string();
}

// Reads one token from pos and returns the position just after it. Quotes are removed and may open
// or close in mid-token: a"b c"d gives the single token "ab cd". An unclosed quote runs to the end
// of the text.
size_t Runner_NextToken(const std::string& text, size_t pos, std::string& token)
{
    token.clear();
    // Codes 1 to 32 separate tokens. The cast keeps bytes above 127, as in UTF-8 text, from
    // comparing as negative; 0 is not blank but ends the text.
    auto blank = [](char c) { return (unsigned char)c >= 1 && (unsigned char)c <= 32; };
    while (pos < text.size() && blank(text[pos])) ++pos;
    if (pos >= text.size()) return pos;
    bool quoted = false;
    for (; pos < text.size() && text[pos] != 0; ++pos) {
        const char c = text[pos];
        if (!quoted && blank(c)) break;
        if (c == '"')
            quoted = !quoted;
        else
            token += c;
    }
    return pos;
}

void Runner_ParseCommandLine(const std::string& text)
{
    std::vector<std::string> tokens;
    std::string token;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t next = Runner_NextToken(text, pos, token);
        // No progress means a zero character was reached; without this the loop would never end.
        if (next == pos) break;
        pos = next;
        tokens.push_back(token);
    }
    Runner_ParseTokens(tokens);
}

// Runs once per pass. Only the settings reset here start afresh; others, such as headless, are not
// touched and so can carry over to a relaunched game.
void Runner_ParseTokens(const std::vector<std::string>& input)
{
    TRunnerSettings& s = g_runnerSettings;
    s.debugFlag = s.extSkip = s.recordFlag = s.playbackFlag = s.noAudio = s.inAWindow = false;
    s.newExecution = true;
    s.debugOutputFlags = 0;
    QuillbornM_tokens.clear();
    QuillbornM_tokensFull = false;
    // Tokens are kept whole whatever their length: dropping one would make the next token the
    // value of the option before it.
    for (const std::string& t : input) QuillbornM_AddToken(t);
    for (size_t i = 0; i < input.size(); ++i) QuillbornM_ApplyOption(input, i);
}

// Values given on the command line win over the file's, and a missing key changes nothing.
void Runner_ReadWindowsIniOptions(const IniFile* ini)
{
    if (!ini) return;
    TRunnerSettings& s = g_runnerSettings;
    int v = 0;
    if (QuillbornM_IniInt(ini, "Windows", "VertexBufferMethod", v) && !s.vertexBufferMethodGiven) {
        // The file's numbering differs from the setting's: 0 becomes method 1, while 1 and 2 both
        // become method 0, with 2 also turning vertex buffers off. Other numbers are ignored.
        if (v == 0)
            s.vertexBufferMethod = 1, s.noVertexBuffer = false;
        else if (v == 1)
            s.vertexBufferMethod = 0, s.noVertexBuffer = false;
        else if (v == 2)
            s.vertexBufferMethod = 0, s.noVertexBuffer = true;
    }
    if (QuillbornM_IniInt(ini, "Windows", "AlternateSyncMethod", v) && !s.alternateSyncGiven)
        s.alternateSync = v != 0;
    const char* margin = ini->FindKey("Windows", "SleepMargin");
    if (margin && !s.sleepMarginGiven)
        SleepMargin = Timing_ClampSleepMargin(std::strtoll(margin, nullptr, 10));
}

void Runner_ReadIniOptions(const IniFile* ini)
{
    Runner_ReadWindowsIniOptions(ini);
    if (!ini) return;
    TRunnerSettings& s = g_runnerSettings;
    // The order gives the index into s.orientation; the lock call below takes them in a different
    // order, both unflipped ones first.
    static const char* const kOrient[] = {"OrientLandscape", "OrientLandscapeFlipped", "OrientPortrait",
                                          "OrientPortraitFlipped"};
    for (int i = 0; i < 4; ++i) {
        const char* v = ini->FindKey("DEFAULT", kOrient[i]);
        if (!v) continue;
        // "True" and "False" must match exactly; other text is read as a number, so "1" is on and
        // "true", having no digits, is off.
        s.orientation[i] = std::strcmp(v, "True") == 0    ? 1
                           : std::strcmp(v, "False") == 0 ? 0
                                                          : QuillbornM_Int(v) != 0;
    }
    Platform_SetOrientationLock(s.orientation[0], s.orientation[2], s.orientation[1], s.orientation[3]);
    int v = 0;
    if (QuillbornM_IniInt(ini, "DEFAULT", "Debug", v)) {
        // Unlike the Windows keys, this replaces what the command line chose: Debug=0 clears the
        // flag that -debug set.
        s.debugFlag = v != 0;
        if (s.debugFlag) QuillbornM_SetDebug();
    }
    if (QuillbornM_IniInt(ini, "DEFAULT", "Trace", v)) s.traceFlag = v != 0;
}

void Runner_MigrateAtNamedFiles()
{
    // Deliberately nothing: '@' is an ordinary file-name character here, and moving files of
    // the current directory by their names could restructure (or escape) unrelated folders.
}

const std::string& Runner_GetExePath()
{
    // Built on the first call and kept, so that call must come after WinMain has stored the
    // program name.
    static const std::string path = Process_ExecutableFolder() + QuillbornM_programName;
    return path;
}

const std::string& Runner_GetGameDirectory()
{
    // Worked out again when another data file is run.
    static std::string dir, from;
    // The result is cached for one file name. The returned reference is to that cache, so its text
    // changes once another game file has been set and this is called again.
    if (dir.empty() || from != g_runnerSettings.gameFileName) {
        const std::string& game = g_runnerSettings.gameFileName;
        from = game;
        // A backslash counts only when there is no forward slash. The separator stays on the
        // result: "games/a/data.win" gives "games/a/", and a bare file name gives "./".
        size_t cut = game.find_last_of('/');
        if (cut == std::string::npos) cut = game.find_last_of('\\');
        dir = cut == std::string::npos ? std::string("./") : game.substr(0, cut + 1);
    }
    return dir;
}

// Makes a game's name usable as a single folder: separators and control characters become '_', so
// "a/b" gives "a_b". Names made only of one or two dots would mean this folder or its parent, so
// ".." gives "__".
std::string Runner_SafeFolderName(const std::string& name)
{
    std::string out;
    for (char c : name) out += (c == '/' || c == '\\' || (unsigned char)c < 32) ? '_' : c;
    if (out == "." || out == "..") out.assign(out.size(), '_');
    return out;
}

const std::string& Runner_GetSavePrePend()
{
    const char* game = g_loader.header.gameName;
    // A prefix already set is kept. Without a game name nothing can be built, and the empty prefix
    // is returned.
    if (!QuillbornM_savePrePend.empty() || !game || !*game) return QuillbornM_savePrePend;
    const bool roaming = (g_loader.infoFlags & 0x2000) != 0;
    std::string folder = Process_GetEnv(roaming ? "XDG_CONFIG_HOME" : "XDG_DATA_HOME");
    // The variable counts only when it holds an absolute path; otherwise the usual folder below
    // HOME is used.
    if (folder.empty() || folder[0] != '/') {
        const std::string home = Process_GetEnv("HOME");
        // Nothing is cached here, so a later call tries again.
        if (home.empty()) return QuillbornM_savePrePend;
        folder = home + (roaming ? "/.config" : "/.local/share");
    }
    // With HOME at /home/user, no XDG variable and the game "Demo", this gives
    // "/home/user/.local/share/Demo/", or "/home/user/.config/Demo/" when roaming.
    QuillbornM_savePrePend = folder + "/" + Runner_SafeFolderName(game) + "/";
    g_debugConsole->Output("SavePrePend = %s\n", QuillbornM_savePrePend.c_str());
    return QuillbornM_savePrePend;
}

// An empty prefix makes the next Runner_GetSavePrePend work it out again from the game then
// loaded.
void Runner_SetSavePrePend(const std::string& prefix)
{
    QuillbornM_savePrePend = prefix;
}

// No dialog is shown; the empty string means no file was chosen.
std::string Runner_AskForDataFile()
{
    return std::string();
}

void Runner_PostQuit()
{
    Window_PostQuit();
}

// Kept by hand alongside QuillbornM_ApplyOption, so an option added or changed there needs its
// line here too.
const char* Runner_UsageText()
{
    return "Usage: runner [-game FILE] [option...]\n"
           "  -game FILE         the game data file (default: data.win beside the program)\n"
           "  -headless          no splash or message boxes; ends after the first room's creation code\n"
           "  -exit FILE         the game data file to run when this one ends\n"
           "  -debugoutput FILE  show the start-up steps; append the debug console to FILE\n"
           "  -output FILE       append the output console to FILE\n"
           "  -debug             the debug overlay (only before -game)\n"
           "  -sleepmargin MS    milliseconds of each frame wait spent spinning (0 to 1000, default 10)\n"
           "  -noaudio           no sound\n"
           "  -inawindow         never start full screen\n"
           "  -noerrors          no error dialogs\n"
           "  -trace             log each code block as it runs\n"
           "  -vmtrace           trace the bytecode interpreter\n"
           "  -oldexec           the bytecode interpreter's older dispatch\n"
           "  -audiodebug        audio debug output\n"
           "  -networkdebug      network debug output\n"
           "  -ext               skip calls into external libraries\n"
           "  -steam             no external-library built-ins\n"
           "  -record FILE       record input to FILE\n"
           "  -playback FILE     play input back from FILE\n"
           "  -profiledump FILE N  write a profile to FILE every N seconds and at exit\n"
           "  -debugserver PORT  the remote debugger on 127.0.0.1:PORT (0: any free port)\n"
           "  -debugwait         with -debugserver: the first room waits for the debugger\n"
           "  -nodirectinput     accepted (no effect on this system)\n"
           "  -multivb, -novb, -manualvsync  vertex-buffer and sync choices (no effect)\n"
           "  -dir PATH, -zvdebugpath PATH   accepted (no effect)\n"
           "  -software, -intel, -vanillaGFX, -compresstextures  accepted (no effect)\n"
           "  qbplayer:ARG       a launch argument for the game\n"
           "  --help, -help, -h  this text\n";
}

int WinMain(int argc, char** argv)
{
    TRunnerSettings& s = g_runnerSettings;
    s.exitCode = 0;
    // Must come before messages are processed: Runner_ProcessMessages returns at once on a thread
    // that is not the marked one.
    Runner_MarkMainThread();
    std::vector<std::string> commandLine(argv, argv + argc);
    if (argc > 0) {
        const std::string program = argv[0] ? argv[0] : "";
        // Without a slash find_last_of gives npos, and adding 1 wraps to 0, so the whole text is
        // kept.
        QuillbornM_programName = program.substr(program.find_last_of('/') + 1);
    }
    Runner_MigrateAtNamedFiles();
    Process_InstallQuitSignals();
    Main_ReadTestStop();
    for (;;) {
        s.restart = false;
        const std::string besideProgram = Process_ExecutableFolder() + "data.win";
        // Set before parsing, so that a -game option still overrides it.
        if (Support_FileExists(besideProgram)) s.gameFileName = besideProgram;
        if (g_relaunch.pending) {
            // Only the program name is taken from the original command line; its other options are
            // not applied again. The paths go in as separate tokens, so blanks in them do no harm.
            std::vector<std::string> tokens = {commandLine.empty() ? std::string() : commandLine[0], "-game",
                                               g_relaunch.game};
            if (!g_relaunch.exitGame.empty()) tokens.insert(tokens.end(), {"-exit", g_relaunch.exitGame});
            // Cleared at once, so the pass after this one does not start the same game again.
            g_relaunch = TRelaunch();
            Runner_ParseTokens(tokens);
        } else {
            Runner_ParseTokens(commandLine);
        }
        if (s.helpRequested) {
            Process_WriteRaw(1, Runner_UsageText());
            return 0;
        }
        if (s.headless) Process_InstallCrashHooks(QuillbornM_HeadlessCrashReport);
        if (!Runner_InitSubsystems()) return 0;
        Runner_Start();
        // A start that failed or was quit leaves the state other than 1 unless the game was
        // already running, and the loop is then skipped.
        while (s.runState == 1) {
            Main_Tick();
            Runner_ProcessMessages();
        }
        // Comes before Game_End, whose scripts would otherwise be cut short after a quit.
        Runner_EndCodeCut();
        // The end-of-game events run only for a game that really started, and only when the run
        // state is 0.
        if (s.runState == 0 && Runner_GameStarted()) Game_End();
        Runner_EndRun();
        Runner_PostQuit();
        Runner_Shutdown();
        // Follows the shutdown because it replaces the save prefix, and the shutdown still saves
        // this game's high scores. It sets s.restart when another game is to run.
        Runner_PrepareRelaunch();
        Caption_Reset();
        s.hasRestarted = false;
        if (!s.restart) {
            // Freed here only when the process is about to return; on a relaunch the loop goes on
            // without touching it.
            delete g_loader.ini;
            g_loader.ini = nullptr;
            return s.exitCode;
        }
        // The quit this pass posted for itself is not the next game's: left waiting, it would
        // end that game before its first frame.
        Window_TakePostedQuit();
    }
}
