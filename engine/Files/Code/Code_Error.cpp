/*
 * Turns a script error into a report, shows it and, when it is fatal, ends the game. Runtime_Error
 * and Error_Fatal go through Error_FatalV, which formats the text and sends it either through
 * Error_ReportFatal, which frames it with the running event, source line and call stack, or
 * straight to Error_Show. Error_Show drives the dialog, the stored last text and the console, and
 * Error_EndAfterFatal then decides how the run ends. An installed trap takes the message instead
 * of the dialog, and the abort flag set by the first fatal report drops later ones.
 */
#include "Files/Code/Code_Error.h"

#include "Files/Code/Code_Call.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Record.h"
#include "Files/Code/Code_VM.h"
#include "Files/Code/Code_Value.h"
#include "Files/Debug/Debug_NetworkInterface.h"
#include "Files/Graphics_API/Graphics_API.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Events.h"
#include "Files/Run/Run_MainLoop.h"
#include "Files/Runner/Runner_ErrorDialog.h"
#include "Main/Quillborn_Settings.h"
#include "Files/timeline/TimeLine_Main.h"
#include "Main/Quillborn.h"
#include "Platform/MemoryManager.h"
#include "Files/IO/IO_Input.h"
#include "Files/Function/Function_Game.h"
#include "os/Window.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

bool g_errorSilence = false;
bool g_errorSilenced = false;
bool g_errorOccurred = false;
bool g_errorAborting = false;
// Holds one reference, which Error_Show releases before it stores the next text.
RefString* g_errorLastText = nullptr;

namespace {
ErrorTrapFn CodeError_trap = nullptr;
// Gates the dialog alone: with it off, Error_Show still records the text and prints it.
bool CodeError_showErrors = true;

constexpr int32_t kCodeError_StreamCapacity = 102400;
constexpr size_t kCodeError_ScratchSize = 16384;
constexpr size_t kCodeError_HeaderSize = 32768;
const char kCodeError_Dashes[] =
    "--------------------------------------------------------------------------------------------\n";
const char kCodeError_Hashes[] =
    "############################################################################################\n";

// The header of the report: what was running when the error came.
std::string CodeError_Header(const char* prefix, const char* text, int action)
{
    // The event type selects the wording: -2 is room creation code, -1 a shader, 100000 a time
    // line, and other values an object event. The shader branch has a fixed "FATAL" and leaves
    // prefix out.
    const TEventContext& e = Event_CurrentContext();
    std::string header(kCodeError_HeaderSize, '\0');
    char* out = header.data();
    const size_t n = header.size();
    if (e.eventType == -2) {
        std::snprintf(out, n, "%sFATAL ERROR in Room Creation Code for room %s\n\n\n%s\n", prefix,
                      Room_CurrentName(), text);
    } else if (e.eventType == -1) {
        const char* stage = e.vertexShaderFailed
                                ? "FATAL ERROR in Vertex Shader compilation\n\nShaderName: "
                                : "FATAL ERROR in Fragment Shader compilation\n\nShaderName: ";
        std::snprintf(out, n, "%s%s\n\n\n%s\n", stage, e.shaderName ? e.shaderName : "<undefined>", text);
    } else if (e.eventType == 100000) {
        std::snprintf(out, n, "%sERROR in\naction number %d\nat time step%d\nof time line %s:\n\n\n%s",
                      prefix, action, e.timelineStep, TimeLine_Name(e.timelineIndex), text);
    } else {
        std::snprintf(out, n, "%sERROR in\naction number %d\nof %s\nfor object %s:\n\n\n%s", prefix, action,
                      Event_DisplayName(e.eventType, e.eventSubtype), Object_Name(e.objectIndex), text);
    }
    // snprintf ends its text with a zero, so strlen cuts the string back from the full 32768 bytes
    // to what was written.
    header.resize(std::strlen(out));
    return header;
}

// The interpreter's position, when bytecode is running: " at NAME (line N) - TEXT\n".
std::string CodeError_InterpreterLine(int* action)
{
    // Without a running frame the result is empty and *action keeps the caller's number.
    const VMFrame* frame = g_vmCurrentFrame;
    if (!frame) return std::string();
    char line[1024];
    const char* codeName = frame->m_codeName ? frame->m_codeName : "<unknown>";
    const TLineEntry* pair =
        frame->m_lines ? Code_Function_FindLineEntry(frame->m_lines, frame->m_currentOffset) : nullptr;
    if (!pair) {
        std::snprintf(line, sizeof line, "at %s\n", codeName);
        return line;
    }
    char* source = nullptr;
    const int number = Code_Function_MapLine(pair, frame->m_text, &source);
    const char* shown = source ? source : codeName;
    // An object event's "#line" name ends in its action number.
    if (source && std::strncmp(source, "qbs_Object_", 10) == 0) {
        const char* end = source + std::strlen(source);
        const char* digits = end;
        while (digits > source && digits[-1] >= '0' && digits[-1] <= '9') --digits;
        // The trailing digits replace the number taken from the event context: a name ending in
        // "_12" sets *action to 12. A name without trailing digits leaves it alone.
        if (digits < end) *action = std::atoi(digits);
    }
    std::snprintf(line, sizeof line, " at %s (line %d) - %s\n", shown, number,
                  Code_Function_SourceLineText(pair, frame->m_text));
    // Code_Function_MapLine allocated this name for the caller, and shown may point into it, so it
    // is freed only after the line is formatted.
    MemoryManager::Free(source);
    return line;
}
}  // namespace

void Error_SetTrap(ErrorTrapFn trap)
{
    CodeError_trap = trap;
}
ErrorTrapFn Error_GetTrap()
{
    return CodeError_trap;
}
void Error_SetShowErrors(bool show)
{
    CodeError_showErrors = show;
}
bool Error_ShowErrors()
{
    return CodeError_showErrors;
}
void Error_ClearAborting()
{
    g_errorAborting = false;
}

TErrStreamConsole::TErrStreamConsole()
    : m_capacity(kCodeError_StreamCapacity),
      m_text(static_cast<char*>(
          MemoryManager::Alloc(size_t(kCodeError_StreamCapacity), "Files/Code/Code_Error", __LINE__, true)))
{
    // Makes Text() a valid empty string before the first Append.
    m_text[0] = 0;
}

TErrStreamConsole::~TErrStreamConsole()
{
    MemoryManager::Free(m_text);
}

void TErrStreamConsole::Append(const char* text)
{
    if (!text) return;
    const int32_t n = int32_t(std::strlen(text));
    // Keeps room for the terminator. With 102400 bytes, 102000 used and 500 to add, 102502 passes
    // the limit and the block grows by 1524 to 103924.
    if (m_length + n + 2 >= m_capacity) {
        m_capacity += n + 1024;
        MemoryManager::SetLength(m_text, size_t(m_capacity), "Files/Code/Code_Error", __LINE__);
    }
    // The extra byte copies the terminator, which the next Append overwrites because m_length does
    // not count it.
    std::memcpy(m_text + m_length, text, size_t(n) + 1);
    m_length += n;
}

void TErrStreamConsole::Output(const char* format, ...)
{
    if (!format) return;
    // Mended: each call formats into its own block, so two threads never share one.
    char scratch[kCodeError_ScratchSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(scratch, sizeof scratch, format, args);
    va_end(args);
    Append(scratch);
}

std::string Error_BuildReport(const char* text, bool fatal)
{
    if (!text) text = "";
    g_runnerSettings.exitCode = 1;
    const char* prefix = fatal ? "FATAL " : "";
    // The stored index counts from 0 and the report from 1, so index 0 is shown as action 1.
    int action = Event_CurrentContext().actionIndex + 1;
    // Must run before CodeError_Header, since it may replace action with the number found in the
    // source name.
    const std::string where = CodeError_InterpreterLine(&action);

    TErrStreamConsole trace;
    trace.Append(kCodeError_Dashes);
    trace.Append(StackTrace_Text().c_str());

    TErrStreamConsole report;
    report.Append(kCodeError_Hashes);
    // The header travels as an argument, so percent signs in the message are not read as formats.
    report.Output("%s\n", CodeError_Header(prefix, text, action).c_str());
    report.Append(where.c_str());
    report.Append(kCodeError_Hashes);
    report.Append(trace.Text());
    // The return value copies the text before the destructor of report frees its block.
    return report.Text();
}

void Error_ReportFatal(const char* text, bool fatal)
{
    // The trap gets the bare message, and Error_BuildReport is skipped, so the exit code is not
    // touched on this path.
    if (CodeError_trap) {
        g_errorOccurred = true;
        CodeError_trap(text ? text : "", fatal);
        return;
    }
    const std::string report = Error_BuildReport(text, fatal);
    if (!g_errorAborting) Error_Show(report.c_str(), fatal);
}

void Error_Show(const char* text, bool fatal)
{
    if (!text) text = "";
    if (CodeError_trap) {
        g_errorOccurred = true;
        CodeError_trap(text, fatal);
        return;
    }
    if (g_errorAborting) return;
    // This option makes every report fatal, which also takes away the player's choice to continue.
    if (g_options.fatalErrors) fatal = true;
    const bool headless = g_runnerSettings.headless;
    if (!headless) {
        GR_Display_PrepareForDialog();
        // A report that is not fatal becomes fatal when the player chooses to abort.
        if (CodeError_showErrors && Error_ShowMessageBox(text, !fatal)) fatal = true;
    }
    IO_ClearInput();
    RefString::Release(g_errorLastText);
    g_errorLastText = RefString::CreateFromText(text);
    if (!g_errorSilence) g_outputConsole->Output("ERROR!!! :: %s\n", text);
    g_errorOccurred = true;
    if (fatal) {
        // Set after this report has been shown and printed; from here on the check above drops the
        // later ones.
        g_errorAborting = true;
        g_pendingRoomCode = kRoomStop;
        Window_PostQuit();
    }
}

std::string Error_LayoutText(const char* text)
{
    std::string out = "\r\n";
    out.append(43, '_');
    out += "\r\n";
    std::string line;
    // A break character takes at most one following CR or LF with it: three newlines before
    // ordinary text give two breaks. The last line gets no break after it.
    for (const char* p = text ? text : ""; *p; ++p) {
        if (*p == '\r' || *p == '\n') {
            out += line + "\r\n";
            line.clear();
            // A directly following CR or LF is part of the same break.
            if (p[1] == '\r' || p[1] == '\n') ++p;
        } else if (*p == '\t') {
            line.append(7, ' ');
        } else {
            line += *p;
        }
    }
    return out + line;
}

bool Error_ShowMessageBox(const char* text, bool mayContinue)
{
    GR_Display_PrepareForDialog();
    g_errorDialog.text = Error_LayoutText(text);
    g_errorDialog.mayContinue = mayContinue;
    // A connected debugger client gets the text and holds the game instead of the dialog.
    if (Debug_IsConnected()) {
        Debug_ShowError(text);
        // False means the player did not abort, so Error_Show leaves a report that is not fatal as
        // it is.
        return false;
    }
    return Error_ShowDialog() == 1;
}

void Error_FatalV(bool framed, const char* format, va_list args)
{
    // Returning here also skips Error_EndAfterFatal, so the caller carries on with its default
    // result. The check comes before any trap is asked.
    if (g_errorSilence) {
        g_errorSilenced = true;
        return;
    }
    // The text is cut at 1023 bytes; vsnprintf never writes past the block.
    char text[1024] = "";
    if (format) std::vsnprintf(text, sizeof text, format, args);
    if (framed)
        Error_ReportFatal(text, true);
    else
        Error_Show(text, true);
    // Error_Show only sets the stop state and posts the quit, then returns; the process itself is
    // ended here.
    Error_EndAfterFatal();
}

void Error_Fatal(bool framed, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Error_FatalV(framed, format, args);
    va_end(args);
}

void Runtime_Error(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Error_FatalV(true, format, args);
    va_end(args);
}

void Error_EndAfterFatal()
{
    if (CodeError_trap) return;  // tests and the call harness see the report and go on
    // Game_EndGame returns to the caller, so code after a fatal report can still run in this case.
    if (g_runnerSettings.startedByAnotherGame) {
        Game_EndGame();
        return;
    }
    Runner_ExitProcess(1);
}
