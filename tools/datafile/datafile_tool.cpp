// datafile MANIFEST OUTPUT [NAME=VALUE...]: builds a game data file from a manifest (see
// DataFile_Manifest.h); each NAME=VALUE sets what ${NAME} stands for in the manifest.
// datafile --dump FILE: lists a data file's chunks and their entries by index and name.
#include "datafile/DataFile_Dump.h"
#include "datafile/DataFile_Manifest.h"
#include "datafile/DataFile_Writer.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>

int main(int argc, char** argv)
{
    std::string why;
    if (argc == 3 && std::strcmp(argv[1], "--dump") == 0) {
        std::ifstream in(argv[2], std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string listing;
        if (!in.good() && bytes.empty()) why = "cannot read the file";
        if (why.empty() && DataFile_Dump(bytes, listing, why)) {
            std::fputs(listing.c_str(), stdout);
            return 0;
        }
        std::fprintf(stderr, "datafile: %s: %s\n", argv[2], why.c_str());
        return 1;
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: datafile MANIFEST OUTPUT [NAME=VALUE...] | datafile --dump FILE\n");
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
    std::vector<uint8_t> bytes;
    if (!DataFile_BuildManifestFile(argv[1], bytes, why, values) || !DataFile_WriteFile(argv[2], bytes, why)) {
        std::fprintf(stderr, "datafile: %s: %s\n", argv[1], why.c_str());
        return 1;
    }
    return 0;
}
