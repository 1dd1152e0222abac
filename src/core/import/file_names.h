// The names under which the exports write frames and sheets, read back:
// "01a_005.png" is frame 5 of entry 0x1A, "01a.png" with "01a.json" the
// sheet of entry 0x1A.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tessaron::import {

enum class FileKind { Bmp, Png, Record, SheetImage, SheetJson };

struct NamedFile {
    FileKind Kind = FileKind::Bmp;
    uint32_t Entry = 0;
    uint32_t Frame = 0;  // frame files only
};

// What a file name stands for, or nothing when it matches no export name.
// Numbers are hexadecimal of 3 to 8 digits in either case, as are the
// extensions ("01A_005.PNG" is the same frame).
std::optional<NamedFile> ParseImportName(const std::string& name);

}  // namespace tessaron::import
