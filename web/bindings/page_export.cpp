// Exports from the page, run in a Web Worker on its own copy of the module:
// the export engine writes the files into the module's file system, and
// the worker packs them.  Problems are worded as tessaron-export words them.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <exception>
#include <new>
#include <string>
#include <vector>

#include "core/export/encoders.h"
#include "core/export/engine.h"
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

bool FormatByName(const std::string& name, exports::ExportFormat& format) {
    using exports::ExportFormat;
    for (ExportFormat f :
         {ExportFormat::Bmp, ExportFormat::Raw, ExportFormat::Png, ExportFormat::Sheet, ExportFormat::Gif}) {
        if (name == exports::EncoderFor(f).Name) {
            format = f;
            return true;
        }
    }
    return false;
}

// Exports from the archive at `path` into `folder` (ending in '/'):
// `request` holds format ("bmp", "res", "png", "sheet" or "gif"),
// transparent, delayMs (between a GIF's frames, as --delay), showTiny, block
// (a block position, or -1 for all), frame (a frame number of that block,
// or -1 for its visible frames) and palette (the path of a palette file, or
// empty for the built-in colours).  Gives {problem}
// when nothing could be done, else {written, skipped, writeFailed,
// problems, line}, `line` summing the run up as tessaron-export does.
val RunPageExport(const std::string& path, const std::string& folder, val request, val progress) {
    val result = val::object();
    exports::ExportRequest what;
    if (!FormatByName(request["format"].as<std::string>(), what.Format.Format)) {
        result.set("problem", std::string("unknown export format"));
        return result;
    }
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
    what.Folder = folder;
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
        const exports::ExportSummary summary = exports::RunExport(plan, reporter, 1);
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
}
