#include "core/export/frame_examiner.h"

#include <algorithm>

#include "core/archive/frame.h"
#include "core/archive/record_fault.h"

namespace tessaron::exports {

namespace {

uint64_t LengthOf(const TFile& file) { return uint64_t(std::max<int64_t>(file.Length(), 0)); }

}  // namespace

FrameExaminer::FrameExaminer(const TArchive& archive)
    : archive_(archive), length_(LengthOf(archive.File())), reader_(archive.File(), length_) {}

FrameContents FrameExaminer::Examine(const FrameJob& job) {
    const FrameLocation& where = job.Where;
    // Only a record that lies within the file is asked of the windows, so
    // that its stated size reserves nothing the file does not hold.
    const bool fits = RangeFits(where.Position, where.Size, length_);
    int error = 0;
    const uint8_t* record = fits ? reader_.Bytes(where.Position, where.Size, error) : nullptr;
    // A record the file cannot give is read alone, for the reason.
    if (!record) return ExamineAlone(job);
    const RecordHeader header = ReadRecordHeader({record, where.Size});
    FrameContents contents{{}, header.Width(), header.Height(), header.Compression()};
    if (Fault why = RecordFault(where.Size, contents.Width, contents.Height); why) return {WithFrame(why, job)};
    return contents;
}

FrameContents FrameExaminer::ExamineAlone(const FrameJob& job) const {
    FrameContents contents;
    Spr sprite;
    if (!sprite.LoadAt(archive_.File(), job.Where.Position, job.Where.Size)) {
        contents.Why = WithFrame(sprite.LastError(), job);
        return contents;
    }
    // Held, it is the header that decides (as above).
    if (Fault why = sprite.LastError(); why) return {WithFrame(why, job)};
    contents.Compression = sprite.Compression();
    contents.Width = sprite.Width();
    contents.Height = sprite.Height();
    return contents;
}

}  // namespace tessaron::exports
