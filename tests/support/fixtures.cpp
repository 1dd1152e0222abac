/*
 * Helpers shared by tests. TempDir makes a unique scratch folder and removes it, restoring write
 * access first. Other helpers write and read whole files and list folders. Random pictures are
 * filled from seeded generators so that runs can be repeated. Pixels convert between FrameImage
 * and flat top-down index lists, and records are decoded through the core's Spr.
 */
#include "fixtures.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "core/archive/frame.h"
#include "core/picture/palette.h"

namespace tessaron::testing {

namespace fs = std::filesystem;

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "tessaron-test-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in place, so the pattern becomes the folder's path.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch folder");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // Tests make parts read-only; give everything back before removing it.
    for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::end(it); it.increment(ec))
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    // The folder itself is not visited by the iterator and is handled here.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    // Errors are ignored, so a failed cleanup never fails a test.
    fs::remove_all(path_, ec);
}

std::string WriteFile(const TempDir& dir, const std::string& name, std::span<const uint8_t> bytes) {
    const std::string path = dir.File(name);
    // A failed write throws, so callers never receive the path of a missing file.
    if (!writer::WriteFileBytes(path, bytes)) throw std::runtime_error("cannot write " + path);
    return path;
}

std::string WriteArchive(const TempDir& dir, const writer::ArchiveBuilder& builder,
                         const std::string& name) {
    return WriteFile(dir, name, builder.Bytes());
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened and an empty file both give an empty vector.
    if (!in) return {};
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> ListFiles(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    // A missing folder leaves the list empty, and only regular files are counted.
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (e.is_regular_file()) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void FillRandomly(std::mt19937& rng, FrameImage& picture) {
    // Draws from 0 to n - 1, so n must be at least 1.
    auto below = [&](uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(rng); };
    const uint32_t width = picture.Width();
    const size_t total = size_t(width) * picture.Height();
    size_t at = 0;
    while (at < total) {
        // Stretch lengths reach past every limit of the codings (127, 255)
        // and past whole rows.
        const uint32_t kind = below(4);
        // Dotted stretches are 1..8 long, the others 1..700, cut to what remains; with 100 pixels
        // and 95 filled, at most 5.
        const size_t length = std::min<size_t>(total - at, 1 + below(kind == 3 ? 8 : 700));
        const uint8_t value = uint8_t(below(256));
        for (size_t i = 0; i < length; ++i) {
            // The pixels are filled row by row: index at + i lies in column (at + i) % width and
            // row (at + i) / width, so stretches wrap across rows.
            uint8_t& p = picture.At(uint32_t((at + i) % width), uint32_t((at + i) / width));
            switch (kind) {
                case 0: p = BackgroundIndex; break;                  // gap
                case 1: p = value; break;                            // run (may be the background)
                case 2: p = uint8_t(below(256)); break;              // noise
                // Dotted stretches alternate, starting with the drawn value at i = 0.
                default: p = i % 2 ? BackgroundIndex : value; break;  // dotted
            }
        }
        at += length;
    }
}

FrameImage RandomPicture(std::mt19937& rng, uint32_t maxWidth, uint32_t maxHeight) {
    // A side may be 0, in which case the total is 0 and FillRandomly changes nothing.
    const uint32_t w = std::uniform_int_distribution<uint32_t>(0, maxWidth)(rng);
    const uint32_t h = std::uniform_int_distribution<uint32_t>(0, maxHeight)(rng);
    FrameImage picture(w, h, BackgroundIndex);
    FillRandomly(rng, picture);
    return picture;
}

std::vector<uint8_t> TopDownPixels(const FrameImage& picture) {
    std::vector<uint8_t> pixels;
    pixels.reserve(size_t(picture.Width()) * picture.Height());
    // A zero width skips every row.
    for (uint32_t y = 0; y < picture.Height() && picture.Width() > 0; ++y)
        pixels.insert(pixels.end(), picture.ScanLine(y), picture.ScanLine(y) + picture.Width());
    return pixels;
}

FrameImage PictureOf(uint32_t width, uint32_t height, std::span<const uint8_t> topDown) {
    // The indices must fill the picture exactly.
    if (topDown.size() != size_t(width) * height) throw std::invalid_argument("PictureOf: not width * height indices");
    FrameImage picture(width, height, 0);
    for (uint32_t y = 0; y < height && width > 0; ++y)
        std::copy_n(topDown.data() + size_t(y) * width, width, picture.ScanLine(y));
    return picture;
}

bool DecodeRecord(std::span<const uint8_t> record, FrameImage& out) {
    Spr sprite;
    // Both steps must succeed; on failure `out` is left unchanged.
    if (!sprite.LoadFromBytes(record) || !sprite.Decode()) return false;
    FillFrameImage(out, sprite);
    return true;
}

}  // namespace tessaron::testing
