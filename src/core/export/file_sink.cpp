/*
 * Backs DiskFiles with a sink that makes each file as a PendingFile and wraps it in a DiskFile,
 * whose Commit and Size go straight to it. The sink is a function-local static, so every caller
 * shares one instance, made on the first call.
 */
#include "core/export/file_sink.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/files/errors.h"
#include "core/files/safe_write.h"

namespace tessaron::exports {
namespace {

class DiskFile : public MadeFile {
public:
    explicit DiskFile(PendingFile file) : file_(std::move(file)) {}
    void Commit() override { file_.Commit(); }
    uint64_t Size() const override { return file_.Size(); }

private:
    PendingFile file_;
};

class DiskSink : public FileSink {
public:
    std::unique_ptr<MadeFile> Make(const std::string& path,
                                   std::span<const std::span<const uint8_t>> pieces) override {
        return std::make_unique<DiskFile>(PendingFile(path, pieces));
    }
    // A link, a pipe or a device is left: only a file made by an export goes.
    void Withdraw(const std::string& path) override {
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return;
        // ENOENT is not a failure here: the file went between lstat and unlink, which is what
        // Withdraw wants.
        if (::unlink(path.c_str()) != 0 && errno != ENOENT) throw EFCreateError(path, errno);
    }
};

}  // namespace

FileSink& DiskFiles() {
    static DiskSink sink;
    return sink;
}

}  // namespace tessaron::exports
