// Where an export's files go.  The engine has each file made as soon as its
// bytes are ready (by a reader thread, ahead of its turn, when there are
// several jobs) and put out later, in frame order; a file made and never
// put out leaves nothing.  The programs write files on disk (DiskFiles);
// the page takes the bytes straight into its ZIP.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace tessaron::exports {

// A file made and not yet put out.
class MadeFile {
public:
    virtual ~MadeFile() = default;
    // Puts the file out under its name.  Throws EFileError.
    virtual void Commit() = 0;
    // The length of its bytes.
    virtual uint64_t Size() const = 0;
};

class FileSink {
public:
    virtual ~FileSink() = default;
    // The file at `path` holding `pieces` one after the other, not yet put
    // out; the pieces may be reused once this returns.  Called from several
    // threads at once in runs of more than one job.  Throws EFileError.
    virtual std::unique_ptr<MadeFile> Make(const std::string& path,
                                           std::span<const std::span<const uint8_t>> pieces) = 0;
    // Removes a regular file an earlier export left at `path`, before the
    // files it describes are replaced (a sheet's description before its
    // picture): a run stopped between the two then leaves a picture without
    // a description, never one beside another export's.  Throws EFileError.
    virtual void Withdraw(const std::string& path) { (void)path; }
};

// Files on disk, each made and put in place as a PendingFile.
FileSink& DiskFiles();

}  // namespace tessaron::exports
