#include "core/encoders/archive_json.h"

#include <charconv>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/archive/records.h"
#include "core/wording/naming.h"

namespace tessaron {

namespace {

// Writes the index's JSON by hand, in the layout a JSON library prints with
// an indent of two (a key and its value on one line, an empty list as
// "[]"), so that memory holds no tree of the document and a million blocks
// print at the speed of their text.  The text is put together in a buffer
// of 64 KiB handed to the stream when full: a stream's call for every word
// cost ten times the rest, and a string's checks for every character half.
class IndexWriter {
public:
    explicit IndexWriter(std::ostream& out) : out_(out) {}
    ~IndexWriter() { Flush(); }

    // `{` or `[` after a key or in a list; members follow at one more level.
    void Open(char bracket) {
        Put(bracket);
        ++depth_;
        first_ = true;
    }
    void Close(char bracket) {
        --depth_;
        if (!first_) NewLine();
        Put(bracket);
        first_ = false;
    }
    // The start of a member of the object or list now open.
    template <size_t N>
    void Member(const char (&key)[N]) {
        Member();
        Room(N + 3);
        text_[used_++] = '"';
        std::memcpy(text_ + used_, key, N - 1);
        used_ += N - 1;
        std::memcpy(text_ + used_, "\": ", 3);
        used_ += 3;
    }
    void Member() {
        if (!first_) Put(',');
        first_ = false;
        NewLine();
    }
    template <size_t N>
    void Number(const char (&key)[N], uint64_t value) {
        Member(key);
        Room(24);
        used_ = size_t(std::to_chars(text_ + used_, text_ + used_ + 24, value).ptr - text_);
    }
    template <size_t N>
    void Bool(const char (&key)[N], bool value) {
        Member(key);
        Append(value ? std::string_view("true") : std::string_view("false"));
    }
    template <size_t N>
    void Text(const char (&key)[N], std::string_view value) {
        Member(key);
        if (IsPlain(value)) {
            Put('"');
            Append(value);
            Put('"');
        } else {
            Append(nlohmann::json(std::string(value)).dump());  // the library's escapes
        }
    }
    void Flush() {
        out_.write(text_, std::streamsize(used_));
        used_ = 0;
    }

private:
    static constexpr size_t kPiece = size_t(1) << 16;

    // Makes room for `bytes` more (never more than a piece), handing the
    // buffer over first if need be.
    void Room(size_t bytes) {
        if (used_ + bytes > kPiece) Flush();
    }
    void Put(char c) {
        Room(1);
        text_[used_++] = c;
    }
    void Append(std::string_view text) {
        if (text.size() > kPiece) {
            Flush();
            out_.write(text.data(), std::streamsize(text.size()));
            return;
        }
        Room(text.size());
        std::memcpy(text_ + used_, text.data(), text.size());
        used_ += text.size();
    }
    void NewLine() {
        const size_t indent = size_t(depth_) * 2;
        Room(indent + 1);
        text_[used_++] = '\n';
        std::memset(text_ + used_, ' ', indent);
        used_ += indent;
    }
    // Printable ASCII without quotes or backslashes: written as it is.
    static bool IsPlain(std::string_view text) {
        for (const char c : text)
            if (c < 0x20 || c == '"' || c == '\\' || static_cast<unsigned char>(c) >= 0x7F) return false;
        return true;
    }

    std::ostream& out_;
    char text_[kPiece];
    size_t used_ = 0;
    int depth_ = 0;
    bool first_ = true;
};

void WriteFrame(IndexWriter& w, const TArchive& archive, uint32_t b, uint32_t f, bool showTiny,
                const IndexChoice& choice) {
    const uint32_t entry = archive.BlockEntry(b);
    const FrameLocation where = archive.Locate(b, f);
    w.Member();
    w.Open('{');
    w.Number("frame", f);
    w.Text("name", ExportFileName("", entry, f, ""));
    w.Text("file", ExportFileName("", entry, f, ".bmp"));
    w.Number("offset", where.Position);
    w.Number("size", where.Size);
    w.Bool("visible", IsVisibleFrame(where.Size, showTiny));
    if (choice.Read) {
        const FrameReading reading = choice.Read(b, f);
        w.Bool("readable", reading.Error.empty());
        if (!reading.Error.empty()) {
            w.Text("error", reading.Error);
        } else {
            w.Number("width", reading.Width);
            w.Number("height", reading.Height);
            w.Number("compression", reading.Compression);
            w.Text("coding", reading.Compression == 0 ? "plain" : "runs");
        }
    }
    w.Close('}');
}

void WriteBlock(IndexWriter& w, const TArchive& archive, uint32_t b, bool showTiny, const IndexChoice& choice) {
    const uint32_t entry = archive.BlockEntry(b);
    w.Member();
    w.Open('{');
    w.Number("entry", entry);
    w.Text("name", BlockFileName(entry));
    w.Number("offset", archive.Block(b).Offset);
    w.Number("size", archive.Block(b).Size);
    w.Number("frameCount", archive.FrameCount(b));
    w.Member("frames");
    w.Open('[');
    for (uint32_t f = 0; f < archive.FrameCount(b); ++f)
        if (choice.TakesFrame(f)) WriteFrame(w, archive, b, f, showTiny, choice);
    w.Close(']');
    w.Close('}');
}

}  // namespace

void WriteArchiveIndexJson(std::ostream& out, const TArchive& archive, bool showTiny, const IndexChoice& choice) {
    const auto writer = std::make_unique<IndexWriter>(out);  // its buffer is too large for the stack
    IndexWriter& w = *writer;
    w.Open('{');
    w.Number("entryCount", archive.EntryCount());
    w.Member("blocks");
    w.Open('[');
    for (uint32_t b = 0; b < archive.BlockCount(); ++b)
        if (choice.TakesBlock(archive.BlockEntry(b))) WriteBlock(w, archive, b, showTiny, choice);
    w.Close(']');
    w.Close('}');
    w.Flush();
    out << '\n';
}

}  // namespace tessaron
