// Hostile archives: each is indexed, and every frame it names loaded,
// decoded and imaged, in a child process whose address space is limited to
// 1 GiB.  Each must end in a clear outcome (index failure, frames skipped,
// frames refused by the decoder, or a defined decode) in bounded time and
// memory.  What exactly a hostile record decodes to is the archive tests'
// business; here it is the whole road under limits.
#include <gtest/gtest.h>

#include "hostile_cases.h"
#include "road.h"
#include "support/fixtures.h"

namespace tessaron::testing {

// Found by argument-dependent lookup, so it lives beside HostileCase.
void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

namespace {

class HostileArchive : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileArchive, EndsInAClearOutcomeWithinLimits) {
    const HostileCase& c = GetParam();
    TempDir dir;
    const std::string path = WriteFile(dir, "hostile.flx", c.archive());

    const RoadLimits limits;
    const RoadRun run = WalkInChild(path, limits);
    ASSERT_TRUE(run.Finished) << run.Failure;
    const RoadOutcome& got = run.Outcome;
    EXPECT_EQ(got.Indexed, c.expected.Indexed);
    EXPECT_EQ(got.Frames, c.expected.Frames);
    EXPECT_EQ(got.Skipped, c.expected.Skipped);
    EXPECT_EQ(got.Refused, c.expected.Refused);
    EXPECT_EQ(got.Decoded, c.expected.Decoded);
    // AddressSanitizer's shadow memory and quarantine make the figure
    // meaningless there; the normal build checks it.
    if (run.AddressSpaceLimited) {
        EXPECT_LE(run.PeakMemory, limits.PeakMemory);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, HostileArchive, ::testing::ValuesIn(HostileCases().begin(), HostileCases().end()),
                         [](const ::testing::TestParamInfo<HostileCase>& info) { return info.param.name; });

}  // namespace
}  // namespace tessaron::testing
