// The export commands and the export folder: the selected frame as an
// image or as its stored record, the listed frames of a block, every
// visible frame of the archive, and the frames a mod changed as a mod pack.
// The commands run the export engine with one job on the window's thread;
// their reporters drive the progress dialogs and the message processing
// between frames.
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
#include "core/files/errors.h"
#include "core/modpack/pack_export.h"
#include "core/wording/counts.h"
#include "core/wording/export_texts.h"
#include "core/wording/naming.h"
#include "gui/dialogs/archive_export_dialog.h"
#include "gui/dialogs/block_export_dialog.h"
#include "gui/dialogs/progress_window.h"
#include "gui/mainwindow/export_folder.h"
#include "gui/mainwindow/mainwindow.h"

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
    void ShowPassedOver(Dialogs& dialogs, QWidget* window) const {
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
    FrameNames skipped_, withoutPixels_, withoutFiles_, emptyFiles_;
};

// "Export Block" and "Export Changed": the captions and the bar of
// TExportDlg for each of the run's `frames` frames.
class FramesRunReporter : public BatchReporter {
public:
    FramesRunReporter(TForm1& form, TExportDlg& dlg, size_t frames)
        : form_(form), dlg_(dlg), pacer_(dlg), frames_(frames) {
        SetBarRange(*dlg_.PBarSpr, int64_t(frames));
        SetBarColour(*dlg_.PBarSpr, kFrameBarColour);
    }
    bool FrameStarting(const exports::FrameJob& job, size_t, size_t) override {
        if (dlg_.FCancel) return false;
        StepBy(*dlg_.PBarSpr, 1);
        dlg_.GroupBox1->setTitle(SpritesCaption(int64_t(++started_), int64_t(frames_)));
        pacer_.Pace();
        form_.ProcessPendingMessages();
        return FrameStillInArchive(form_.Archive(), job.Block, job.Frame);
    }

private:
    TForm1& form_;
    TExportDlg& dlg_;
    RepaintPacer pacer_;
    size_t frames_;
    size_t started_ = 0;
};

// "Export All": block and frame steps of TExportDlg2, its total and its
// pause.
class AllRunReporter : public BatchReporter {
public:
    AllRunReporter(TForm1& form, TExportDlg2& dlg) : form_(form), dlg_(dlg), pacer_(dlg) {}
    bool BlockStarting(size_t index, size_t) override {
        if (!GoOn()) return false;
        StepBy(*dlg_.PBarSB, 1);
        dlg_.GroupBox2->setTitle(SpriteBlocksCaption(int64_t(index) + 1, form_.Archive().BlockCount()));
        pacer_.Pace();
        form_.ProcessPendingMessages();
        return BlockStillInArchive(form_.Archive(), uint32_t(index));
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
        form_.ProcessPendingMessages();
        return FrameStillInArchive(form_.Archive(), job.Block, job.Frame);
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
            form_.ProcessPendingMessages();
            if (dlg_.FPaused && !dlg_.FCancel) QThread::msleep(kPauseLookIntervalMs);
        }
        return !dlg_.FCancel;
    }

    TForm1& form_;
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
    } else if (summary.Skipped) {
        line = ExportShortfallLine(summary.Written, summary.Skipped, false, false) + " to " + folder;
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

// The end every batch command shares: runs the export `request` asks of
// `archive`, ends the progress dialog, says in `status` what was written,
// then names the frames passed over.
template <class Dialog>
void RunBatchExport(const TArchive& archive, const exports::ExportRequest& request, BatchReporter& reporter,
                    FormPtr<Dialog>& dlg, TForm1& form, TElidedLabel& status, Dialogs& dialogs) {
    QElapsedTimer timer;
    timer.start();
    const exports::ExportPlan plan(archive, request);
    const exports::ExportSummary summary = exports::RunExport(plan, reporter);
    EndRun(dlg, form);
    status.SetFullText(ExportStatusLine(summary, PlannedFiles(plan), request.Folder, SecondsSince(timer)) +
                       reporter.EmptyFilesNote());
    reporter.ShowPassedOver(dialogs, &form);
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

// --- Export folder -----------------------------------------------------------

void TForm1::ExportPath1Click() { SelectExportPath(FExportPath); }

QString TForm1::StartFolder(const std::string& lastUsed) const {
    if (!lastUsed.empty()) return QFile::decodeName(QByteArray::fromStdString(lastUsed));
    if (FFileName.empty()) return QString();
    return QFileInfo(QFile::decodeName(QByteArray::fromStdString(FFileName))).absolutePath();
}

bool TForm1::SelectExportPath(const std::string& Directory) {
    const std::optional<QString> chosen =
        FDialogs.SelectFolder(this, QStringLiteral("Choose Export Folder"), StartFolder(Directory));
    if (!chosen) return false;

    const std::string folder = QFile::encodeName(*chosen).toStdString();
    if (folder.empty()) {
        // There is no folder to create; the folder set before is forgotten,
        // so the next export asks again.
        FExportPath.clear();
        FDialogs.ShowMessage(this, MessageKind::Error, QStringLiteral("Unable to create directory"));
        return false;
    }
    // A folder that cannot be made is still accepted: every export into it
    // then reports the file it cannot create.
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    FExportPath = NormalizeExportPath(folder);
    return true;
}

bool TForm1::PrepareExportPath(std::string& folder) {
    if (FExportPath.empty() && !SelectExportPath(FExportPath)) return false;
    // No short path names here: the folder is used as it is.
    folder = FExportPath;
    return true;
}

// --- Export format -------------------------------------------------------------

void TForm1::mmOptionsExportFormatClick() {
    using exports::ExportFormat;
    if (mmOptionsFormatGif->isChecked())
        FExportFormat = {ExportFormat::Gif, false};
    else if (mmOptionsFormatPngTransparent->isChecked())
        FExportFormat = {ExportFormat::Png, /*Transparent=*/true};
    else if (mmOptionsFormatPng->isChecked())
        FExportFormat = {ExportFormat::Png, false};
    else
        FExportFormat = {ExportFormat::Bmp, false};
}

// --- Single-frame export -----------------------------------------------------

exports::ExportRequest TForm1::ExportRequestFor(bool raw, const std::string& folder) const {
    exports::ExportRequest request;
    request.ShowTiny = FShowTiny;
    request.ShowTinyHint = "Options > Show Tiny Sprites";
    request.Format = raw ? exports::FormatOptions{exports::ExportFormat::Raw, false} : FExportFormat;
    request.Format.Palette = FPalette;
    request.Folder = folder;
    return request;
}

// Exports the selected frame: as an image in the chosen format, or with
// `raw` as its stored record.  Nothing happens without a selected frame
// or a folder.
void TForm1::ExportSelectedFrame(bool raw) {
    StopOnShownFrame();
    const int row = SelectedRow();
    if (row < 0) return;
    if (!raw && exports::EncoderFor(FExportFormat.Format).WriteBlock) {
        // A GIF animation is made of a whole block; one frame of it would
        // take the block's file name.
        FDialogs.ShowMessage(this, MessageKind::Information,
                             QStringLiteral("A GIF animation holds a whole block: Export Block (F6) writes the "
                                            "listed frames of this block as one GIF, Export All (F7) one GIF per "
                                            "block. To export this frame alone, choose BMP or PNG under "
                                            "Options > Export Format."));
        return;
    }
    std::string folder;
    if (!PrepareExportPath(folder)) return;

    exports::ExportRequest request = ExportRequestFor(raw, folder);
    request.Blocks = std::vector<uint32_t>{FCurBlock};
    request.Frames = std::vector<uint32_t>{FFrameIndex[row]};
    SingleFrameReporter reporter(FDialogs, this);
    QElapsedTimer timer;
    timer.start();
    const exports::ExportPlan plan(FArchive, request);
    const exports::ExportSummary summary = exports::RunExport(plan, reporter);
    StatusMessage->SetFullText(reporter.Note().isEmpty()
                                   ? ExportStatusLine(summary, PlannedFiles(plan), folder, SecondsSince(timer))
                                   : reporter.Note());
}

void TForm1::mmFileExportClick() { ExportSelectedFrame(/*raw=*/false); }

// The record is written as stored, so one that does not decode is written
// too; only one that cannot be read whole is refused.
void TForm1::mmFileExportRawClick() { ExportSelectedFrame(/*raw=*/true); }

// --- Batch export --------------------------------------------------------------
//
// The progress dialog disables this window from its creation; it is a
// FormPtr, so it is destroyed, and this window enabled again, on every way
// out of a run, a failed save included.

void TForm1::mmFileExportBlockClick() {
    StopPlaying();
    if (ListRowCount() == 0) return;
    std::string folder;
    if (!PrepareExportPath(folder)) return;

    const TKeepFocus focus(*this);  // given back once the dialog is gone
    FormPtr<TExportDlg> dlg = CreateForm<TExportDlg>(*this);
    FramesRunReporter reporter(*this, *dlg, FFrameCount);
    dlg->show();

    exports::ExportRequest request = ExportRequestFor(/*raw=*/false, folder);
    request.Blocks = std::vector<uint32_t>{FCurBlock};
    request.Frames = std::vector<uint32_t>(FFrameIndex.begin(), FFrameIndex.end());
    RunBatchExport(FArchive, request, reporter, dlg, *this, *StatusMessage, FDialogs);
}

void TForm1::mmFileExportAllClick() {
    StopPlaying();
    std::string folder;
    if (!PrepareExportPath(folder)) return;

    const TKeepFocus focus(*this);  // given back once the dialog is gone
    FormPtr<TExportDlg2> dlg = CreateForm<TExportDlg2>(*this);
    SetBarRange(*dlg->PBarSB, FArchive.BlockCount());
    SetBarColour(*dlg->PBarSpr, kFrameBarColour);
    SetBarColour(*dlg->PBarSB, kBlockBarColour);
    dlg->show();

    // The run keeps its own list of each block's frames: the frame list
    // stays as it is.
    const exports::ExportRequest request = ExportRequestFor(/*raw=*/false, folder);
    AllRunReporter reporter(*this, *dlg);
    RunBatchExport(FArchive, request, reporter, dlg, *this, *StatusMessage, FDialogs);
}

// --- Mod pack ------------------------------------------------------------------
//
// The pack is written as stored records, as tessaron-export --changed-from
// writes it by default: put on the archive it was compared with, it gives
// back every record of the open one.  The export format chosen for
// pictures does not apply.

std::optional<std::string> TForm1::ChoosePackFolder() {
    const std::optional<QString> chosen = FDialogs.SelectFolder(
        this, QStringLiteral("Choose the Folder for the Mod Pack"), StartFolder(FExportPath));
    if (!chosen) return std::nullopt;
    if (chosen->isEmpty()) {
        FDialogs.ShowMessage(this, MessageKind::Error, QStringLiteral("No folder was given for the mod pack."));
        return std::nullopt;
    }
    const std::string folder = QFile::encodeName(*chosen).toStdString();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (!std::filesystem::is_directory(folder)) {
        FDialogs.ShowMessage(this, MessageKind::Error,
                             MessageSentence(CannotCreateFolderLine(
                                 folder, ec ? ec.message() : std::string("a file of that name is in the way"))));
        return std::nullopt;
    }
    // An import takes every frame file of the folder with pack.json: the
    // pack's folder must hold the pack alone.
    if (HoldsFiles(folder) &&
        !FDialogs.Ask(this, QStringLiteral("The folder %1 already holds files, and an import of the pack would "
                                           "take every frame file in it. Write the mod pack there all the same?")
                                .arg(*chosen)))
        return std::nullopt;
    return NormalizeExportPath(folder);
}

void TForm1::mmFileExportChangedClick() {
    StopPlaying();
    if (!FArchive.Loaded() || !FCompared) return;
    const QString from = QFile::decodeName(QByteArray::fromStdString(FComparedFile));
    if (FChanges.empty()) {
        FDialogs.ShowMessage(this, MessageKind::Information,
                             QStringLiteral("No frame differs from %1: no pack written.").arg(from));
        return;
    }
    const std::optional<std::string> folder = ChoosePackFolder();
    if (!folder) return;

    const TKeepFocus focus(*this);  // given back once the dialog is gone
    FormPtr<TExportDlg> dlg = CreateForm<TExportDlg>(*this);
    FramesRunReporter reporter(*this, *dlg, FramesBrought(FChanges));
    dlg->show();
    QElapsedTimer timer;
    timer.start();
    exports::ExportSummary summary;
    const std::string problem = modpack::ExportPack(*FCompared, FArchive, FChanges,
                                                    ExportRequestFor(/*raw=*/true, *folder), reporter, 1, summary);
    EndRun(dlg, *this);
    StatusMessage->SetFullText(PackStatusLine(summary, FChanges, problem, *folder, SecondsSince(timer)));
    reporter.ShowPassedOver(FDialogs, this);
    if (!problem.empty() && !summary.Stopped) FDialogs.ShowMessage(this, MessageKind::Error, MessageSentence(problem));
}


}  // namespace tessaron
