// replay SCRIPT OUT: writes the playback file OUT from the text script SCRIPT (see
// Harness_Replay.h); "-" reads the script from standard input.
#include "harness/Harness_Replay.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

// Exit status is 2 for wrong usage, 1 for a script or file that fails, 0 on success.
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: replay SCRIPT OUT\n");
        return 2;
    }
    std::string script;
    if (std::string(argv[1]) == "-") {
        // Stream-buffer iterators keep blanks and newlines, which the line-based script depends
        // on.
        script.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    } else {
        std::ifstream in(argv[1], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "replay: cannot read %s\n", argv[1]);
            return 1;
        }
        std::ostringstream text;
        text << in.rdbuf();
        script = text.str();
    }
    std::vector<uint8_t> bytes;
    std::string why;
    // Runs before OUT is opened, because opening truncates: a script that cannot be read leaves an
    // existing file as it was.
    if (!Replay_Build(script, bytes, why)) {
        std::fprintf(stderr, "replay: %s\n", why.c_str());
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // A failed open leaves the stream in a failed state and the write does nothing, so this one
    // test covers both.
    if (!out) {
        std::fprintf(stderr, "replay: cannot write %s\n", argv[2]);
        return 1;
    }
    std::printf("replay: %zu steps, %zu bytes\n", bytes.size() / 5086, bytes.size());
    return 0;
}
