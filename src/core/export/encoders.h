// The export formats: how a frame, or a block of frames, becomes files.
// A new format is one entry in the table of encoders.cpp: the front ends
// take its name, help and captions from there.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/archive/frame.h"
#include "core/export/plan.h"
#include "core/export/file_sink.h"
#include "core/picture/image.h"
#include "core/limits.h"

namespace tessaron::exports {

// A frame read (and decoded, for the formats that need pixels).
struct ReadFrame {
    const FrameJob& Job;
    const Spr& Sprite;          // the record; its header words
    const FrameImage& Picture;  // the decoded frame, for formats that decode
};

// One file a block encoder asks to be written.
struct BlockFile {
    std::string Path;
    std::vector<uint8_t> Bytes;
};

// What a block encoder makes of a block: its files, in the order to write
// them, or none and why.
struct BlockFiles {
    std::vector<BlockFile> Files;
    std::string NoFilesBecause;
    bool FramesSkipped = false;  // the block's frames count as skipped
};

struct Encoder {
    ExportFormat Format;
    const char* Name;       // as --format, the viewer's settings and the page name it
    const char* Extension;  // of each frame's file, or of a block's sheet
    bool Decodes = false;   // needs the frame's pixels
    // Per-frame formats: the frame's file, made in `files` and left for the
    // engine to put out.  Null for block formats.
    std::unique_ptr<MadeFile> (*WriteFrame)(FileSink& files, const std::string& path, const ReadFrame& frame,
                                            const FormatOptions& options) = nullptr;
    // True when a frame without pixels still gets a (then empty) file.
    bool WritesEmptyFrames = false;
    // Whether the untouched background can be written transparent, and
    // whether the frames are timed (the delay between them).
    bool TakesTransparent = false;
    bool TakesDelay = false;
    // Per-frame formats: making a frame's bytes costs more than writing
    // them (compression), so that threads pay; for the others the system's
    // file creation is the work, and threads only contend for it.
    bool EncodingIsTheWork = false;
    // Block formats: the files of one block from its frames.  Null for
    // per-frame formats.
    BlockFiles (*WriteBlock)(const std::string& folder, uint32_t entry, const std::vector<ReadFrame>& frames,
                             const FormatOptions& options) = nullptr;
    // Block formats: the most pixels of a block's frames held at once; a
    // block beyond it gets no files.
    uint64_t MaxBlockPixels = 0;
    // Block formats: what a block's file is, with its article ("a sheet").
    const char* BlockFileNoun = nullptr;
    // Block formats: the extension of the file beside a block's that says
    // where its frames are (a sheet's JSON), or null.
    const char* DescriptionExtension = nullptr;
    // What the format writes, as the help of --format says it ("one file
    // per frame"); null when --format does not take it, an option of its own
    // choosing it (--raw, --sheet).
    const char* FormatOptionWrites = nullptr;
    // How the front ends offer the format: the caption of its row in the
    // viewer's Options > Export Format (with its access key) and of its
    // choice in the page's "Export as" list, as it is and with the untouched
    // background transparent; null where a front end does not offer it so.
    const char* Menu = nullptr;
    const char* Page = nullptr;
    const char* TransparentMenu = nullptr;
    const char* TransparentPage = nullptr;
};

// Every format, in the order the front ends list them.
std::span<const Encoder> Encoders();

const Encoder& EncoderFor(ExportFormat format);
// The format of that name, or null.
const Encoder* EncoderNamed(std::string_view name);

// The formats --format takes: "bmp, png or gif".
std::string FormatOptionNames();
// What they write, for the help of --format: "bmp (the default) or png, one
// file per frame; or gif, one animated GIF per block ...".
std::string FormatOptionChoices();

// The file name of frame `job` in `folder` for `encoder`.
std::string FrameFileName(const std::string& folder, const FrameJob& job, const Encoder& encoder);

// The name of a block's sheet or its description: "%s%03x<ext>".
std::string SheetFileName(const std::string& folder, uint32_t entry, const std::string& extension);

// The names of the files that carry frame `frame` of entry `entry` in
// `encoder`'s output: the frame's own file, or its block's file and the
// description beside it.
std::vector<std::string> FilesOfFrame(uint32_t entry, uint32_t frame, const Encoder& encoder);


}  // namespace tessaron::exports
