/*
 * Writes and reads pack.json, which describes a mod pack. It holds the base archive's size and
 * SHA-256 and every frame change, with its base digest and, from version 2 on, the files that
 * bring it. ReadPack streams "frames" through FrameListReader, which uses ReadFrame and
 * ReadFrameFiles. It then checks the head with ReadPackHead and the sealing rule with
 * CheckFramesSealed, and finally refuses an unfinished pack. PackJsonText writes the same form,
 * and DescribeBase fills in the base fields. CheckPackFits compares a read pack with a target
 * archive and collects conflicts rather than failing on them.
 */
#include "core/modpack/pack.h"

#include <cerrno>
#include <set>

#include <nlohmann/json.hpp>

#include "core/files/json_reader.h"
#include "core/files/sha256.h"
#include "core/wording/naming.h"
#include "core/limits.h"

namespace tessaron::modpack {
namespace {

using Json = nlohmann::json;

constexpr const char* kPackKind = "tessaron-mod-pack";
// Version 2 seals the pack's files and marks a pack being written; version
// 1 packs, which do neither, are still read.
constexpr int kPackVersion = 2;
constexpr int kUnsealedPackVersion = 1;

bool IsDigest(const std::string& text) {
    // Lower-case only, so a digest written in capitals is refused.
    return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// `most` is inclusive, and negative or fractional numbers give nothing.
std::optional<uint64_t> Unsigned(const Json& object, const char* key, uint64_t most) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number_unsigned() || it->get<uint64_t>() > most) return std::nullopt;
    return it->get<uint64_t>();
}

std::optional<std::string> Digest(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string() || !IsDigest(it->get<std::string>())) return std::nullopt;
    return it->get<std::string>();
}

std::optional<ChangeKind> KindNamed(const std::string& name) {
    for (ChangeKind kind : {ChangeKind::Added, ChangeKind::Changed, ChangeKind::Removed})
        if (name == ChangeName(kind)) return kind;
    return std::nullopt;
}

// The frame's name as ExportFileName gives it with nothing before or after.
std::string FrameName(uint32_t entry, uint32_t frame) { return ExportFileName("", entry, frame, ""); }

// A file name of the pack's own folder: nothing that reaches elsewhere.
bool IsPlainFileName(const std::string& name) {
    // No slash and no NUL, and neither "." nor "..", so a name such as "../x" cannot point outside
    // the pack's folder.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// The "files" of a frame: each file's name, size and SHA-256.
std::string ReadFrameFiles(const Json& item, const std::string& frame,
                           std::vector<std::pair<std::string, FileSeal>>& files) {
    const auto list = item.find("files");
    // A frame without "files" is not refused here. CheckFramesSealed decides whether it needs
    // them.
    if (list == item.end()) return {};
    const std::string wanted = "frame " + frame + "'s \"files\" must list the files that bring it, each with its "
                               "\"name\", \"size\" in bytes and \"sha256\"";
    // One or two files, never an empty list.
    if (!list->is_array() || list->empty() || list->size() > 2) return wanted;
    for (const Json& file : *list) {
        if (!file.is_object()) return wanted;
        const auto name = file.find("name");
        const auto size = Unsigned(file, "size", INT64_MAX);
        const auto digest = Digest(file, "sha256");
        if (name == file.end() || !name->is_string() || !IsPlainFileName(name->get<std::string>()) || !size || !digest)
            return wanted;
        files.emplace_back(name->get<std::string>(), FileSeal{*size, *digest});
    }
    return {};
}

// One element of "frames"; empty on success.
std::string ReadFrame(const Json& item, size_t index, FrameChange& change,
                      std::vector<std::pair<std::string, FileSeal>>& files) {
    // Counted from 1 for people, so element 0 is "frame 1".
    const std::string which = "frame " + std::to_string(index + 1) + " of \"frames\"";
    if (!item.is_object()) return which + " is not an object";
    const auto entry = Unsigned(item, "entry", UINT32_MAX);
    // The frame number may be at most 65534, one below the 16-bit block frame count's maximum.
    const auto frame = Unsigned(item, "frame", kMaxBlockFrames - 1);
    if (!entry || !frame)
        return which + " needs an \"entry\" (0 to 4294967295) and a \"frame\" (0 to 65534) number";
    change.Entry = uint32_t(*entry);
    change.Frame = uint32_t(*frame);
    const std::string name = FrameName(change.Entry, change.Frame);
    const auto given = item.find("name");
    // The stated name must be exactly the one derived from the entry and frame numbers, so the two
    // can never disagree.
    if (given == item.end() || !given->is_string() || given->get<std::string>() != name)
        return which + " is entry " + HexNumber(*entry) + ", frame " + HexNumber(*frame) +
               ", so its \"name\" must be \"" + name + "\"";
    const auto kindText = item.find("change");
    const auto kind = kindText != item.end() && kindText->is_string() ? KindNamed(kindText->get<std::string>())
                                                                      : std::nullopt;
    if (!kind) return "frame " + name + " needs a \"change\": \"added\", \"changed\" or \"removed\"";
    change.Kind = *kind;
    if (std::string problem = ReadFrameFiles(item, name, files); !problem.empty()) return problem;
    // A removed frame has nothing to bring, so any file list is refused.
    if (change.Kind == ChangeKind::Removed && !files.empty())
        return "frame " + name + " is removed, so no file brings it and it has no \"files\"";
    const bool hasBase = item.contains("baseSha256");
    if (change.Kind == ChangeKind::Added) {
        // An added frame refuses "baseSha256" even when it holds a valid digest.
        if (hasBase) return "frame " + name + " is added, so it has no base record and no \"baseSha256\"";
        return {};
    }
    const auto digest = Digest(item, "baseSha256");
    if (!digest)
        return "frame " + name + " is " + ChangeName(change.Kind) +
               ", so it needs the \"baseSha256\" of its base record: 64 lower-case hexadecimal digits";
    change.BaseSha256 = *digest;
    return {};
}

// Everything beside the frames, in the order the checks are worded.
std::string ReadPackHead(const Json& json, Pack& pack) {
    if (!json.is_object()) return "it is not a JSON object";
    const auto kind = json.find("kind");
    // A "kind" that is not a string compares unequal and is refused.
    if (kind == json.end() || *kind != kPackKind) return std::string("its \"kind\" is not \"") + kPackKind + "\"";
    const auto version = json.find("version");
    if (version == json.end() || (*version != kPackVersion && *version != kUnsealedPackVersion))
        return "its \"version\" is not " + std::to_string(kUnsealedPackVersion) + " or " +
               std::to_string(kPackVersion) + ", the ones this program reads";
    // Only version 2 is sealed, and only a sealed pack reads "finished".
    pack.Sealed = *version == kPackVersion;
    if (pack.Sealed) {
        const auto finished = json.find("finished");
        if (finished == json.end() || !finished->is_boolean())
            return "it needs \"finished\": true, or false while the pack is being written";
        pack.Finished = finished->get<bool>();
    }
    const auto base = json.find("base");
    // "base" must be an object, and its size may go up to INT64_MAX.
    const auto size = base != json.end() && base->is_object() ? Unsigned(*base, "size", INT64_MAX) : std::nullopt;
    const auto digest = base != json.end() && base->is_object() ? Digest(*base, "sha256") : std::nullopt;
    if (!size || !digest)
        return "its \"base\" needs the base archive's \"size\" in bytes and its \"sha256\": 64 lower-case "
               "hexadecimal digits";
    pack.BaseSize = *size;
    pack.BaseSha256 = *digest;
    const auto frames = json.find("frames");
    if (frames == json.end() || !frames->is_array()) return "it has no \"frames\" list";
    return {};
}

// The elements of "frames", taken one by one as they are read; the first
// one found wrong ends the reading.
class FrameListReader {
public:
    bool Take(const Json& item, size_t index) {
        // Element 0 resets the whole reader, including the frames, files and repeats seen so far.
        if (index == 0) *this = FrameListReader();
        FrameChange change;
        std::vector<std::pair<std::string, FileSeal>> files;
        problem_ = ReadFrame(item, index, change, files);
        // Built even when ReadFrame failed, but only used once the frame is valid.
        const std::string name = FrameName(change.Entry, change.Frame);
        if (problem_.empty() && !seen_.emplace(change.Entry, change.Frame).second)
            problem_ = "frame " + name + " is listed twice";
        for (const auto& [file, seal] : files) {
            if (!problem_.empty()) break;
            // Frames may share a file only if they give it the same size and SHA-256.
            const auto [known, added] = pack_.Files.emplace(file, seal);
            if (!added && known->second != seal)
                problem_ = "frame " + name + " gives " + file + " another size or SHA-256 than an earlier frame";
            pack_.FilesOfFrame[{change.Entry, change.Frame}].push_back(file);
        }
        if (!problem_.empty()) return false;
        pack_.Frames.push_back(std::move(change));
        return true;
    }
    const std::string& Problem() const { return problem_; }
    // The frames read, with their files, into `pack`.
    void TakeFrames(Pack& pack) {
        // Moves everything out of the reader, so TakeFrames is meant to be called once.
        pack.Frames = std::move(pack_.Frames);
        pack.FilesOfFrame = std::move(pack_.FilesOfFrame);
        pack.Files = std::move(pack_.Files);
    }

private:
    Pack pack_;
    std::set<std::pair<uint32_t, uint32_t>> seen_;
    std::string problem_;
};

// A sealed pack names the files of every frame it brings; an unsealed one
// names none.
std::string CheckFramesSealed(const Pack& pack) {
    for (const FrameChange& change : pack.Frames) {
        // Removed frames bring no files, and ReadFrame already refused any they listed.
        if (change.Kind == ChangeKind::Removed) continue;
        const bool sealed = pack.FilesOfFrame.contains({change.Entry, change.Frame});
        const std::string name = FrameName(change.Entry, change.Frame);
        if (pack.Sealed && !sealed)
            return "frame " + name + " is " + ChangeName(change.Kind) + ", so it needs the \"files\" that bring it";
        if (!pack.Sealed && sealed)
            return "frame " + name + " lists \"files\", which a pack of version " +
                   std::to_string(kUnsealedPackVersion) + " does not have";
    }
    return {};
}

}  // namespace

bool DescribeBase(const TArchive& base, Pack& pack) {
    const int64_t length = base.File().Length();
    // The digest covers the whole base file, and a failed length or digest gives false.
    const std::optional<std::string> digest = Sha256OfFile(base.File());
    if (length < 0 || !digest) return false;
    pack.BaseSize = uint64_t(length);
    pack.BaseSha256 = *digest;
    return true;
}

std::string PackJsonText(const Pack& pack) {
    nlohmann::ordered_json frames = nlohmann::ordered_json::array();
    const std::vector<FrameChange> none;  // an unfinished pack lists no frame yet
    // An unfinished pack is written with an empty "frames" list, so a stopped export leaves only
    // the head.
    for (const FrameChange& change : pack.Finished ? pack.Frames : none) {
        nlohmann::ordered_json frame = {{"entry", change.Entry},
                                        {"frame", change.Frame},
                                        {"name", FrameName(change.Entry, change.Frame)},
                                        {"change", ChangeName(change.Kind)}};
        // Added frames omit "baseSha256", just as ReadFrame requires.
        if (change.Kind != ChangeKind::Added) frame["baseSha256"] = change.BaseSha256;
        if (const auto files = pack.FilesOfFrame.find({change.Entry, change.Frame});
            files != pack.FilesOfFrame.end()) {
            nlohmann::ordered_json list = nlohmann::ordered_json::array();
            for (const std::string& name : files->second) {
                // Every file a frame lists must be in Files, or at() throws std::out_of_range.
                const FileSeal& seal = pack.Files.at(name);
                list.push_back({{"name", name}, {"size", seal.Size}, {"sha256", seal.Sha256}});
            }
            frame["files"] = std::move(list);
        }
        frames.push_back(std::move(frame));
    }
    // Version 1 and no "finished" unless the pack is sealed, which matches what ReadPackHead
    // accepts.
    nlohmann::ordered_json json = {{"kind", kPackKind}, {"version", kUnsealedPackVersion}};
    if (pack.Sealed) {
        json["version"] = kPackVersion;
        json["finished"] = pack.Finished;
    }
    json["base"] = {{"size", pack.BaseSize}, {"sha256", pack.BaseSha256}};
    json["frames"] = std::move(frames);
    // Indented by two spaces, with a final newline.
    return json.dump(2) + "\n";
}

std::optional<Pack> ReadPack(const JsonInput& input, std::string& problem) {
    FrameListReader frames;
    const JsonLimits limits{kMaxPackFile, kMaxPackJsonDepth, kMaxJsonValuesHeld};
    const JsonRead read =
        ReadJson(input, limits, "frames", [&](const Json& item, size_t index) { return frames.Take(item, index); });
    Pack pack;
    problem = RefusalText(read, limits, std::string("a ") + kPackFileName);
    // The prefix makes the message read "not a mod pack: it is ..." for input that is not JSON.
    if (read.Refusal == JsonRefusal::NotJson) problem = "it is " + problem;
    // A frame's problem, found while streaming, comes before any problem in the head.
    if (problem.empty()) problem = frames.Problem();
    if (problem.empty()) problem = ReadPackHead(read.Root, pack);
    if (problem.empty()) {
        frames.TakeFrames(pack);
        problem = CheckFramesSealed(pack);
    }
    if (!problem.empty()) {
        problem = "not a mod pack: " + problem;
        return std::nullopt;
    }
    // Checked only after everything else holds, so a malformed pack is reported as malformed
    // rather than as unfinished.
    if (!pack.Finished) {
        problem = "the pack is unfinished: the export making it was stopped before it wrote all its files "
                  "(export the pack again)";
        return std::nullopt;
    }
    return pack;
}

bool CheckPackFits(const Pack& pack, const TArchive& target, PackFit& fit, std::string& problem) {
    fit = PackFit{};
    const int64_t length = target.File().Length();
    if (length < 0) {
        problem = Unreadable(errno);
        return false;
    }
    // The file is hashed only when its length matches. Any other length leaves IsBase false
    // without reading the file.
    if (uint64_t(length) == pack.BaseSize) {
        const std::optional<std::string> digest = Sha256OfFile(target.File());
        if (!digest) {
            problem = Unreadable(errno);
            return false;
        }
        fit.IsBase = *digest == pack.BaseSha256;
    }
    const RecordReader records(target);
    std::vector<uint8_t> record;
    for (const FrameChange& change : pack.Frames) {
        // Removed frames are not checked against the target at all.
        if (change.Kind == ChangeKind::Removed) continue;
        const std::string name = FrameRowName(change.Entry, change.Frame);
        switch (records.Read(change.Entry, change.Frame, record)) {
            case RecordReader::Result::Unreadable:
                problem = "frame " + name + " " + Unreadable(errno);
                return false;
            case RecordReader::Result::Missing:
                // An added frame missing from the target is what the pack expects. A changed frame
                // missing from it is a conflict.
                if (change.Kind == ChangeKind::Changed)
                    fit.Conflicts.push_back(name + " (changed by the pack, but missing here)");
                break;
            case RecordReader::Result::Read:
                if (change.Kind == ChangeKind::Added)
                    fit.Conflicts.push_back(name + " (added by the pack, but already here)");
                else if (Sha256Hex(record) != change.BaseSha256)
                    fit.Conflicts.push_back(name + " (changed by the pack from another record than this)");
                break;
        }
    }
    // Conflicts do not fail the check; the caller reads them from `fit`.
    return true;
}

}  // namespace tessaron::modpack
