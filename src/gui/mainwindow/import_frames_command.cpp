// File > Import Frames...: the frame files and sheets of a folder put into
// a copy of the open archive (or into the archive itself), which is then
// opened as File > Open opens a file.  The import runs on the window's
// thread; its listener drives the progress dialog and the message
// processing between files.
#include <optional>
#include <string>
#include <vector>

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include "core/import/import_run.h"
#include "gui/dialogs/import_progress_dialog.h"
#include "gui/dialogs/progress_window.h"
#include "gui/mainwindow/mainwindow.h"

namespace tessaron {

namespace {

// How many notices the message after an import shows, and how much of each.
constexpr int kNoticesShown = 10;
constexpr qsizetype kNoticeLength = 300;

QString Decoded(const std::string& text) { return QFile::decodeName(QByteArray::fromStdString(text)); }
std::string Encoded(const QString& path) { return QFile::encodeName(path).toStdString(); }

// Thrown out of the import when it is to stop: Cancel, the close box, or
// the main window closed meanwhile.  The import writes nothing then.
struct ImportStopped {};

// Keeps the notices for the end and shows each file read in the dialog,
// letting the messages run between files.
class DialogListener : public import::ImportListener {
public:
    DialogListener(TForm1& form, TImportDlg& dlg) : form_(form), dlg_(dlg), pacer_(dlg) {}

    void Notice(const std::string& line) override { notices_.push_back(Decoded(line)); }
    void Progress(size_t done, size_t total) override {
        done_ = done;
        total_ = total;
        dlg_.ShowProgress(done, total);
        pacer_.Pace();
        form_.ProcessPendingMessages();
        if (dlg_.FCancel || !form_.isVisible()) throw ImportStopped();
    }

    const QStringList& Notices() const { return notices_; }
    size_t Done() const { return done_; }
    size_t Total() const { return total_; }

private:
    size_t done_ = 0, total_ = 0;
    TForm1& form_;
    TImportDlg& dlg_;
    RepaintPacer pacer_;
    QStringList notices_;
};

// The summary with the notices under it, the first kNoticesShown of them,
// each cut to kNoticeLength characters.
QString NoticesText(const QString& summary, const QStringList& notices) {
    QStringList lines{summary, QString()};
    for (const QString& notice : notices.mid(0, kNoticesShown))
        lines << (notice.size() > kNoticeLength ? notice.left(kNoticeLength) + QStringLiteral("...") : notice);
    if (notices.size() > kNoticesShown) lines << QStringLiteral("... and %1 more").arg(notices.size() - kNoticesShown);
    return lines.join(QLatin1Char('\n'));
}

}  // namespace

// Frames are matched against the palette chosen under Options > Palette:
// files exported in the built-in palette would have their colours moved.
QString TForm1::OtherPaletteQuestion() const {
    const QString name = QFileInfo(Decoded(FPaletteFile)).fileName();
    return QStringLiteral("The frames will be read in the colours of the palette %1 (Options > Palette). "
                          "Frames exported in the built-in palette would have their colours moved to the "
                          "nearest colours of %1. Import in the colours of %1?")
        .arg(name);
}

FileDialogRequest TForm1::ImportSaveRequest() const {
    FileDialogRequest request = OpenDialogRequest();
    request.Directory = StartFolder({});
    request.Title = QStringLiteral("Save the New Archive As");
    return request;
}

void TForm1::mmFileImportClick() {
    StopPlaying();
    if (!FArchive.Loaded()) return;
    // The edited frames are where they were exported to, as a rule.
    const std::optional<QString> folder =
        FDialogs.SelectFolder(this, QStringLiteral("Choose the Folder of Edited Frames"), StartFolder(FExportPath));
    if (!folder) return;
    if (folder->isEmpty()) {
        FDialogs.ShowMessage(this, MessageKind::Error, QStringLiteral("No folder was given to import from."));
        return;
    }
    const std::optional<QString> out = FDialogs.SaveFile(this, ImportSaveRequest());
    if (!out) return;
    if (!FPaletteFile.empty() && !FDialogs.Ask(this, OtherPaletteQuestion())) return;

    import::ImportOptions options;
    options.Archive = FFileName;
    options.Folder = Encoded(*folder);
    options.Out = Encoded(*out);
    options.Palette = &FPalette;  // the colours the frames were exported in
    import::ImportReport report;
    std::optional<import::ImportError> error;
    QStringList notices;
    bool stopped = false;
    size_t read = 0, files = 0;
    {
        // The dialog disables this window from its creation to its end, on
        // every way out of the run.
        const TKeepFocus focus(*this);
        FormPtr<TImportDlg> dlg = CreateForm<TImportDlg>(*this);
        dlg->show();
        PaintNow(*dlg);  // on the screen before the archive is indexed
        DialogListener listener(*this, *dlg);
        try {
            error = import::RunImport(options, listener, report);
        } catch (const ImportStopped&) {
            stopped = true;
        }
        EndRun(dlg, *this);
        notices = listener.Notices();
        read = listener.Done();
        files = listener.Total();
    }
    if (stopped) {
        StatusMessage->SetFullText(
            QStringLiteral("Import cancelled after %1 of %2 files: nothing was written.").arg(read).arg(files));
        return;
    }
    if (error) {
        FDialogs.ShowMessage(this, MessageKind::Error, Decoded(import::ErrorLine(*error, options.Archive)));
        return;
    }

    // OUT replaces what was open, even when it is the open archive itself:
    // that file was replaced by a new one, and the old handle reads the old.
    const QString summary = Decoded(import::SummaryLine(Encoded(QFileInfo(*out).fileName()), report));
    OpenChosenFile(*out);
    StatusMessage->SetFullText(summary);
    if (!notices.isEmpty()) FDialogs.ShowMessage(this, MessageKind::Information, NoticesText(summary, notices));
}

}  // namespace tessaron
