/*
 * Lays out a block's frames as one sheet: it gathers each read frame's number, header and picture,
 * packs those with pixels on shelves, draws them into one PNG and describes the result in JSON.
 * The picture is encoded before the JSON is written, because the description carries the PNG's
 * size and SHA-256. A block gives no files when no frame has pixels or the sheet would pass
 * kMaxSheetPixels; only the second sets FramesSkipped.
 */
#include "core/export/sheets.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "core/encoders/png_writer.h"
#include "core/encoders/sprite_sheet.h"
#include "core/files/sha256.h"

namespace tessaron::exports {
namespace {

struct SheetFrame {
    uint32_t Frame = 0;
    RecordHeader Header;
    const FrameImage* Picture = nullptr;  // the frame read, which outlives the sheet's making
};

bool HasPixels(const FrameImage& p) { return p.Width() > 0 && p.Height() > 0; }

nlohmann::ordered_json FrameJson(const SheetFrame& f, const SheetRect& r) {
    const uint32_t compression = f.Header.Compression();
    const HeaderWords kept = f.Header.Kept();
    // Only header words 0, 1, 5 and 6 are written, as Kept gives them; a compression of 0 reads as
    // plain coding, any other as runs.
    return {{"frame", f.Frame},
            {"rect", {{"x", r.X}, {"y", r.Y}, {"w", r.Width}, {"h", r.Height}}},
            {"width", f.Picture->Width()},
            {"height", f.Picture->Height()},
            {"compression", compression},
            {"coding", compression == 0 ? "plain" : "runs"},
            {"headerWords",
             {{"word0", kept.Word0}, {"word1", kept.Word1}, {"word5", kept.Word5}, {"word6", kept.Word6}}}};
}

// The description names the picture it was written with by size and
// SHA-256, so that a picture and a description of two exports are told
// from a pair.
std::string SheetJsonText(uint32_t entry, const std::vector<SheetFrame>& frames, const std::vector<SheetRect>& rects,
                          const SheetLayout& layout, bool transparent, const std::vector<uint8_t>& png) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (size_t i = 0; i < frames.size(); ++i) list.push_back(FrameJson(frames[i], rects[i]));
    const nlohmann::ordered_json json = {{"entry", entry},
                                         {"image", SheetFileName("", entry, ".png")},
                                         {"imageSize", png.size()},
                                         {"imageSha256", Sha256Hex(png)},
                                         {"width", layout.Width},
                                         {"height", layout.Height},
                                         {"gap", kSheetGap},
                                         {"transparent", transparent},
                                         {"frames", std::move(list)}};
    // Two-space indentation, and a final newline so the file ends in one.
    return json.dump(2) + "\n";
}

}  // namespace

BlockFiles WriteSheet(const std::string& folder, uint32_t entry, const std::vector<ReadFrame>& read,
                      const FormatOptions& options) {
    std::vector<SheetFrame> frames;
    for (const ReadFrame& r : read) {
        SheetFrame frame;
        frame.Frame = r.Job.Frame;
        frame.Header = r.Sprite.Header;
        frame.Picture = &r.Picture;
        frames.push_back(std::move(frame));
    }
    // Frames without pixels keep a 0 by 0 rectangle: a PNG region cannot
    // be empty anyway.
    std::vector<SheetRect> sizes;
    for (const SheetFrame& f : frames)
        if (HasPixels(*f.Picture)) sizes.push_back({0, 0, f.Picture->Width(), f.Picture->Height()});
    const SheetLayout layout = PackShelves(sizes);
    BlockFiles result;
    if (layout.Width == 0 || layout.Height == 0) {
        result.NoFilesBecause = "none of its visible frames has pixels to place";
        return result;
    }
    // The product is taken in 64 bits, so two large sides such as 70000 by 70000, about 4.9
    // billion pixels, are compared whole.
    if (uint64_t(layout.Width) * layout.Height > kMaxSheetPixels) {
        result.NoFilesBecause = "it would be " + std::to_string(layout.Width) + " by " +
                                std::to_string(layout.Height) + " pixels, more than " +
                                std::to_string(kMaxSheetPixels);
        result.FramesSkipped = true;
        return result;
    }
    std::vector<SheetRect> rects;
    std::vector<const FrameImage*> pictures;
    size_t next = 0;
    for (const SheetFrame& f : frames) {
        // next walks layout.Rects only for frames with pixels; the others get an empty rectangle
        // and no picture, so pictures and the packed rectangles stay in step.
        rects.push_back(HasPixels(*f.Picture) ? layout.Rects[next++] : SheetRect{});
        if (HasPixels(*f.Picture)) pictures.push_back(f.Picture);
    }
    std::vector<uint8_t> png = EncodePng(ComposeSheet(layout, pictures), {options.Transparent, &options.Palette});
    const std::string text = SheetJsonText(entry, frames, rects, layout, options.Transparent, png);
    // Both names come from SheetFileName with the same entry, so the image name inside the JSON
    // matches the PNG written beside it.
    result.Files.push_back({SheetFileName(folder, entry, ".png"), std::move(png)});
    result.Files.push_back({SheetFileName(folder, entry, ".json"), std::vector<uint8_t>(text.begin(), text.end())});
    return result;
}

}  // namespace tessaron::exports
