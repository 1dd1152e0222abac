// Imports from the page, run in a Web Worker on its own copy of the module:
// the worker lays the archive and the folder of edited frames out in the
// module's file system, and the core's import engine, the same run
// tessaron-import makes, writes the new archive there.  Notices and
// failures come back in tessaron-import's words.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <sys/types.h>

#include <cerrno>
#include <exception>
#include <new>
#include <optional>
#include <string>

#include "core/import/import_run.h"
#include "core/limits.h"
#include "core/picture/palette_file.h"

// The browser's file system has no copy in the kernel: the import copies
// the archive's unchanged ranges through a buffer instead, as it does on
// any system where the call fails.
extern "C" ssize_t copy_file_range(int, off_t*, int, off_t*, size_t, unsigned) {
    errno = ENOSYS;
    return -1;
}

namespace tessaron::web {
namespace {

using emscripten::val;

// Gathers the notices and hands progress to the worker's callback.
class PageImportListener : public import::ImportListener {
public:
    explicit PageImportListener(val progress) : progress_(std::move(progress)), notices_(val::array()) {}
    void Notice(const std::string& line) override { notices_.call<void>("push", line); }
    void Progress(size_t done, size_t total) override { progress_(done, total); }
    const val& Notices() const { return notices_; }

private:
    val progress_;
    val notices_;
};

// Puts the frames of `folder` into a copy of the archive at `archive`,
// written to `out`, as `tessaron-import [--palette PALETTE] ARCHIVE FOLDER
// OUT` does (`palette` empty for the built-in colours).  Gives {error} or
// {summary}, with the notices in both.
val RunPageImport(const std::string& archive, const std::string& folder, const std::string& out,
                  const std::string& palette, val progress) {
    val result = val::object();
    import::ImportOptions options;
    options.Archive = archive;
    options.Folder = folder;
    options.Out = out;
    // An import that changes nothing is refused, as tessaron-import refuses
    // it: a download of the same archive helps nobody.
    options.WriteUnchanged = false;
    TLogPalette colours = SpritePalette;
    if (!palette.empty()) {
        const PaletteRead read = ReadPaletteFile(palette);
        if (!read.Palette) {
            result.set("error", read.Problem());
            result.set("notices", val::array());
            return result;
        }
        colours = *read.Palette;
        options.Palette = &colours;
    }
    PageImportListener listener(progress);
    import::ImportReport report;
    try {
        if (const std::optional<import::ImportError> error = import::RunImport(options, listener, report))
            result.set("error", import::ErrorLine(*error, options.Archive));
        else
            result.set("summary", import::SummaryLine(out, report));
    } catch (const std::bad_alloc&) {
        result.set("error", std::string("the import needs more memory than this page may take; ") + out +
                                " is not written");
    } catch (const std::exception& e) {
        result.set("error", std::string(e.what()));
    }
    result.set("notices", listener.Notices());
    return result;
}

// The largest file the import reads, for the page's unpacking of a ZIP.
double ImportFileLimit() { return double(kMaxInputFile); }

}  // namespace
}  // namespace tessaron::web

EMSCRIPTEN_BINDINGS(tessaron_page_import) {
    emscripten::function("runImport", &tessaron::web::RunPageImport);
    emscripten::function("importFileLimit", &tessaron::web::ImportFileLimit);
}
