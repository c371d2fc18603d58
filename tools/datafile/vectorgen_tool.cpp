// vectorgen OUTDIR [NAME...]: writes the test vector data (DataFile_VectorFixtures.h) as
// OUTDIR/NAME.zvs, every fixture unless names are given.
#include "datafile/DataFile_Vector.h"
#include "datafile/DataFile_VectorFixtures.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

// Stops at the first failure, so files written for earlier names stay in place. The exit status is
// 2 for bad usage and 1 for an unknown name or a failed write.
int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: vectorgen OUTDIR [NAME...]\n");
        return 2;
    }
    // The check above ensures argc is at least 2, so this range is valid. With argc == 2 it is
    // empty, which the next line reads as every fixture.
    std::vector<std::string> names(argv + 2, argv + argc);
    if (names.empty()) names = DataFile_VectorFixtureNames();
    for (const std::string& name : names) {
        TVectorDesc desc;
        if (!DataFile_VectorFixture(name, desc)) {
            std::fprintf(stderr, "vectorgen: no fixture named %s\n", name.c_str());
            return 1;
        }
        const std::vector<uint8_t> bytes = DataFile_WriteVector(desc);
        const std::string path = std::string(argv[1]) + "/" + name + ".zvs";
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "vectorgen: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
