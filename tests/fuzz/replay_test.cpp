/*
 * Runs the fuzz targets as ordinary tests, so each input that once exposed a fault is checked on
 * every build. Each corpus in kCorpora names a folder, a target and a seed generator. SeedCorpus
 * feeds every built-in seed to its target, and SavedRegressions feeds every file under
 * TESSARON_FUZZ_REGRESSIONS/<folder>. Replay expects the target to return 0 for each input.
 * SeedsAreValidInputs checks that the frame seeds load and decode, so fuzzing starts from inputs
 * the decoder accepts.
 */
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "core/archive/frame.h"
#include "targets.h"

namespace tessaron::fuzz {
namespace {

namespace fs = std::filesystem;

using Target = int (*)(const uint8_t*, size_t);

struct Input {
    std::string name;
    std::vector<uint8_t> bytes;
};

// A missing folder gives an empty list, so a corpus with no saved regressions passes
// SavedRegressions without running anything.
std::vector<Input> SavedInputs(const std::string& target) {
    std::vector<Input> inputs;
    const fs::path folder = fs::path(TESSARON_FUZZ_REGRESSIONS) / target;
    if (!fs::is_directory(folder)) return inputs;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // Any name starting with a dot is skipped as well, along with directories and other
        // non-regular entries.
        if (!entry.is_regular_file() || name.starts_with(".")) continue;  // .gitkeep
        std::ifstream in(entry.path(), std::ios::binary);
        inputs.push_back({name,
                          std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {})});
    }
    // directory_iterator yields entries in an unspecified order, so sorting by name keeps the
    // replay order the same on every machine.
    std::sort(inputs.begin(), inputs.end(), [](const Input& a, const Input& b) { return a.name < b.name; });
    return inputs;
}

// A broken expectation aborts inside the target, so the name of the input
// is printed first.
void Replay(Target target, const std::string& name, const std::vector<uint8_t>& bytes) {
    SCOPED_TRACE(name);
    std::fprintf(stderr, "replaying %s (%zu bytes)\n", name.c_str(), bytes.size());
    EXPECT_EQ(target(bytes.data(), bytes.size()), 0);
}

// The folder string is both the regression subfolder and the prefix of every traced input name,
// such as "frame/<seed name>".
struct Corpus {
    const char* folder;
    Target target;
    std::vector<Seed> (*seeds)();
};
const Corpus kCorpora[] = {
    {"archive", FuzzArchive, ArchiveSeeds},
    {"frame", FuzzFrame, FrameSeeds},
    {"import", FuzzImport, ImportSeeds},
};

TEST(FuzzReplay, SeedCorpus) {
    for (const Corpus& corpus : kCorpora) {
        const auto seeds = corpus.seeds();
        // An empty seed list would let the loop below pass without testing anything, so it counts
        // as a failure named by its folder.
        EXPECT_FALSE(seeds.empty()) << corpus.folder;
        for (const Seed& seed : seeds) Replay(corpus.target, std::string(corpus.folder) + "/" + seed.Name, seed.Bytes);
    }
}

TEST(FuzzReplay, SavedRegressions) {
    for (const Corpus& corpus : kCorpora) {
        for (const Input& input : SavedInputs(corpus.folder)) {
            Replay(corpus.target, std::string(corpus.folder) + "/" + input.name, input.bytes);
        }
    }
}

// The seeds are worth fuzzing from only if they reach the decoder.
TEST(FuzzReplay, SeedsAreValidInputs) {
    // Only the frame seeds are checked here; a load failure stops the test, while a decode failure
    // is reported with the seed's name and the loop goes on.
    for (const Seed& seed : FrameSeeds()) {
        Spr sprite;
        ASSERT_TRUE(sprite.LoadFromBytes(seed.Bytes));
        EXPECT_TRUE(sprite.Decode()) << seed.Name;
    }
}

}  // namespace
}  // namespace tessaron::fuzz
