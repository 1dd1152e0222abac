// The palette the page draws and exports in: the built-in one, or one read
// from a GIMP, JASC or raw palette file by the core's reader, and written
// back out by the core's writer.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/picture/palette_file.h"

namespace tessaron::web {
namespace {

using emscripten::val;

class PagePalette {
public:
    // Reads the palette file at `path`.  Empty when it is now the palette
    // in use, otherwise why it cannot be used (and the palette in use stays).
    std::string Load(const std::string& path) {
        const PaletteRead read = ReadPaletteFile(path);
        if (!read.Palette) return read.Problem();
        palette_ = *read.Palette;
        return {};
    }
    void UseBuiltIn() { palette_ = SpritePalette; }

    // The palette as 256 RGBA quadruples, opaque: a view valid until the
    // palette changes.
    val Rgba() {
        for (int i = 0; i < 256; ++i) {
            const TPaletteEntry& e = palette_.Entries[i];
            rgba_[4 * i] = e.Red;
            rgba_[4 * i + 1] = e.Green;
            rgba_[4 * i + 2] = e.Blue;
            rgba_[4 * i + 3] = 0xFF;
        }
        return val(emscripten::typed_memory_view(sizeof rgba_, rgba_));
    }

    // The palette file of the palette in use, in the format its name asks
    // for (.gpl GIMP, .pal JASC, anything else a raw table): a view valid
    // until the next call.
    val Encode(const std::string& name) {
        file_ = EncodePaletteFile(palette_, PaletteFormatForName(name));
        return val(emscripten::typed_memory_view(file_.size(), file_.data()));
    }

private:
    TLogPalette palette_ = SpritePalette;
    uint8_t rgba_[256 * 4] = {};
    std::vector<uint8_t> file_;
};

// Why a file named `name` of `size` bytes, as the browser tells it, cannot
// be a palette, before it is read; empty when it may be one.
std::string PaletteSizeProblem(const std::string& name, double size) {
    const std::optional<PaletteRead> refused = RefusedForSize(name, uint64_t(size));
    return refused ? refused->Problem() : std::string();
}

}  // namespace
}  // namespace tessaron::web

EMSCRIPTEN_BINDINGS(tessaron_page_palette) {
    using tessaron::web::PagePalette;
    emscripten::class_<PagePalette>("PagePalette")
        .constructor<>()
        .function("load", &PagePalette::Load)
        .function("useBuiltIn", &PagePalette::UseBuiltIn)
        .function("rgba", &PagePalette::Rgba)
        .function("encode", &PagePalette::Encode);
    emscripten::function("paletteSizeProblem", &tessaron::web::PaletteSizeProblem);
}
