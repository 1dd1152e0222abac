#include "core/view/frame_facts.h"

#include <algorithm>
#include <cerrno>

#include "core/archive/frame.h"
#include "core/archive/record_fault.h"

namespace tessaron::view {

namespace {

// The fault Spr::LoadAt gives for a record it cannot have, with the same
// numbers, so that the list and the viewer word it alike.
FrameFacts CannotRead(FaultKind kind, const FrameLocation& where, uint64_t fileLength, int error = 0) {
    FrameFacts facts;
    facts.Why.Kind = kind;
    facts.Why.Errno = error;
    facts.Why.Offset = where.Position;
    facts.Why.Size = where.Size;
    facts.Why.FileSize = fileLength;
    return facts;
}

}  // namespace

FrameFacts ReadFrameFacts(const TFile& file, uint64_t fileLength, const FrameLocation& where) {
    if (!RangeFits(where.Position, where.Size, fileLength))
        return CannotRead(FaultKind::RecordOutsideFile, where, fileLength);
    uint8_t header[kFrameHeaderSize] = {};
    const uint32_t wanted = std::min(where.Size, kFrameHeaderSize);
    if (const int64_t got = file.ReadAt(header, wanted, where.Position); got != int64_t(wanted)) {
        // A read that ends early without an error met an end of the file
        // that moved since the length was taken.
        const int error = got < 0 ? errno : 0;
        return CannotRead(error ? FaultKind::RecordUnreadable : FaultKind::RecordOutsideFile, where, fileLength, error);
    }
    const RecordHeader words = ReadRecordHeader({header, wanted});
    FrameFacts facts;
    facts.Width = words.Width();
    facts.Height = words.Height();
    facts.Compression = words.Compression();
    facts.Why = RecordFault(where.Size, facts.Width, facts.Height);
    return facts;
}

namespace {

bool Unreadable(const FrameFacts& facts) {
    return facts.Why.Kind == FaultKind::RecordOutsideFile || facts.Why.Kind == FaultKind::RecordUnreadable;
}

}  // namespace

std::string FactsWidthText(const FrameFacts& facts) {
    return Unreadable(facts) ? std::string() : std::to_string(facts.Width);
}

std::string FactsHeightText(const FrameFacts& facts) {
    return Unreadable(facts) ? std::string() : std::to_string(facts.Height);
}

std::string FactsCodingText(const FrameFacts& facts) {
    if (Unreadable(facts)) return "unreadable";
    if (facts.Why) return "damaged";
    return facts.Compression == 0 ? "plain" : "runs";
}

}  // namespace tessaron::view
