#include "Stubs/Console_Stubs.h"

#include "Files/Base/Console.h"

#include <cstdarg>
#include <cstdio>

namespace {
std::string ConsoleStub_outputPath, ConsoleStub_debugPath;
bool ConsoleStub_version2 = false;

// TODO(issue 1, consoles): stands in for the real console until it takes the files itself.
class ConsoleStub_File : public tagIConsole
{
public:
    explicit ConsoleStub_File(const std::string& path) : m_path(path) {}
    void Output(const char* format, ...) override __attribute__((format(printf, 2, 3)))
    {
        if (!format) return;
        char text[4096];
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        if (!m_path.empty()) {
            // Opened anew for each message, so a changed path takes effect at once; if opening
            // fails, stdout still gets the text.
            if (std::FILE* f = std::fopen(m_path.c_str(), "a+")) {
                std::fputs(text, f);
                std::fclose(f);
            }
        }
        if (ConsoleStub_version2) {
            // A "\r\n" or "\n\r" pair becomes its second character.
            std::string folded;
            for (size_t i = 0; text[i]; ++i) {
                // The look-ahead reaches the terminator at most. With "a\r\nb" the '\r' is dropped
                // and "a\nb" is printed.
                const char c = text[i], n = text[i + 1];
                if ((c == '\r' && n == '\n') || (c == '\n' && n == '\r')) continue;
                folded += c;
            }
            std::fputs(folded.c_str(), stdout);
        } else {
            std::fputs(text, stdout);
        }
        std::fflush(stdout);
    }

private:
    // A reference, so a path set later reaches the console; the string has to outlive it.
    const std::string& m_path;
};

ConsoleStub_File ConsoleStub_output(ConsoleStub_outputPath);
ConsoleStub_File ConsoleStub_debug(ConsoleStub_debugPath);
}  // namespace

void Console_SetOutputFile(const std::string& path)
{
    ConsoleStub_outputPath = path;
    g_outputConsole = &ConsoleStub_output;
}

void Console_SetDebugOutputFile(const std::string& path)
{
    ConsoleStub_debugPath = path;
    g_debugConsole = &ConsoleStub_debug;
    g_startupConsole = &ConsoleStub_debug;
}

void Console_SetVersion2(bool version2)
{
    ConsoleStub_version2 = version2;
    if (version2 && g_outputConsole != &ConsoleStub_output) g_outputConsole = &ConsoleStub_output;
    if (version2 && g_debugConsole != &ConsoleStub_debug) {
        // Compared before g_debugConsole is replaced, because the test needs the old pointer.
        if (g_startupConsole == g_debugConsole) g_startupConsole = &ConsoleStub_debug;
        g_debugConsole = &ConsoleStub_debug;
    }
}
