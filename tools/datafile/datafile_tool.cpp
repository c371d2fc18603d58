// datafile MANIFEST OUTPUT: builds a game data file from a manifest (see DataFile_Manifest.h).
#include "datafile/DataFile_Manifest.h"
#include "datafile/DataFile_Writer.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: datafile MANIFEST OUTPUT\n");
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
