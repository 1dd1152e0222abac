// PNG frame files and sheets, read with libpng from a stream as it decodes
// them: a file padded with chunks or bytes it does not need costs a buffer,
// not its size (the page, which has no libpng, brings its own ReadPng).
#include "core/import/picture_readers.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "core/limits.h"

namespace tessaron::import {

namespace {

// The file as libpng reads it: the signature and header already taken
// from the stream to be judged first, then the stream.
struct PngInput {
    explicit PngInput(SizedStream stream) : file(stream) {}

    SizedStream file;
    std::array<uint8_t, 33> head{};  // the signature and the IHDR chunk
    size_t headSize = 0, headAt = 0;
    uint64_t streamLeft = 0;  // bytes of the stream not read yet
    std::string error;

    uint64_t Left() const { return headSize - headAt + streamLeft; }
};

void ReadFromStream(png_structp png, png_bytep out, png_size_t length) {
    auto* input = static_cast<PngInput*>(png_get_io_ptr(png));
    if (length > input->Left()) {
        input->error = "the PNG file is cut short";
        png_error(png, "cut short");
    }
    const size_t fromHead = std::min(length, input->headSize - input->headAt);
    std::memcpy(out, input->head.data() + input->headAt, fromHead);
    input->headAt += fromHead;
    const size_t fromStream = length - fromHead;
    if (fromStream > 0 && !input->file.Stream.read(reinterpret_cast<char*>(out + fromHead), std::streamsize(fromStream))) {
        input->error = "the PNG file is cut short";
        png_error(png, "cut short");
    }
    input->streamLeft -= fromStream;
}

void KeepErrorAndJump(png_structp png, png_const_charp message) {
    auto* input = static_cast<PngInput*>(png_get_error_ptr(png));
    if (input->error.empty()) input->error = std::string("the PNG file is damaged: ") + message;
    png_longjmp(png, 1);
}

void IgnoreWarning(png_structp, png_const_charp) {}

// Owns libpng's read state for one file.
class PngReadState {
public:
    explicit PngReadState(PngInput& input) {
        png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, &input, KeepErrorAndJump, IgnoreWarning);
        if (png_) info_ = png_create_info_struct(png_);
    }
    ~PngReadState() { png_destroy_read_struct(&png_, &info_, nullptr); }
    PngReadState(const PngReadState&) = delete;
    PngReadState& operator=(const PngReadState&) = delete;

    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
};

// Asks libpng for 8-bit indices (palette images) or 8-bit RGBA (all
// others): grey becomes RGB, 16-bit samples keep their high byte, a
// transparent colour becomes alpha 0, and opaque images get alpha 255.
// Returns the number of passes the rows are read in.
int RequestLayout(png_structp png, png_infop info, bool indexed) {
    const int colourType = png_get_color_type(png, info);
    if (indexed) {
        png_set_packing(png);
    } else {
        png_set_strip_16(png);
        png_set_expand(png);  // low-bit grey to 8 bits, a tRNS colour to alpha
        if (!(colourType & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
        if (!(colourType & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS))
            png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    }
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    return passes;
}

// libpng believes a chunk's length and reserves what it says; nothing the
// import needs is in an ancillary chunk but the transparency (tRNS), so all
// others are skipped unread, and no chunk may make libpng reserve more than
// a little (kMaxPngChunkMemory).  The sides are limited as our own pixel
// limit does.

void LimitLibpng(png_structp png, const SizeLimits& limits) {
    const uint64_t side = std::min<uint64_t>({limits.MaxSide, limits.MaxPixels, 0x7FFFFFFF});
    png_set_user_limits(png, png_uint_32(side), png_uint_32(side));
    png_set_chunk_malloc_max(png, kMaxPngChunkMemory);
    png_set_chunk_cache_max(png, 16);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
}

// A file whose remaining bytes cannot hold the rows it declares, even at
// deflate's best ratio, is refused before anything is reserved for them.
std::string CheckPlausible(png_structp png, png_infop info, uint64_t bytesLeft) {
    const uint64_t width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    const uint64_t bitsPerPixel = uint64_t(png_get_bit_depth(png, info)) * png_get_channels(png, info);
    const uint64_t rowBytes = (width * bitsPerPixel + 7) / 8;
    const uint64_t least = height * (rowBytes + 1);  // each row starts with its filter byte
    if (least / kMaxDeflateRatio <= bytesLeft) return {};
    return "it declares " + std::to_string(width) + " by " + std::to_string(height) +
           " pixels, but its remaining " + std::to_string(bytesLeft) + " bytes cannot hold that many";
}

void TakePalette(png_structp png, png_infop info, SourceImage& image) {
    png_colorp colours = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &colours, &count);
    png_bytep alpha = nullptr;
    int alphaCount = 0;
    png_get_tRNS(png, info, &alpha, &alphaCount, nullptr);
    image.Palette.resize(size_t(std::max(count, 0)));
    for (int k = 0; k < count; ++k)
        image.Palette[k] = {colours[k].red, colours[k].green, colours[k].blue,
                            uint8_t(k < alphaCount && alpha ? alpha[k] : 255)};
}

}  // namespace

std::string ReadPng(SizedStream file, const SizeLimits& limits, SourceImage& image) {
    image = SourceImage{};
    PngInput input(file);
    input.file.Stream.read(reinterpret_cast<char*>(input.head.data()), std::streamsize(input.head.size()));
    input.headSize = size_t(input.file.Stream.gcount());
    input.streamLeft = file.Size - std::min<uint64_t>(file.Size, input.headSize);
    const uint8_t* head = input.head.data();
    if (input.headSize < 8 || png_sig_cmp(head, 0, 8) != 0) return "not a PNG file (its signature is missing)";
    // The size the header declares is judged in our words before libpng,
    // whose own limits are set as ours, refuses it in its own.
    if (input.headSize >= 26 && std::memcmp(head + 12, "IHDR", 4) == 0) {
        const bool indexed = head[25] == PNG_COLOR_TYPE_PALETTE;
        if (std::string problem =
                CheckSize(png_get_uint_32(head + 16), png_get_uint_32(head + 20), limits, indexed ? 1 : 4);
            !problem.empty())
            return problem;
    }
    PngReadState state(input);
    if (!state.png_ || !state.info_) return "out of memory for reading a PNG";
    if (setjmp(png_jmpbuf(state.png_))) {
        image = SourceImage{};
        return input.error.empty() ? "the PNG file is damaged" : input.error;
    }
    png_set_read_fn(state.png_, &input, ReadFromStream);
    LimitLibpng(state.png_, limits);
    png_read_info(state.png_, state.info_);

    const png_uint_32 width = png_get_image_width(state.png_, state.info_);
    const png_uint_32 height = png_get_image_height(state.png_, state.info_);
    image.Indexed = png_get_color_type(state.png_, state.info_) == PNG_COLOR_TYPE_PALETTE;
    if (std::string problem = CheckSize(width, height, limits, image.Indexed ? 1 : 4); !problem.empty()) return problem;
    if (std::string problem = CheckPlausible(state.png_, state.info_, input.Left()); !problem.empty())
        return problem;
    const int passes = RequestLayout(state.png_, state.info_, image.Indexed);
    if (image.Indexed) TakePalette(state.png_, state.info_, image);

    const size_t pixelBytes = image.Indexed ? 1 : 4;
    if (png_get_rowbytes(state.png_, state.info_) != size_t(width) * pixelBytes)
        return "the PNG file's pixel layout could not be converted";
    image.Width = width;
    image.Height = height;
    image.Pixels.resize(size_t(width) * height * pixelBytes);
    // Row by row (each pass of an interlaced image adds to the rows), so
    // no table of row pointers is needed beside the pixels.
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < height; ++y)
            png_read_row(state.png_, image.Pixels.data() + size_t(y) * width * pixelBytes, nullptr);
    return {};
}

}  // namespace tessaron::import
