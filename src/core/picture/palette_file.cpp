/*
 * Turns a 256-entry palette into GIMP, JASC or raw bytes and reads such bytes back. Writing picks
 * the format from the file name's extension, while ParsePaletteFile judges it by the content: a
 * GIMP or JASC header sends the text through TextLines to the matching parser, and both parsers
 * share ParseColourLines. Anything else is judged as a raw table by its size. Every failure comes
 * back as a PaletteRead that holds the path and a one-line reason but no palette; ReadPaletteFile
 * first checks the file itself (existence, folder, size) and then parses it.
 */
#include "core/picture/palette_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/files/file_lock.h"
#include "core/files/safe_write.h"
#include "core/limits.h"

namespace tessaron {

namespace {

constexpr size_t kColours = 256;
constexpr size_t kRawSize = 3 * kColours;
constexpr size_t kActSize = kRawSize + 4;  // Photoshop: a count and a transparent index follow

// Returns the extension with its dot, lowered, e.g. "/a/Pal.GPL" gives ".gpl". A dot before the
// last slash belongs to a folder name, so "/x.d/pal" gives an empty string.
std::string LowerExtension(const std::string& path) {
    const auto slash = path.rfind('/');
    const auto dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string ext = path.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}

void Append(std::vector<uint8_t>& out, const std::string& text) { out.insert(out.end(), text.begin(), text.end()); }

// Formats the entry's red, green and blue, in that order, with a printf format the caller passes,
// such as "%u %u %u\r\n".
std::string ColourLine(const TPaletteEntry& e, const char* format) {
    char line[64];
    std::snprintf(line, sizeof line, format, e.Red, e.Green, e.Blue);
    return line;
}

// The GIMP colour name of index k: two upper-case hex digits, e.g. "0x07", with " background"
// added for BackgroundIndex so that colour stands out in a paint program.
std::string IndexName(size_t k) {
    char name[32];
    std::snprintf(name, sizeof name, "0x%02zX%s", k, k == BackgroundIndex ? " background" : "");
    return name;
}

// The text lines of a file, without their line ends (LF or CR LF).
std::vector<std::string> TextLines(std::span<const uint8_t> bytes) {
    // Starts with one empty line so the first bytes have somewhere to go; each LF closes the
    // current line, dropping a CR just before it, and opens the next. Example: "a\r\nb\n" gives
    // "a", "b" and an empty last line, which the final check removes. No bytes give no lines.
    std::vector<std::string> lines(1);
    for (uint8_t b : bytes) {
        if (b == '\n') {
            if (!lines.back().empty() && lines.back().back() == '\r') lines.back().pop_back();
            lines.emplace_back();
        } else {
            lines.back() += char(b);
        }
    }
    // Only an empty last line is dropped, so a file that ends in a line end gains no blank line,
    // while blank lines inside are kept and the line numbers in messages stay true.
    if (lines.back().empty()) lines.pop_back();
    return lines;
}

std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// Reads "R G B" (anything may follow, e.g. a name) into `colour`; on a
// fault, `why` says what is wrong with the line.
bool ParseColourLine(const std::string& line, TPaletteEntry& colour, std::string& why) {
    unsigned values[3];
    const char* at = line.c_str();
    // For each value: skip blanks, demand a digit, then read digits only while the value is at
    // most 255, so a long digit run cannot overflow; "300" reads as 300 and is refused.
    for (unsigned& v : values) {
        while (*at == ' ' || *at == '\t') ++at;
        if (*at < '0' || *at > '9') {
            why = "\"" + Trimmed(line) + "\" is not a colour of three numbers";
            return false;
        }
        unsigned long value = 0;
        while (*at >= '0' && *at <= '9' && value <= 255) value = value * 10 + unsigned(*at++ - '0');
        if (value > 255) {
            why = "\"" + Trimmed(line) + "\" holds a value above 255";
            return false;
        }
        v = unsigned(value);
    }
    // After the third number only the end or a blank may follow, so "1 2 3x" is refused while "1 2
    // 3 name" is taken.
    if (*at != '\0' && *at != ' ' && *at != '\t') {
        why = "\"" + Trimmed(line) + "\" is not a colour of three numbers";
        return false;
    }
    colour = TPaletteEntry{uint8_t(values[0]), uint8_t(values[1]), uint8_t(values[2]), 0};
    return true;
}

std::string CountReason(size_t count) {
    return "it holds " + std::to_string(count) + " colours, not 256";
}

TLogPalette EmptyPalette() {
    TLogPalette palette{};
    palette.Version = 0x0300;
    palette.NumEntries = kColours;
    return palette;
}

// Colour lines until the end, blank lines and '#' comments left out.
bool ParseColourLines(const std::vector<std::string>& lines, size_t first, TLogPalette& palette, std::string& why) {
    size_t count = 0;
    for (size_t i = first; i < lines.size(); ++i) {
        const std::string line = Trimmed(lines[i]);
        if (line.empty() || line[0] == '#') continue;
        TPaletteEntry colour;
        if (!ParseColourLine(line, colour, why)) {
            // i indexes lines from the file's first line, so i + 1 is the line number the user
            // sees in an editor.
            why = "line " + std::to_string(i + 1) + ": " + why;
            return false;
        }
        // Colours past the 256th are counted but not stored, so the refusal names the file's real
        // count, e.g. "it holds 300 colours, not 256".
        if (count < kColours) palette.Entries[count] = colour;
        ++count;
    }
    if (count != kColours) {
        why = CountReason(count);
        return false;
    }
    return true;
}

bool ParseGimp(const std::vector<std::string>& lines, TLogPalette& palette, std::string& why) {
    // Index 0 is the "GIMP Palette" header itself. The "#" line that EncodePaletteFile writes
    // after the headers is passed over later as a comment.
    size_t first = 1;
    // Header lines such as "Name: ..." and "Columns: 16" come before the colours.
    while (first < lines.size() && (StartsWith(Trimmed(lines[first]), "Name:") ||
                                    StartsWith(Trimmed(lines[first]), "Columns:")))
        ++first;
    return ParseColourLines(lines, first, palette, why);
}

bool ParseJasc(const std::vector<std::string>& lines, TLogPalette& palette, std::string& why) {
    // lines[0] is "JASC-PAL", already matched by ParsePaletteFile; the version must be lines[1]
    // and the count lines[2], with the colours from lines[3] on.
    if (lines.size() < 3 || Trimmed(lines[1]) != "0100") {
        why = "its second line is not the JASC version 0100";
        return false;
    }
    const std::string countText = Trimmed(lines[2]);
    // At most six plain digits reach stoul, so it can neither throw on a non-number nor overflow;
    // a sign or a blank inside is refused too.
    if (countText.empty() || countText.size() > 6 || countText.find_first_not_of("0123456789") != std::string::npos) {
        why = "its third line is not a colour count";
        return false;
    }
    const size_t count = std::stoul(countText);
    if (count != kColours) {
        why = CountReason(count);
        return false;
    }
    if (!ParseColourLines(lines, 3, palette, why)) {
        // A wrong number of colour lines gets its reason extended, because the count line itself
        // said 256: "it holds 255 colours, not 256 (its count says 256)".
        if (StartsWith(why, "it holds")) why += " (its count says 256)";
        return false;
    }
    return true;
}

bool ParseRaw(std::span<const uint8_t> bytes, TLogPalette& palette, std::string& why) {
    if (bytes.size() == kActSize) {
        // In the 772-byte form the two bytes after the table are a big-endian count, e.g. 0x01
        // 0x00 for 256; the last two bytes are never read.
        const unsigned count = unsigned(bytes[kRawSize]) << 8 | bytes[kRawSize + 1];
        if (count != kColours) {
            why = CountReason(count);
            return false;
        }
    } else if (bytes.size() != kRawSize) {
        why = "it is neither a GIMP nor a JASC palette, and at " + std::to_string(bytes.size()) +
              " bytes not a raw table of 768 bytes (256 colours of red, green and blue)";
        return false;
    }
    // Only the 768 colour bytes decide. If every one is 63 or less, the table is taken as 6-bit
    // and scaled by 4, so 63 becomes 252 and every result fits in a byte.
    const bool sixBit = std::all_of(bytes.begin(), bytes.begin() + kRawSize, [](uint8_t v) { return v <= 63; });
    const int scale = sixBit ? 4 : 1;
    for (size_t k = 0; k < kColours; ++k)
        palette.Entries[k] = TPaletteEntry{uint8_t(bytes[3 * k] * scale), uint8_t(bytes[3 * k + 1] * scale),
                                           uint8_t(bytes[3 * k + 2] * scale), 0};
    return true;
}

// A read with a reason, whose Palette stays empty.
PaletteRead Refused(const std::string& path, std::string reason) {
    PaletteRead read;
    read.Path = path;
    read.Reason = std::move(reason);
    return read;
}

}  // namespace

PaletteFileFormat PaletteFormatForName(const std::string& path) {
    const std::string ext = LowerExtension(path);
    if (ext == ".gpl") return PaletteFileFormat::Gimp;
    if (ext == ".pal") return PaletteFileFormat::Jasc;
    return PaletteFileFormat::Raw;
}

std::vector<uint8_t> EncodePaletteFile(const TLogPalette& palette, PaletteFileFormat format) {
    std::vector<uint8_t> out;
    switch (format) {
    case PaletteFileFormat::Gimp:
        // The "#" line ends the header: ParseGimp skips Name and Columns, and ParseColourLines
        // skips the comment, so a written file reads back.
        Append(out, "GIMP Palette\nName: Tessaron sprite palette\nColumns: 16\n#\n");
        for (size_t k = 0; k < kColours; ++k)
            Append(out, ColourLine(palette.Entries[k], "%3u %3u %3u\t") + IndexName(k) + "\n");
        break;
    case PaletteFileFormat::Jasc:
        // Paint Shop Pro writes its palettes with CR LF line ends.
        Append(out, "JASC-PAL\r\n0100\r\n256\r\n");
        for (const TPaletteEntry& e : palette.Entries) Append(out, ColourLine(e, "%u %u %u\r\n"));
        break;
    case PaletteFileFormat::Raw:
        // Flags are not written, so the raw form is exactly 768 bytes.
        for (const TPaletteEntry& e : palette.Entries) out.insert(out.end(), {e.Red, e.Green, e.Blue});
        break;
    }
    return out;
}

void WritePaletteFile(const std::string& path, const TLogPalette& palette) {
    // A writer of the same file that holds it (the viewer saving it while
    // an export writes it, say) finishes first: one after the other.
    const WriterLock lock = WriterLock::Take(path, [](bool) { return true; });
    WriteFileAtomically(path, EncodePaletteFile(palette, PaletteFormatForName(path)));
}

std::string PaletteRead::Problem() const { return "palette file " + Path + " cannot be used: " + Reason; }

PaletteRead ParsePaletteFile(std::span<const uint8_t> bytes, const std::string& path) {
    TLogPalette palette = EmptyPalette();
    std::string why;
    bool ok;
    // Only the first 16 bytes are kept, which is enough for either header; a shorter file gives a
    // shorter head and the prefix tests simply fail.
    const std::string head(bytes.begin(), bytes.begin() + std::min<size_t>(bytes.size(), 16));
    if (StartsWith(head, "GIMP Palette")) {
        ok = ParseGimp(TextLines(bytes), palette, why);
    } else if (StartsWith(head, "JASC-PAL")) {
        ok = ParseJasc(TextLines(bytes), palette, why);
    } else if (bytes.empty()) {
        ok = false;
        why = "it is empty";
    } else {
        ok = ParseRaw(bytes, palette, why);
    }
    if (!ok) return Refused(path, why);
    PaletteRead read;
    read.Path = path;
    read.Palette = palette;
    return read;
}

std::optional<PaletteRead> RefusedForSize(const std::string& path, uint64_t size) {
    // A size equal to kMaxPaletteFileSize is still allowed.
    if (size <= kMaxPaletteFileSize) return std::nullopt;
    return Refused(path, "at " + std::to_string(size) + " bytes it is far too large for a palette");
}

PaletteRead ReadPaletteFile(const std::string& path) {
    struct stat info;
    // stat comes first so that a folder or an oversized file is refused without being opened;
    // errno's text, e.g. "No such file or directory", becomes the reason.
    if (::stat(path.c_str(), &info) != 0) return Refused(path, std::strerror(errno));
    if (S_ISDIR(info.st_mode)) return Refused(path, "it is a folder");
    if (std::optional<PaletteRead> refused = RefusedForSize(path, uint64_t(info.st_size))) return *refused;
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) return Refused(path, std::strerror(errno));
    // One byte more than the limit is asked for, so a file that grew past the limit after stat
    // shows up as got > kMaxPaletteFileSize instead of being cut short.
    std::vector<uint8_t> bytes(kMaxPaletteFileSize + 1);
    const size_t got = std::fread(bytes.data(), 1, bytes.size(), file.get());
    if (std::ferror(file.get())) return Refused(path, std::strerror(errno));
    if (got > kMaxPaletteFileSize) return Refused(path, "it is far too large for a palette");
    bytes.resize(got);
    return ParsePaletteFile(bytes, path);
}

}  // namespace tessaron
