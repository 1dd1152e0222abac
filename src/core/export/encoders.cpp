/*
 * Keeps the table of export encoders and the lookups and help texts built from it. An encoder
 * writes either each frame through WriteFrame or each block through WriteBlock; FilesOfFrame
 * follows that split when it names the files. The option texts come from the entries that set
 * FormatOptionWrites, in table order.
 */
#include "core/export/encoders.h"

#include <algorithm>
#include <stdexcept>
#include <utility>
#include <string_view>
#include <vector>

#include "core/encoders/png_writer.h"
#include "core/export/animations.h"
#include "core/export/sheets.h"
#include "core/wording/naming.h"

namespace tessaron::exports {
namespace {

// Hands a single buffer to the sink as a list of one piece.
std::unique_ptr<MadeFile> WriteBytes(FileSink& files, const std::string& path, std::span<const uint8_t> bytes) {
    const std::span<const uint8_t> pieces[] = {bytes};
    return files.Make(path, pieces);
}

// The header and the image's rows as they are: the rows are not copied.
std::unique_ptr<MadeFile> WriteBmp(FileSink& files, const std::string& path, const ReadFrame& frame,
                                   const FormatOptions&) {
    const FrameImage& image = frame.Picture;
    // A picture with no pixels still gets a file, but with no bytes.
    if (image.Width() == 0 || image.Height() == 0) return files.Make(path, {});
    // The header bytes end where the pixels begin; the rows follow as a second piece.
    uint8_t prefix[kBmpPixelOffset];
    image.EncodeBmpPrefix(prefix);
    const std::span<const uint8_t> pieces[] = {std::span<const uint8_t>(prefix), image.Bits()};
    return files.Make(path, pieces);
}

std::unique_ptr<MadeFile> WriteRaw(FileSink& files, const std::string& path, const ReadFrame& frame,
                                   const FormatOptions&) {
    // The record's bytes go out as read, with no decoding.
    return WriteBytes(files, path, frame.Sprite.Raw);
}

std::unique_ptr<MadeFile> WritePng(FileSink& files, const std::string& path, const ReadFrame& frame,
                                   const FormatOptions& options) {
    // The braces fill PngOptions in its field order: TransparentBackground, then Palette.
    const std::vector<uint8_t> png = EncodePng(frame.Picture, {options.Transparent, &options.Palette});
    return WriteBytes(files, path, png);
}

// In the order the front ends list them.
const Encoder kEncoders[] = {
    {.Format = ExportFormat::Bmp, .Name = "bmp", .Extension = ".bmp", .Decodes = true, .WriteFrame = WriteBmp,
     .WritesEmptyFrames = true, .FormatOptionWrites = "one file per frame", .Menu = "&BMP", .Page = "BMP"},
    {.Format = ExportFormat::Png, .Name = "png", .Extension = ".png", .Decodes = true, .WriteFrame = WritePng,
     .TakesTransparent = true, .EncodingIsTheWork = true, .FormatOptionWrites = "one file per frame", .Menu = "&PNG", .Page = "PNG",
     .TransparentMenu = "PNG with &Transparent Background", .TransparentPage = "PNG, background transparent"},
    {.Format = ExportFormat::Raw, .Name = "res", .Extension = ".res", .WriteFrame = WriteRaw,
     .WritesEmptyFrames = true, .Page = "Raw record (.res)"},
    {.Format = ExportFormat::Sheet, .Name = "sheet", .Extension = ".png", .Decodes = true, .TakesTransparent = true,
     .WriteBlock = WriteSheet, .MaxBlockPixels = kMaxSheetPixels, .BlockFileNoun = "a sheet",
     .DescriptionExtension = ".json",
     .Page = "Sprite sheets with JSON"},
    {.Format = ExportFormat::Gif, .Name = "gif", .Extension = ".gif", .Decodes = true, .TakesTransparent = true,
     .TakesDelay = true, .WriteBlock = WriteAnimation, .MaxBlockPixels = kMaxAnimationPixels,
     .BlockFileNoun = "an animation",
     .FormatOptionWrites = "one animated GIF per block (e.g. 01a.gif) of its frames on one canvas, looping",
     .Menu = "&GIF Animation (one per block)", .Page = "GIF animation, one per block",
     .TransparentPage = "GIF animation, background transparent"},
};

// "a", "a or b", "a, b or c".
std::string OrList(const std::vector<std::string>& items) {
    // For {"a", "b", "c"}, i = 0 adds "a", i = 1 adds ", b", and i = 2 adds " or c".
    std::string text;
    for (size_t i = 0; i < items.size(); ++i)
        text += (i == 0 ? "" : i + 1 == items.size() ? " or " : ", ") + items[i];
    return text;
}

// Only entries with FormatOptionWrites are taken, so raw and sheet are left out; the rest keep
// their table order.
std::vector<const Encoder*> FormatOptionEncoders() {
    std::vector<const Encoder*> taken;
    for (const Encoder& encoder : kEncoders)
        if (encoder.FormatOptionWrites) taken.push_back(&encoder);
    return taken;
}

}  // namespace

std::span<const Encoder> Encoders() { return kEncoders; }

// Throws std::logic_error when a format has no entry in the table.
const Encoder& EncoderFor(ExportFormat format) {
    for (const Encoder& encoder : kEncoders)
        if (encoder.Format == format) return encoder;
    throw std::logic_error("no encoder for this export format");
}

// Matches the exact name and returns nullptr for an unknown one.
const Encoder* EncoderNamed(std::string_view name) {
    for (const Encoder& encoder : kEncoders)
        if (name == encoder.Name) return &encoder;
    return nullptr;
}

std::string FormatOptionNames() {
    std::vector<std::string> names;
    for (const Encoder* encoder : FormatOptionEncoders()) names.push_back(encoder->Name);
    return OrList(names);
}

// The formats that write alike are named together, in the order of the
// first of them, the default one said to be so.
std::string FormatOptionChoices() {
    // What the formats of a group write, and their names.
    std::vector<std::pair<std::string_view, std::vector<std::string>>> groups;
    for (const Encoder* encoder : FormatOptionEncoders()) {
        const std::string_view writes = encoder->FormatOptionWrites;
        // Groups are matched by the text they write: bmp and png share "one file per frame" and so
        // join one group, while gif makes its own.
        auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == writes; });
        // A new group goes at the end, so groups keep the order in which their first format
        // appears.
        if (group == groups.end()) group = groups.insert(groups.end(), {writes, {}});
        // The default format is marked from a default-built FormatOptions, so the text follows
        // whatever that default is.
        const bool isDefault = encoder->Format == FormatOptions().Format;
        group->second.push_back(std::string(encoder->Name) + (isDefault ? " (the default)" : ""));
    }
    std::string text;
    for (const auto& [writes, names] : groups)
        text += (text.empty() ? "" : "; or ") + OrList(names) + ", " + std::string(writes);
    return text;
}

std::string FrameFileName(const std::string& folder, const FrameJob& job, const Encoder& encoder) {
    return ExportFileName(folder, job.Entry, job.Frame, encoder.Extension);
}

// The folder is put straight in front of the block's name, so it must already end with a separator
// or be empty.
std::string SheetFileName(const std::string& folder, uint32_t entry, const std::string& extension) {
    return folder + BlockFileName(entry) + extension;
}

std::vector<std::string> FilesOfFrame(uint32_t entry, uint32_t frame, const Encoder& encoder) {
    // A per-frame encoder gives one file for each frame. A block encoder gives the block's one
    // file, which every frame of the block shares, plus a description file when the encoder has
    // one, such as the sheet's .json.
    if (!encoder.WriteBlock) return {ExportFileName("", entry, frame, encoder.Extension)};
    std::vector<std::string> files = {SheetFileName("", entry, encoder.Extension)};
    if (encoder.DescriptionExtension) files.push_back(SheetFileName("", entry, encoder.DescriptionExtension));
    return files;
}

}  // namespace tessaron::exports
