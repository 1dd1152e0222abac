#include "core/encoders/archive_json.h"

#include <nlohmann/json.hpp>

#include "core/archive/records.h"
#include "core/wording/naming.h"

namespace tessaron {

namespace {

// Writes the index's JSON by hand, in the layout a JSON library prints with
// an indent of two (a key and its value on one line, an empty list as
// "[]"), so that memory holds no tree of the document and a million blocks
// print at the speed of their text.
class IndexWriter {
public:
    explicit IndexWriter(std::ostream& out) : out_(out) {}

    // `{` or `[` after a key or in a list; members follow at one more level.
    void Open(char bracket) {
        out_ << bracket;
        ++depth_;
        first_ = true;
    }
    void Close(char bracket) {
        --depth_;
        if (!first_) NewLine();
        out_ << bracket;
        first_ = false;
    }
    // The start of a member of the object or list now open.
    void Member(const char* key = nullptr) {
        if (!first_) out_ << ',';
        first_ = false;
        NewLine();
        if (key) out_ << '"' << key << "\": ";
    }
    void Number(const char* key, uint64_t value) {
        Member(key);
        out_ << value;
    }
    void Bool(const char* key, bool value) {
        Member(key);
        out_ << (value ? "true" : "false");
    }
    void Text(const char* key, const std::string& value) {
        Member(key);
        if (IsPlain(value))
            out_ << '"' << value << '"';
        else
            out_ << nlohmann::json(value).dump();  // the library's escapes
    }

private:
    void NewLine() {
        out_ << '\n';
        for (int i = 0; i < depth_; ++i) out_ << "  ";
    }
    // Printable ASCII without quotes or backslashes: written as it is.
    static bool IsPlain(const std::string& text) {
        for (const char c : text)
            if (c < 0x20 || c == '"' || c == '\\' || static_cast<unsigned char>(c) >= 0x7F) return false;
        return true;
    }

    std::ostream& out_;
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
    out << '\n';
}

}  // namespace tessaron
