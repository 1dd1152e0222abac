/*
 * Decodes a GIF held in memory with giflib, feeding it bytes through a read callback that advances
 * a position in an Input over the vector. The whole file is slurped in one call. The screen size,
 * background index and global colour map (packed as 0xRRGGBB) are then copied out, followed by
 * each frame's rectangle, raster indices and graphics-control values. Open and read failures fail
 * the test and return with ok still false.
 */
#include "gif_reader.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>

#include <gtest/gtest.h>

namespace tessaron::testing {
namespace {

struct Input {
    const std::vector<uint8_t>* file;
    size_t at = 0;
};

int ReadFromMemory(GifFileType* gif, GifByteType* out, int length) {
    auto* in = static_cast<Input*>(gif->UserData);
    // Clamps to what is left, so a request near the end gets a short count and one after the end
    // gets zero, never bytes past the vector.
    const size_t n = std::min(size_t(length), in->file->size() - in->at);
    std::memcpy(out, in->file->data() + in->at, n);
    in->at += n;
    return int(n);
}

// The loop count of a NETSCAPE2.0 application extension among `blocks`.
int LoopCount(const ExtensionBlock* blocks, int count) {
    // Stops one short of the end because the count sits in the sub-block after the application
    // block: a first byte of 1, then a little-endian count, so bytes 1, 0x2C, 0x01 give 300.
    for (int i = 0; i + 1 < count; ++i)
        if (blocks[i].Function == APPLICATION_EXT_FUNC_CODE && blocks[i].ByteCount == 11 &&
            std::memcmp(blocks[i].Bytes, "NETSCAPE2.0", 11) == 0 && blocks[i + 1].ByteCount == 3 &&
            blocks[i + 1].Bytes[0] == 1)
            return blocks[i + 1].Bytes[1] | blocks[i + 1].Bytes[2] << 8;
    return -1;
}

}  // namespace

DecodedGif ReadGif(const std::vector<uint8_t>& file) {
    DecodedGif result;
    Input input{&file};
    int error = 0;
    GifFileType* gif = DGifOpen(&input, ReadFromMemory, &error);
    if (!gif) {
        ADD_FAILURE() << "giflib cannot open the file: " << GifErrorString(error);
        return result;
    }
    if (DGifSlurp(gif) != GIF_OK) {
        ADD_FAILURE() << "giflib cannot read the file: " << GifErrorString(gif->Error);
        DGifCloseFile(gif, &error);
        return result;
    }
    result.width = gif->SWidth;
    result.height = gif->SHeight;
    result.backgroundIndex = gif->SBackGroundColor;
    if (gif->SColorMap)
        for (int k = 0; k < gif->SColorMap->ColorCount; ++k) {
            const GifColorType& c = gif->SColorMap->Colors[k];
            result.colours.push_back(uint32_t(c.Red) << 16 | uint32_t(c.Green) << 8 | c.Blue);
        }
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        DecodedGifFrame frame;
        frame.left = image.ImageDesc.Left;
        frame.top = image.ImageDesc.Top;
        frame.width = image.ImageDesc.Width;
        frame.height = image.ImageDesc.Height;
        frame.pixels.assign(image.RasterBits, image.RasterBits + size_t(frame.width) * frame.height);
        GraphicsControlBlock control;
        // A frame without a graphics control extension keeps the defaults of -1 delay, -1
        // transparency and disposal 0.
        if (DGifSavedExtensionToGCB(gif, i, &control) == GIF_OK) {
            frame.delayCentiseconds = control.DelayTime;
            frame.transparentIndex = control.TransparentColor;
            frame.disposal = control.DisposalMode;
        }
        // Blocks read before the first image are kept with it and blocks after the last image are
        // kept with the file, so the file's own blocks are searched only when the first frame's
        // give nothing.
        if (i == 0) result.loopCount = LoopCount(image.ExtensionBlocks, image.ExtensionBlockCount);
        result.frames.push_back(std::move(frame));
    }
    if (result.loopCount < 0) result.loopCount = LoopCount(gif->ExtensionBlocks, gif->ExtensionBlockCount);
    DGifCloseFile(gif, &error);
    result.ok = true;
    return result;
}

}  // namespace tessaron::testing
