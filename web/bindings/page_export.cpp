// Exports from the page, run in a Web Worker on its own copy of the module:
// the export engine hands each file's bytes to the worker, which packs
// them into its ZIP.  Problems are worded as tessaron-export words them.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <cstdint>
#include <exception>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "core/export/encoders.h"
#include "core/export/engine.h"
#include "core/export/file_sink.h"
#include "core/export/plan.h"
#include "core/export/problem_lines.h"
#include "core/limits.h"
#include "core/picture/palette_file.h"
#include "core/wording/export_texts.h"
#include "messages.h"

namespace tessaron::web {
namespace {

using emscripten::val;

// Collects problems and hands progress to the worker's callback.
class PageReporter : public exports::ProblemLineReporter {
public:
    explicit PageReporter(val progress) : progress_(std::move(progress)) {}
    void Problem(const std::string& message) override { problems_.push_back(message); }
    void Progress(size_t done, size_t total) override { progress_(done, total); }
    val Problems() const {
        val list = val::array();
        for (const std::string& p : problems_) list.call<void>("push", p);
        return list;
    }

private:
    val progress_;
    std::vector<std::string> problems_;
};

// The export's files on their way to the worker's packer, gathered in the
// module's memory and handed over a batch at a time: one call into
// JavaScript for many small files costs far less than one (or, through a
// file system, ten) a file.  A batch is handed over once it holds
// kBatchBytes, so memory holds one batch (or one larger file) at a time.
class PageFiles : public exports::FileSink {
public:
    // `pack(names, bytes, ends)` takes a batch: the files' names, one a
    // line, and their bytes one after the other, file i ending at ends[i].
    // The views are of the module's memory and valid during the call only.
    explicit PageFiles(val pack) : pack_(std::move(pack)) {}

    std::unique_ptr<exports::MadeFile> Make(const std::string& path,
                                            std::span<const std::span<const uint8_t>> pieces) override {
        return std::make_unique<PageFile>(*this, path, pieces);
    }

    // Hands over what is gathered.
    void Flush() {
        if (ends_.empty()) return;
        pack_(names_, val(emscripten::typed_memory_view(bytes_.size(), bytes_.data())),
              val(emscripten::typed_memory_view(ends_.size(), ends_.data())));
        names_.clear();
        ends_.clear();
        bytes_.clear();
        // A batch grown for one large frame gives its memory back.
        if (bytes_.capacity() > 2 * kBatchBytes) bytes_ = std::vector<uint8_t>();
    }

private:
    static constexpr size_t kBatchBytes = size_t(4) << 20;

    class PageFile : public exports::MadeFile {
    public:
        PageFile(PageFiles& files, const std::string& path, std::span<const std::span<const uint8_t>> pieces)
            : files_(files), path_(path) {
            size_t size = 0;
            for (const auto& piece : pieces) size += piece.size();
            bytes_.reserve(size);
            for (const auto& piece : pieces) bytes_.insert(bytes_.end(), piece.begin(), piece.end());
        }
        void Commit() override { files_.Put(path_, bytes_); }
        uint64_t Size() const override { return bytes_.size(); }

    private:
        PageFiles& files_;
        std::string path_;
        std::vector<uint8_t> bytes_;
    };

    void Put(const std::string& name, const std::vector<uint8_t>& bytes) {
        if (!ends_.empty() && bytes_.size() + bytes.size() > kBatchBytes) Flush();
        bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
        ends_.push_back(uint32_t(bytes_.size()));
        names_ += name;
        names_ += '\n';
    }

    val pack_;
    std::string names_;
    std::vector<uint8_t> bytes_;
    std::vector<uint32_t> ends_;
};

// The page's "Export as" choices, as the table of formats offers them: for
// each, {format, transparent, caption, wholeBlocks, timed}, `format` being
// the name runExport takes, `wholeBlocks` whether it writes a block's frames
// together (so that it has no export of one frame) and `timed` whether it
// takes the delay between frames.
val ExportFormatChoices() {
    val choices = val::array();
    for (const exports::Encoder& encoder : exports::Encoders()) {
        for (const bool transparent : {false, true}) {
            const char* caption = transparent ? encoder.TransparentPage : encoder.Page;
            if (!caption) continue;
            val choice = val::object();
            choice.set("format", std::string(encoder.Name));
            choice.set("transparent", transparent);
            choice.set("caption", std::string(caption));
            choice.set("wholeBlocks", encoder.WriteBlock != nullptr);
            choice.set("timed", encoder.TakesDelay);
            choices.call<void>("push", choice);
        }
    }
    return choices;
}

// Exports from the archive at `path`, each file handed to `pack` (see
// PageFiles) under its name: `request` holds format (a format's name, as
// exportFormats gives it), transparent, delayMs (between a GIF's frames, as
// --delay), showTiny, block (a block position, or -1 for all), frame (a
// frame number of that block, or -1 for its visible frames) and palette
// (the path of a palette file, or empty for the built-in colours).  Gives {problem}
// when nothing could be done, else {written, skipped, writeFailed,
// problems, line}, `line` summing the run up as tessaron-export does.
val RunPageExport(const std::string& path, val request, val progress, val pack) {
    val result = val::object();
    exports::ExportRequest what;
    const exports::Encoder* encoder = exports::EncoderNamed(request["format"].as<std::string>());
    if (!encoder) {
        result.set("problem", std::string("unknown export format"));
        return result;
    }
    what.Format.Format = encoder->Format;
    what.Format.Transparent = request["transparent"].as<bool>();
    if (const val delay = request["delayMs"]; delay.isNumber()) {
        const double ms = delay.as<double>();
        if (!(ms >= kMinDelayMs && ms <= kMaxDelayMs) || ms != double(unsigned(ms))) {
            result.set("problem", "the delay is " + DelayOutOfRange());
            return result;
        }
        what.Format.DelayMs = unsigned(ms);
    }
    what.ShowTiny = request["showTiny"].as<bool>();
    what.ShowTinyHint = "Show tiny sprites";
    // A palette file the page has put beside the archive, or none for the
    // built-in colours.
    if (const val palette = request["palette"]; palette.isString() && !palette.as<std::string>().empty()) {
        const PaletteRead read = ReadPaletteFile(palette.as<std::string>());
        if (!read.Palette) {
            result.set("problem", read.Problem());
            return result;
        }
        what.Format.Palette = *read.Palette;
    }
    const int block = request["block"].as<int>();
    const int frame = request["frame"].as<int>();
    try {
        TArchive archive;
        if (std::string problem = OpenArchiveForPage(path, archive); !problem.empty()) {
            result.set("problem", problem);
            return result;
        }
        if (block >= 0) what.Blocks = std::vector<uint32_t>{uint32_t(block)};
        if (frame >= 0) what.Frames = std::vector<uint32_t>{uint32_t(frame)};
        const exports::ExportPlan plan(archive, what);
        PageReporter reporter(progress);
        PageFiles files(pack);
        const exports::ExportSummary summary = exports::RunExport(plan, reporter, 1, files);
        files.Flush();
        result.set("written", summary.Written);
        result.set("skipped", summary.Skipped);
        result.set("writeFailed", summary.WriteFailed);
        result.set("problems", reporter.Problems());
        result.set("line", ExportShortfallLine(summary.Written, summary.Skipped, summary.WriteFailed, false));
    } catch (const std::bad_alloc&) {
        result.set("problem", std::string("the export needs more memory than this page may take"));
    } catch (const std::exception& e) {
        result.set("problem", std::string(e.what()));
    }
    return result;
}

}  // namespace
}  // namespace tessaron::web

EMSCRIPTEN_BINDINGS(tessaron_page_export) {
    emscripten::function("runExport", &tessaron::web::RunPageExport);
    emscripten::function("exportFormats", &tessaron::web::ExportFormatChoices);
}
