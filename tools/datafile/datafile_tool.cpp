// datafile [--depfile FILE] MANIFEST OUTPUT [NAME=VALUE...]: builds a game data file from a
// manifest (see DataFile_Manifest.h); each NAME=VALUE sets what ${NAME} stands for in the
// manifest. With --depfile, once the data file is written, FILE lists every file the build
// opened as a Make/Ninja depfile. Bytecode with ".line" tables also gives the debug file
// beside OUTPUT (its extension replaced by ".zvdebug").
// datafile --dump FILE: lists a data file's chunks and their entries by index and name.
// datafile --disassemble FILE: prints the bytecode of a data file as assembly text.
#include "datafile/DataFile_Bytecode.h"
#include "datafile/DataFile_DebugFile.h"
#include "datafile/DataFile_Dump.h"
#include "datafile/DataFile_Inputs.h"
#include "datafile/DataFile_Manifest.h"
#include "datafile/DataFile_Writer.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>

int main(int argc, char** argv)
{
    std::string why;
    const bool dump = argc == 3 && std::strcmp(argv[1], "--dump") == 0;
    const bool disassemble = argc == 3 && std::strcmp(argv[1], "--disassemble") == 0;
    if (dump || disassemble) {
        std::ifstream in(argv[2], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "datafile: cannot read %s\n", argv[2]);
            return 1;
        }
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
        std::string text;
        if (dump ? DataFile_Dump(bytes, text, why) : DataFile_Disassemble(bytes, text, why)) {
            std::fwrite(text.data(), 1, text.size(), stdout);
            return 0;
        }
        std::fprintf(stderr, "datafile: %s: %s\n", argv[2], why.c_str());
        return 1;
    }
    const char* depfile = nullptr;
    if (argc >= 3 && std::strcmp(argv[1], "--depfile") == 0) {
        depfile = argv[2];
        argc -= 2;
        argv += 2;
    }
    if (argc < 3 || argv[1][0] == '-') {
        std::fprintf(
            stderr,
            "usage: datafile [--depfile FILE] MANIFEST OUTPUT [NAME=VALUE...] | datafile --dump FILE | "
            "datafile --disassemble FILE\n");
        return 2;
    }
    std::map<std::string, std::string> values;
    for (int i = 3; i < argc; ++i) {
        const char* eq = std::strchr(argv[i], '=');
        if (!eq || eq == argv[i]) {
            std::fprintf(stderr, "datafile: expected NAME=VALUE, not %s\n", argv[i]);
            return 2;
        }
        values[std::string(argv[i], size_t(eq - argv[i]))] = eq + 1;
    }
    std::vector<uint8_t> bytes, debugFile;
    const CDataFileInputLog inputs;
    if (!DataFile_BuildManifestFile(argv[1], bytes, why, values, &debugFile) ||
        !DataFile_WriteFile(argv[2], bytes, why)) {
        std::fprintf(stderr, "datafile: %s: %s\n", argv[1], why.c_str());
        return 1;
    }
    // The bytecode's line tables go beside the data file; a debug file of an older build that
    // no longer matches goes.
    const std::string debugPath = DataFile_DebugFilePath(argv[2]);
    if (debugFile.empty()) {
        std::remove(debugPath.c_str());
    } else if (!DataFile_WriteFile(debugPath, debugFile, why)) {
        std::fprintf(stderr, "datafile: %s: %s\n", argv[1], why.c_str());
        return 1;
    }
    if (depfile && !DataFile_WriteDepfile(depfile, argv[2], inputs.Paths(), why)) {
        // Without its depfile the data file would look up to date to a build tool.
        std::remove(argv[2]);
        std::fprintf(stderr, "datafile: %s\n", why.c_str());
        return 1;
    }
    return 0;
}
