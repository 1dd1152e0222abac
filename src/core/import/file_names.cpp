/*
 * Reads an export file name back as its kind, entry and frame. The extension after the last dot
 * chooses the kind, and the stem is either one hexadecimal number for a sheet or two numbers split
 * at the first underscore for a frame.
 */
#include "core/import/file_names.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace tessaron::import {
namespace {

std::optional<uint32_t> HexNumber(const std::string& digits) {
    // A stem of 3 to 8 hex digits always fits in uint32_t, so from_chars needs no check here;
    // "01a" gives 26.
    if (digits.size() < 3 || digits.size() > 8) return std::nullopt;
    if (!std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isxdigit(c); }))
        return std::nullopt;
    uint32_t value = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    return value;
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

}  // namespace

std::optional<NamedFile> ParseImportName(const std::string& name) {
    const auto dot = name.rfind('.');
    if (dot == std::string::npos) return std::nullopt;
    const std::string stem = name.substr(0, dot);
    const std::string extension = Lower(name.substr(dot + 1));

    // Only the first underscore splits the stem. For "01a_005_1.png" the frame part is "005_1",
    // which fails the hexadecimal check.
    const auto underscore = stem.find('_');
    if (underscore == std::string::npos) {
        const auto entry = HexNumber(stem);
        if (!entry) return std::nullopt;
        if (extension == "png") return NamedFile{FileKind::SheetImage, *entry, 0};
        if (extension == "json") return NamedFile{FileKind::SheetJson, *entry, 0};
        return std::nullopt;
    }
    const auto entry = HexNumber(stem.substr(0, underscore));
    const auto frame = HexNumber(stem.substr(underscore + 1));
    if (!entry || !frame) return std::nullopt;
    if (extension == "bmp") return NamedFile{FileKind::Bmp, *entry, *frame};
    if (extension == "png") return NamedFile{FileKind::Png, *entry, *frame};
    if (extension == "res") return NamedFile{FileKind::Record, *entry, *frame};
    return std::nullopt;
}

}  // namespace tessaron::import
