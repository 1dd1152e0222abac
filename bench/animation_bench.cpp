// GIF animations against PNG frames: tessaron-export writes the frames of
// the benchmark archive once as one GIF per block and once as one PNG per
// frame, in interleaved rounds; the medians of the wall times, the bytes
// written of each go to stdout as a Markdown table.
//   animation_bench --exporter PATH --work DIR [--frames 12000] [--rounds 5]
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_archive.h"

namespace fs = std::filesystem;

namespace {

struct Run {
    double Seconds = 0;
    uint64_t Bytes = 0;
    size_t Files = 0;
};

// Runs the exporter into a fresh folder and measures it.
Run Export(const std::string& exporter, const std::vector<std::string>& options, const std::string& archive,
           const fs::path& out) {
    fs::remove_all(out);
    std::vector<std::string> args{exporter};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), {archive, out.string()});
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    // posix_spawn, not fork: a forked copy of this process would count its
    // pages (the archive in memory) in the child's peak memory.
    pid_t child;
    if (posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        throw std::runtime_error("cannot start the exporter");
    int status = 0;
    waitpid(child, &status, 0);
    Run run;
    run.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) throw std::runtime_error("the exporter failed");
    for (const auto& entry : fs::directory_iterator(out)) {
        run.Bytes += entry.file_size();
        ++run.Files;
    }
    return run;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) try {
    std::map<std::string, std::string> opts{{"--frames", "12000"}, {"--rounds", "5"}};
    for (int i = 1; i + 1 < argc; i += 2) opts[argv[i]] = argv[i + 1];
    if (!opts.count("--exporter") || !opts.count("--work"))
        throw std::runtime_error("usage: animation_bench --exporter PATH --work DIR [--frames N] [--rounds N]");
    const fs::path work = opts["--work"];
    fs::create_directories(work);
    const uint32_t frames = uint32_t(std::stoul(opts["--frames"]));
    const std::string archive = (work / "animation-bench.flx").string();
    const std::vector<uint8_t> bytes = tessaron::bench::MakeExportArchive(frames);
    tessaron::bench::WriteArchive(archive, bytes);

    const struct {
        const char* name;
        std::vector<std::string> options;
    } kinds[] = {
        {"GIF, one per block", {"--format", "gif"}},
        {"PNG, one per frame, 1 job", {"--format", "png", "--jobs", "1"}},
        {"PNG, one per frame, all cores", {"--format", "png"}},
    };
    const int rounds = std::stoi(opts["--rounds"]);
    std::vector<std::vector<Run>> runs(std::size(kinds));
    for (int r = 0; r < rounds; ++r)
        for (size_t k = 0; k < std::size(kinds); ++k)
            runs[k].push_back(Export(opts["--exporter"], kinds[k].options, archive, work / "out"));
    fs::remove_all(work / "out");

    std::printf("Archive: %u frames (%u exported), %zu bytes; %d rounds, medians.\n\n", frames,
                tessaron::bench::VisibleFrames(bytes), bytes.size(), rounds);
    std::printf("| Export | Files | Bytes written | Seconds | Frames per second |\n");
    std::printf("|---|---:|---:|---:|---:|\n");
    const double exported = tessaron::bench::VisibleFrames(bytes);
    for (size_t k = 0; k < std::size(kinds); ++k) {
        std::vector<double> seconds;
        for (const Run& run : runs[k]) seconds.push_back(run.Seconds);
        const double s = Median(seconds);
        std::printf("| %s | %zu | %llu | %.2f | %.0f |\n", kinds[k].name, runs[k][0].Files,
                    static_cast<unsigned long long>(runs[k][0].Bytes), s, exported / s);
    }
    return 0;
} catch (const std::exception& e) {
    std::fprintf(stderr, "animation_bench: %s\n", e.what());
    return 1;
}
