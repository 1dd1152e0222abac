#include "core/encoders/gif_writer.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

#include "core/archive/frame.h"
#include "core/limits.h"

namespace tessaron {

namespace {

int AppendToVector(GifFileType* gif, const GifByteType* data, int length) {
    auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

[[noreturn]] void Fail(int error) {
    const char* text = GifErrorString(error);
    throw std::runtime_error(std::string("GIF encoding failed: ") + (text ? text : "unknown error"));
}

// Owns giflib's write state and its colour map for one file.
class GifWriteState {
public:
    explicit GifWriteState(std::vector<uint8_t>& out, const TLogPalette& palette) {
        GifColorType colours[256];
        for (int k = 0; k < 256; ++k)
            colours[k] = GifColorType{palette.Entries[k].Red, palette.Entries[k].Green, palette.Entries[k].Blue};
        map_ = GifMakeMapObject(256, colours);
        if (!map_) throw std::runtime_error("GIF encoding failed: out of memory");
        int error = 0;
        gif_ = EGifOpen(&out, AppendToVector, &error);
        if (!gif_) {
            GifFreeMapObject(map_);
            Fail(error);
        }
    }
    ~GifWriteState() {
        if (gif_) EGifCloseFile(gif_, nullptr);
        GifFreeMapObject(map_);
    }
    GifWriteState(const GifWriteState&) = delete;
    GifWriteState& operator=(const GifWriteState&) = delete;

    void Check(int result) const {
        if (result != GIF_OK) Fail(gif_->Error);
    }
    // Writes the trailer; the file is complete after this.
    void Close() {
        int error = 0;
        GifFileType* gif = gif_;
        gif_ = nullptr;
        if (EGifCloseFile(gif, &error) != GIF_OK) Fail(error);
    }

    GifFileType* gif_ = nullptr;
    ColorMapObject* map_ = nullptr;
};

void PutLoopForever(GifWriteState& state) {
    static const GifByteType kNetscape[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    static const GifByteType kLoopForever[] = {1, 0, 0};  // sub-block 1, loop count 0: for ever
    state.Check(EGifPutExtensionLeader(state.gif_, APPLICATION_EXT_FUNC_CODE));
    state.Check(EGifPutExtensionBlock(state.gif_, sizeof kNetscape, kNetscape));
    state.Check(EGifPutExtensionBlock(state.gif_, sizeof kLoopForever, kLoopForever));
    state.Check(EGifPutExtensionTrailer(state.gif_));
}

void PutFrameControl(GifWriteState& state, const GifOptions& options) {
    GraphicsControlBlock control{};
    control.DelayTime = options.DelayCentiseconds;
    control.UserInputFlag = false;
    if (options.TransparentBackground) {
        control.TransparentColor = BackgroundIndex;
        // Transparent pixels would let the frame before show through.
        control.DisposalMode = DISPOSE_BACKGROUND;
    } else {
        control.TransparentColor = NO_TRANSPARENT_COLOR;
        control.DisposalMode = DISPOSE_DO_NOT;
    }
    GifByteType bytes[4];
    EGifGCBToExtension(&control, bytes);
    state.Check(EGifPutExtension(state.gif_, GRAPHICS_EXT_FUNC_CODE, sizeof bytes, bytes));
}

}  // namespace

std::vector<uint8_t> EncodeGif(uint32_t width, uint32_t height, const std::vector<FrameImage>& pictures,
                               const GifOptions& options) {
    if (width == 0 || height == 0 || width > kMaxGifSide || height > kMaxGifSide)
        throw std::invalid_argument("a GIF is 1 to 65535 pixels a side");
    for (const FrameImage& p : pictures)
        if (p.Width() != width || p.Height() != height)
            throw std::invalid_argument("every picture of a GIF has the size of the GIF");
    std::vector<uint8_t> file;
    {
        GifWriteState state(file, *options.Palette);
        EGifSetGifVersion(state.gif_, true);
        state.Check(EGifPutScreenDesc(state.gif_, int(width), int(height), 8, BackgroundIndex, state.map_));
        PutLoopForever(state);
        std::vector<GifPixelType> line(width);
        for (const FrameImage& p : pictures) {
            PutFrameControl(state, options);
            state.Check(EGifPutImageDesc(state.gif_, 0, 0, int(width), int(height), false, nullptr));
            for (uint32_t row = 0; row < height; ++row) {
                std::memcpy(line.data(), p.ScanLine(row), width);
                state.Check(EGifPutLine(state.gif_, line.data(), int(width)));
            }
        }
        state.Close();
    }
    return file;
}

}  // namespace tessaron
