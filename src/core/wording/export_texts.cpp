/*
 * Builds the message lines of an export: labels for frames and blocks, why something was skipped
 * or not written, the closing totals, and why a --block or --frame choice matched nothing. Each
 * function only joins text from its arguments, using the shared helpers for plurals, sizes,
 * durations and hexadecimal entry numbers.
 */
#include "core/wording/export_texts.h"

#include "core/limits.h"
#include "core/wording/counts.h"
#include "core/wording/fault.h"
#include "core/wording/naming.h"

namespace tessaron {
namespace {

std::string BaseName(const std::string& path) {
    // Only the part after the last '/' is kept. A path with no slash is returned whole, and one
    // ending in '/' gives an empty name.
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool EndsWith(const std::string& text, const std::string& end) {
    // The size check comes first so that the compare offset cannot wrap below zero.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

std::string FrameLabel(uint32_t entry, uint32_t frame, const std::string& file) {
    return "frame " + FrameRowName(entry, frame) + " (" + BaseName(file) + ")";
}

std::string FrameSkippedLine(uint32_t entry, uint32_t frame, const std::string& file, const std::string& reason) {
    return FrameLabel(entry, frame, file) + " skipped: " + reason;
}

std::string BlockSkippedLine(uint32_t entry, const std::string& reason) {
    return "block of entry " + HexNumber(entry) + " skipped: " + reason;
}

std::string FrameWithoutPixelsLine(uint32_t entry, uint32_t frame, const std::string& file, uint32_t width,
                                   uint32_t height, bool written) {
    const std::string size = std::to_string(width) + " by " + std::to_string(height) + " pixels";
    // `written` chooses between the two wordings; the size text, such as "0 by 7 pixels", appears
    // in both.
    if (written) return FrameLabel(entry, frame, file) + ": " + size + ": written as an empty file";
    return FrameLabel(entry, frame, file) + " not written: it is " + size + ", and a PNG cannot be empty";
}

std::string BlockWithoutFilesLine(uint32_t entry, const std::string& file, const std::string& why) {
    // The check is a case-sensitive suffix: "walk.gif" gives "no animation", while "walk.GIF" and
    // "walk.png" give "no sheet". A bare ".gif" is not longer than 4 characters, so it also gives
    // "no sheet".
    const bool animation = file.size() > 4 && EndsWith(file, ".gif");
    return std::string(animation ? "no animation" : "no sheet") + " for entry " + HexNumber(entry) + " (" +
           BaseName(file) + "): " + why;
}

std::string ExportSummaryLine(uint64_t written, uint64_t bytes, const std::string& folder, double seconds) {
    return Plural(written, "file") + " written to " + folder + " (" + SizeText(bytes) + ") in " + SecondsText(seconds);
}

std::string ExportShortfallLine(uint64_t written, uint64_t skipped, bool writeFailed, bool interrupted,
                                uint64_t blocksSkipped) {
    // Parts come in a fixed order, and zero counts are left out: 3 written, 2 skipped and
    // interrupted gives "3 files written, 2 frames skipped; interrupted".
    std::string line = Plural(written, "file") + " written";
    if (skipped) line += ", " + Plural(skipped, "frame") + " skipped";
    if (blocksSkipped) line += ", " + Plural(blocksSkipped, "block") + " skipped";
    if (writeFailed) line += "; stopped at a file that could not be written";
    if (interrupted) line += "; interrupted";
    return line;
}

namespace {

// "3 entries (0x0 to 0x2)".
std::string EntriesText(uint32_t entryCount) {
    return std::to_string(entryCount) + (entryCount == 1 ? " entry" : " entries") +
           (entryCount ? " (0x0 to " + HexNumber(entryCount - 1) + ")" : "");
}

}  // namespace

std::string NoBlockReason(const std::string& listText, uint32_t entryCount, std::optional<uint32_t> single,
                          bool namesAnEntry) {
    const std::string head = "no block matched --block " + listText + ": ";
    const std::string entries = EntriesText(entryCount);
    if (single) {
        // A single entry within the archive's range is worded as empty; one beyond it is worded as
        // missing, followed by the entries the archive has.
        if (*single < entryCount) return head + "entry " + HexNumber(*single) + " is empty";
        return head + "the archive has no entry " + HexNumber(*single) + ", it has " + entries;
    }
    if (namesAnEntry) return head + "the entries listed are empty";
    return head + "the archive has " + entries;
}

std::string MissingEntryWarning(uint32_t entry, uint32_t entryCount) {
    return "--block names entry " + HexNumber(entry) +
           (entry < entryCount ? ", which is empty"
                               : ", which the archive does not have: it has " + EntriesText(entryCount));
}

std::string NoFrameReason(const NoFrameFacts& facts) {
    const std::string head = "no frame matched: ";
    // The checks run from the coarsest cause down, so each reason holds only when the ones before
    // it did not: no blocks, then no frames, then no frame matching --frame, and only then tiny
    // frames.
    if (facts.Blocks == 0) return head + "the archive has no blocks";
    if (facts.Frames == 0)
        return head + (facts.Blocks == 1 ? "the block of entry " + HexNumber(facts.Entry) + " has no frames"
                                         : "the " + std::to_string(facts.Blocks) + " blocks chosen have no frames");
    if (facts.FramesChosen == 0) return head + "no block chosen has a frame in --frame " + facts.FrameList;
    return head + "the frames chosen are tiny (" + std::to_string(TinySpriteMaxSize) + " bytes or fewer; " +
           facts.ShowTinyHint + " takes them)";
}

std::string DelayOutOfRange() {
    // The range is taken from kMinDelayMs and kMaxDelayMs, so the message follows any change to
    // those limits.
    return "not a whole number from " + std::to_string(kMinDelayMs) + " to " + std::to_string(kMaxDelayMs);
}

std::string CannotCreateFolderLine(const std::string& folder, const std::string& reason) {
    return "cannot create folder " + folder + ": " + reason;
}

}  // namespace tessaron
