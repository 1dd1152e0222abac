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
    if (it == object.end() || !it->is_number_unsigned() || it->get<uint64_t>() > UINT32_MAX) return std::nullopt;
    return it->get<uint32_t>();
}

SourceImage Cut(const SourceImage& sheet, uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
    SourceImage frame;
    frame.Width = w;
    frame.Height = h;
    frame.Indexed = sheet.Indexed;
    frame.Palette = sheet.Palette;
    const size_t bytes = sheet.Indexed ? 1 : 4;
    frame.Pixels.resize(size_t(w) * h * bytes);
    for (uint32_t row = 0; row < h; ++row)
        std::memcpy(frame.Pixels.data() + size_t(row) * w * bytes,
                    sheet.Pixels.data() + ((size_t(y) + row) * sheet.Width + x) * bytes, size_t(w) * bytes);
    return frame;
}

std::string ReadWords(const Json& item, std::optional<writer::HeaderWords>& words) {
    const auto it = item.find("headerWords");
    if (it == item.end()) return {};
    const auto w0 = Number(*it, "word0"), w1 = Number(*it, "word1"), w5 = Number(*it, "word5"),
               w6 = Number(*it, "word6");
    if (!it->is_object() || !w0 || !w1 || !w5 || !w6)
        return "\"headerWords\" needs \"word0\", \"word1\", \"word5\" and \"word6\", each a number from 0 to 4294967295";
    words = writer::HeaderWords{*w0, *w1, *w5, *w6};
    return {};
}

std::string ReadFrame(const Json& item, const SourceImage& sheet, SheetFrame& frame) {
    const auto number = Number(item, "frame");
    if (!item.is_object() || !number) return "every frame needs a \"frame\" number";
    frame.Frame = *number;
    const std::string which = "frame " + std::to_string(*number);
    const auto rect = item.find("rect");
    if (rect == item.end() || !rect->is_object()) return which + " has no \"rect\"";
    const auto x = Number(*rect, "x"), y = Number(*rect, "y"), w = Number(*rect, "w"), h = Number(*rect, "h");
    if (!x || !y || !w || !h) return which + "'s \"rect\" needs \"x\", \"y\", \"w\" and \"h\", each a number";
    if (std::string problem = ReadWords(item, frame.Words); !problem.empty()) return which + ": " + problem;
    frame.Image.Indexed = sheet.Indexed;
    if (*w == 0 || *h == 0) return {};  // a frame without pixels
    if (uint64_t(*x) + *w > sheet.Width || uint64_t(*y) + *h > sheet.Height)
        return which + "'s rectangle (" + std::to_string(*w) + " by " + std::to_string(*h) + " at " +
               std::to_string(*x) + "," + std::to_string(*y) + ") reaches outside the sheet of " +
               std::to_string(sheet.Width) + " by " + std::to_string(sheet.Height) + " pixels";
    if (std::string problem = CheckSize(*w, *h, SizeLimits{}); !problem.empty())
        return which + "'s rectangle is too large: " + problem;
    frame.Image = Cut(sheet, *x, *y, *w, *h);
    return {};
}

}  // namespace

std::string ReadSheet(std::string_view json, const SourceImage& sheet, uint32_t entry,
                      std::vector<SheetFrame>& frames) {
    frames.clear();
    const Json root = Json::parse(json, nullptr, /*allow_exceptions=*/false);
    if (root.is_discarded()) return "not valid JSON";
    if (!root.is_object()) return "not a sheet description: a JSON object with \"frames\" is expected";
    if (root.contains("entry")) {
        const auto stated = Number(root, "entry");
        if (!stated || *stated != entry)
            return "its \"entry\" does not match its name (entry " + std::to_string(entry) + ")";
    }
    const auto list = root.find("frames");
    if (list == root.end() || !list->is_array()) return "not a sheet description: it has no \"frames\" list";
    std::set<uint32_t> listed;
    for (const Json& item : *list) {
        SheetFrame frame;
        if (std::string problem = ReadFrame(item, sheet, frame); !problem.empty()) return problem;
        if (!listed.insert(frame.Frame).second) return "frame " + std::to_string(frame.Frame) + " is listed twice";
        frames.push_back(std::move(frame));
    }
    return {};
}

}  // namespace tessaron::import
