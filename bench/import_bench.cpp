// The import beside what it is measured against, on the 12,000-frame
// benchmark archive: importing every frame from PNG (all unchanged, and all
// changed) against exporting them as PNG, and an identity import (an empty
// folder, and the unchanged raw export) against copying the archive with
// cp.  Every variant runs once per round in rotating order, with its output
// removed and the disk synced before (not timed); figures are medians of the
// wall time of the whole process.
//
//   import_bench --exporter PATH --importer PATH --work DIR --out DIR [--frames 12000] [--rounds 5]
//
// Results go to --out/import.md, also printed.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_archive.h"
#include "core/archive/frame.h"
#include "core/encoders/png_writer.h"
#include "core/import/file_names.h"
#include "core/import/palette_mapping.h"
#include "core/import/picture_readers.h"
#include "core/picture/palette.h"

namespace fs = std::filesystem;

namespace {

// Starts the program with stdout and stderr thrown away, waits for it and
// returns its wall time.
double TimeProgram(const std::vector<std::string>& args) {
    // The pointers come from args' own strings, so args must stay alive until execv has run; execv
    // wants the array to end in nullptr.
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // The clock starts before fork and stops after waitpid, so each time covers the whole child
    // process: fork, exec, its run and its exit.
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        // In the child, a failed redirect exits with 126 and a failed execv falls through to 127;
        // either way the parent sees a nonzero status and throws.
        if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr)) ::_exit(126);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A child killed by a signal or exiting nonzero aborts the benchmark; the message reads
    // args[1], so every call passes at least two arguments.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(args[0] + " " + args[1] + " ... failed with status " + std::to_string(status));
    return seconds;
}

// Every exported PNG again with each drawn pixel one index further (the
// background stays), so that an import must replace every frame.
void RepaintFolder(const fs::path& from, const fs::path& to) {
    fs::create_directories(to);
    // One palette serves every file, since each PNG is mapped back to the same sprite palette
    // indices before repainting.
    const tessaron::import::ImportPalette palette(tessaron::SpritePalette);
    for (const auto& file : fs::directory_iterator(from)) {
        std::ifstream in(file.path(), std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        tessaron::import::SourceImage image;
        tessaron::FrameImage picture;
        uint64_t moved = 0;
        // Both readers signal failure with a non-empty result; either failure stops the benchmark
        // instead of skipping the file.
        if (!tessaron::import::ReadPng(bytes, {}, image).empty() ||
            !tessaron::import::MapToPalette(image, palette, picture, moved).empty())
            throw std::runtime_error("cannot read " + file.path().string());
        // Indices step over the background: with background index B, a pixel of B-1 becomes B+1
        // rather than B, so no drawn pixel turns into background.
        for (uint32_t y = 0; y < picture.Height(); ++y)
            for (uint8_t& p : std::span(picture.ScanLine(y), picture.Width()))
                if (p != tessaron::BackgroundIndex) p = uint8_t(p + 1 == tessaron::BackgroundIndex ? p + 2 : p + 1);
        tessaron::SavePng((to / file.path().filename()).string(), picture);
    }
}

// Takes a copy so callers' vectors keep run order; with an even count the two middle values are
// averaged, e.g. {3,1,2,4} gives (2+3)/2 = 2.5. Needs at least one value, which rounds >= 1
// ensures.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Fixed notation with a set count of decimals, e.g. Fixed(2.5, 3) gives "2.500" and Fixed(1.234,
// 1) gives "1.2".
std::string Fixed(double v, int digits) {
    std::ostringstream text;
    text.setf(std::ios::fixed);
    text.precision(digits);
    text << v;
    return text.str();
}

struct Variant {
    std::string Name, Description;
    std::vector<std::string> Args;
    std::string Output;  // removed before each run
};

}  // namespace

int main(int argc, char** argv) try {
    std::map<std::string, std::string> options{{"--frames", "12000"}, {"--rounds", "5"}};
    // Arguments are read as name/value pairs; a lone trailing argument is ignored, and a repeated
    // name keeps its last value.
    for (int i = 1; i + 1 < argc; i += 2) options[argv[i]] = argv[i + 1];
    for (const char* needed : {"--exporter", "--importer", "--work", "--out"})
        if (!options.count(needed))
            throw std::runtime_error("usage: import_bench --exporter PATH --importer PATH --work DIR --out DIR "
                                     "[--frames N] [--rounds N]");
    // Made absolute because execv does not search PATH and the programs are started by path.
    const std::string exporter = fs::absolute(options["--exporter"]), importer = fs::absolute(options["--importer"]);
    const fs::path work = options["--work"];
    const uint32_t frames = uint32_t(std::stoul(options["--frames"]));
    // Clamped to at least one round so every variant has a time for Median.
    const int rounds = std::max(1, std::stoi(options["--rounds"]));
    fs::create_directories(work);
    fs::create_directories(options["--out"]);

    const std::string archive = (work / "archive.flx").string();
    std::cerr << "archive of " << frames << " frames: making it" << std::flush;
    tessaron::bench::WriteArchive(archive, tessaron::bench::MakeExportArchive(frames));
    const fs::path png = work / "png", changed = work / "png-changed", raw = work / "raw", empty = work / "empty";
    for (const auto& dir : {png, changed, raw, empty}) fs::remove_all(dir);
    fs::create_directories(empty);
    // These setup exports are run for their output only; their times are dropped.
    TimeProgram({exporter, "--format", "png", archive, png.string()});
    TimeProgram({exporter, "--raw", "--show-tiny", "--jobs", "1", archive, raw.string()});
    // Must follow the PNG export, since it reads that folder.
    RepaintFolder(png, changed);
    const size_t pngFiles = size_t(std::distance(fs::directory_iterator(png), fs::directory_iterator{}));

    const std::string out = (work / "out.flx").string(), outDir = (work / "out").string();
    const std::vector<Variant> variants = {
        {"export-png", "tessaron-export --format png: every visible frame as PNG", {exporter, "--format", "png", archive, outDir}, outDir},
        {"import-png", "tessaron-import of that PNG folder, unchanged", {importer, archive, png.string(), out}, out},
        {"import-png-changed", "tessaron-import of the PNG folder with every frame repainted", {importer, archive, changed.string(), out}, out},
        {"cp", "cp of the archive", {"/bin/cp", archive, out}, out},
        {"import-identity", "tessaron-import of an empty folder (the archive written anew)", {importer, archive, empty.string(), out}, out},
        {"import-raw", "tessaron-import of the unchanged raw export (--raw --show-tiny)", {importer, archive, raw.string(), out}, out},
    };
    std::map<std::string, std::vector<double>> seconds;
    for (int round = 0; round < rounds; ++round) {
        std::cerr << ", round " << round + 1 << std::flush;
        for (size_t k = 0; k < variants.size(); ++k) {
            // Round r starts at variant r mod 6, so over rounds each variant takes different
            // places in the order and no variant always follows the same one.
            const Variant& v = variants[(k + size_t(round)) % variants.size()];
            // The output is removed and the disk synced outside the timed call, so every run
            // writes from scratch and no earlier run's writes are flushed during its time.
            fs::remove_all(v.Output);
            ::sync();
            seconds[v.Name].push_back(TimeProgram(v.Args));
        }
    }
    std::cerr << '\n';
    // The last timed run may have been another variant writing out, so import-png runs again to
    // leave its result there; this relies on import-png being variants[1].
    TimeProgram(variants[1].Args);  // the unchanged PNG folder once more, to compare
    // Both files are read whole into memory and compared byte for byte.
    const bool identical = [&] {
        std::ifstream a(archive, std::ios::binary), b(out, std::ios::binary);
        std::stringstream sa, sb;
        sa << a.rdbuf();
        sb << b.rdbuf();
        return sa.str() == sb.str();
    }();

    std::ostringstream md;
    // The size is in decimal megabytes (bytes / 1e6).
    md << "Archive of " << frames << " frames (" << Fixed(fs::file_size(archive) / 1e6, 1) << " MB), " << pngFiles
       << " PNG files; medians of " << rounds << " interleaved rounds, whole processes timed:\n\n"
       << "| variant | what | seconds |\n|---|---|---:|\n";
    for (const Variant& v : variants)
        md << "| `" << v.Name << "` | " << v.Description << " | " << Fixed(Median(seconds[v.Name]), 3) << " |\n";
    // A ratio of medians, not a median of per-round ratios.
    auto ratio = [&](const char* a, const char* b) { return Fixed(Median(seconds[a]) / Median(seconds[b]), 2); };
    md << "\n- import-png / export-png: **" << ratio("import-png", "export-png") << "** (target at most 1.5)\n"
       << "- import-png-changed / export-png: **" << ratio("import-png-changed", "export-png") << "**\n"
       << "- import-identity / cp: **" << ratio("import-identity", "cp") << "** (target at most 2)\n"
       << "- import-raw / cp: " << ratio("import-raw", "cp") << "\n"
       << "- importing the unchanged PNG folder gave the archive back byte for byte: " << (identical ? "yes" : "NO") << "\n";
    // The same report is written to --out/import.md and printed to stdout.
    std::ofstream(fs::path(options["--out"]) / "import.md") << md.str();
    std::cout << md.str();
    // Every generated folder and file is removed, leaving only the report.
    for (const auto& dir : {png, changed, raw, empty}) fs::remove_all(dir);
    fs::remove_all(outDir);
    fs::remove(out);
    fs::remove(archive);
    // The report is written either way, but the exit status is 1 when the import did not give the
    // archive back unchanged.
    return identical ? 0 : 1;
} catch (const std::exception& e) {
    // Usage errors, failed children and filesystem errors all end here with status 1.
    std::cerr << "import_bench: " << e.what() << '\n';
    return 1;
}
