/*
 * Checks a pack.json against the archive an import writes into, then tracks which listed frames
 * the folder's files bring. Start must run first: it reads the pack, keeps its file seals for
 * SealOf, and fills listed_ with every added or changed frame. Each frame a folder file brings
 * then goes through Brings, which records it in brought_. Finish runs last and reports any listed
 * frame that was never brought. Every message that names frames builds its list through NameList.
 */
#include "core/modpack/pack_check.h"

#include <algorithm>

#include "core/wording/counts.h"
#include "core/wording/naming.h"

namespace tessaron::modpack {
namespace {

std::string Frames(size_t n) { return Plural(n, "frame"); }

// Gives an empty string when the pack removes nothing, so Start then adds no notice.
std::string RemovedNotice(const Pack& pack) {
    std::vector<std::string> removed;
    for (const FrameChange& change : pack.Frames)
        if (change.Kind == ChangeKind::Removed) removed.push_back(FrameRowName(change.Entry, change.Frame));
    if (removed.empty()) return {};
    return std::string(kPackFileName) + ": the mod removed " + Frames(removed.size()) + " (" + NameList(removed) + "), which " +
           (removed.size() == 1 ? "stays" : "stay") + " in the archive: an import cannot remove frames";
}

}  // namespace

// Gives an empty string for no names. When there are more than kNamesShown names, the first
// kNamesShown are followed by ", ...".
std::string NameList(const std::vector<std::string>& names) {
    std::string text;
    for (size_t i = 0; i < std::min(names.size(), kNamesShown); ++i) text += (i > 0 ? ", " : "") + names[i];
    if (names.size() > kNamesShown) text += ", ...";
    return text;
}

std::string PackCheck::Start(const JsonInput& text, const TArchive& target, bool force,
                             std::vector<std::string>& notices) {
    std::string problem;
    const std::optional<Pack> pack = ReadPack(text, problem);
    if (!pack) return problem;
    // Copied here so that Sealed and SealOf still answer after the Pack read here is gone. An
    // unsealed pack leaves files_ empty, so SealOf gives null for every name.
    sealed_ = pack->Sealed;
    files_ = pack->Files;
    if (!sealed_)
        notices.push_back(std::string(kPackFileName) +
                          ": made by an earlier version, it lists no sizes or checksums of its files, so they "
                          "are not checked");
    // Removed frames stay out of listed_, because no file brings them and Finish would otherwise
    // report them as missing.
    for (const FrameChange& change : pack->Frames)
        if (change.Kind != ChangeKind::Removed) listed_.emplace(change.Entry, change.Frame);
    PackFit fit;
    if (!CheckPackFits(*pack, target, fit, problem)) return "the archive it is put on: " + problem;
    const std::string conflicts = NameList(fit.Conflicts);
    // If the archive matches the base by size and digest yet frames still conflict, the pack
    // contradicts itself, and force cannot override that.
    if (fit.IsBase && !fit.Conflicts.empty())
        return "the pack is damaged: this archive is its base by size and SHA-256, yet " +
               Frames(fit.Conflicts.size()) + (fit.Conflicts.size() == 1 ? " does" : " do") +
               " not match what pack.json says of them: " + conflicts;
    // Force only lets conflicts through when the archive is not the pack's base.
    if (!fit.Conflicts.empty() && !force)
        return "the pack was made from another archive, and " + Frames(fit.Conflicts.size()) +
               " it brings " + (fit.Conflicts.size() == 1 ? "differs" : "differ") + " from that base here: " + conflicts +
               "; nothing written (--force applies the pack all the same)";
    if (!fit.Conflicts.empty())
        notices.push_back(std::string(kPackFileName) + ": applied with --force over " +
                          Frames(fit.Conflicts.size()) + (fit.Conflicts.size() == 1 ? " that differs" : " that differ") + " from the pack's base: " + conflicts);
    else if (!fit.IsBase)
        notices.push_back(std::string(kPackFileName) +
                          ": this archive is not the one the pack was made from, but every frame the pack "
                          "brings fits it");
    if (std::string removed = RemovedNotice(*pack); !removed.empty()) notices.push_back(removed);
    return {};
}

bool PackCheck::Brings(uint32_t entry, uint32_t frame) {
    // A frame the pack does not list is not recorded. A frame brought twice is kept once, because
    // brought_ is a set.
    if (!listed_.contains({entry, frame})) return false;
    brought_.emplace(entry, frame);
    return true;
}

const FileSeal* PackCheck::SealOf(const std::string& name) const {
    const auto it = files_.find(name);
    return it == files_.end() ? nullptr : &it->second;
}

// Reports listed_ minus brought_, in the sets' order: by entry, then by frame.
std::string PackCheck::Finish() const {
    std::vector<std::string> missing;
    for (const auto& [entry, frame] : listed_)
        if (!brought_.contains({entry, frame})) missing.push_back(FrameRowName(entry, frame));
    if (missing.empty()) return {};
    return "it lists " + Frames(missing.size()) + " as added or changed that no file of the folder brings: " +
           NameList(missing);
}

}  // namespace tessaron::modpack
