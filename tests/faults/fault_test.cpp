// Every scenario run once per fault point: the Nth read, write, sync,
// rename, link, open, close or copy of the program fails with EIO (or the
// program is killed or terminated there), and nothing may be lost:
//  - it succeeds with exactly the result of a run without faults, or
//  - it fails with exit status 1 and a message naming a file of the run and
//    the system's reason, out/ keeps what it must (see Keeps), and a run
//    without faults afterwards gives the full result and leaves no
//    temporary file behind;
//  - killed or terminated, out/ keeps what it must, and so does the next run.
// The sampled run (the normal suite) takes the first and last points of
// each kind and a few drawn with a fixed seed; TESSARON_FAULT_SWEEP=all
// takes every point (scripts/fault-sweep.sh).  Each scenario prints a
// "figures:" line per call kind and mode.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <sstream>

#include "faults/scenarios.h"
#include "support/child_process.h"

namespace tessaron::testing {
namespace {

namespace fs = std::filesystem;

const char* const kCallKinds[] = {"read", "write", "fsync", "rename", "link", "open", "close", "copy_file_range"};

// How the fault strikes: an error returned, or a signal raised.
struct Mode {
    std::string Name;
    std::string Setting;  // the shim's variable for it
    bool Signal = false;
};
const Mode kModes[] = {{"EIO", "TESSARON_FAULT_ERRNO=EIO", false},
                       {"KILL", "TESSARON_FAULT_SIGNAL=KILL", true},
                       {"TERM", "TESSARON_FAULT_SIGNAL=TERM", true}};

// Faults known to break the rules, kept so that the sampled run stays
// green while they are open: the scenario and a piece of what broke.
// RELIABILITY.md lists the fault points of each.
struct KnownFault {
    const char* Scenario;
    const char* Broke;
};
// None is open at present.
const std::vector<KnownFault> kKnownFaults = {};

bool IsKnown(const std::string& scenario, const std::string& why) {
    return std::any_of(kKnownFaults.begin(), kKnownFaults.end(), [&](const KnownFault& known) {
        return scenario == known.Scenario && why.find(known.Broke) != std::string::npos;
    });
}

using Snapshot = std::map<std::string, std::vector<uint8_t>>;

bool IsDebris(const std::string& name) { return name.rfind(".tessaron-", 0) == 0; }

// The files under `folder` by their path inside it, temporary files left out.
Snapshot Take(const std::string& folder, std::vector<std::string>* debris = nullptr) {
    Snapshot files;
    for (const auto& item : fs::recursive_directory_iterator(folder)) {
        if (!item.is_regular_file()) continue;
        const std::string name = item.path().filename().string();
        const std::string relative = fs::relative(item.path(), folder).string();
        if (IsDebris(name)) {
            if (debris) debris->push_back(relative);
            continue;
        }
        files[relative] = ReadFileBytes(item.path().string());
    }
    return files;
}

// Leaves temporary files as a writer killed two minutes ago would: old
// enough for the next run to clear them.
void AgeDebris(const std::string& folder) {
    const auto past = fs::file_time_type::clock::now() - std::chrono::minutes(2);
    for (const auto& item : fs::recursive_directory_iterator(folder))
        if (IsDebris(item.path().filename().string())) fs::last_write_time(item.path(), past);
}

std::string Names(const Snapshot& files) {
    std::string text;
    for (const auto& [name, bytes] : files) text += " " + name + "(" + std::to_string(bytes.size()) + ")";
    return text.empty() ? " (none)" : text;
}

ProgramRun Run(const Scenario& scenario, const Workspace& w, std::vector<std::string> environment) {
    environment.push_back(std::string("LD_PRELOAD=") + TESSARON_FAULT_SHIM);
    return RunProgram(scenario.Program, scenario.Arguments(w), "", environment);
}

// A fault-free run: its result, and how many calls of each kind it made.
struct Baseline {
    Snapshot Result;
    std::map<std::string, long> Counts;
};

Baseline RunWithoutFaults(const Scenario& scenario) {
    Workspace w;
    scenario.Prepare(w);
    const std::string countFile = w.Dir().File("counts");
    const ProgramRun run = Run(scenario, w, {"TESSARON_FAULT_COUNT_FILE=" + countFile});
    EXPECT_EQ(run.Status, 0) << run.Err;
    Baseline baseline;
    baseline.Result = Take(w.Out());
    std::ifstream counts(countFile);
    std::string kind;
    long count = 0;
    while (counts >> kind >> count) baseline.Counts[kind] = count;
    return baseline;
}

enum class Outcome { Done, FailedCleanly, Broken };

struct Verdict {
    Outcome Result = Outcome::Done;
    std::string Why;  // what broke
};

Verdict Broken(const std::string& why) { return {Outcome::Broken, why}; }

// The names (less their extension) of the files whose frames the run
// reported skipped: "frame 001-002 (001.gif) skipped: ..." gives "001".
// An export writes such a block's GIF or sheet without the frame, as it
// says it does, so those files may hold neither the old bytes nor the new.
std::set<std::string> SkippedStems(const std::string& message) {
    static const std::regex skipped(R"(frame [0-9a-f]+-[0-9a-f]+ \(([^).]+)\.[a-z]+\) skipped)");
    std::set<std::string> stems;
    for (std::sregex_iterator it(message.begin(), message.end(), skipped), end; it != end; ++it)
        stems.insert((*it)[1]);
    return stems;
}

bool HasStem(const std::string& name, const std::set<std::string>& stems) {
    return stems.count(name.substr(0, name.find('.'))) != 0;
}

// out/ after a run that did not finish as it should: what it may hold.
std::string CheckKept(const Scenario& scenario, const Snapshot& before, const Snapshot& after, const Snapshot& expected,
                      const std::set<std::string>& skipped) {
    if (scenario.Policy == Keeps::Whole) {
        if (after == before || after == expected) return "";
        return "out/ is neither as it was nor the full result:" + Names(after) + " (was" + Names(before) + ")";
    }
    for (const auto& [name, bytes] : after) {
        const auto old = before.find(name);
        const auto fresh = expected.find(name);
        const bool whole = (old != before.end() && old->second == bytes) ||
                           (fresh != expected.end() && fresh->second == bytes) || HasStem(name, skipped) ||
                           scenario.Interim.contains(name);
        if (!whole) return name + " is neither its old bytes nor its new ones (" + std::to_string(bytes.size()) + " bytes)";
    }
    for (const auto& [name, bytes] : before)
        if (!after.count(name) && !expected.count(name)) return name + " was removed";
    return "";
}

// Whether `message` names a path of the run, or a file the run writes (as
// an export's line about a frame does).
bool NamesAFile(const std::string& message, const Workspace& w, const Snapshot& expected) {
    if (message.find(w.Dir().Path().string()) != std::string::npos) return true;
    return std::any_of(expected.begin(), expected.end(),
                       [&](const auto& file) { return message.find(file.first) != std::string::npos; });
}

// What is wrong with a failed run's exit and message; empty when nothing.
std::string FailureProblem(const ProgramRun& run, const Workspace& w, const Snapshot& expected) {
    if (run.Status != 1) return "exit status " + std::to_string(run.Status) + " signal " + std::to_string(run.Signal);
    if (run.Err.find(std::strerror(EIO)) == std::string::npos) return "the message does not give the reason";
    if (!NamesAFile(run.Err, w, expected)) return "the message names no file of the run";
    return "";
}

// The next run, without faults, finishes the work and clears what a
// killed writer left.
Verdict RunAgain(const Scenario& scenario, const Workspace& w, const Snapshot& expected) {
    AgeDebris(w.Out());
    const ProgramRun again = Run(scenario, w, {});
    std::vector<std::string> debris;
    const Snapshot finished = Take(w.Out(), &debris);
    if (again.Status != 0) return Broken("the run after it failed: " + again.Err);
    if (finished != expected) return Broken("the run after it left out/ as" + Names(finished));
    if (!debris.empty()) return Broken("the run after it left " + debris.front());
    return {Outcome::FailedCleanly, ""};
}

// One run with the fault at `at`, and a fault-free run after it.
Verdict RunWithFault(const Scenario& scenario, const Snapshot& expected, const std::string& kind, const Mode& mode, long at) {
    Workspace w;
    scenario.Prepare(w);
    const Snapshot before = Take(w.Out());
    const ProgramRun run =
        Run(scenario, w, {"TESSARON_FAULT_CALL=" + kind, "TESSARON_FAULT_AT=" + std::to_string(at), mode.Setting});
    std::vector<std::string> debris;
    const Snapshot after = Take(w.Out(), &debris);
    const std::string stderrText = " (stderr: " + run.Err + ")";

    if (run.Status == 0) {
        if (after != expected) return Broken("exit 0 but out/ differs from a good run:" + Names(after) + stderrText);
        if (!debris.empty()) return Broken("exit 0 but " + debris.front() + " is left");
        return {Outcome::Done, ""};
    }
    if (!mode.Signal) {
        if (const std::string problem = FailureProblem(run, w, expected); !problem.empty())
            return Broken(problem + stderrText);
        if (!debris.empty()) return Broken("failed, and left " + debris.front());
    }
    const std::string kept = CheckKept(scenario, before, after, expected, SkippedStems(run.Err));
    const std::string later = scenario.CheckLater ? scenario.CheckLater(w) : "";
    if (!kept.empty() || !later.empty())
        return Broken(kept + (kept.empty() || later.empty() ? "" : "; ") + later + stderrText);
    return RunAgain(scenario, w, expected);
}

bool WholeSweep() {
    const char* sweep = std::getenv("TESSARON_FAULT_SWEEP");
    return sweep && std::string(sweep) == "all";
}

// The fault points to try of `count`: all of them in a sweep; else the
// first and last three and four drawn with a fixed seed.
std::vector<long> Points(long count, const std::string& key) {
    std::vector<long> points;
    if (WholeSweep() || count <= 10) {
        for (long n = 1; n <= count; ++n) points.push_back(n);
        return points;
    }
    for (long n = 1; n <= 3; ++n) points.push_back(n);
    for (long n = count - 2; n <= count; ++n) points.push_back(n);
    uint32_t seed = 2166136261u;  // FNV-1a of the key: the same draw on every platform
    for (const char c : key) seed = (seed ^ uint8_t(c)) * 16777619u;
    std::mt19937 rng(seed);
    std::uniform_int_distribution<long> middle(4, count - 3);
    for (int drawn = 0; drawn < 4; ++drawn) points.push_back(middle(rng));
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
    return points;
}

}  // namespace

// Scenarios are shown by name in the test's output.
void PrintTo(const Scenario& scenario, std::ostream* out) { *out << scenario.Name; }

namespace {

class Faults : public ::testing::TestWithParam<Scenario> {};

TEST_P(Faults, NothingIsLostAtAnyFaultPoint) {
    const Scenario& scenario = GetParam();
    const Baseline baseline = RunWithoutFaults(scenario);
    ASSERT_FALSE(baseline.Result.empty());
    ASSERT_FALSE(baseline.Counts.empty()) << "the shim wrote no counts: is it loaded?";
    for (const Mode& mode : kModes) {
        for (const char* kind : kCallKinds) {
            const long count = baseline.Counts.count(kind) ? baseline.Counts.at(kind) : 0;
            long done = 0, clean = 0, broken = 0, known = 0;
            const std::vector<long> points = Points(count, scenario.Name + kind + mode.Name);
            for (const long at : points) {
                const Verdict verdict = RunWithFault(scenario, baseline.Result, kind, mode, at);
                if (verdict.Result == Outcome::Done) ++done;
                if (verdict.Result == Outcome::FailedCleanly) ++clean;
                if (verdict.Result != Outcome::Broken) continue;
                ++broken;
                const bool isKnown = IsKnown(scenario.Name, verdict.Why);
                known += isKnown;
                const std::string where = scenario.Name + " " + kind + " " + mode.Name + " N=" + std::to_string(at);
                if (isKnown)
                    std::cout << "known fault: " << where << ": " << verdict.Why << "\n";
                else
                    ADD_FAILURE() << where << ": " << verdict.Why;
            }
            std::cout << "figures: " << scenario.Name << " " << kind << " " << mode.Name << " points " << count
                      << " tried " << points.size() << " done " << done << " clean " << clean << " broken " << broken
                      << " known " << known << "\n";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, Faults, ::testing::ValuesIn(Scenarios()),
                         [](const ::testing::TestParamInfo<Scenario>& info) { return info.param.Name; });

}  // namespace
}  // namespace tessaron::testing
