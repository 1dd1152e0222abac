#include "core/archive/archive.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/archive/frame.h"
#include "core/archive/index_reader.h"

namespace tessaron {

namespace {

// True when `count` table entries of `entrySize` bytes starting at
// `position` lie within a file of `length` bytes.  Checked before a table is
// reserved, so that a count read from a damaged file cannot make us reserve
// memory the file could never fill.
bool TableFits(uint64_t position, uint64_t count, uint64_t entrySize, int64_t length) {
    if (length < 0) return false;
    const uint64_t end = uint64_t(length);
    return position <= end && count * entrySize <= end - position;
}

// Frame tables of different blocks may overlap: nothing stops two entries
// from naming the same body.  Tables that do not overlap fit in the file;
// beyond what the file can hold, only this many entries in all are held, so
// that a small file cannot make us hold one large table thousands of times.
constexpr uint64_t kSharedFrameEntryAllowance = uint64_t(1) << 22;  // 32 MiB of tables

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
    // A short read names the fault of what was being read; a failed one
    // says why the file cannot be read.
    auto readFailed = [&](FaultKind shortKind) { return Fail(error != 0 ? FaultKind::ReadFailed : shortKind, error); };

    const uint8_t* header = reader.Bytes(0, kFlxHeaderSize, error);
    if (!header) return readFailed(FaultKind::TooShort);
    std::memcpy(FHeader, header, kFlxHeaderSize);
    if (!HasSignature(FHeader, lastError_)) return Fail(FaultKind::BadSignature);

    listener.IndexStarted();

    const uint32_t entryCount = EntryCount();
    lastError_.Count = entryCount;
    lastError_.Offset = kFlxHeaderSize + uint64_t(entryCount) * kTableEntrySize;
    if (!TableFits(kFlxHeaderSize, entryCount, kTableEntrySize, length)) return Fail(FaultKind::EntryTableCut);
    FBlockIndex.SetLength(entryCount);
    const uint8_t* table = reader.Bytes(kFlxHeaderSize, size_t(entryCount) * kTableEntrySize, error);
    if (!table) return readFailed(FaultKind::EntryTableCut);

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

    FBlockInfo.assign(FBlockCount, TSBInfo{});
    const uint64_t frameEntryLimit =
        std::max<uint64_t>(uint64_t(length) / kTableEntrySize, kSharedFrameEntryAllowance);
    uint64_t frameEntriesHeld = 0;
    for (uint32_t b = 0; b < FBlockCount; ++b) {
        TSBInfo& info = FBlockInfo[b];
        const uint64_t offset = FBlocks[b].Offset;
        lastError_.Entry = FBlockIndex[b];
        lastError_.Offset = offset;
        const uint8_t* blockHeader = reader.Bytes(offset, kBlockHeaderSize, error);
        if (!blockHeader) return readFailed(FaultKind::BlockCut);
        std::memcpy(info.BlockHeader, blockHeader, kBlockHeaderSize);
        const uint32_t frameCount = info.FrameCount();
        const uint64_t tableStart = offset + kBlockHeaderSize;
        if (!TableFits(tableStart, frameCount, kTableEntrySize, length)) return Fail(FaultKind::BlockCut);
        frameEntriesHeld += frameCount;
        if (frameEntriesHeld > frameEntryLimit) {
            lastError_.Count = frameEntriesHeld;
            return Fail(FaultKind::FrameTablesTooLarge);
        }
        const uint8_t* frameTable = reader.Bytes(tableStart, size_t(frameCount) * kTableEntrySize, error);
        if (!frameTable) return readFailed(FaultKind::BlockCut);
        if (tables == FrameTables::Keep) {
            const std::span<TFrameEntry> held = frameTables_.Add(frameCount);
            ReadTable(frameTable, held);
            info.Frames = held;
        }
        info.FramesRead = true;

        if (!listener.BlockFound(b, FBlockIndex[b])) return Fail(FaultKind::IndexingStopped);
    }

    lastError_ = {};
    FLoaded = true;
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
    if (!TableFits(tableStart, count, kTableEntrySize, FFile.Length())) return failed(0);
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
