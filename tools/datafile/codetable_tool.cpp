// codetable MANIFEST OUTPUT: writes the C++ table of compiled functions of a program from its
// compiled-function manifest (see DataFile_Code.h). The output is rewritten only when it changes.
#include "datafile/DataFile_Code.h"

#include <cstdio>
#include <fstream>
#include <sstream>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: codetable MANIFEST OUTPUT\n");
        return 2;
    }
    TCompiledManifest manifest;
    std::string why;
    if (!DataFile_ReadCompiledManifestFile(argv[1], manifest, why)) {
        std::fprintf(stderr, "codetable: %s\n", why.c_str());
        return 1;
    }
    std::string from = argv[1];
    const size_t slash = from.find_last_of('/');
    if (slash != std::string::npos) from = from.substr(slash + 1);
    const std::string source = DataFile_CompiledTableSource(manifest, from);
    std::stringstream old;
    old << std::ifstream(argv[2]).rdbuf();
    if (old.str() == source) return 0;
    std::ofstream out(argv[2], std::ios::binary);
    out << source;
    if (!out) {
        std::fprintf(stderr, "codetable: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
