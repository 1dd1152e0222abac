/*
 * Builds archive byte images for tests. ArchiveBuilder only records entries, overrides, header
 * patches and a tail until Build lays everything out in one pass. Build writes the zeroed header
 * and table first, then appends each block body from EncodeBlockBody and fills in its table slot.
 * It returns the bytes together with the real file positions of every block and frame, so tests
 * can compare them with what a reader reports. Stored overrides change only the written values,
 * never the real layout.
 */
#include "archive_builder.h"

#include <fstream>
#include <stdexcept>

#include "core/archive/records.h"

namespace tessaron::writer {

void PutLE32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
    // The body must already be long enough; the four bytes are stored in place and the vector
    // never grows.
    if (offset + 4 > bytes.size()) throw std::out_of_range("PutLE32 past the end");
    WriteLE32(&bytes[offset], value);
}

void PutLE16(std::vector<uint8_t>& bytes, size_t offset, uint16_t value) {
    if (offset + 2 > bytes.size()) throw std::out_of_range("PutLE16 past the end");
    WriteLE16(&bytes[offset], value);
}

std::vector<uint8_t> EncodeBlockBody(const std::vector<FrameRecord>& frames,
                                     const BlockOptions& options) {
    const size_t count = frames.size();
    // The frame count is stored in 16 bits, so larger blocks cannot be written.
    if (count > 0xFFFF) throw std::invalid_argument("a block holds at most 65535 frames");
    // The header and the whole frame table are allocated up front, so the first frame lands right
    // behind the table; with 3 frames at 6 + 8*3 = 30.
    std::vector<uint8_t> body(kBlockHeaderSize + kTableEntrySize * count);
    // Only bytes 0..3 come from the options; bytes 4..5 hold the frame count written next.
    std::copy(options.HeaderBytes.begin(), options.HeaderBytes.end(), body.begin());
    WriteLE16(&body[4], options.StoredFrameCount.value_or(uint16_t(count)));
    for (size_t i = 0; i < count; ++i) {
        const FrameRecord& frame = frames[i];
        // The real offset is the body length so far, counted from the block start, because each
        // earlier frame has already been appended; flags are OR-ed in even when StoredOffset
        // replaces it.
        const uint32_t offset = frame.StoredOffset.value_or(uint32_t(body.size())) | frame.OffsetFlags;
        const uint32_t size = frame.StoredSize.value_or(uint32_t(frame.Bytes.size()));
        // The entry pointer is taken anew on each pass and used before the insert below, since
        // that insert can move the vector's storage.
        uint8_t* entry = &body[kBlockHeaderSize + kTableEntrySize * i];
        WriteLE32(entry, offset);
        WriteLE32(entry + 4, size);
        body.insert(body.end(), frame.Bytes.begin(), frame.Bytes.end());
    }
    return body;
}

// Each empty entry is a default Entry of kind Empty, which Build leaves as a zero offset and zero
// size in the table.
ArchiveBuilder& ArchiveBuilder::AddEmpty(uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) entries_.push_back({});
    return *this;
}

ArchiveBuilder& ArchiveBuilder::AddBlock(std::vector<FrameRecord> frames, const BlockOptions& options) {
    Entry e;
    e.kind = Entry::Kind::Block;
    e.frames = std::move(frames);
    e.options = options;
    entries_.push_back(std::move(e));
    return *this;
}

ArchiveBuilder& ArchiveBuilder::AddRawEntry(uint32_t offset, uint32_t size) {
    Entry e;
    e.kind = Entry::Kind::Raw;
    e.rawOffset = offset;
    e.rawSize = size;
    entries_.push_back(std::move(e));
    return *this;
}

ArchiveBuilder& ArchiveBuilder::SetStoredEntryCount(uint32_t count) {
    storedCount_ = count;
    return *this;
}

// The patch must end inside the 128-byte header; a 2-byte patch at 127 ends at 129 and throws.
ArchiveBuilder& ArchiveBuilder::PatchHeader(uint32_t offset, std::span<const uint8_t> bytes) {
    if (offset + bytes.size() > kFlxHeaderSize) throw std::out_of_range("header patch past byte 127");
    headerPatches_.emplace_back(offset, std::vector<uint8_t>(bytes.begin(), bytes.end()));
    return *this;
}

ArchiveBuilder& ArchiveBuilder::ReverseBodies(bool reverse) {
    reverse_ = reverse;
    return *this;
}

// Calls accumulate, and the bytes are appended after every body in call order.
ArchiveBuilder& ArchiveBuilder::AppendTail(std::span<const uint8_t> bytes) {
    tail_.insert(tail_.end(), bytes.begin(), bytes.end());
    return *this;
}

BuiltArchive ArchiveBuilder::Build() const {
    BuiltArchive out;
    auto& bytes = out.Bytes;
    const uint32_t count = uint32_t(entries_.size());
    // The header and table start zeroed, so Empty entries need no further writing.
    bytes.assign(kFlxHeaderSize + size_t(kTableEntrySize) * count, 0);
    std::fill_n(bytes.begin() + kFlxSignatureStart, kFlxSignatureLength, kFlxSignatureByte);
    WriteLE32(&bytes[kFlxCountOffset], storedCount_.value_or(count));
    // Patches are applied after the signature and count, so they can overwrite either.
    for (const auto& [offset, patch] : headerPatches_)
        std::copy(patch.begin(), patch.end(), bytes.begin() + offset);

    // Indexed by entry number rather than by layout order, so reversed layouts still report blocks
    // in entry order.
    std::vector<BuiltBlock> placed(count);
    auto putEntry = [&](uint32_t i, uint32_t offset, uint32_t size) {
        WriteLE32(&bytes[kFlxHeaderSize + kTableEntrySize * i], offset);
        WriteLE32(&bytes[kFlxHeaderSize + kTableEntrySize * i + 4], size);
    };
    // The loop order alone sets body order: with reverse, the last entry's body is appended first
    // and gets the lowest offset.
    for (uint32_t k = 0; k < count; ++k) {
        const uint32_t i = reverse_ ? count - 1 - k : k;
        const Entry& e = entries_[i];
        // Raw entries only fill their table slot and add no body; Empty entries skip both steps.
        if (e.kind == Entry::Kind::Raw) putEntry(i, e.rawOffset, e.rawSize);
        if (e.kind != Entry::Kind::Block) continue;

        const auto body = EncodeBlockBody(e.frames, e.options);
        // Bodies are appended, so the current length is the body's absolute file position; with
        // two entries the first body starts at 128 + 16 = 144.
        const uint32_t offset = uint32_t(bytes.size());
        putEntry(i, offset, e.options.StoredEntrySize.value_or(uint32_t(body.size())));
        BuiltBlock& block = placed[i];
        block.Entry = i;
        block.Offset = offset;
        // Frame positions follow the real layout (header, table, frames back to back) and ignore
        // any StoredOffset or StoredSize.
        uint64_t at = offset + kBlockHeaderSize + uint64_t(kTableEntrySize) * e.frames.size();
        for (const auto& frame : e.frames) {
            block.Frames.push_back({at, uint32_t(frame.Bytes.size())});
            at += frame.Bytes.size();
        }
        bytes.insert(bytes.end(), body.begin(), body.end());
    }
    bytes.insert(bytes.end(), tail_.begin(), tail_.end());

    // Collected after layout so Blocks stays in entry order and excludes Empty and Raw entries.
    for (uint32_t i = 0; i < count; ++i)
        if (entries_[i].kind == Entry::Kind::Block) out.Blocks.push_back(std::move(placed[i]));
    return out;
}

bool WriteFileBytes(const std::string& path, std::span<const uint8_t> bytes) {
    // Truncating replaces any existing file; opening fails when, for example, the folder does not
    // exist.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) return false;
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    file.close();
    // Closing flushes, so a failed write or flush both show up in fail().
    return !file.fail();
}

}  // namespace tessaron::writer
