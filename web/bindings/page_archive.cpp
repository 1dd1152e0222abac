// What the page asks of the core: open an archive that the page has put in
// the module's file system, list its blocks and a block's visible frames,
// and decode one frame at a time for drawing.  Every failure comes back as
// a message; nothing throws into the page.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "core/archive/archive.h"
#include "core/archive/frame.h"
#include "core/archive/records.h"
#include "core/export/plan.h"
#include "core/picture/image.h"
#include "core/picture/placement.h"
#include "core/wording/counts.h"
#include "core/wording/fault.h"
#include "core/wording/naming.h"
#include "core/wording/play_texts.h"
#include "messages.h"

namespace tessaron::web {
namespace {

using emscripten::val;

const char* const kOutOfMemory = "there is not enough memory for it in this page";

class PageArchive {
public:
    // Opens the archive at `path`, closing what was open.  Empty on
    // success, otherwise why the archive cannot be used.
    std::string Open(const std::string& path) {
        Close();
        try {
            std::string problem = OpenArchiveForPage(path, archive_);
            if (!problem.empty()) Close();
            return problem;
        } catch (const std::bad_alloc&) {
            Close();
            return path + " cannot be opened: " + kOutOfMemory;
        } catch (const std::exception& e) {
            Close();
            return path + " cannot be opened: " + e.what();
        }
    }

    void Close() {
        archive_.CloseArchive();
        rows_.clear();
        rows_.shrink_to_fit();
        block_ = 0;
        ReleaseFrame();
    }

    bool Loaded() const { return archive_.Loaded(); }
    uint32_t BlockCount() const { return Loaded() ? archive_.BlockCount() : 0; }
    // The tree item of block `block`: its entry number in hexadecimal.
    std::string BlockLabel(uint32_t block) const {
        return block < BlockCount() ? BlockItemText(archive_.BlockEntry(block)) : std::string();
    }

    // How file names spell block `block`'s entry number ("01a").
    std::string BlockFileLabel(uint32_t block) const {
        return block < BlockCount() ? BlockFileName(archive_.BlockEntry(block)) : std::string();
    }

    // Every block's tree label and file label, "1A\t01a" a line: the page
    // takes them all in one call rather than two calls a block.
    std::string BlockLabels() const {
        std::string lines;
        for (uint32_t b = 0; b < BlockCount(); ++b) lines += BlockLabel(b) + '\t' + BlockFileLabel(b) + '\n';
        return lines;
    }

    // Lists the visible frames of block `block` and gives each row's name,
    // size and frame number, "01A-005\t1234\t5" a line.
    std::string ListBlockRows(uint32_t block, bool showTiny) {
        std::string lines;
        const uint32_t count = ListBlock(block, showTiny);
        for (uint32_t row = 0; row < count; ++row)
            lines += RowName(row) + '\t' + RowSize(row) + '\t' + std::to_string(rows_[row]) + '\n';
        return lines;
    }

    // Lists the visible frames of block `block`; returns their number.
    uint32_t ListBlock(uint32_t block, bool showTiny) {
        rows_.clear();
        if (block >= BlockCount()) return 0;
        block_ = block;
        rows_ = exports::VisibleFrames(archive_.BlockInfo(block).Frames, showTiny);
        return static_cast<uint32_t>(rows_.size());
    }

    std::string RowName(uint32_t row) const {
        return row < rows_.size() ? FrameRowName(archive_.BlockEntry(block_), rows_[row]) : std::string();
    }
    // The frame number of row `row` (its place in the block's frame table).
    uint32_t RowFrame(uint32_t row) const { return row < rows_.size() ? rows_[row] : 0; }
    std::string RowSize(uint32_t row) const {
        return row < rows_.size() ? FrameRowSize(archive_.Frame(block_, rows_[row]).Size) : std::string();
    }

    // Reads and decodes the frame of row `row`.  Gives {width, height,
    // pixels} (pixels a view into the module's memory, valid until the next
    // call; width x height palette indices, top row first) or {message}.
    // A frame that would decode to pixels but has a side longer than
    // `longestSide` (what a canvas can take) is refused by its header,
    // before any pixel is decoded.
    val ShowFrame(uint32_t row, uint32_t longestSide) {
        ReleaseFrame();
        val result = val::object();
        if (row >= rows_.size()) {
            result.set("message", std::string("no frame is listed in that row"));
            return result;
        }
        const uint32_t frame = rows_[row];
        const std::string head = "frame " + RowName(row) + " not shown: ";
        try {
            // A positioned read: Emscripten's dup() opens the file afresh
            // instead of sharing its position, so the viewer's way of
            // reading through a copy of the handle would start at byte 0.
            const FrameLocation where = archive_.Locate(block_, frame);
            if (!sprite_.LoadAt(archive_.File(), where.Position, where.Size)) {
                result.set("message", head + FrameProblem(sprite_));
                return result;
            }
            // Only a frame that would decode to pixels is judged by its sides.
            if (!sprite_.LastError() && sprite_.Width() > 0 && sprite_.Height() > 0 &&
                (sprite_.Width() > longestSide || sprite_.Height() > longestSide)) {
                result.set("message", head + TooLargeToDraw(frame, longestSide));
                ReleaseFrame();
                return result;
            }
            if (!sprite_.Decode()) {
                result.set("message", head + FrameProblem(sprite_));
                ReleaseFrame();
                return result;
            }
        } catch (const std::bad_alloc&) {
            ReleaseFrame();
            result.set("message", head + kOutOfMemory);
            return result;
        } catch (const std::exception& e) {
            ReleaseFrame();
            result.set("message", head + e.what());
            return result;
        }
        // The record is no longer needed once its pixels are out.
        sprite_.Raw = {};
        sprite_.Data = {};
        sprite_.LineOffsets = {};
        result.set("width", sprite_.Width());
        result.set("height", sprite_.Height());
        result.set("pixels", val(emscripten::typed_memory_view(sprite_.Pixels.size(), sprite_.Pixels.data())));
        return result;
    }

    // Frees the last frame's pixels once the page has drawn them.
    void ReleaseFrame() { sprite_ = Spr(); }

    // Gets the listed frames ready to play from row `first` on, as the
    // viewer plays them: the frames that can be read, each placed on one
    // canvas as wide as the widest and as high as the highest.  Gives
    // {count, position (where playing starts), message (which frames are
    // left out, or empty)}.
    val PreparePlay(uint32_t first) {
        played_.clear();
        canvasWidth_ = canvasHeight_ = 0;
        size_t position = 0, skipped = 0;
        std::vector<std::string> names;
        for (uint32_t row = 0; row < rows_.size(); ++row) {
            Spr sprite;
            if (!LoadRow(row, sprite)) {
                if (names.size() < kNamesShown) names.push_back(RowName(row));
                ++skipped;
                continue;
            }
            if (row <= first) position = played_.size();
            played_.push_back(row);
            canvasWidth_ = std::max(canvasWidth_, sprite.Width());
            canvasHeight_ = std::max(canvasHeight_, sprite.Height());
        }
        val result = val::object();
        result.set("count", uint32_t(played_.size()));
        result.set("position", uint32_t(position));
        result.set("message", skipped ? PlaySkippedLine(names, skipped, played_.empty()) : std::string());
        return result;
    }

    // The `position`-th frame prepared, placed on the canvas: {row, width,
    // height, pixels} (a view valid until the next call, top row first) or
    // {row, message} when it can no longer be read.
    val PlayFrame(uint32_t position) {
        val result = val::object();
        if (position >= played_.size()) return result;
        const uint32_t row = played_[position];
        result.set("row", row);
        Spr sprite;
        FrameImage image;
        try {
            if (!LoadRow(row, sprite) || !sprite.DecodeInto(image)) {
                result.set("message", PlayStoppedLine(RowName(row)));
                return result;
            }
            const FrameImage canvas = canvasWidth_ && canvasHeight_ ? OnCanvas(image, canvasWidth_, canvasHeight_)
                                                                    : FrameImage();
            playedPixels_.resize(size_t(canvas.Width()) * canvas.Height());
            for (uint32_t y = 0; y < canvas.Height(); ++y)
                std::memcpy(playedPixels_.data() + size_t(y) * canvas.Width(), canvas.ScanLine(y), canvas.Width());
            result.set("width", canvas.Width());
            result.set("height", canvas.Height());
        } catch (const std::bad_alloc&) {
            result.set("message", PlayStoppedLine(RowName(row)));
            return result;
        }
        result.set("pixels", val(emscripten::typed_memory_view(playedPixels_.size(), playedPixels_.data())));
        return result;
    }

private:
    std::string TooLargeToDraw(uint32_t frame, uint32_t longestSide) const {
        Fault fault;
        fault.Kind = FaultKind::FrameTooLargeToDraw;
        fault.Entry = archive_.BlockEntry(block_);
        fault.Frame = frame;
        fault.Width = sprite_.Width();
        fault.Height = sprite_.Height();
        fault.Count = longestSide;
        return DescribeFault(fault);
    }

    bool LoadRow(uint32_t row, Spr& sprite) const {
        const FrameLocation where = archive_.Locate(block_, rows_[row]);
        return sprite.LoadAt(archive_.File(), where.Position, where.Size) && !sprite.LastError();
    }

    TArchive archive_;
    uint32_t block_ = 0;
    std::vector<uint32_t> rows_;  // frame numbers of the listed rows
    Spr sprite_;
    std::vector<uint32_t> played_;  // the rows that play, in list order
    uint32_t canvasWidth_ = 0, canvasHeight_ = 0;
    std::vector<uint8_t> playedPixels_;
};

// Why the file at `path`, the first bytes of an archive, cannot be one,
// judged by its header alone (the signature); empty when the header is
// sound or the rest of the file must tell.
std::string HeaderProblem(const std::string& path) {
    TArchive probe;
    if (probe.OpenArchive(path) || probe.LastError().Kind != FaultKind::BadSignature) return std::string();
    return DescribeFault(probe.LastError());
}

// "85.0 MB": a size in the words every message uses.
std::string SizeWords(double bytes) { return SizeText(static_cast<uint64_t>(bytes)); }

// "57 object(s)", "12 sprite(s)": the counts beside the lists, as the viewer
// shows them.
std::string ObjectCountWords(double blocks) { return ObjectCountText(static_cast<uint64_t>(blocks)); }
std::string SpriteCountWords(double frames) { return SpriteCountText(static_cast<uint64_t>(frames)); }

}  // namespace
}  // namespace tessaron::web

EMSCRIPTEN_BINDINGS(tessaron_page) {
    using tessaron::web::PageArchive;
    emscripten::class_<PageArchive>("PageArchive")
        .constructor<>()
        .function("open", &PageArchive::Open)
        .function("close", &PageArchive::Close)
        .function("loaded", &PageArchive::Loaded)
        .function("blockCount", &PageArchive::BlockCount)
        .function("blockLabel", &PageArchive::BlockLabel)
        .function("blockFileLabel", &PageArchive::BlockFileLabel)
        .function("listBlock", &PageArchive::ListBlock)
        .function("blockLabels", &PageArchive::BlockLabels)
        .function("listBlockRows", &PageArchive::ListBlockRows)
        .function("rowName", &PageArchive::RowName)
        .function("rowSize", &PageArchive::RowSize)
        .function("rowFrame", &PageArchive::RowFrame)
        .function("showFrame", &PageArchive::ShowFrame)
        .function("releaseFrame", &PageArchive::ReleaseFrame)
        .function("preparePlay", &PageArchive::PreparePlay)
        .function("playFrame", &PageArchive::PlayFrame);
    emscripten::function("headerProblem", &tessaron::web::HeaderProblem);
    emscripten::function("sizeText", &tessaron::web::SizeWords);
    emscripten::function("objectCountText", &tessaron::web::ObjectCountWords);
    emscripten::function("spriteCountText", &tessaron::web::SpriteCountWords);
    emscripten::constant("flxHeaderSize", tessaron::kFlxHeaderSize);
}
