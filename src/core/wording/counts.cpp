/*
 * Builds the wording of counts, byte sizes, durations and file names for messages. SizeText falls
 * back on Plural below 1000 bytes, and QuotedNames quotes each name with QuotedName, which picks a
 * plain, double-quoted or single-quoted form.
 */
#include "core/wording/counts.h"

#include <cstdio>
#include <iterator>

namespace tessaron {

std::string Plural(uint64_t count, const std::string& word) {
    // Only a count of exactly 1 stays singular, so 0 takes the plural.
    return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

std::string ObjectCountText(uint64_t blocks) { return std::to_string(blocks) + " object(s)"; }

std::string SpriteCountText(uint64_t frames) { return std::to_string(frames) + " sprite(s)"; }

std::string SizeText(uint64_t bytes) {
    if (bytes < 1000) return Plural(bytes, "byte");
    const char* units[] = {"kB", "MB", "GB", "TB"};
    double value = double(bytes) / 1000;
    size_t unit = 0;
    // The limit is 999.95 rather than 1000 because %.1f rounds: 999,960 bytes is 999.96 kB, which
    // would print as "1000.0 kB", so it moves on to "1.0 MB". Past TB the number just grows.
    while (value >= 999.95 && unit + 1 < std::size(units)) {
        value /= 1000;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
    return text;
}

std::string SecondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, seconds < 10 ? "%.2f s" : seconds < 100 ? "%.1f s" : "%.0f s", seconds);
    return text;
}

namespace {

// The characters after which ls quotes a name; '#' and '~' only at its start.
bool NeedsQuoting(unsigned char c, bool first) {
    if (c < 0x20 || c == 0x7f) return true;
    if (first && (c == '#' || c == '~')) return true;
    for (const char* special = " !\"$&'()*;<=>?[\\]^`|"; *special; ++special)
        if (c == static_cast<unsigned char>(*special)) return true;
    return false;
}

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

// $'\n' for a control character, as bash reads it back.
std::string DollarQuoted(unsigned char c) {
    switch (c) {
        case '\a': return "\\a";
        case '\b': return "\\b";
        case '\t': return "\\t";
        case '\n': return "\\n";
        case '\v': return "\\v";
        case '\f': return "\\f";
        case '\r': return "\\r";
        case 0x1b: return "\\E";
        default: {
            char text[8];
            // Any other control character is written as three octal digits: 0x01 as \001, 0x7f as
            // \177.
            std::snprintf(text, sizeof text, "\\%03o", unsigned(c));
            return text;
        }
    }
}

}  // namespace

std::string QuotedName(const std::string& name) {
    if (name.empty()) return "''";
    bool plain = true, controls = false;
    for (size_t i = 0; i < name.size(); ++i) {
        plain = plain && !NeedsQuoting(name[i], i == 0);
        controls = controls || IsControl(name[i]);
    }
    // Bytes from 0x80 up never need quoting, so multibyte UTF-8 names pass unchanged.
    if (plain) return name;
    // A single quote alone, with nothing that double quotes would change:
    // "it's", as ls writes it.
    if (!controls && name.find_first_of("\"$`\\!") == std::string::npos && name.find('\'') != std::string::npos)
        return '"' + name + '"';
    // Single quotes around runs of printable characters; a single quote
    // and control characters between them, each in its own bash form.
    std::string text;
    bool open = false;
    auto close = [&] {
        if (open) text += '\'';
        open = false;
    };
    for (unsigned char c : name) {
        if (c == '\'') {
            close();
            // A single quote cannot stand inside single quotes, so the open run is closed first:
            // "a b'$" becomes 'a '\''$'.
            text += "\\'";
        } else if (IsControl(c)) {
            close();
            // For "a\nb": a opens a run, the newline closes it and adds $'\n', and b opens a new
            // run, giving 'a'$'\n''b'.
            text += "$'" + DollarQuoted(c) + "'";
        } else {
            if (!open) text += '\'';
            open = true;
            text += char(c);
        }
    }
    close();
    return text;
}

std::string QuotedNames(const std::vector<std::string>& names, size_t most) {
    std::string text;
    for (size_t i = 0; i < names.size() && i < most; ++i) text += (i == 0 ? "" : " ") + QuotedName(names[i]);
    // Past `most`, only the number left out is given: with most 2 and five names, the first two
    // are followed by " and 3 more".
    if (names.size() > most) text += " and " + std::to_string(names.size() - most) + " more";
    return text;
}

}  // namespace tessaron
