// Writes the benchmark archives to files, for benchmarks run outside this
// program (the web page's):
//   write_bench_archives FOLDER [--large]
// gives FOLDER/blocks-10000.flx (10,000 blocks of one or two small frames),
// FOLDER/export-12000.flx (12,000 frames shaped like a game's) and
// FOLDER/scale-N.flx for N of 10,000, 100,000 and 1,000,000 (blocks of one
// frame, almost all index; see MakeScaleArchive) and FOLDER/large-frames-70.flx
// (70 frames of 8192 by 8192 pixels sharing one record); with --large also
// FOLDER/export-120000.flx (about 250 MB), for the page's memory figure.
#include <cstdio>
#include <exception>
#include <string>

#include "bench_archive.h"

int main(int argc, char** argv) {
    const bool large = argc == 3 && std::string(argv[2]) == "--large";
    if (argc != 2 && !large) {
        std::fprintf(stderr, "usage: write_bench_archives FOLDER [--large]\n");
        return 2;
    }
    const std::string folder = argv[1];
    try {
        tessaron::bench::WriteArchive(folder + "/blocks-10000.flx", tessaron::bench::MakeManyBlocksArchive(10000));
        tessaron::bench::WriteArchive(folder + "/export-12000.flx", tessaron::bench::MakeExportArchive(12000));
        if (large)
            tessaron::bench::WriteArchive(folder + "/export-120000.flx", tessaron::bench::MakeExportArchive(120000));
        tessaron::bench::WriteArchive(folder + "/large-frames-70.flx", tessaron::bench::MakeLargeFramesArchive(70));
        for (uint32_t blocks : {10000u, 100000u, 1000000u})
            tessaron::bench::WriteArchive(folder + "/scale-" + std::to_string(blocks) + ".flx",
                                          tessaron::bench::MakeScaleArchive(blocks));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "write_bench_archives: %s\n", e.what());
        return 1;
    }
    return 0;
}
