// zvcall NAME [ARG ...]: calls one built-in and prints "<type name> <value>".
// With no NAME it reads one call per line from standard input. --game FILE runs the calls
// inside that game.
#include "harness/Harness_Call.h"

#include "Platform/MemoryManager.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

namespace {
void Zvcall_PrintErrors(const std::vector<std::string>& errors)
{
    for (const std::string& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
    std::fflush(stderr);
}

void Zvcall_Print(const THarnessResult& r)
{
    Zvcall_PrintErrors(r.errors);
    if (r.hasLine) std::fprintf(stdout, "%s\n", r.line.c_str());
    std::fflush(stdout);
}

// The usage text: on standard output when asked for (status 0), on standard error after a
// command line zvcall does not take (status 2).
int Zvcall_Usage(bool asked)
{
    std::fprintf(asked ? stdout : stderr,
                 "usage: zvcall [--game FILE] [NAME [ARG ...] | =NAME]\n"
                 "       zvcall --help | -h\n"
                 "  ARG: r:NUM real, i:NUM int32, l:NUM int64, b:0|1 bool, s:TEXT string, s\"TEXT\" string\n"
                 "       (escapes \\\" \\\\ \\n \\t), u undefined, n null,\n"
                 "       a:ITEM,ITEM|ITEM array (rows split at '|', items at ','; each item an ARG)\n"
                 "  =NAME prints a built-in constant or built-in variable (NAME[INDEX] for an array one)\n"
                 "  with no NAME, one line at a time is read from standard input: a call, =NAME,\n"
                 "  \"@step N\" (N frame steps of the game), \"@self ID\" (self becomes that instance),\n"
                 "  \"@instance OBJECT N\" (self becomes the object's N-th instance) or \"@env NAME TEXT\"\n"
                 "  results go to standard output, one line a call (\"unknown\" for a line of a table that\n"
                 "  could not run); errors and the runtime's console text go to standard error\n");
    return asked ? 0 : 2;
}

// Ends the loaded game; its errors are reported like a call's. True when one was fatal.
bool Zvcall_End()
{
    const THarnessResult r = Harness_EndGame();
    Zvcall_PrintErrors(r.errors);
    return r.fatal;
}
}  // namespace

int main(int argc, char** argv)
{
    // Standard output holds the result lines only, even when memory runs out.
    OutOfMemory_SetReportStream(2);
    int first = 1;
    const char* game = nullptr;
    // No built-in name starts with '-': every such word is an option.
    while (first < argc && argv[first][0] == '-') {
        const char* option = argv[first];
        if (std::strcmp(option, "--help") == 0 || std::strcmp(option, "-help") == 0 ||
            std::strcmp(option, "-h") == 0)
            return Zvcall_Usage(true);
        if (std::strcmp(option, "--game") != 0) {
            std::fprintf(stderr, "zvcall: unknown option '%s'\n", option);
            return Zvcall_Usage(false);
        }
        if (first + 1 >= argc) {
            std::fprintf(stderr, "zvcall: --game needs a file\n");
            return Zvcall_Usage(false);
        }
        game = argv[first + 1];
        first += 2;
    }
    // Standard output holds the result lines only.
    Harness_ConsoleToStderr();
    bool anyFatal = false;
    if (game) {
        std::string why;
        const bool loaded = Harness_LoadGame(game, why);
        bool fatal = false;
        Zvcall_PrintErrors(Harness_TakeStartErrors(fatal));
        anyFatal = fatal;
        if (!loaded) {
            std::fprintf(stderr, "zvcall: %s\n", why.c_str());
            Zvcall_End();
            return 1;
        }
    }
    Harness_Start();
    if (first < argc) {
        std::vector<std::string> words(argv + first, argv + argc);
        THarnessResult r = Harness_Run(words);
        // One call on the command line: a call that could not run says why on standard error
        // only.
        r.hasLine = r.hasLine && r.ran;
        Zvcall_Print(r);
        anyFatal = anyFatal || r.fatal;
    } else {
        // One line at a time; every call prints one result line, so a table runs in one
        // process. A fatal error is reported on standard error and makes the final status 1.
        std::string line;
        while (std::getline(std::cin, line)) {
            const std::vector<std::string> words = Harness_SplitLine(line);
            if (words.empty() || words[0][0] == '#') continue;
            const THarnessResult r = Harness_Run(words);
            Zvcall_Print(r);
            anyFatal = anyFatal || r.fatal;
        }
    }
    if (game && Zvcall_End()) anyFatal = true;
    return anyFatal ? 1 : 0;
}
