#include "core/wording/naming.h"

namespace tessaron {

namespace {

enum class Digits { Lower, Upper };

// Appends `value` in hexadecimal, at least `width` digits (zeros in front).
// Written out by hand: listings name a million frames, and printf's
// format parsing was the larger part of the time spent on each name.
void AppendHex(std::string& out, uint32_t value, int width, Digits digits) {
    const char* symbols = digits == Digits::Upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char text[8];
    int length = 0;
    do {
        text[length++] = symbols[value & 0xF];
        value >>= 4;
    } while (value != 0);
    for (int pad = length; pad < width; ++pad) out += '0';
    while (length > 0) out += text[--length];
}

}  // namespace

std::string BlockItemText(uint32_t entry) {
    std::string text;
    AppendHex(text, entry, 1, Digits::Upper);
    return text;
}

std::string FrameRowName(uint32_t entry, uint32_t frame) {
    std::string text;
    AppendHex(text, entry, 3, Digits::Upper);
    text += '-';
    AppendHex(text, frame, 3, Digits::Upper);
    return text;
}

std::string BlockFileName(uint32_t entry) {
    std::string text;
    AppendHex(text, entry, 3, Digits::Lower);
    return text;
}

std::string FrameRowSize(uint32_t size) { return std::to_string(size); }

std::string ExportFileName(const std::string& folder, uint32_t entry, uint32_t frame,
                           const std::string& extension) {
    std::string name;
    name.reserve(folder.size() + 18 + extension.size());
    name += folder;
    AppendHex(name, entry, 3, Digits::Lower);
    name += '_';
    AppendHex(name, frame, 3, Digits::Lower);
    name += extension;
    return name;
}

}  // namespace tessaron
