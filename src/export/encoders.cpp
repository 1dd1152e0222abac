/*
 * Maps each export format to its encoder and names the files exports write. Per-frame formats
 * (BMP, raw record, PNG) take one decoded frame and return a PendingFile; sheets and GIFs take a
 * whole block's frames through their block writer, with a pixel limit in their row. EncoderFor
 * finds the row for a format, and the name helpers build paths from entry and frame numbers.
 */
#include "encoders.h"

#include <cstdio>
#include <stdexcept>

#include "animations.h"
#include "naming.h"
#include "png_writer.h"
#include "sheets.h"

namespace tessaron::exports {
namespace {

// Wraps a single buffer as a one-piece PendingFile.
PendingFile WriteBytes(const std::string& path, std::span<const uint8_t> bytes) {
    const std::span<const uint8_t> pieces[] = {bytes};
    return PendingFile(path, pieces);
}

// The picture writes its own BMP; options play no part.
PendingFile WriteBmp(const std::string& path, const ReadFrame& frame, const FormatOptions&) {
    return frame.Picture.SaveToPendingFile(path);
}

PendingFile WriteRaw(const std::string& path, const ReadFrame& frame, const FormatOptions&) {
    // The frame's record exactly as stored in the archive.
    return WriteBytes(path, frame.Sprite.Raw);
}

PendingFile WritePng(const std::string& path, const ReadFrame& frame, const FormatOptions& options) {
    // The picture is turned into palette indices and encoded with the transparent index and
    // palette the options carry.
    const std::vector<uint8_t> png = EncodePng(ToIndexedPicture(frame.Picture), {options.Transparent, &options.Palette});
    return WriteBytes(path, png);
}

// Per-frame formats fill the frame writer and leave the block writer null with limit 0; sheet and
// GIF do the reverse, with their pixel limits. Sheet and PNG share ".png".
const Encoder kEncoders[] = {
    {ExportFormat::Bmp, "bmp", ".bmp", true, WriteBmp, true, nullptr, 0},
    {ExportFormat::Raw, "res", ".res", false, WriteRaw, true, nullptr, 0},
    {ExportFormat::Png, "png", ".png", true, WritePng, false, nullptr, 0},
    {ExportFormat::Sheet, "sheet", ".png", true, nullptr, false, WriteSheet, kMaxSheetPixels},
    {ExportFormat::Gif, "gif", ".gif", true, nullptr, false, WriteAnimation, kMaxAnimationPixels},
};

}  // namespace

// A linear search of the table; a format with no row throws logic_error.
const Encoder& EncoderFor(ExportFormat format) {
    for (const Encoder& encoder : kEncoders)
        if (encoder.Format == format) return encoder;
    throw std::logic_error("no encoder for this export format");
}

std::string FrameFileName(const std::string& folder, const FrameJob& job, const Encoder& encoder) {
    // E.g. "out/", entry 26, frame 5, ".bmp" -> "out/01a_005.bmp"; the folder must already end in
    // a separator.
    return ExportFileName(folder, job.Entry, job.Frame, encoder.Extension);
}

std::string SheetFileName(const std::string& folder, uint32_t entry, const std::string& extension) {
    char name[16];
    // Lowercase, at least three digits, e.g. 26 -> "01a"; 16 chars hold the 8 digits of any 32-bit
    // entry.
    std::snprintf(name, sizeof name, "%03x", entry);
    return folder + name + extension;
}

}  // namespace tessaron::exports
