#include "core/encoders/archive_json.h"

#include <charconv>
#include <string>

#include <nlohmann/json.hpp>

#include "core/archive/records.h"
#include "core/wording/naming.h"

namespace tessaron {

namespace {

// Writes the index's JSON by hand, in the layout a JSON library prints with
// an indent of two (a key and its value on one line, an empty list as
// "[]"), so that memory holds no tree of the document and a million blocks
// print at the speed of their text.  The text goes out in pieces of 64 KiB:
// a stream's call for every word cost ten times the rest.
class IndexWriter {
public:
    explicit IndexWriter(std::ostream& out) : out_(out) { text_.reserve(kPiece + 1024); }
    ~IndexWriter() { Flush(); }

    // `{` or `[` after a key or in a list; members follow at one more level.
    void Open(char bracket) {
        text_ += bracket;
        ++depth_;
        first_ = true;
    }
    void Close(char bracket) {
        --depth_;
        if (!first_) NewLine();
        text_ += bracket;
        first_ = false;
        if (text_.size() >= kPiece) Flush();
    }
    // The start of a member of the object or list now open.
    void Member(const char* key = nullptr) {
        if (!first_) text_ += ',';
        first_ = false;
        NewLine();
        if (key) {
            text_ += '"';
            text_ += key;
            text_ += "\": ";
        }
    }
    void Number(const char* key, uint64_t value) {
        Member(key);
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        text_.append(digits, end);
    }
    void Bool(const char* key, bool value) {
        Member(key);
        text_ += value ? "true" : "false";
    }
    void Text(const char* key, const std::string& value) {
        Member(key);
        if (IsPlain(value)) {
            text_ += '"';
            text_ += value;
            text_ += '"';
        } else {
            text_ += nlohmann::json(value).dump();  // the library's escapes
        }
    }
    void Flush() {
        out_.write(text_.data(), std::streamsize(text_.size()));
        text_.clear();
    }

private:
    static constexpr size_t kPiece = size_t(1) << 16;

    void NewLine() {
        text_ += '\n';
        text_.append(size_t(depth_) * 2, ' ');
    }
    // Printable ASCII without quotes or backslashes: written as it is.
    static bool IsPlain(const std::string& text) {
        for (const char c : text)
            if (c < 0x20 || c == '"' || c == '\\' || static_cast<unsigned char>(c) >= 0x7F) return false;
        return true;
    }

    std::ostream& out_;
    std::string text_;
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
    IndexWriter w(out);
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
