// Running a piece of work, or a program, with a file-size limit
// (RLIMIT_FSIZE, SIGXFSZ ignored so that a write past it fails with EFBIG)
// in a child process, so that the limit does not stay with the tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace tessaron::testing {

struct ChildResult {
    int Status = -1;      // exit status, or -1 when the child did not exit normally
    std::string Output;   // what the work returned, or the program's stderr
};

// Who a child runs as.  Root ignores folder permissions, so a test of a
// read-only folder runs its child as an ordinary user (nobody) when the
// tests themselves run as root, as they do in CI; otherwise as the tests.
enum class RunAs { Tester, OrdinaryUser };

// Runs `work` in a child with the given file-size limit (none when empty);
// its result comes back as Output.
ChildResult RunWithFileSizeLimit(std::optional<uint64_t> limit, const std::function<std::string()>& work,
                                 RunAs who = RunAs::Tester);

// Starts `argv[0]` with the given arguments under the limit, SIGXFSZ at its
// default (the program must not die of it); Output is what it printed on
// stderr.
ChildResult RunProgramWithFileSizeLimit(std::optional<uint64_t> limit, const std::vector<std::string>& argv,
                                        RunAs who = RunAs::Tester);

// Starts `argv[0]` with the given arguments with its address space limited
// to `bytes` (as `prlimit --as` does), so that what it reserves past that
// fails as an allocation, as on a machine without the memory.  Builds with
// AddressSanitizer or ThreadSanitizer reserve terabytes of shadow memory
// and run it without the limit.  Output is what it printed on stderr.
ChildResult RunProgramWithAddressSpaceLimit(uint64_t bytes, const std::vector<std::string>& argv);
// Runs `work` in a child whose address space is limited so; its result
// comes back as Output (Status 0 when it was returned whole).
ChildResult RunWithAddressSpaceLimit(uint64_t bytes, const std::function<std::string()>& work);
// True when the two above can apply their limit.
bool AddressSpaceCanBeLimited();

// Makes `folder` and everything in it belong to the user an OrdinaryUser
// child runs as, so that the folder's owner permissions are what stop that
// child.  Does nothing when the tests do not run as root.
void HandToOrdinaryUser(const std::filesystem::path& folder);

// The names of every entry in `folder` (files, folders, hidden ones too),
// with the bytes of the regular files: what a failed write must not change.
struct FolderEntry {
    std::string Name;
    std::vector<uint8_t> Bytes;
    bool operator==(const FolderEntry&) const = default;
};
inline void PrintTo(const FolderEntry& e, std::ostream* os) { *os << e.Name << " (" << e.Bytes.size() << " bytes)"; }
std::vector<FolderEntry> Snapshot(const std::string& folder);

}  // namespace tessaron::testing
