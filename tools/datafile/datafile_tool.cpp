// datafile MANIFEST OUTPUT: builds a game data file from a manifest (see DataFile_Manifest.h).
// datafile --disassemble FILE: prints the bytecode of a data file as assembly text.
#include "datafile/DataFile_Bytecode.h"
#include "datafile/DataFile_Manifest.h"
#include "datafile/DataFile_Writer.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--disassemble") == 0) {
        std::ifstream in(argv[2], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "datafile: cannot read %s\n", argv[2]);
            return 1;
        }
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string text, why;
        if (!DataFile_Disassemble(bytes, text, why)) {
            std::fprintf(stderr, "datafile: %s: %s\n", argv[2], why.c_str());
            return 1;
        }
        std::fwrite(text.data(), 1, text.size(), stdout);
        return 0;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: datafile MANIFEST OUTPUT | datafile --disassemble FILE\n");
        return 2;
    }
    std::vector<uint8_t> bytes;
    std::string why;
    if (!DataFile_BuildManifestFile(argv[1], bytes, why) || !DataFile_WriteFile(argv[2], bytes, why)) {
        std::fprintf(stderr, "datafile: %s: %s\n", argv[1], why.c_str());
        return 1;
    }
    return 0;
}
