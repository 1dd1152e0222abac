#include "gui/mainwindow/import_frames_command.h"

#include <vector>

#include <QFileInfo>
#include <QWidget>

#include "core/import/import_run.h"
#include "gui/dialogs/import_progress_dialog.h"
#include "gui/dialogs/progress_window.h"
#include "gui/mainwindow/archive_selection.h"
#include "gui/mainwindow/open_dialog.h"
#include "gui/mainwindow/window_texts.h"
#include "gui/platform/dialogs.h"

namespace tessaron {

namespace {

// How many notices the message after an import shows, and how much of each.
constexpr int kNoticesShown = 10;
constexpr qsizetype kNoticeLength = 300;

// Thrown out of the import when it is to stop: Cancel, the close box, or
// the main window closed meanwhile.  The import writes nothing then.
struct ImportStopped {};

// Keeps the notices for the end and shows each file read in the dialog,
// letting the messages run between files.
class DialogListener : public import::ImportListener {
public:
    DialogListener(ArchiveSelection& selection, TImportDlg& dlg) : selection_(selection), dlg_(dlg), pacer_(dlg) {}

    void Notice(const std::string& line) override { notices_.push_back(DecodedPath(line)); }
    // Said in the dialog while it lasts, not kept for the end.
    void Waiting(const std::string&) override {
        waiting_ = true;
        dlg_.ShowWaiting();
    }
    void Progress(size_t done, size_t total) override {
        done_ = done;
        total_ = total;
        // While it waits, the run calls with nothing counted yet.
        if (waiting_ && total == 0) return Pump();
        waiting_ = false;
        dlg_.ShowProgress(done, total);
        Pump();
    }

    const QStringList& Notices() const { return notices_; }
    size_t Done() const { return done_; }
    size_t Total() const { return total_; }

private:
    void Pump() {
        pacer_.Pace();
        selection_.ProcessPendingMessages();
        if (dlg_.FCancel || !selection_.Window().isVisible()) throw ImportStopped();
    }

    size_t done_ = 0, total_ = 0;
    bool waiting_ = false;
    ArchiveSelection& selection_;
    TImportDlg& dlg_;
    RepaintPacer pacer_;
    QStringList notices_;
};

}  // namespace

QString ImportNoticesText(const QString& summary, const QStringList& notices) {
    QStringList lines{summary, QString()};
    for (const QString& notice : notices.mid(0, kNoticesShown))
        lines << (notice.size() > kNoticeLength ? notice.left(kNoticeLength) + QStringLiteral("...") : notice);
    if (notices.size() > kNoticesShown) lines << QStringLiteral("... and %1 more").arg(notices.size() - kNoticesShown);
    return lines.join(QLatin1Char('\n'));
}

ImportFramesCommand::ImportFramesCommand(ArchiveSelection& selection, Dialogs& dialogs, QObject* parent)
    : QObject(parent), selection_(selection), dialogs_(dialogs) {}

// Frames are matched against the palette chosen under Options > Palette:
// files exported in the built-in palette would have their colours moved.
QString ImportFramesCommand::OtherPaletteQuestion() const {
    const QString name = QFileInfo(DecodedPath(selection_.PaletteFile())).fileName();
    return QStringLiteral("The frames will be read in the colours of the palette %1 (Options > Palette). "
                          "Frames exported in the built-in palette would have their colours moved to the "
                          "nearest colours of %1. Import in the colours of %1?")
        .arg(name);
}

void ImportFramesCommand::Run(const std::string& suggestedFolder) {
    if (!selection_.Archive().Loaded()) return;
    // The edited frames are where they were exported to, as a rule.
    const std::string& start = lastFolder_.empty() ? suggestedFolder : lastFolder_;
    const std::optional<QString> folder = dialogs_.SelectFolder(
        &selection_.Window(), QStringLiteral("Choose the Folder of Edited Frames"),
        StartFolder(start, selection_.ArchivePath()));
    if (!folder) return;
    if (folder->isEmpty()) {
        dialogs_.ShowMessage(&selection_.Window(), MessageKind::Error,
                             QStringLiteral("No folder was given to import from."));
        return;
    }
    lastFolder_ = EncodedPath(*folder);
    RunOn(*folder);
}

void ImportFramesCommand::RunOn(const QString& folder) {
    if (!selection_.Archive().Loaded()) return;
    QWidget& window = selection_.Window();
    FileDialogRequest saveRequest = OpenDialogRequest();
    saveRequest.Directory = StartFolder({}, selection_.ArchivePath());
    saveRequest.Title = QStringLiteral("Save the New Archive As");
    const std::optional<QString> out = dialogs_.SaveFile(&window, saveRequest);
    if (!out) return;
    if (!selection_.PaletteFile().empty() && !dialogs_.Ask(&window, OtherPaletteQuestion())) return;

    import::ImportOptions options;
    options.Archive = selection_.ArchivePath();
    options.Folder = EncodedPath(folder);
    options.Out = EncodedPath(*out);
    options.Palette = &selection_.Palette();  // the colours the frames were exported in
    import::ImportReport report;
    std::optional<import::ImportError> error;
    QStringList notices;
    bool stopped = false;
    size_t read = 0, files = 0;
    {
        // The dialog disables the window from its creation to its end, on
        // every way out of the run.
        const TKeepFocus focus(window);
        FormPtr<TImportDlg> dlg = CreateForm<TImportDlg>(window);
        dlg->show();
        PaintNow(*dlg);  // on the screen before the archive is indexed
        DialogListener listener(selection_, *dlg);
        try {
            error = import::RunImport(options, listener, report);
        } catch (const ImportStopped&) {
            stopped = true;
        }
        EndRun(dlg, window);
        notices = listener.Notices();
        read = listener.Done();
        files = listener.Total();
    }
    if (stopped) {
        emit StatusLine(
            QStringLiteral("Import cancelled after %1 of %2 files: nothing was written.").arg(read).arg(files));
        return;
    }
    if (error) {
        dialogs_.ShowMessage(&window, MessageKind::Error, DecodedPath(import::ErrorLine(*error, options.Archive)));
        return;
    }
    const QString summary = DecodedPath(import::SummaryLine(EncodedPath(QFileInfo(*out).fileName()), report));
    emit ArchiveWritten(*out, summary, notices);
}

}  // namespace tessaron
