#include "core/export/file_sink.h"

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
};

}  // namespace

FileSink& DiskFiles() {
    static DiskSink sink;
    return sink;
}

}  // namespace tessaron::exports
