#include "core/import/import_run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <new>

#include "core/export/encoders.h"
#include "core/files/debris.h"
#include "core/files/errors.h"
#include "core/files/file_lock.h"
#include "core/files/read_stream.h"
#include "core/files/safe_write.h"
#include "core/files/sha256.h"
#include "core/files/write_all.h"
#include "core/import/file_names.h"
#include "core/import/palette_mapping.h"
#include "core/import/record_spool.h"
#include "core/import/sheet_reader.h"
#include "core/modpack/pack_check.h"
#include "core/wording/counts.h"
#include "core/wording/naming.h"
#include "core/limits.h"

namespace tessaron::import {
namespace {

namespace fs = std::filesystem;

// Opens a file the import reads, not larger than `most`; `length` gets its size.
std::optional<ImportError> OpenInput(const std::string& path, TFile& file, uint64_t& length,
                                     uintmax_t most = kMaxInputFile, const char* what = "frame or sheet") {
    if (!file.Open(path, OpenMode::ArchiveRead)) return ImportError{path, std::string("cannot be opened: ") + std::strerror(errno)};
    file.Owns = true;
    const int64_t size = file.Length();
    if (size < 0) return ImportError{path, std::string("cannot be read: ") + std::strerror(errno)};
    if (uint64_t(size) > most)
        return ImportError{path, "it is " + std::to_string(size) + " bytes long, larger than any " + what};
    length = uint64_t(size);
    return std::nullopt;
}

// A mod pack's file must be the one its pack.json lists: a file changed
// since, or left from another pack in the same folder, is refused.
std::optional<ImportError> CheckSeal(const std::string& path, const TFile& file, uint64_t length,
                                     const modpack::FileSeal* seal) {
    if (!seal) return std::nullopt;
    const std::string notPacks =
        ": it is not the pack's file (changed, or left from another pack, since the pack was made); nothing written";
    if (length != seal->Size)
        return ImportError{path, "it is " + std::to_string(length) + " bytes long where " + modpack::kPackFileName +
                                     " lists " + std::to_string(seal->Size) + notPacks};
    const std::optional<std::string> digest = Sha256OfFile(file);
    if (!digest) return ImportError{path, modpack::Unreadable(errno)};
    if (*digest != seal->Sha256)
        return ImportError{path, std::string("its SHA-256 is not the one ") + modpack::kPackFileName + " lists" + notPacks};
    return std::nullopt;
}

std::optional<ImportError> ReadWhole(const std::string& path, std::vector<uint8_t>& bytes,
                                     const modpack::FileSeal* seal) {
    TFile file;
    uint64_t length = 0;
    if (auto error = OpenInput(path, file, length)) return error;
    if (auto error = CheckSeal(path, file, length, seal)) return error;
    bytes.resize(size_t(length));
    const int64_t got = file.ReadAt(bytes.data(), bytes.size(), 0);
    if (got < 0) return ImportError{path, std::string("cannot be read: ") + std::strerror(errno)};
    if (uint64_t(got) != length) return ImportError{path, "cannot be read whole"};
    return std::nullopt;
}

// Reads a file with `read`, which takes it as a stream from its start and
// returns why it cannot be used, or an empty string.  The stream holds a
// buffer of the file, never all of it; a read that fails is said as such,
// not as the file ending early.
template <class Reader>
std::optional<ImportError> ReadStreaming(const std::string& path, Reader read, const modpack::FileSeal* seal = nullptr,
                                         uintmax_t most = kMaxInputFile, const char* what = "frame or sheet") {
    TFile file;
    uint64_t length = 0;
    if (auto error = OpenInput(path, file, length, most, what)) return error;
    if (auto error = CheckSeal(path, file, length, seal)) return error;
    FileReadBuffer buffer(file);
    std::istream stream(&buffer);
    const std::string problem = read(SizedStream{stream, length});
    if (buffer.Error() != 0) return ImportError{path, std::string("cannot be read: ") + std::strerror(buffer.Error())};
    if (!problem.empty()) return ImportError{path, problem};
    return std::nullopt;
}

// The archive's index; a damaged archive is worded as every front end words it.
std::optional<ImportError> IndexArchive(const std::string& path, TArchive& index) {
    if (!index.OpenArchive(path)) return FaultError(index.LastError());
    if (uint64_t(index.File().Length()) > kMaxArchiveSize)
        return ImportFault({}, ImportFaultOf(FaultKind::ArchiveBeyondOffsets));
    return std::nullopt;
}

// Copies a range of the archive or the spool into `out`: in the kernel
// where it can (as cp does), through a buffer where it cannot.
bool CopyRange(int source, uint64_t offset, uint64_t size, int out) {
    loff_t from = loff_t(offset);
    while (size > 0) {
        const ssize_t put = ::copy_file_range(source, &from, out, nullptr, size_t(std::min<uint64_t>(size, 1u << 30)), 0);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) break;
        size -= uint64_t(put);
    }
    std::vector<uint8_t> buffer(size_t(std::min<uint64_t>(size, 1u << 20)));
    while (size > 0) {
        const size_t n = size_t(std::min<uint64_t>(size, buffer.size()));
        if (TFile(source, false).ReadAt(buffer.data(), n, uint64_t(from)) != int64_t(n) ||
            !WriteAll(out, std::span<const uint8_t>(buffer.data(), n)))
            return false;
        from += loff_t(n);
        size -= n;
    }
    return true;
}

bool WritePieces(const TFile& archive, const SpoolInFile& spool, const std::vector<ArchivePiece>& pieces, int out) {
    for (const ArchivePiece& piece : pieces) {
        bool written = false;
        switch (piece.Source) {
        case ArchivePiece::From::Held: written = WriteAll(out, piece.Bytes); break;
        case ArchivePiece::From::Archive: written = CopyRange(archive.Handle, piece.Offset, piece.Size, out); break;
        case ArchivePiece::From::Spool: written = CopyRange(spool.Handle(), piece.Offset, piece.Size, out); break;
        }
        if (!written) return false;
    }
    return true;
}

struct SheetFiles {
    std::string Image, Json;
};

// The folder's files, sorted by the exports' names.
struct FolderContents {
    std::vector<std::pair<NamedFile, std::string>> Frames;
    std::map<uint32_t, SheetFiles> Sheets;
    // Names of frames or sheets that are no regular file, with the reason.
    std::vector<std::pair<std::string, std::string>> NotFiles;
    bool HasPack = false;  // pack.json: the folder is a mod pack
    size_t FileCount() const { return Frames.size() + Sheets.size(); }
};

// Why the entry at `path` (symlinks followed) is no file to read, or empty
// when it is a regular file.
std::string WhyNotAFile(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        const int error = errno;
        struct stat link {};
        if (error == ENOENT && ::lstat(path.c_str(), &link) == 0) return "it is a symlink to nothing";
        return std::strerror(error);
    }
    if (S_ISREG(status.st_mode)) return {};
    if (S_ISDIR(status.st_mode)) return "it is a folder";
    if (S_ISFIFO(status.st_mode)) return "it is a pipe";
    if (S_ISCHR(status.st_mode)) return "it is a character device";
    if (S_ISBLK(status.st_mode)) return "it is a block device";
    return "it is not a regular file";
}

std::optional<ImportError> ScanFolder(const std::string& folder, FolderContents& contents,
                                      std::vector<std::string>& ignored) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return ImportError{folder, "not a folder"};
    std::vector<std::string> names;
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        names.push_back(it->path().filename().string());
    if (ec) return ImportError{folder, "cannot be read: " + ec.message()};
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const std::optional<NamedFile> named = ParseImportName(name);
        const std::string why = WhyNotAFile((fs::path(folder) / name).string());
        // A pack.json that cannot be read would put the pack on any base
        // unchecked: the folder is refused, as nothing but a file will do.
        if (!why.empty() && name == modpack::kPackFileName)
            return ImportError{(fs::path(folder) / name).string(),
                               why + ", and a mod pack's " + name + " must be a regular file"};
        if (!why.empty()) {
            // Only names that look like frames or sheets are worth a word.
            if (named) contents.NotFiles.emplace_back(name, why);
        } else if (name == modpack::kPackFileName) {
            contents.HasPack = true;
        } else if (!named) {
            ignored.push_back(name);
        } else if (named->Kind == FileKind::SheetImage) {
            contents.Sheets[named->Entry].Image = name;
        } else if (named->Kind == FileKind::SheetJson) {
            contents.Sheets[named->Entry].Json = name;
        } else {
            contents.Frames.emplace_back(*named, name);
        }
    }
    return std::nullopt;
}

bool ChangesNothing(const RebuildCounts& counts) {
    return counts.Replaced == 0 && counts.Added == 0 && counts.BlocksMade == 0;
}

class Importer {
public:
    Importer(const ImportOptions& options, ImportListener& listener, ImportReport& report)
        : options_(options), palette_(*options.Palette), listener_(listener), report_(report) {
        folder_ = options.Folder;
        if (!folder_.empty() && folder_.back() != '/') folder_ += '/';
    }

    std::optional<ImportError> Run() {
        if (!options_.DryRun) {
            if (auto error = LockOut()) return error;
            for (const std::string& path : RemoveDebrisBeside(options_.Out))
                listener_.Notice(DebrisRemovedLine(path));
        }
        if (auto error = IndexArchive(options_.Archive, index_)) return error;
        FolderContents contents;
        if (auto error = ScanFolder(options_.Folder, contents, report_.Ignored)) return error;
        if (contents.HasPack)
            if (auto error = StartPack()) return error;
        const ArchiveInFile bytes(index_.File());
        SpoolInFile spool(options_.Out);
        if (spool.Failed()) {
            Fault noScratch = ImportFaultOf(FaultKind::NoScratchFile);
            noScratch.Path = spool.Folder();
            noScratch.Errno = spool.Error();
            return ImportFault(options_.Out, noScratch);
        }
        ArchiveRebuild rebuild(bytes, index_, options_.Coding, spool);
        rebuild.TellFrames([this](const FrameOutcome& outcome) { listener_.Frame(outcome); });
        rebuild_ = &rebuild;
        total_ = contents.FileCount();
        for (const auto& [name, why] : contents.NotFiles) {
            if (options_.Strict) return ImportError{folder_ + name, why + ", not a frame file (--strict)"};
            listener_.Notice(folder_ + name + " ignored: " + why + ", not a frame file");
        }
        // Pairs, not structured bindings: a lambda may not capture those
        // before C++20's rules reached every compiler (clang 14).
        for (const auto& frame : contents.Frames)
            if (auto error = WithinMemory(folder_ + frame.second, [&] { return FrameFile(frame.first, frame.second); }))
                return error;
        for (const auto& sheet : contents.Sheets)
            if (auto error = WithinMemory(folder_ + sheet.second.Json, [&] { return Sheet(sheet.first, sheet.second); }))
                return error;
        if (!report_.Ignored.empty()) {
            listener_.Notice("ignored, matching no frame or sheet name: " +
                             QuotedNames(report_.Ignored, kMostIgnoredNamesShown));
        }
        if (pack_)
            if (std::string problem = pack_->Finish(); !problem.empty()) return ImportError{PackPath(), problem};
        if (auto error = rebuild.Finish()) return error;
        report_.Counts = rebuild.Counts();
        if (!options_.WriteUnchanged && ChangesNothing(report_.Counts)) {
            Fault nothing = ImportFaultOf(FaultKind::NothingChanged);
            nothing.Path = options_.Folder;
            return ImportFault(options_.Out, nothing);
        }
        if (options_.DryRun) return std::nullopt;
        try {
            PendingFile out = PendingFile::WrittenBy(
                options_.Out, [&](int fd) { return WritePieces(index_.File(), spool, rebuild.Pieces(), fd); },
                Durability::Synced);
            if (outLock_ && outLock_->Identity()) out.ReplaceOnly(*outLock_->Identity());
            out.Commit();
        } catch (const EFileError& e) {
            // A folder that could not be synced says itself that OUT is in place.
            return FaultError(e.Why(), {}, e.Why().IsSyncFault() ? "" : "and " + options_.Out + " is left as it was");
        }
        return std::nullopt;
    }

private:
    // An OUT that is there (the archive itself, most often) is locked from
    // before it is read until its replacement is in place, so that a second
    // import into it waits and then builds on this one's result.
    std::optional<ImportError> LockOut() {
        if (options_.Out == "-") return std::nullopt;
        outLock_ = WriterLock::Take(options_.Out, [&](bool first) {
            if (!options_.WaitForOthers) return false;
            if (first) listener_.Waiting(options_.Out);
            listener_.Progress(done_, total_);  // where the user may stop the run
            return true;
        });
        if (outLock_->Result() != WriterLock::Outcome::Busy) return std::nullopt;
        return FaultError(WriteFault(FaultKind::LockedByOther, options_.Out, 0), {},
                          "and " + options_.Out + " is left as it was");
    }

    std::optional<ImportError> FrameFile(const NamedFile& named, const std::string& name) {
        const std::string path = folder_ + name;
        FrameInput input;
        input.Entry = named.Entry;
        input.Frame = named.Frame;
        input.File = path;
        const modpack::FileSeal* seal = nullptr;
        if (auto error = SealOf(name, seal)) return error;
        if (named.Kind == FileKind::Record) {
            input.IsRecord = true;
            if (auto error = ReadWhole(path, input.Record, seal)) return error;
        } else {
            SourceImage image;
            const auto read = [&](SizedStream file) {
                return named.Kind == FileKind::Bmp ? ReadBmp(file, SizeLimits{}, image)
                                                   : ReadPng(file, SizeLimits{}, image);
            };
            if (auto error = ReadStreaming(path, read, seal)) return error;
            if (auto error = Map(image, input)) return error;
        }
        listener_.Progress(++done_, total_);
        return Add(std::move(input));
    }

    std::optional<ImportError> Sheet(uint32_t entry, const SheetFiles& files) {
        if (files.Json.empty()) {
            listener_.Notice(files.Image + " ignored: no " + SheetName(entry, ".json") +
                             " beside it says where its frames are");
            listener_.Progress(++done_, total_);
            return std::nullopt;
        }
        const std::string json = folder_ + files.Json;
        if (files.Image.empty()) return ImportError{json, "its sheet " + SheetName(entry, ".png") + " is missing"};
        const std::string png = folder_ + files.Image;
        const modpack::FileSeal *pngSeal = nullptr, *jsonSeal = nullptr;
        if (auto error = SealOf(files.Image, pngSeal)) return error;
        if (auto error = SealOf(files.Json, jsonSeal)) return error;
        SourceImage sheet;
        if (auto error =
                ReadStreaming(png, [&](SizedStream file) { return ReadPng(file, kSheetLimits, sheet); }, pngSeal))
            return error;
        std::vector<SheetFrame> frames;
        if (auto error = ReadStreaming(
                json, [&](SizedStream file) { return ReadSheet(file, sheet, entry, frames); }, jsonSeal))
            return error;
        for (const SheetFrame& frame : frames) {
            FrameInput input;
            input.Entry = entry;
            input.Frame = frame.Frame;
            input.File = png;
            input.Words = frame.Words;
            if (auto error = Map(CutFrame(sheet, frame), input)) return error;
            if (auto error = Add(std::move(input))) return error;
        }
        listener_.Progress(++done_, total_);
        return std::nullopt;
    }

    // Runs `work`, saying in the program's words which frame the system had
    // not enough memory for, when it had not.
    template <class Work>
    std::optional<ImportError> WithinMemory(const std::string& file, Work work) {
        mapping_.reset();
        try {
            return work();
        } catch (const std::bad_alloc&) {
            if (!mapping_) return ImportError{file, "not enough memory to read it"};
            return ImportError{mapping_->File, "not enough memory for frame " +
                                                   FrameRowName(mapping_->Entry, mapping_->Frame) + " (" +
                                                   std::to_string(mapping_->Width) + " by " +
                                                   std::to_string(mapping_->Height) + " pixels)"};
        }
    }

    std::string PackPath() const { return folder_ + modpack::kPackFileName; }

    // The seal a mod pack lists for its file `name`: null outside a pack
    // or in one that lists none, a refusal for a file that is none of the
    // pack's.
    std::optional<ImportError> SealOf(const std::string& name, const modpack::FileSeal*& seal) const {
        seal = nullptr;
        if (!pack_ || !pack_->Sealed()) return std::nullopt;
        seal = pack_->SealOf(name);
        if (seal) return std::nullopt;
        return ImportError{folder_ + name, std::string("it is none of the files ") + modpack::kPackFileName +
                                               " lists (left from another export?); nothing written"};
    }

    // Reads pack.json and checks that the pack fits the archive.
    std::optional<ImportError> StartPack() {
        pack_.emplace();
        std::vector<std::string> notices;
        const auto check = [&](SizedStream file) { return pack_->Start(file, index_, options_.Force, notices); };
        if (auto error = ReadStreaming(PackPath(), check, nullptr, kMaxPackFile, "pack.json")) return error;
        for (const std::string& line : notices) listener_.Notice(line);
        return std::nullopt;
    }

    // Puts a frame into the rebuild; in a mod pack, only a frame it lists.
    std::optional<ImportError> Add(FrameInput input) {
        if (pack_ && !pack_->Brings(input.Entry, input.Frame))
            return ImportFault(input.File, ImportFaultOf(FaultKind::FrameNotInPack, input.Entry, input.Frame));
        return rebuild_->Add(std::move(input));
    }

    // Into sprite palette indices, telling of (or, with --strict, failing
    // for) pixels moved to the nearest colour.
    std::optional<ImportError> Map(const SourceImage& image, FrameInput& input) {
        mapping_ = Mapping{input.File, input.Entry, input.Frame, image.Width, image.Height};
        uint64_t moved = 0;
        if (std::string problem = MapToPalette(image, palette_, input.Pixels, moved); !problem.empty())
            return ImportError{input.File, problem};
        if (moved == 0) return std::nullopt;
        if (options_.Strict) {
            Fault strict = ImportFaultOf(FaultKind::ColoursNotInPalette, input.Entry, input.Frame);
            strict.Count = moved;
            return ImportFault(input.File, strict);
        }
        const std::string frame = "frame " + FrameRowName(input.Entry, input.Frame);
        listener_.Notice(input.File + ": " + frame + ": " + Plural(moved, "pixel") +
                         " moved to the nearest palette colour");
        report_.MovedPixels += moved;
        return std::nullopt;
    }

    static std::string SheetName(uint32_t entry, const char* extension) {
        return exports::SheetFileName("", entry, extension);
    }

    const ImportOptions& options_;
    const ImportPalette palette_;
    ImportListener& listener_;
    ImportReport& report_;
    std::string folder_;
    TArchive index_;
    ArchiveRebuild* rebuild_ = nullptr;
    // The frame being mapped and encoded, for a message when memory runs out.
    struct Mapping {
        std::string File;
        uint32_t Entry = 0, Frame = 0, Width = 0, Height = 0;
    };
    std::optional<Mapping> mapping_;
    std::optional<modpack::PackCheck> pack_;
    std::optional<WriterLock> outLock_;
    size_t done_ = 0, total_ = 0;
};

}  // namespace

std::optional<ImportError> RunImport(const ImportOptions& options, ImportListener& listener, ImportReport& report) {
    report = ImportReport{};
    return Importer(options, listener, report).Run();
}

std::string SummaryLine(const std::string& out, const ImportReport& report, bool dryRun) {
    const RebuildCounts& c = report.Counts;
    return out + (dryRun ? " would be written: " : " written: ") + Plural(c.Replaced, "frame") + " replaced, " +
           std::to_string(c.Added) + " added, " +
           Plural(c.BlocksMade, "block") + " made, " + std::to_string(c.Unchanged) + " unchanged, " +
           Plural(report.MovedPixels, "pixel") + " moved to the nearest colour";
}

std::string ErrorLine(const ImportError& error, const std::string& archive) {
    // The wording of a fault of the archive or of OUT names the file itself.
    if (error.Cause.NamesItsFile() && error.File.empty()) return error.Reason;
    return (error.File.empty() ? archive : error.File) + ": " + error.Reason;
}

}  // namespace tessaron::import
