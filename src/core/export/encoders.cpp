#include "core/export/encoders.h"

#include <stdexcept>

#include "core/encoders/png_writer.h"
#include "core/export/animations.h"
#include "core/export/sheets.h"
#include "core/wording/naming.h"

namespace tessaron::exports {
namespace {

std::unique_ptr<MadeFile> WriteBytes(FileSink& files, const std::string& path, std::span<const uint8_t> bytes) {
    const std::span<const uint8_t> pieces[] = {bytes};
    return files.Make(path, pieces);
}

// The header and the image's rows as they are: the rows are not copied.
std::unique_ptr<MadeFile> WriteBmp(FileSink& files, const std::string& path, const ReadFrame& frame,
                                   const FormatOptions&) {
    const FrameImage& image = frame.Picture;
    if (image.Width() == 0 || image.Height() == 0) return files.Make(path, {});
    uint8_t prefix[kBmpPixelOffset];
    image.EncodeBmpPrefix(prefix);
    const std::span<const uint8_t> pieces[] = {std::span<const uint8_t>(prefix), image.Bits()};
    return files.Make(path, pieces);
}

std::unique_ptr<MadeFile> WriteRaw(FileSink& files, const std::string& path, const ReadFrame& frame,
                                   const FormatOptions&) {
    return WriteBytes(files, path, frame.Sprite.Raw);
}

std::unique_ptr<MadeFile> WritePng(FileSink& files, const std::string& path, const ReadFrame& frame,
                                   const FormatOptions& options) {
    const std::vector<uint8_t> png = EncodePng(frame.Picture, {options.Transparent, &options.Palette});
    return WriteBytes(files, path, png);
}

const Encoder kEncoders[] = {
    {ExportFormat::Bmp, "bmp", ".bmp", true, WriteBmp, true, nullptr, 0, nullptr},
    {ExportFormat::Raw, "res", ".res", false, WriteRaw, true, nullptr, 0, nullptr},
    {ExportFormat::Png, "png", ".png", true, WritePng, false, nullptr, 0, nullptr},
    {ExportFormat::Sheet, "sheet", ".png", true, nullptr, false, WriteSheet, kMaxSheetPixels, "a sheet"},
    {ExportFormat::Gif, "gif", ".gif", true, nullptr, false, WriteAnimation, kMaxAnimationPixels, "an animation"},
};

}  // namespace

const Encoder& EncoderFor(ExportFormat format) {
    for (const Encoder& encoder : kEncoders)
        if (encoder.Format == format) return encoder;
    throw std::logic_error("no encoder for this export format");
}

std::string FrameFileName(const std::string& folder, const FrameJob& job, const Encoder& encoder) {
    return ExportFileName(folder, job.Entry, job.Frame, encoder.Extension);
}

std::string SheetFileName(const std::string& folder, uint32_t entry, const std::string& extension) {
    return folder + BlockFileName(entry) + extension;
}

}  // namespace tessaron::exports
