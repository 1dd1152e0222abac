// Writes the seed corpus: <folder>/archive/*, <folder>/frame/* and <folder>/import/*.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "targets.h"

namespace {

// Creates the folder first and drops its error code; a folder that cannot be made shows up as the
// first seed file that then fails to open. An empty seed list writes nothing and still counts as
// success.
bool WriteAll(const std::filesystem::path& folder, const std::vector<tessaron::fuzz::Seed>& seeds) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    for (const auto& seed : seeds) {
        std::ofstream out(folder / seed.Name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(seed.Bytes.data()), std::streamsize(seed.Bytes.size()));
        // The stream's state covers both a failed open and a failed write, and the first failing
        // seed stops the rest of that folder.
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", (folder / seed.Name).c_str());
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path root = argv[1];
    // The && chain stops at the first folder that fails, so later folders are not written; that
    // gives exit status 1, while wrong usage gives 2.
    const bool ok = WriteAll(root / "archive", tessaron::fuzz::ArchiveSeeds()) &&
                    WriteAll(root / "frame", tessaron::fuzz::FrameSeeds()) &&
                    WriteAll(root / "import", tessaron::fuzz::ImportSeeds());
    return ok ? 0 : 1;
}
