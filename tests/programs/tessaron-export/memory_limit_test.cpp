// tessaron-export in an address space of 1 GiB (as under `prlimit
// --as=1GiB`): an archive whose frames are few bytes each but decode to
// 64 MiB exports with many jobs as it does with one, since the readers
// share a byte budget instead of each decoding a large frame at once.
#include <filesystem>

#include <gtest/gtest.h>

#include "support/fixtures.h"
#include "support/large_frames.h"
#include "support/limited_child.h"

namespace tessaron::testing {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

constexpr uint64_t kAddressSpace = uint64_t(1) << 30;
constexpr uint32_t kFrames = 12;  // more than -j8 decodes at once without the budget

std::map<std::string, Bytes> FilesIn(const std::string& folder) {
    std::map<std::string, Bytes> files;
    for (const std::string& name : ListFiles(folder)) files[name] = ReadFileBytes(folder + "/" + name);
    return files;
}

TEST(ExportMemoryLimit, ManyJobsExportLargeFramesAsOneJobDoes) {
    TempDir dir;
    const std::string archive = WriteArchive(dir, writer::SharedLargeFramesBlock(kFrames));
    auto run = [&](const std::string& out, std::vector<std::string> jobs) {
        std::vector<std::string> argv{TESSARON_EXPORT_TOOL, "-q", "--format", "png"};
        argv.insert(argv.end(), jobs.begin(), jobs.end());
        argv.insert(argv.end(), {archive, dir.File(out)});
        const ChildResult r = RunProgramWithAddressSpaceLimit(kAddressSpace, argv);
        EXPECT_EQ(r.Status, 0) << out << ": " << r.Output;
        return FilesIn(dir.File(out));
    };
    const auto oneJob = run("one", {"--jobs", "1"});
    ASSERT_EQ(oneJob.size(), kFrames);
    EXPECT_EQ(oneJob.begin()->first, "000_000.png");
    EXPECT_TRUE(run("default", {}) == oneJob);
    EXPECT_TRUE(run("eight", {"--jobs", "8"}) == oneJob);
}

}  // namespace
}  // namespace tessaron::testing
