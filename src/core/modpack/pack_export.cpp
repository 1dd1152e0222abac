#include "core/modpack/pack_export.h"

#include <cerrno>
#include <cstring>

#include "core/export/encoders.h"
#include "core/files/errors.h"
#include "core/files/safe_write.h"
#include "core/files/sha256.h"
#include "core/modpack/pack.h"

namespace tessaron::modpack {
namespace {

// Passes everything on, and keeps the frames left without a file because
// they have no pixels and the format cannot hold an empty picture: a pack
// without them would not bring every change.
class PackReporter : public exports::Reporter {
public:
    explicit PackReporter(exports::Reporter& to) : to_(to) {}
    bool BlockStarting(size_t index, size_t count) override { return to_.BlockStarting(index, count); }
    void BlockListed(size_t frames) override { to_.BlockListed(frames); }
    bool FrameStarting(const exports::FrameJob& job, size_t index, size_t count) override {
        return to_.FrameStarting(job, index, count);
    }
    void Progress(size_t done, size_t total) override { to_.Progress(done, total); }
    bool WantsTotal() const override { return to_.WantsTotal(); }
    void FrameSkipped(const exports::FrameJob& job, const std::string& file, const Fault& why) override {
        to_.FrameSkipped(job, file, why);
    }
    void BlockSkipped(uint32_t entry, const Fault& why) override { to_.BlockSkipped(entry, why); }
    void FrameWithoutPixels(const exports::FrameJob& job, const std::string& file, uint32_t width, uint32_t height,
                            bool written) override {
        to_.FrameWithoutPixels(job, file, width, height, written);
        if (!written) ++unwritten_;
    }
    void BlockWithoutFiles(uint32_t entry, const std::string& file, const std::string& why) override {
        to_.BlockWithoutFiles(entry, file, why);
        ++unwritten_;
    }
    void WriteFailed(const Fault& why) override { to_.WriteFailed(why); }

    size_t Unwritten() const { return unwritten_; }

private:
    exports::Reporter& to_;
    size_t unwritten_ = 0;
};

// Writes pack.json; empty, or why it could not be written.
std::string WritePackJson(const std::string& folder, const Pack& pack, size_t& bytes) {
    const std::string text = PackJsonText(pack);
    try {
        WriteFileAtomically(folder + kPackFileName,
                            std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    } catch (const EFileError& e) {
        return e.what();
    }
    bytes = text.size();
    return {};
}

// The size and SHA-256 of every file the export wrote for the pack's
// frames, read back from the folder; empty, or why one cannot be read.
std::string SealFiles(const std::string& folder, const exports::Encoder& encoder, Pack& pack) {
    for (const FrameChange& change : pack.Frames) {
        if (change.Kind == ChangeKind::Removed) continue;
        std::vector<std::string> names = exports::FilesOfFrame(change.Entry, change.Frame, encoder);
        for (const std::string& name : names) {
            if (pack.Files.contains(name)) continue;
            TFile file;
            file.Owns = true;
            const bool opened = file.Open(folder + name, OpenMode::ArchiveRead);
            const std::optional<std::string> digest = opened ? Sha256OfFile(file) : std::nullopt;
            if (!digest)
                return folder + name + ": written, but " + Unreadable(errno) + " to be listed, so " + kPackFileName +
                       " is left unfinished";
            const int64_t length = file.Length();
            pack.Files.emplace(name, FileSeal{uint64_t(length), *digest});
        }
        pack.FilesOfFrame[{change.Entry, change.Frame}] = std::move(names);
    }
    return {};
}

}  // namespace

void KeepChosen(std::vector<FrameChange>& changes, const exports::Selection& choice) {
    std::erase_if(changes, [&](const FrameChange& change) {
        return !choice.TakesBlock(change.Entry) || !choice.TakesFrame(change.Frame);
    });
}

std::string ExportPack(const TArchive& base, const TArchive& modded, const std::vector<FrameChange>& changes,
                       exports::ExportRequest request, exports::Reporter& reporter, unsigned jobs,
                       exports::ExportSummary& summary, const ArchiveNames& names) {
    Pack pack;
    if (!DescribeBase(base, pack)) return names.Base + " " + Unreadable(errno);
    pack.Frames = changes;
    // Before any frame file, so that a pack whose export is stopped, even
    // one written over an older pack, is known for unfinished.
    pack.Sealed = true;
    pack.Finished = false;
    size_t bytes = 0;
    if (std::string problem = WritePackJson(request.Folder, pack, bytes); !problem.empty()) return problem;
    request.OnlyFrames.emplace();
    for (const FrameChange& change : changes)
        if (change.Kind != ChangeKind::Removed) request.OnlyFrames->emplace(change.Entry, change.Frame);
    // A changed tiny frame belongs in the pack as much as any other.
    request.ShowTiny = true;
    request.Blocks.reset();
    request.Frames.reset();
    summary = exports::ExportSummary{};
    if (!request.OnlyFrames->empty()) {
        const exports::ExportPlan plan(modded, request);
        PackReporter packReporter(reporter);
        summary = exports::RunExport(plan, packReporter, jobs);
        if (!summary.Complete() || packReporter.Unwritten() > 0)
            return std::string(kPackFileName) + " left unfinished: the pack would lack frames" +
                   (packReporter.Unwritten() > 0 ? " (--raw writes every record, even of frames without pixels)" : "");
    }
    if (std::string problem = SealFiles(request.Folder, exports::EncoderFor(request.Format.Format), pack);
        !problem.empty())
        return problem;
    pack.Finished = true;
    if (std::string problem = WritePackJson(request.Folder, pack, bytes); !problem.empty()) return problem;
    ++summary.Written;
    summary.Bytes += bytes;
    return {};
}

}  // namespace tessaron::modpack
