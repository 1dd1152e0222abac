#include "core/archive/archive.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/archive/frame.h"
#include "core/archive/index_reader.h"

namespace tessaron {

namespace {

// True when `count` table entries starting at `position` lie within a file
// of `length` bytes.  Checked before a table is reserved, so that a count
// read from a damaged file cannot make us reserve memory the file could
// never fill.  Counts are at most 32 bits, so their bytes cannot wrap.
bool TableFits(uint64_t position, uint64_t count, uint64_t length) {
    return RangeFits(position, count * kTableEntrySize, length);
}

// A folder is refused; a pipe or a device is read into memory first, so
// that what follows reads at positions as in any file.
FaultKind ReadableArchiveCheck(TFile& file, int& error) {
    error = 0;
    struct stat st {};
    if (::fstat(file.Handle, &st) != 0) {
        error = errno;
        return FaultKind::ReadFailed;
    }
    if (S_ISDIR(st.st_mode)) return FaultKind::IsFolder;
    if (S_ISREG(st.st_mode)) return FaultKind::None;
    return CopyIntoMemory(file, kMaxArchiveSize, error);
}

// The signature every archive's header carries; false with `fault` naming
// the first byte that differs.
bool HasSignature(const uint8_t* header, Fault& fault) {
    for (uint32_t i = kFlxSignatureStart; i < kFlxSignatureStart + kFlxSignatureLength; ++i) {
        if (header[i] != kFlxSignatureByte) {
            fault.Offset = i;
            fault.Value = header[i];
            return false;
        }
    }
    return true;
}

void ReadTable(const uint8_t* bytes, std::span<TFrameEntry> out) {
    for (size_t i = 0; i < out.size(); ++i) {
        out[i].Offset = ReadLE32(bytes + 8 * i) & kFrameOffsetMask;
        out[i].Size = ReadLE32(bytes + 8 * i + 4);
    }
}

}  // namespace

Fault ProbeArchive(const std::string& path) {
    Fault fault;
    fault.Path = path;
    auto fail = [&fault](FaultKind kind, int error = 0) {
        fault.Kind = kind;
        fault.Errno = error;
        return fault;
    };
    TFile file;
    if (!file.Open(path, OpenMode::ArchiveRead)) return fail(FaultKind::CannotOpen, errno);
    file.Owns = true;
    struct stat st {};
    if (::fstat(file.Handle, &st) != 0) return fail(FaultKind::ReadFailed, errno);
    if (S_ISDIR(st.st_mode)) return fail(FaultKind::IsFolder);
    if (!S_ISREG(st.st_mode)) return Fault{};  // it can be read once only: the open tells
    fault.FileSize = uint64_t(st.st_size);
    if (!(st.st_size > off_t(kFlxHeaderSize))) return fail(FaultKind::TooShort);
    uint8_t header[kFlxHeaderSize];
    const int64_t read = file.ReadAt(header, kFlxHeaderSize, 0);
    if (read < 0) return fail(FaultKind::ReadFailed, errno);
    if (read != int64_t(kFlxHeaderSize)) return fail(FaultKind::TooShort);
    if (!HasSignature(header, fault)) return fail(FaultKind::BadSignature);
    return Fault{};
}

TArchive::~TArchive() {
    // The archive's handle is not owned by FFile; whoever holds the index
    // closes it.
    if (FFile.IsOpen()) FFile.Close();
}

bool TArchive::OpenArchive(const std::string& path, FrameTables tables) {
    IndexListener nobody;
    return OpenArchive(path, nobody, tables);
}

bool TArchive::OpenArchive(const std::string& path, IndexListener& listener, FrameTables tables) {
    CloseArchive();
    lastError_ = Fault{};
    lastError_.Path = path;
    holdsFrameTables_ = tables == FrameTables::Keep;
    path_ = path;

    if (!FFile.Open(path, OpenMode::ArchiveRead)) return Fail(FaultKind::CannotOpen, errno);
    int error = 0;
    if (const FaultKind kind = ReadableArchiveCheck(FFile, error); kind != FaultKind::None) {
        if (kind == FaultKind::TooLarge) lastError_.Size = kMaxArchiveSize;
        return Fail(kind, error);
    }
    const int64_t length = FFile.Length();
    if (length < 0) return Fail(FaultKind::ReadFailed, errno);
    lastError_.FileSize = uint64_t(length);
    if (!(length > int64_t(kFlxHeaderSize))) return Fail(FaultKind::TooShort);

    IndexReader reader(FFile, uint64_t(length));
    if (!ReadHeader(reader)) return false;
    listener.IndexStarted();
    if (!ReadEntryTable(reader) || !ReadFrameTables(reader, listener, tables)) return false;
    lastError_ = {};
    FLoaded = true;
    return true;
}

// A short read names the fault of what was being read; a failed one says
// why the file cannot be read.
bool TArchive::ReadFailed(FaultKind shortKind, int error) {
    return Fail(error != 0 ? FaultKind::ReadFailed : shortKind, error);
}

bool TArchive::ReadHeader(IndexReader& reader) {
    int error = 0;
    const uint8_t* header = reader.Bytes(0, kFlxHeaderSize, error);
    if (!header) return ReadFailed(FaultKind::TooShort, error);
    std::memcpy(FHeader, header, kFlxHeaderSize);
    return HasSignature(FHeader, lastError_) || Fail(FaultKind::BadSignature);
}

// The non-empty entries become the blocks, in archive order.
bool TArchive::ReadEntryTable(IndexReader& reader) {
    const uint32_t entryCount = EntryCount();
    lastError_.Count = entryCount;
    lastError_.Offset = kFlxHeaderSize + uint64_t(entryCount) * kTableEntrySize;
    if (!TableFits(kFlxHeaderSize, entryCount, lastError_.FileSize)) return Fail(FaultKind::EntryTableCut);
    int error = 0;
    const uint8_t* table = reader.Bytes(kFlxHeaderSize, size_t(entryCount) * kTableEntrySize, error);
    if (!table) return ReadFailed(FaultKind::EntryTableCut, error);

    FBlockIndex.SetLength(entryCount);
    FBlockCount = 0;
    for (uint32_t i = 0; i < entryCount; ++i) {
        const uint8_t* entry = table + size_t(i) * kTableEntrySize;
        if (ReadLE32(entry) != 0 || ReadLE32(entry + 4) != 0) FBlockIndex[FBlockCount++] = i;
    }
    FBlockIndex.SetLength(FBlockCount);
    FBlocks.resize(FBlockCount);
    for (uint32_t b = 0; b < FBlockCount; ++b) {
        const uint8_t* entry = table + size_t(FBlockIndex[b]) * kTableEntrySize;
        FBlocks[b] = TFlxEntry{ReadLE32(entry), ReadLE32(entry + 4)};
    }
    return true;
}

// Each block's header and frame table, checked against the file before a
// table is held, and the listener told of each block as it is found.
bool TArchive::ReadFrameTables(IndexReader& reader, IndexListener& listener, FrameTables tables) {
    const uint64_t length = lastError_.FileSize;
    const uint64_t frameEntryLimit = std::max<uint64_t>(length / kTableEntrySize, kSharedFrameEntryAllowance);
    uint64_t frameEntriesHeld = 0;
    FBlockInfo.assign(FBlockCount, TSBInfo{});
    for (uint32_t b = 0; b < FBlockCount; ++b) {
        TSBInfo& info = FBlockInfo[b];
        const uint64_t offset = FBlocks[b].Offset;
        lastError_.Entry = FBlockIndex[b];
        lastError_.Offset = offset;
        int error = 0;
        const uint8_t* blockHeader = reader.Bytes(offset, kBlockHeaderSize, error);
        if (!blockHeader) return ReadFailed(FaultKind::BlockCut, error);
        std::memcpy(info.BlockHeader, blockHeader, kBlockHeaderSize);
        const uint32_t frameCount = info.FrameCount();
        const uint64_t tableStart = offset + kBlockHeaderSize;
        if (!TableFits(tableStart, frameCount, length)) return Fail(FaultKind::BlockCut);
        frameEntriesHeld += frameCount;
        if (frameEntriesHeld > frameEntryLimit) {
            lastError_.Count = frameEntriesHeld;
            return Fail(FaultKind::FrameTablesTooLarge);
        }
        const uint8_t* frameTable = reader.Bytes(tableStart, size_t(frameCount) * kTableEntrySize, error);
        if (!frameTable) return ReadFailed(FaultKind::BlockCut, error);
        if (tables == FrameTables::Keep) {
            const std::span<TFrameEntry> held = frameTables_.Add(frameCount);
            ReadTable(frameTable, held);
            info.Frames = held;
        }
        info.FramesRead = true;
        if (!listener.BlockFound(b, FBlockIndex[b])) return Fail(FaultKind::IndexingStopped);
    }
    return true;
}

bool TArchive::Fail(FaultKind kind, int error) {
    lastError_.Kind = kind;
    lastError_.Errno = error;
    return false;
}

uint32_t TArchive::EntryCount() const { return ReadLE32(FHeader + kFlxCountOffset); }

void TArchive::CloseArchive() {
    path_.clear();
    FLoaded = false;
    if (FFile.Handle >= 0) FFile.Close();
    FBlockCount = 0;
    FBlockIndex.SetLength(0);
    FBlocks = {};
    FBlockInfo = {};
    frameTables_.Clear();
}

FrameLocation TArchive::Locate(uint32_t block, uint32_t frame) const {
    const TFrameEntry& entry = Frame(block, frame);
    return FrameLocation{uint64_t(FBlocks[block].Offset) + entry.Offset, entry.Size};
}

bool TArchive::ReadFrameTable(uint32_t block, std::vector<TFrameEntry>& frames, Fault* why) const {
    const uint32_t count = FBlockInfo[block].FrameCount();
    const uint64_t tableStart = uint64_t(FBlocks[block].Offset) + kBlockHeaderSize;
    // The table was whole when the archive was indexed: what fails now is
    // the system, or a file cut short since.
    auto failed = [&](int error) {
        if (!why) return false;
        *why = Fault{};
        why->Kind = error != 0 ? FaultKind::ReadFailed : FaultKind::BlockCut;
        why->Path = path_;
        why->Errno = error;
        why->Entry = FBlockIndex[block];
        why->Offset = FBlocks[block].Offset;
        why->FileSize = uint64_t(std::max<int64_t>(FFile.Length(), 0));
        return false;
    };
    const int64_t length = FFile.Length();
    if (length < 0 || !TableFits(tableStart, count, uint64_t(length))) return failed(0);
    std::vector<uint8_t> bytes(size_t(count) * kTableEntrySize);
    if (const int64_t got = FFile.ReadAt(bytes.data(), bytes.size(), tableStart); got != int64_t(bytes.size()))
        return failed(got < 0 ? errno : 0);
    frames.resize(count);
    ReadTable(bytes.data(), frames);
    return true;
}

bool TArchive::LoadFrame(uint32_t block, uint32_t frame, Spr& sprite) {
    const FrameLocation where = Locate(block, frame);
    const bool loaded = FFile.Seek(where.Position) && sprite.Load(FFile, where.Size);
    lastError_ = {};
    if (!loaded) {
        lastError_ = sprite.LastError();
        if (!lastError_) {  // the seek failed: the position lies beyond what a file can hold
            lastError_.Kind = FaultKind::RecordOutsideFile;
            lastError_.Offset = where.Position;
            lastError_.Size = where.Size;
            lastError_.FileSize = uint64_t(std::max<int64_t>(FFile.Length(), 0));
        }
        lastError_.Entry = FBlockIndex[block];
        lastError_.Frame = frame;
    }
    return loaded;
}

}  // namespace tessaron
