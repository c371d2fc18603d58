// fuzzseeds SOURCE_DIR TARGET OUTDIR: writes the seeds of one fuzz target into OUTDIR (which
// must exist) from the target's manifests and our own writers; see FuzzSeeds.h.
#include "fuzzseeds/FuzzSeeds.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: fuzzseeds SOURCE_DIR TARGET OUTDIR\n");
        return 2;
    }
    TFuzzSeedRun run{argv[1], argv[3]};
    std::string why;
    if (!FuzzSeeds_Make(argv[2], run, why)) {
        std::fprintf(stderr, "fuzzseeds: %s: %s\n", argv[2], why.c_str());
        return 1;
    }
    return 0;
}
