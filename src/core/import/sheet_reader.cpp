/*
 * Checks a sheet description's JSON against its picture and turns it into frame rectangles.
 * ReadSheet streams the "frames" list through FrameListReader, and each element is checked by
 * ReadFrame as it arrives. Only after the whole list has been read are the root's "entry", the
 * presence of the list and the imageSha256 size pairing checked. CutFrame then copies one checked
 * rectangle's pixels out of the sheet, relying on ReadSheet's bounds checks.
 */
#include "core/import/sheet_reader.h"

#include <cstring>
#include <set>

#include <nlohmann/json.hpp>

namespace tessaron::import {
namespace {

using Json = nlohmann::json;

// The unsigned 32-bit number at `key`, or nothing when it is missing or not one.
std::optional<uint32_t> Number(const Json& object, const char* key) {
    const auto it = object.find(key);
    // Negative and fractional numbers are not unsigned in JSON terms and are refused. Values past
    // 32 bits are refused too: 4294967296 gives nothing.
    if (it == object.end() || !it->is_number_unsigned() || it->get<uint64_t>() > UINT32_MAX) return std::nullopt;
    return it->get<uint32_t>();
}

// Says what stands where a number belongs ("the string \"35\"").
std::string WhatIsAt(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end()) return "missing";
    if (it->is_string()) return "the string " + it->dump();
    // Reached for numbers Number refused, such as -1, 2.5 or 4294967296.
    if (it->is_number()) return it->dump() + ", not a whole number from 0 to 4294967295";
    return std::string("a JSON ") + it->type_name() + ", not a number";
}

// The frame's "width" and "height", when given, must be its rectangle's
// size; a frame without pixels (0 by N) has an empty rectangle.
std::string CheckDeclaredSize(const Json& item, uint32_t w, uint32_t h, const std::string& which) {
    for (const char* key : {"width", "height"})
        if (item.contains(key) && !Number(item, key))
            return which + "'s \"" + key + "\" must be a number: it is " + WhatIsAt(item, key);
    // The loop above made sure any present key is a valid number, so these dereferences hold. A
    // missing key takes the rectangle's side, so it cannot disagree.
    const uint32_t width = item.contains("width") ? *Number(item, "width") : w;
    const uint32_t height = item.contains("height") ? *Number(item, "height") : h;
    // Either side being 0 makes the whole thing empty. A rect of 0 by 5 declared as 0 by 5 passes,
    // and one declared as 3 by 4 does not. A rect of 3 by 4 must be declared exactly 3 by 4.
    const bool emptyRect = w == 0 || h == 0, emptyFrame = width == 0 || height == 0;
    if (emptyRect && emptyFrame) return {};
    if (!emptyRect && width == w && height == h) return {};
    return which + "'s \"width\" and \"height\" say " + std::to_string(width) + " by " + std::to_string(height) +
           " pixels, but its \"rect\" is " + std::to_string(w) + " by " + std::to_string(h);
}

std::string ReadWords(const Json& item, std::optional<HeaderWords>& words) {
    const auto it = item.find("headerWords");
    if (it == item.end()) return {};
    const auto w0 = Number(*it, "word0"), w1 = Number(*it, "word1"), w5 = Number(*it, "word5"),
               w6 = Number(*it, "word6");
    // A missing "headerWords" leaves `words` untouched. When it is present, all four words must be
    // valid or none is kept.
    if (!it->is_object() || !w0 || !w1 || !w5 || !w6)
        return "\"headerWords\" needs \"word0\", \"word1\", \"word5\" and \"word6\", each a number from 0 to 4294967295";
    words = HeaderWords{*w0, *w1, *w5, *w6};
    return {};
}

std::string ReadFrame(const Json& item, const SourceImage& sheet, SheetFrame& frame) {
    const auto number = Number(item, "frame");
    // The frame number is read before the object test. find on a non-object finds nothing, so both
    // cases give the same message.
    if (!item.is_object() || !number) return "every frame needs a \"frame\" number";
    // Stored before the other checks so that every later message can name the frame.
    frame.Frame = *number;
    const std::string which = "frame " + std::to_string(*number);
    const auto rect = item.find("rect");
    if (rect == item.end() || !rect->is_object()) return which + " has no \"rect\"";
    for (const char* key : {"x", "y", "w", "h"})
        if (!Number(*rect, key))
            return which + "'s \"rect\" needs \"" + key + "\" as a number: it is " + WhatIsAt(*rect, key);
    const uint32_t x = *Number(*rect, "x"), y = *Number(*rect, "y"), w = *Number(*rect, "w"), h = *Number(*rect, "h");
    if (std::string problem = CheckDeclaredSize(item, w, h, which); !problem.empty()) return problem;
    if (std::string problem = ReadWords(item, frame.Words); !problem.empty()) return which + ": " + problem;
    // A frame without pixels keeps X, Y, Width and Height at 0 and skips the bounds and size
    // checks. Its header words have already been read.
    if (w == 0 || h == 0) return {};  // a frame without pixels
    // The sums are done in 64 bits. In 32 bits, x = 4294967295 with w = 2 would wrap to 1 and
    // pass.
    if (uint64_t(x) + w > sheet.Width || uint64_t(y) + h > sheet.Height)
        return which + "'s rectangle (" + std::to_string(w) + " by " + std::to_string(h) + " at " +
               std::to_string(x) + "," + std::to_string(y) + ") reaches outside the sheet of " +
               std::to_string(sheet.Width) + " by " + std::to_string(sheet.Height) + " pixels";
    // Checked against SizeLimits{}, only once the rectangle is known to lie inside the sheet.
    if (std::string problem = CheckSize(w, h, SizeLimits{}); !problem.empty())
        return which + "'s rectangle is too large: " + problem;
    frame.X = x;
    frame.Y = y;
    frame.Width = w;
    frame.Height = h;
    return {};
}

// The elements of "frames", taken one by one as they are read; the first
// one found wrong ends the reading.
class FrameListReader {
public:
    FrameListReader(const SourceImage& sheet, std::vector<SheetFrame>& frames) : sheet_(sheet), frames_(frames) {}

    bool Take(const Json& item, size_t index) {
        // Element 0 clears anything held from an earlier list, so a list that begins again starts
        // empty.
        if (index == 0) {
            frames_.clear();
            listed_.clear();
        }
        SheetFrame frame;
        problem_ = ReadFrame(item, sheet_, frame);
        // Repeats are only looked for once the frame itself is valid.
        if (problem_.empty() && !listed_.insert(frame.Frame).second)
            problem_ = "frame " + std::to_string(frame.Frame) + " is listed twice";
        if (!problem_.empty()) return false;
        frames_.push_back(std::move(frame));
        return true;
    }
    const std::string& Problem() const { return problem_; }

private:
    const SourceImage& sheet_;
    std::vector<SheetFrame>& frames_;
    std::set<uint32_t> listed_;
    std::string problem_;
};

// A description that names the picture it was written with belongs to a
// picture of its size: a paint program keeps the size, but the picture of
// a later export beside an earlier description (an export stopped between
// the two files) would have its frames cut in the wrong places.
std::string CheckPaired(const Json& root, const SourceImage& sheet) {
    // A description without "imageSha256" skips the pairing. Only the stated size is compared
    // here, not the digest.
    if (!root.contains("imageSha256")) return {};
    const auto width = Number(root, "width"), height = Number(root, "height");
    if (!width || !height)
        return "it names the picture it was written with, so it needs the sheet's \"width\" and \"height\" as "
               "numbers";
    if (*width == sheet.Width && *height == sheet.Height) return {};
    return "it describes a sheet of " + std::to_string(*width) + " by " + std::to_string(*height) +
           " pixels, but its picture is " + std::to_string(sheet.Width) + " by " + std::to_string(sheet.Height) +
           ": the two are not a pair (was an export stopped between them?); export the block again";
}

}  // namespace

std::string ReadSheet(const JsonInput& json, const SourceImage& sheet, uint32_t entry,
                      std::vector<SheetFrame>& frames) {
    // Cleared so that frames from an earlier call never mix with these.
    frames.clear();
    FrameListReader list(sheet, frames);
    const JsonLimits limits{kMaxSheetJsonBytes, kMaxSheetJsonDepth, kMaxJsonValuesHeld};
    const JsonRead read =
        ReadJson(json, limits, "frames", [&](const Json& item, size_t index) { return list.Take(item, index); });
    // A refusal for size, depth, value count or malformed JSON comes before any frame's problem.
    if (std::string problem = RefusalText(read, limits, "a sheet description"); !problem.empty()) return problem;
    if (!list.Problem().empty()) return list.Problem();
    const Json& root = read.Root;
    if (!root.is_object()) return "not a sheet description: a JSON object with \"frames\" is expected";
    // "entry" is optional, but when present it must be a valid number equal to `entry`.
    if (root.contains("entry")) {
        const auto stated = Number(root, "entry");
        if (!stated || *stated != entry)
            return "its \"entry\" does not match its name (entry " + std::to_string(entry) + ")";
    }
    const auto listed = root.find("frames");
    // A root without a "frames" list never called Take, so this check is the one that catches it.
    if (listed == root.end() || !listed->is_array()) return "not a sheet description: it has no \"frames\" list";
    return CheckPaired(root, sheet);
}

SourceImage CutFrame(const SourceImage& sheet, const SheetFrame& where) {
    SourceImage frame;
    frame.Width = where.Width;
    frame.Height = where.Height;
    frame.Indexed = sheet.Indexed;
    frame.Palette = sheet.Palette;
    // A frame without pixels carries no pixel bytes, but it still gets the sheet's palette and
    // indexing.
    if (where.Width == 0 || where.Height == 0) {
        frame.Width = frame.Height = 0;
        return frame;
    }
    const size_t bytes = sheet.Indexed ? 1 : 4;
    // One byte a pixel when indexed, four otherwise: a 3 by 2 colour frame takes 24 bytes.
    frame.Pixels.resize(size_t(where.Width) * where.Height * bytes);
    for (uint32_t row = 0; row < where.Height; ++row)
        std::memcpy(frame.Pixels.data() + size_t(row) * where.Width * bytes,
                    sheet.Pixels.data() + ((size_t(where.Y) + row) * sheet.Width + where.X) * bytes,
                    size_t(where.Width) * bytes);
    return frame;
}

}  // namespace tessaron::import
