// tessaron-export interrupted by SIGINT, SIGTERM or SIGHUP at many points
// of a run that replaces existing files: it ends as the signal asks, leaves
// no temporary file, and every file in the folder is either what was there
// before (also the files it did not make) or a complete new export.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include <gtest/gtest.h>

#include "support/child_process.h"
#include "support/fixtures.h"
#include "support/limited_child.h"

namespace tessaron::testing {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Enough frames that a run takes a while: 8 blocks of 60 noisy frames.
writer::ArchiveBuilder ManyFrames(unsigned seed = 7) {
    std::mt19937 rng(seed);
    writer::ArchiveBuilder b;
    for (int block = 0; block < 8; ++block) {
        std::vector<writer::FrameRecord> frames;
        for (int f = 0; f < 60; ++f) {
            FrameImage picture(40, 40, 0);
            FillRandomly(rng, picture);
            frames.emplace_back(writer::EncodeFrame(picture, writer::Coding::Plain));
        }
        b.AddBlock(std::move(frames));
    }
    return b;
}

// Starts the program, its stderr going to `err`, and returns its process id.
pid_t Start(const std::vector<std::string>& argv, const std::string& err = "/dev/null") {
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::freopen(err.c_str(), "w", stderr);
        ::execv(args[0], args.data());
        ::_exit(126);
    }
    return pid;
}

int Wait(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

TEST(InterruptedExport, LeavesNoTemporaryAndRemovesNothingItDidNotMake) {
    TempDir dir;
    const std::string archive = WriteArchive(dir, ManyFrames());
    const std::string reference = dir.File("reference");
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(Wait(Start({TESSARON_EXPORT_TOOL, archive, reference})), 0);
    const auto runTime = std::chrono::steady_clock::now() - started;
    std::map<std::string, Bytes> complete;
    for (const FolderEntry& e : Snapshot(reference)) complete[e.Name] = e.Bytes;

    const Bytes old(300, 0x5A);
    int round = 0;
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        for (const char* jobs : {"1", "3"}) {
            for (int point = 0; point < 12; ++point, ++round) {
                SCOPED_TRACE(::testing::Message() << "signal " << signal << ", --jobs " << jobs << ", point " << point);
                const std::string out = dir.File("out" + std::to_string(round));
                fs::create_directories(out);
                // Every other frame's file exists already and is replaced;
                // files of other names belong to someone else.
                std::map<std::string, Bytes> before;
                size_t i = 0;
                for (const auto& [name, bytes] : complete)
                    if (i++ % 2 == 0) before[name] = old;
                before["notes.txt"] = Bytes{'k', 'e', 'e', 'p'};
                before[".tessaron-someone-else"] = Bytes{1, 2, 3};
                for (const auto& [name, bytes] : before) WriteFile(dir, "out" + std::to_string(round) + "/" + name, bytes);

                const pid_t pid = Start({TESSARON_EXPORT_TOOL, "--jobs", jobs, archive, out});
                std::this_thread::sleep_for(runTime * point / 10);
                ::kill(pid, signal);
                const int status = Wait(pid);
                // Either the run was over before the signal came, or it ends
                // as the signal asks.
                EXPECT_TRUE((WIFEXITED(status) && WEXITSTATUS(status) == 0) ||
                            (WIFSIGNALED(status) && WTERMSIG(status) == signal))
                    << status;

                for (const FolderEntry& e : Snapshot(out)) {
                    const auto made = complete.find(e.Name);
                    const auto was = before.find(e.Name);
                    const bool asBefore = was != before.end() && e.Bytes == was->second;
                    const bool exported = made != complete.end() && e.Bytes == made->second;
                    EXPECT_TRUE(asBefore || exported) << e.Name;
                }
                for (const auto& [name, bytes] : before)
                    EXPECT_TRUE(fs::exists(out + "/" + name)) << name << " was removed";
            }
        }
    }
}

// A run killed between naming its finished file and putting it in place
// leaves it under its temporary name; the next run into the folder removes
// it (once its writer is gone and it has lain a minute) and says so.
TEST(InterruptedExport, WhatAKilledRunLeftIsRemovedByTheNext) {
    TempDir dir;
    const Bytes frame = writer::EncodeFrame(FrameImage(10, 10, 0x31), writer::Coding::Plain);
    const std::string archive = WriteFile(dir, "in.flx", writer::ArchiveBuilder().AddBlock({frame}).Bytes());
    fs::create_directories(dir.File("out"));
    const pid_t gone = Start({"/bin/true"});
    Wait(gone);
    const std::string left = dir.File("out/.tessaron-" + std::to_string(gone) + "-7");
    WriteFile(dir, "out/.tessaron-" + std::to_string(gone) + "-7", Bytes(100, 1));
    fs::last_write_time(left, fs::file_time_type::clock::now() - std::chrono::minutes(2));
    const ProgramRun run = RunProgram(TESSARON_EXPORT_TOOL, {"--no-progress", archive, dir.File("out")});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_TRUE(run.Err.starts_with("tessaron-export: removed " + left + ", left by a writer that was stopped\n"))
        << run.Err;
    EXPECT_FALSE(fs::exists(left));
}

// A mod pack made over an older pack and stopped by a signal at many
// points: the run ends as the signal asks, saying the pack is unfinished,
// and the folder then applies as the older pack, as the new one whole, or
// not at all; never as a mixture.
TEST(InterruptedExport, AStoppedPackIsNeverAppliedHalfMade) {
    TempDir dir;
    const std::string base = WriteArchive(dir, ManyFrames(7), "base.flx");
    const std::string older = WriteArchive(dir, ManyFrames(8), "older.flx");
    const std::string newer = WriteArchive(dir, ManyFrames(9), "newer.flx");
    const std::string reference = dir.File("reference");
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(Wait(Start({TESSARON_EXPORT_TOOL, "--changed-from", base, newer, reference})), 0);
    const auto runTime = std::chrono::steady_clock::now() - started;
    const Bytes olderBytes = ReadFileBytes(older), newerBytes = ReadFileBytes(newer);

    int round = 0;
    for (int signal : {SIGINT, SIGTERM}) {
        for (int point = 0; point < 10; ++point, ++round) {
            SCOPED_TRACE(::testing::Message() << "signal " << signal << ", point " << point);
            const std::string pack = dir.File("pack" + std::to_string(round));
            ASSERT_EQ(Wait(Start({TESSARON_EXPORT_TOOL, "--changed-from", base, older, pack})), 0);
            const std::string err = dir.File("err" + std::to_string(round));
            const pid_t pid = Start({TESSARON_EXPORT_TOOL, "--no-progress", "--changed-from", base, newer, pack}, err);
            std::this_thread::sleep_for(runTime * point / 8);
            ::kill(pid, signal);
            const int status = Wait(pid);
            const bool finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            EXPECT_TRUE(finished || (WIFSIGNALED(status) && WTERMSIG(status) == signal)) << status;
            const Bytes said = ReadFileBytes(err);
            const std::string message(said.begin(), said.end());
            // Stopped while comparing, it says nothing and leaves the older
            // pack; stopped once the pack was whole, after its summary, it
            // has said so.
            if (!finished && !message.empty()) {
                EXPECT_TRUE(message.find("pack.json left unfinished") != std::string::npos ||
                            message.find(": mod pack of ") != std::string::npos)
                    << message;
            }

            const std::string out = dir.File("out" + std::to_string(round) + ".flx");
            const ProgramRun applied = RunProgram(TESSARON_IMPORT_TOOL, {base, pack, out});
            if (applied.Status == 0) {
                const Bytes got = ReadFileBytes(out);
                EXPECT_TRUE(got == newerBytes || (!finished && got == olderBytes));
            } else {
                EXPECT_EQ(applied.Status, 1) << applied.Err;
                EXPECT_FALSE(finished) << applied.Err;
                EXPECT_NE(applied.Err.find("pack.json: the pack is unfinished"), std::string::npos) << applied.Err;
            }
        }
    }
}

}  // namespace
}  // namespace tessaron::testing
