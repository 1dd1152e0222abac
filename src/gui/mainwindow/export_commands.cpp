#include "gui/mainwindow/export_commands.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QStringList>
#include <QThread>

#include "core/export/engine.h"
#include "core/files/debris.h"
#include "core/files/errors.h"
#include "core/files/output_folder.h"
#include "core/modpack/pack_export.h"
#include "core/wording/counts.h"
#include "core/wording/export_texts.h"
#include "core/wording/naming.h"
#include "gui/dialogs/archive_export_dialog.h"
#include "gui/dialogs/block_export_dialog.h"
#include "gui/dialogs/progress_window.h"
#include "gui/mainwindow/archive_selection.h"
#include "gui/mainwindow/export_folder.h"
#include "gui/mainwindow/window_texts.h"
#include "gui/platform/dialogs.h"

namespace tessaron {

namespace {

// How long the pause wait sleeps between two looks at the dialog's flags:
// short enough for the buttons to answer at once, long enough not to keep a
// core busy.
constexpr unsigned long kPauseLookIntervalMs = 15;

QString FrameName(const exports::FrameJob& job) {
    return QString::fromStdString(FrameRowName(job.Entry, job.Frame));
}

// Frames a batch run passed over, for the one message at its end.
class FrameNames {
public:
    void Add(const QString& name) {
        ++count_;
        if (names_.size() < qsizetype(kNamesShown)) names_.append(name);
    }
    bool IsEmpty() const { return count_ == 0; }
    // `what` is "%1 frame(s) ... : %2" with the count and the names.
    QString Text(const QString& what) const {
        QString list = names_.join(QStringLiteral(", "));
        if (count_ > names_.size()) list += QStringLiteral(", ...");
        return what.arg(count_).arg(list);
    }

private:
    qint64 count_ = 0;
    QStringList names_;
};

// True while block `block` (and frame `frame` of it) is still part of the
// open archive.  A run lets the event loop run, and once its dialog has been
// closed the main window takes commands again; whatever those did to the
// archive, the run must not read tables that are gone.
bool BlockStillInArchive(const TArchive& archive, uint32_t block) {
    return archive.Loaded() && block < archive.BlockCount() && block < archive.BlockInfos().size();
}
bool FrameStillInArchive(const TArchive& archive, uint32_t block, uint32_t frame) {
    return BlockStillInArchive(archive, block) && frame < archive.FrameCount(block);
}

// What every export command does with the engine's reports: a file that
// cannot be written is raised as the platform's error, which ends the
// command and reaches the user through the message loop.
class ViewerReporter : public exports::Reporter {
public:
    void WriteFailed(const Fault& why) override {
        if (why.Kind == FaultKind::WriteFailed) throw EWriteError(why);
        throw EFCreateError(why);
    }
    void BlockWithoutFiles(uint32_t, const std::string&, const std::string&) override {}
};

// The single-frame commands: a frame that gives no file is explained at once.
class SingleFrameReporter : public ViewerReporter {
public:
    SingleFrameReporter(Dialogs& dialogs, QWidget* window) : dialogs_(dialogs), window_(window) {}
    // What the status bar says about the frame instead of the summary, if
    // anything: an empty file written for a frame of no pixels.
    const QString& Note() const { return note_; }
    void FrameSkipped(const exports::FrameJob& job, const std::string&, const Fault& why) override {
        dialogs_.ShowMessage(window_, MessageKind::Error,
                             FrameProblemText(FrameName(job), why) + QStringLiteral(". No file was written."));
    }
    void FrameWithoutPixels(const exports::FrameJob& job, const std::string& file, uint32_t width, uint32_t height,
                            bool written) override {
        if (written) {  // an empty BMP, named as the command line names it
            note_ = MessageSentence(FrameWithoutPixelsLine(job.Entry, job.Frame, file, width, height, written));
            return;
        }
        dialogs_.ShowMessage(window_, MessageKind::Warning,
                             QStringLiteral("Frame %1 is %2 by %3 pixels, and a PNG cannot be empty. "
                                            "No file was written.")
                                 .arg(FrameName(job)).arg(width).arg(height));
    }

private:
    Dialogs& dialogs_;
    QWidget* window_;
    QString note_;
};

// The batch commands: frames that give no file are named once the run is over.
class BatchReporter : public ViewerReporter {
public:
    void FrameSkipped(const exports::FrameJob& job, const std::string&, const Fault&) override {
        skipped_.Add(FrameName(job));
    }
    void FrameWithoutPixels(const exports::FrameJob& job, const std::string&, uint32_t, uint32_t,
                            bool written) override {
        (written ? emptyFiles_ : withoutPixels_).Add(FrameName(job));
    }
    // What the status line adds about the frames of no pixels written as
    // empty files, or nothing.
    QString EmptyFilesNote() const {
        return emptyFiles_.IsEmpty() ? QString()
                                     : emptyFiles_.Text(QStringLiteral("; %1 frame(s) of no pixels written as empty "
                                                                       "files: %2"));
    }
    void BlockWithoutFiles(uint32_t entry, const std::string&, const std::string& why) override {
        withoutFiles_.Add(QStringLiteral("0x%1 (%2)").arg(QString::fromStdString(BlockItemText(entry)),
                                                         QString::fromStdString(why)));
    }
    void BlockSkipped(uint32_t entry, const Fault& why) override {
        unreadBlocks_.Add(QStringLiteral("0x%1 (%2)").arg(QString::fromStdString(BlockItemText(entry)),
                                                         QString::fromStdString(DescribeFault(why))));
    }
    void ShowPassedOver(Dialogs& dialogs, QWidget* window) const {
        if (!unreadBlocks_.IsEmpty())
            dialogs.ShowMessage(window, MessageKind::Error,
                                unreadBlocks_.Text(QStringLiteral(
                                    "%1 block(s) could not be read again and were skipped: %2")));
        if (!withoutFiles_.IsEmpty())
            dialogs.ShowMessage(window, MessageKind::Information,
                                withoutFiles_.Text(QStringLiteral("%1 block(s) gave no file: %2")));
        if (!skipped_.IsEmpty())
            dialogs.ShowMessage(window, MessageKind::Warning,
                                skipped_.Text(QStringLiteral(
                                    "%1 frame(s) could not be read or decoded and were skipped: %2")));
        if (!withoutPixels_.IsEmpty())
            dialogs.ShowMessage(window, MessageKind::Warning,
                                withoutPixels_.Text(QStringLiteral(
                                    "%1 frame(s) have no pixels and were not written, as a PNG cannot be "
                                    "empty: %2")));
    }

private:
    FrameNames skipped_, withoutPixels_, withoutFiles_, emptyFiles_, unreadBlocks_;
};

// "Export Block" and "Export Changed": the captions and the bar of
// TExportDlg for each of the run's `frames` frames.
class FramesRunReporter : public BatchReporter {
public:
    FramesRunReporter(ArchiveSelection& selection, TExportDlg& dlg, size_t frames)
        : selection_(selection), dlg_(dlg), pacer_(dlg), frames_(frames) {
        SetBarRange(*dlg_.PBarSpr, int64_t(frames));
        SetBarColour(*dlg_.PBarSpr, kFrameBarColour);
    }
    bool FrameStarting(const exports::FrameJob& job, size_t, size_t) override {
        if (dlg_.FCancel) return false;
        StepBy(*dlg_.PBarSpr, 1);
        dlg_.GroupBox1->setTitle(SpritesCaption(int64_t(++started_), int64_t(frames_)));
        pacer_.Pace();
        selection_.ProcessPendingMessages();
        return FrameStillInArchive(selection_.Archive(), job.Block, job.Frame);
    }

private:
    ArchiveSelection& selection_;
    TExportDlg& dlg_;
    RepaintPacer pacer_;
    size_t frames_;
    size_t started_ = 0;
};

// "Export All": block and frame steps of TExportDlg2, its total and its
// pause.
class AllRunReporter : public BatchReporter {
public:
    AllRunReporter(ArchiveSelection& selection, TExportDlg2& dlg) : selection_(selection), dlg_(dlg), pacer_(dlg) {}
    bool BlockStarting(size_t index, size_t) override {
        if (!GoOn()) return false;
        StepBy(*dlg_.PBarSB, 1);
        dlg_.GroupBox2->setTitle(SpriteBlocksCaption(int64_t(index) + 1, selection_.Archive().BlockCount()));
        pacer_.Pace();
        selection_.ProcessPendingMessages();
        return BlockStillInArchive(selection_.Archive(), uint32_t(index));
    }
    bool FrameStarting(const exports::FrameJob& job, size_t index, size_t count) override {
        if (!GoOn()) return false;
        // The bar takes the block's range with its first frame, when the
        // caption takes its count: a block without visible frames leaves
        // both as they were.
        if (index == 0) SetBarRange(*dlg_.PBarSpr, int64_t(count));
        StepBy(*dlg_.PBarSpr, 1);
        dlg_.GroupBox1->setTitle(SpritesCaption(int64_t(index) + 1, int64_t(count)));
        dlg_.SetTotalCaption(TotalSpritesCaption(++total_));
        pacer_.Pace();
        selection_.ProcessPendingMessages();
        return FrameStillInArchive(selection_.Archive(), job.Block, job.Frame);
    }

private:
    // False once the run is cancelled.  Holds the run while it is paused;
    // the wait ends when Pause is pressed again, and also when the run is
    // cancelled or the dialog closed, after which Pause may no longer be
    // reachable.
    bool GoOn() {
        if (dlg_.FCancel) return false;
        if (dlg_.FPaused) pacer_.Allow();
        while (dlg_.FPaused && !dlg_.FCancel) {
            selection_.ProcessPendingMessages();
            if (dlg_.FPaused && !dlg_.FCancel) QThread::msleep(kPauseLookIntervalMs);
        }
        return !dlg_.FCancel;
    }

    ArchiveSelection& selection_;
    TExportDlg2& dlg_;
    RepaintPacer pacer_;
    int64_t total_ = 0;
};

// What the status bar says once a run has ended, in the command line's
// words: "126 files written to out/ (1.2 MB) in 0.21 s", or after Cancel
// "Cancelled after 40 of 126 files, written to out/ (35.2 kB)".  `planned`
// counts the files the run was to write.
QString ExportStatusLine(const exports::ExportSummary& summary, size_t planned, const std::string& folder,
                         double seconds) {
    std::string line;
    if (summary.Stopped) {
        line = "Cancelled after " + std::to_string(summary.Written) + " of " + Plural(planned, "file") +
               ", written to " + folder + " (" + SizeText(summary.Bytes) + ")";
        if (summary.Skipped) line += "; " + Plural(summary.Skipped, "frame") + " skipped";
    } else if (summary.Skipped || summary.BlocksSkipped) {
        line = ExportShortfallLine(summary.Written, summary.Skipped, false, false, summary.BlocksSkipped) + " to " +
               folder;
    } else {
        line = ExportSummaryLine(summary.Written, summary.Bytes, folder, seconds);
    }
    return QFile::decodeName(QByteArray::fromStdString(line));
}

// The files a plan is to write: one per frame, or one per block for the
// formats that make a file of a whole block.
size_t PlannedFiles(const exports::ExportPlan& plan) {
    return exports::EncoderFor(plan.Request().Format.Format).WriteBlock ? plan.BlockCount() : plan.FrameCount();
}

double SecondsSince(const QElapsedTimer& timer) { return double(timer.nsecsElapsed()) / 1e9; }

// Removes what a writer stopped in `folder` left there, and says so for the
// status line after what the export wrote ("" when nothing was left).
QString RemoveLeftovers(const std::string& folder) {
    const std::vector<std::string> removed = RemoveDebris(folder);
    if (removed.empty()) return {};
    QString note = QStringLiteral("; ") + QString::fromStdString(DebrisRemovedLine(removed.front()));
    if (removed.size() > 1) note += QStringLiteral(" (and %1 more)").arg(removed.size() - 1);
    return note;
}

// The end every batch command shares: runs the export `request` asks of
// the open archive, ends the progress dialog, and gives the status line
// saying what was written, after which it names the frames passed over.
template <class Dialog>
QString RunBatchExport(ArchiveSelection& selection, const exports::ExportRequest& request, BatchReporter& reporter,
                       FormPtr<Dialog>& dlg, Dialogs& dialogs) {
    QElapsedTimer timer;
    timer.start();
    const QString leftovers = RemoveLeftovers(request.Folder);
    const exports::ExportPlan plan(selection.Archive(), request);
    const exports::ExportSummary summary = exports::RunExport(plan, reporter);
    EndRun(dlg, selection.Window());
    const QString line = ExportStatusLine(summary, PlannedFiles(plan), request.Folder, SecondsSince(timer)) +
                         reporter.EmptyFilesNote() + leftovers;
    reporter.ShowPassedOver(dialogs, &selection.Window());
    return line;
}

// The frames a mod pack brings: those added or changed.
size_t FramesBrought(const std::vector<modpack::FrameChange>& changes) {
    return size_t(std::count_if(changes.begin(), changes.end(), [](const modpack::FrameChange& change) {
        return change.Kind != modpack::ChangeKind::Removed;
    }));
}

// What the status bar says once a mod pack was written, in the command
// line's words ("Mod pack of 3 changed, 1 added and 0 removed frames: 5
// files written to pack/ (1.2 kB) in 0.01 s"), or how far it came and why
// it is no pack.
QString PackStatusLine(const exports::ExportSummary& summary, const std::vector<modpack::FrameChange>& changes,
                       const std::string& problem, const std::string& folder, double seconds) {
    if (problem.empty())
        return MessageSentence("mod pack of " + modpack::ChangeCountsText(changes) + ": " +
                               ExportSummaryLine(summary.Written, summary.Bytes, folder, seconds));
    return ExportStatusLine(summary, FramesBrought(changes), folder, seconds) + QStringLiteral("; ") +
           QFile::decodeName(QByteArray::fromStdString(problem));
}

// Whether `folder` holds anything; a folder that cannot be read counts as
// empty, as writing into it then fails with its own message.
bool HoldsFiles(const std::string& folder) {
    std::error_code ec;
    const std::filesystem::directory_iterator first(folder, ec);
    return !ec && first != std::filesystem::directory_iterator();
}

}  // namespace

ExportCommands::ExportCommands(ArchiveSelection& selection, Dialogs& dialogs, QObject* parent)
    : QObject(parent), selection_(selection), dialogs_(dialogs) {}

// --- Export folder -----------------------------------------------------------

bool ExportCommands::SelectExportPath(const std::string& Directory) {
    QWidget* window = &selection_.Window();
    const std::optional<QString> chosen = dialogs_.SelectFolder(window, QStringLiteral("Choose Export Folder"),
                                                                StartFolder(Directory, selection_.ArchivePath()));
    if (!chosen) return false;

    const std::string folder = EncodedPath(*chosen);
    if (folder.empty()) {
        // There is no folder to create; the folder set before is forgotten,
        // so the next export asks again.
        FExportPath.clear();
        dialogs_.ShowMessage(window, MessageKind::Error, QStringLiteral("Unable to create directory"));
        return false;
    }
    // A folder that cannot be made is still accepted: every export into it
    // then reports the file it cannot create.
    PrepareOutputFolder(folder);
    FExportPath = NormalizeExportPath(folder);
    return true;
}

void ExportCommands::SetExportPath(const std::string& folder) {
    FExportPath = folder.empty() ? std::string() : NormalizeExportPath(folder);
}

bool ExportCommands::PrepareExportPath(std::string& folder) {
    if (FExportPath.empty() && !SelectExportPath(FExportPath)) return false;
    // No short path names here: the folder is used as it is.
    folder = FExportPath;
    return true;
}

// --- Single-frame export -----------------------------------------------------

exports::ExportRequest ExportCommands::ExportRequestFor(bool raw, const std::string& folder) const {
    exports::ExportRequest request;
    request.ShowTiny = selection_.ShowTiny();
    request.ShowTinyHint = "Options > Show Tiny Sprites";
    request.Format = raw ? exports::FormatOptions{exports::ExportFormat::Raw, false} : FExportFormat;
    request.Format.Palette = selection_.Palette();
    request.Folder = folder;
    return request;
}

void ExportCommands::ExportSelectedFrame(bool raw) {
    const std::optional<uint32_t> frame = selection_.SelectedFrame();
    const std::optional<uint32_t> block = selection_.ListedBlock();
    if (!frame || !block) return;
    QWidget* window = &selection_.Window();
    if (!raw && exports::EncoderFor(FExportFormat.Format).WriteBlock) {
        // A GIF animation is made of a whole block; one frame of it would
        // take the block's file name.
        dialogs_.ShowMessage(window, MessageKind::Information,
                             QStringLiteral("A GIF animation holds a whole block: Export Block (F6) writes the "
                                            "listed frames of this block as one GIF, Export All (F7) one GIF per "
                                            "block. To export this frame alone, choose BMP or PNG under "
                                            "Options > Export Format."));
        return;
    }
    std::string folder;
    if (!PrepareExportPath(folder)) return;

    exports::ExportRequest request = ExportRequestFor(raw, folder);
    request.Blocks = std::vector<uint32_t>{*block};
    request.Frames = std::vector<uint32_t>{*frame};
    SingleFrameReporter reporter(dialogs_, window);
    QElapsedTimer timer;
    timer.start();
    const exports::ExportPlan plan(selection_.Archive(), request);
    const exports::ExportSummary summary = exports::RunExport(plan, reporter);
    emit StatusLine(reporter.Note().isEmpty()
                        ? ExportStatusLine(summary, PlannedFiles(plan), folder, SecondsSince(timer))
                        : reporter.Note());
}

// --- Batch export --------------------------------------------------------------
//
// The progress dialog disables the window from its creation; it is a
// FormPtr, so it is destroyed, and the window enabled again, on every way
// out of a run, a failed save included.

void ExportCommands::ExportBlock() {
    const std::optional<uint32_t> block = selection_.ListedBlock();
    if (!block) return;
    std::string folder;
    if (!PrepareExportPath(folder)) return;
    // Taken before the run: the run lets events through, and the list may
    // change meanwhile.
    const std::span<const uint32_t> listed = selection_.ListedFrames();
    exports::ExportRequest request = ExportRequestFor(/*raw=*/false, folder);
    request.Blocks = std::vector<uint32_t>{*block};
    request.Frames = std::vector<uint32_t>(listed.begin(), listed.end());

    QWidget& window = selection_.Window();
    const TKeepFocus focus(window);  // given back once the dialog is gone
    FormPtr<TExportDlg> dlg = CreateForm<TExportDlg>(window);
    FramesRunReporter reporter(selection_, *dlg, request.Frames->size());
    dlg->show();
    emit StatusLine(RunBatchExport(selection_, request, reporter, dlg, dialogs_));
}

void ExportCommands::ExportAll() {
    std::string folder;
    if (!PrepareExportPath(folder)) return;

    QWidget& window = selection_.Window();
    const TKeepFocus focus(window);  // given back once the dialog is gone
    FormPtr<TExportDlg2> dlg = CreateForm<TExportDlg2>(window);
    SetBarRange(*dlg->PBarSB, selection_.Archive().BlockCount());
    SetBarColour(*dlg->PBarSpr, kFrameBarColour);
    SetBarColour(*dlg->PBarSB, kBlockBarColour);
    dlg->show();

    // The run keeps its own list of each block's frames: the frame list
    // stays as it is.
    const exports::ExportRequest request = ExportRequestFor(/*raw=*/false, folder);
    AllRunReporter reporter(selection_, *dlg);
    emit StatusLine(RunBatchExport(selection_, request, reporter, dlg, dialogs_));
}

// --- Mod pack ------------------------------------------------------------------
//
// The pack is written as stored records, as tessaron-export --changed-from
// writes it by default: put on the archive it was compared with, it gives
// back every record of the open one.  The export format chosen for
// pictures does not apply.

std::optional<std::string> ExportCommands::ChoosePackFolder() {
    QWidget* window = &selection_.Window();
    const std::optional<QString> chosen =
        dialogs_.SelectFolder(window, QStringLiteral("Choose the Folder for the Mod Pack"),
                              StartFolder(FExportPath, selection_.ArchivePath()));
    if (!chosen) return std::nullopt;
    if (chosen->isEmpty()) {
        dialogs_.ShowMessage(window, MessageKind::Error, QStringLiteral("No folder was given for the mod pack."));
        return std::nullopt;
    }
    const std::string folder = EncodedPath(*chosen);
    if (const std::string problem = PrepareOutputFolder(folder); !problem.empty()) {
        dialogs_.ShowMessage(window, MessageKind::Error, MessageSentence(problem));
        return std::nullopt;
    }
    // An import takes every frame file of the folder with pack.json: the
    // pack's folder must hold the pack alone.
    if (HoldsFiles(folder) &&
        !dialogs_.Ask(window, QStringLiteral("The folder %1 already holds files, and an import of the pack would "
                                             "take every frame file in it. Write the mod pack there all the same?")
                                  .arg(*chosen)))
        return std::nullopt;
    return NormalizeExportPath(folder);
}

void ExportCommands::ExportChanged(const TArchive& base, const std::string& baseFile,
                                   const std::vector<modpack::FrameChange>& changes) {
    if (!selection_.Archive().Loaded()) return;
    QWidget& window = selection_.Window();
    if (changes.empty()) {
        dialogs_.ShowMessage(&window, MessageKind::Information,
                             QStringLiteral("No frame differs from %1: no pack written.").arg(DecodedPath(baseFile)));
        return;
    }
    const std::optional<std::string> folder = ChoosePackFolder();
    if (!folder) return;

    const TKeepFocus focus(window);  // given back once the dialog is gone
    FormPtr<TExportDlg> dlg = CreateForm<TExportDlg>(window);
    FramesRunReporter reporter(selection_, *dlg, FramesBrought(changes));
    dlg->show();
    QElapsedTimer timer;
    timer.start();
    const QString leftovers = RemoveLeftovers(*folder);
    exports::ExportSummary summary;
    const std::string problem = modpack::ExportPack(base, selection_.Archive(), changes,
                                                    ExportRequestFor(/*raw=*/true, *folder), reporter, 1, summary);
    EndRun(dlg, window);
    emit StatusLine(PackStatusLine(summary, changes, problem, *folder, SecondsSince(timer)) + leftovers);
    reporter.ShowPassedOver(dialogs_, &window);
    if (!problem.empty() && !summary.Stopped)
        dialogs_.ShowMessage(&window, MessageKind::Error, MessageSentence(problem));
}

}  // namespace tessaron
