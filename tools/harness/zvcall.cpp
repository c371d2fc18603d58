// zvcall NAME [ARG ...]: calls one built-in and prints "<type name> <value>".
// With no NAME it reads one call per line from standard input.
#include "harness/Harness_Call.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

namespace {
void Zvcall_Print(const THarnessResult& r)
{
    for (const std::string& e : r.errors) std::fprintf(stderr, "%s\n", e.c_str());
    std::fprintf(stdout, "%s\n", r.line.c_str());
    std::fflush(stdout);
    std::fflush(stderr);
}

int Zvcall_Usage()
{
    std::fprintf(
        stderr,
        "usage: zvcall [--game FILE] [NAME [ARG ...]]\n"
        "  ARG: r:NUM real, i:NUM int32, l:NUM int64, b:0|1 bool, s:TEXT string, u undefined, n null,\n"
        "       a:ITEM,ITEM|ITEM array (rows split at '|', items at ','; each item an ARG)\n"
        "  with no NAME, one call per line (\"NAME ARG ...\") is read from standard input\n");
    return 2;
}
}  // namespace

int main(int argc, char** argv)
{
    int first = 1;
    const char* game = nullptr;
    while (first < argc && argv[first][0] == '-' && argv[first][1] == '-') {
        if (std::strcmp(argv[first], "--game") == 0 && first + 1 < argc) {
            game = argv[first + 1];
            first += 2;
        } else {
            return Zvcall_Usage();
        }
    }
    Harness_Start();
    if (game) {
        std::string why;
        if (!Harness_LoadGame(game, why)) {
            std::fprintf(stderr, "zvcall: %s\n", why.c_str());
            return 1;
        }
    }
    if (first < argc) {
        std::vector<std::string> words(argv + first, argv + argc);
        const THarnessResult r = Harness_Call(words);
        Zvcall_Print(r);
        return r.fatal ? 1 : 0;
    }
    // One call per line; every call prints one result line, so a table runs in one process.
    // A fatal error is reported on standard error and makes the final status 1.
    bool anyFatal = false;
    std::string line;
    while (std::getline(std::cin, line)) {
        const std::vector<std::string> words = Harness_SplitLine(line);
        if (words.empty() || words[0][0] == '#') continue;
        const THarnessResult r = Harness_Call(words);
        Zvcall_Print(r);
        anyFatal = anyFatal || r.fatal;
    }
    return anyFatal ? 1 : 0;
}
