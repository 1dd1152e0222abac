// File > Import Frames...: the folder and save dialogs, the progress dialog
// and its Cancel, the new archive opened afterwards (also when it replaces
// the open one), and failures that leave everything as it was.
#include <filesystem>
#include <functional>

#include <QFileDialog>
#include <QGroupBox>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "core/files/file_lock.h"
#include "core/import/import_run.h"
#include "core/picture/image.h"
#include "core/picture/palette_file.h"
#include "gui/dialogs/import_progress_dialog.h"
#include "gui/platform/colour_table.h"
#include "viewer_fixture.h"

using namespace tessaron;
using namespace tessaron::testing;

namespace {

// Two blocks: entry 0 with two frames, entry 1 with one.
writer::ArchiveBuilder TwoBlocks() {
    writer::ArchiveBuilder builder;
    builder.AddBlock({SolidFrame(4, 3, 0x20), SolidFrame(2, 2, 0x21)});
    builder.AddBlock({SolidFrame(3, 3, 0x30)});
    return builder;
}

// A 12 x 8 picture with a pattern of indices starting at `first`.
FrameImage Pattern(uint8_t first) {
    FrameImage picture(12, 8, 0);
    for (uint32_t y = 0; y < picture.Height(); ++y)
        for (uint32_t x = 0; x < picture.Width(); ++x) picture.At(x, y) = uint8_t(first + (x + 2 * y) % 16);
    return picture;
}

// The picture as a modder's paint program saves it: an indexed PNG in the
// sprite palette.
std::string WritePng(const std::filesystem::path& folder, const std::string& name, const FrameImage& picture,
                     const QList<QRgb>& colours = ColourTable()) {
    QImage image(int(picture.Width()), int(picture.Height()), QImage::Format_Indexed8);
    image.setColorTable(colours);
    for (uint32_t y = 0; y < picture.Height(); ++y)
        for (uint32_t x = 0; x < picture.Width(); ++x) image.setPixel(int(x), int(y), picture.At(x, y));
    const std::string path = (folder / name).string();
    if (!image.save(QString::fromStdString(path), "PNG")) qFatal("cannot write %s", path.c_str());
    return path;
}

std::string WriteText(const std::filesystem::path& folder, const std::string& name, const std::string& text) {
    const std::string path = (folder / name).string();
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), qint64(text.size())) != qint64(text.size()))
        qFatal("cannot write %s", path.c_str());
    return path;
}

std::string WriteBytes(const std::filesystem::path& folder, const std::string& name, const std::vector<uint8_t>& bytes) {
    return WriteText(folder, name, std::string(bytes.begin(), bytes.end()));
}

// A folder of edits: frame 1 of entry 0 replaced by Pattern(0x80), and a
// frame added after entry 1's last one.
std::string EditsFolder(const TempDir& dir, const std::string& name = "frames") {
    const std::filesystem::path folder = dir.Path() / name;
    std::filesystem::create_directories(folder);
    WritePng(folder, "000_001.png", Pattern(0x80));
    WriteBytes(folder, "001_001.res", SolidFrame(6, 5, 0x10));
    return folder.string();
}

// What the import library itself says of a failing import.
QString ExpectedError(const std::string& archive, const std::string& folder, const std::string& out) {
    struct Quiet : import::ImportListener {
        void Notice(const std::string&) override {}
        void Progress(size_t, size_t) override {}
    } quiet;
    import::ImportOptions options;
    options.Archive = archive;
    options.Folder = folder;
    options.Out = out;
    import::ImportReport report;
    const auto error = import::RunImport(options, quiet, report);
    if (!error) qFatal("the import was expected to fail");
    return QString::fromStdString(import::ErrorLine(*error, archive));
}

TImportDlg* ImportDialog() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dlg = dynamic_cast<TImportDlg*>(w)) return dlg;
    return nullptr;
}

// Runs File > Import Frames... with the folder and the save dialog answered
// (nothing queued for a dialog that is not to be reached).  `during` runs
// whenever the messages run while the import's dialog is up.
void Import(Viewer& v, std::optional<std::string> folder, std::optional<std::string> out,
            const std::function<void(TImportDlg&)>& during = {}) {
    if (folder) TestDialogs().QueueFolder(QString::fromStdString(*folder));
    else TestDialogs().QueueFolder(std::nullopt);
    if (folder && !folder->empty()) {
        if (out) TestDialogs().QueueSaveFile(QString::fromStdString(*out));
        else TestDialogs().QueueSaveFile(std::nullopt);
    }
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (TImportDlg* dlg = ImportDialog(); dlg && during) during(*dlg);
    });
    watch.start();
    Item(v.form, "mmFileImport")->trigger();
    QVERIFY(TestDialogs().AllAnswersUsed());
}

// The picture shown for `row` of `block`.
QImage Shown(Viewer& v, int block, int row) {
    v.SelectBlock(block);
    v.SelectRow(row);
    return Image1(v.form)->Picture();
}

bool ShowsPicture(const QImage& shown, const FrameImage& picture) {
    if (shown.size() != QSize(int(picture.Width()), int(picture.Height()))) return false;
    for (uint32_t y = 0; y < picture.Height(); ++y)
        for (uint32_t x = 0; x < picture.Width(); ++x)
            if (shown.pixelIndex(int(x), int(y)) != picture.At(x, y)) return false;
    return true;
}

}  // namespace

class ImportCommandTest : public QObject {
    Q_OBJECT

    // The window as it was before a command that was to change nothing:
    // `archive` open, block 1's frame selected and shown, usable.
    static void ExpectStillOpen(Viewer& v, const std::string& archive) {
        QVERIFY(v.form.Archive().Loaded());
        QCOMPARE(v.form.FileName(), archive);
        QCOMPARE(v.TreeTexts(), (QStringList{QString::fromStdString(archive), "0", "1"}));
        QCOMPARE(TreeView1(v.form)->currentIndex(), v.Block(1));
        QCOMPARE(v.form.SelectedRow(), 0);
        QVERIFY(ShowsPicture(Image1(v.form)->Picture(), FrameImage(3, 3, 0x30)));
        QVERIFY(v.form.isEnabled());
        QCOMPARE(v.ArchiveCommandsEnabled(), kAllEnabled);
        QVERIFY(!ImportDialog());
        // The open archive still reads.
        QVERIFY(ShowsPicture(Shown(v, 0, 1), FrameImage(2, 2, 0x21)));
    }

    // Opens `archive` and selects block 1's frame.
    static void OpenAndSelect(Viewer& v, const std::string& archive) {
        v.Open(archive);
        v.SelectBlock(1);
        v.SelectRow(0);
        TestDialogs().Clear();
    }

private slots:
    void init() { TestDialogs().Clear(); }
    void cleanup() {
        QVERIFY(!ImportDialog());
        QVERIFY(!LoadingWindow());
        QCOMPARE(TestDialogs().Unanswered(), 0);
    }

    void enabledOnlyWhileAnArchiveIsOpen() {
        Viewer v;
        TempDir dir;
        QVERIFY(!Item(v.form, "mmFileImport")->isEnabled());
        v.form.mmFileImportClick();
        QVERIFY(TestDialogs().AskedFor().empty());

        v.Open(WriteArchive(dir, TwoBlocks()));
        QVERIFY(Item(v.form, "mmFileImport")->isEnabled());
        Item(v.form, "mmFileClose")->trigger();
        QVERIFY(!Item(v.form, "mmFileImport")->isEnabled());
        v.Open(dir.File("missing.flx"));
        QVERIFY(!Item(v.form, "mmFileImport")->isEnabled());
    }

    // The folder dialog opens at the export folder; the save dialog offers
    // the open dialog's filters in the open archive's folder.  During the
    // run its dialog is up and the main window disabled; then the new
    // archive is open, with the summary in the status bar and the notice
    // of the ignored file in one message.
    void importOpensTheNewArchive() {
        Viewer v;
        TempDir dir;
        const std::string archive = WriteArchive(dir, TwoBlocks(), "a.flx");
        const std::vector<uint8_t> archiveBytes = ReadFileBytes(archive);
        const std::string folder = EditsFolder(dir);
        WriteText(folder, "notes.txt", "the edits");
        const std::string out = dir.File("b.flx");
        std::filesystem::create_directories(dir.Path() / "exports");
        ChooseExportFolder(v.form, dir.Folder() + "exports/");
        OpenAndSelect(v, archive);

        QStringList seen;
        Import(v, folder, out, [&](TImportDlg& dlg) {
            if (dlg.GroupBox1->title() == "Files") return;  // before the first file
            const QString look = QStringLiteral("%1 %2 %3 %4 %5")
                                     .arg(dlg.windowTitle(), dlg.GroupBox1->title())
                                     .arg(dlg.PBarFiles->value())
                                     .arg(dlg.PBarFiles->maximum())
                                     .arg(int(dlg.isVisible() && !v.form.isEnabled()));
            if (seen.isEmpty() || seen.last() != look) seen << look;
        });
        QCOMPARE(seen, (QStringList{"Importing... Files 1/2 1 2 1", "Importing... Files 2/2 2 2 1"}));

        const auto folders = TestDialogs().AskedFor(ScriptedDialogs::Kind::SelectFolder);
        QCOMPARE(folders.size(), size_t(1));
        QCOMPARE(folders[0].text, QString::fromStdString(dir.Folder() + "exports/"));
        QCOMPARE(folders[0].openRequest.Title, QString("Choose the Folder of Edited Frames"));
        const auto saves = TestDialogs().AskedFor(ScriptedDialogs::Kind::SaveFile);
        QCOMPARE(saves.size(), size_t(1));
        QCOMPARE(saves[0].openRequest.Title, QString("Save the New Archive As"));
        QCOMPARE(saves[0].openRequest.NameFilters, OpenDialogRequest().NameFilters);
        QCOMPARE(saves[0].openRequest.Directory, QString::fromStdString(dir.Path().string()));

        // The new archive, opened as Open opens it: tree, list, picture.
        QVERIFY(v.form.Archive().Loaded());
        QCOMPARE(v.form.FileName(), out);
        QCOMPARE(v.TreeTexts(), (QStringList{QString::fromStdString(out), "0", "1"}));
        QCOMPARE(v.Status(0), QString("2 object(s)"));
        QVERIFY(v.form.isEnabled());
        QCOMPARE(v.ArchiveCommandsEnabled(), kAllEnabled);
        const QString summary =
            "b.flx written: 1 frame replaced, 1 added, 0 blocks made, 0 unchanged, 0 pixels moved to the nearest colour";
        QCOMPARE(StatusMessage(v.form)->FullText(), summary);
        QCOMPARE(TestDialogs().Messages(),
                 std::vector<QString>{summary + "\n\nignored, matching no frame or sheet name: notes.txt"});
        QCOMPARE(TestDialogs().AskedFor(ScriptedDialogs::Kind::Message)[0].messageKind, MessageKind::Information);

        QVERIFY(ShowsPicture(Shown(v, 0, 0), FrameImage(4, 3, 0x20)));
        QVERIFY(ShowsPicture(Shown(v, 0, 1), Pattern(0x80)));
        QCOMPARE(v.Names(), (QStringList{"000-000", "000-001"}));
        QVERIFY(ShowsPicture(Shown(v, 1, 1), FrameImage(6, 5, 0x10)));
        QCOMPARE(v.Names(), (QStringList{"001-000", "001-001"}));
        QCOMPARE(v.Cell(1, 1), QString::number(SolidFrame(6, 5, 0x10).size()));

        QVERIFY(ReadFileBytes(archive) == archiveBytes);  // only read
    }

    // Nothing to tell but the summary: no message box.
    void importWithoutNoticesShowsNoMessage() {
        Viewer v;
        TempDir dir;
        OpenAndSelect(v, WriteArchive(dir, TwoBlocks(), "a.flx"));
        Import(v, EditsFolder(dir), dir.File("b.flx"));
        QVERIFY(TestDialogs().Messages().empty());
        QCOMPARE(v.form.FileName(), dir.File("b.flx"));
        QVERIFY(StatusMessage(v.form)->FullText().startsWith("b.flx written: 1 frame replaced, 1 added"));
    }

    // Frames drawn in the palette chosen under Options > Palette... come back
    // with their indices: the import matches colours against that palette.
    void importInTheChosenPalette() {
        Viewer v;
        TempDir dir;
        TLogPalette shifted = SpritePalette;
        for (TPaletteEntry& e : shifted.Entries) e.Green = uint8_t(e.Green ^ 0x33);
        const std::string palette = dir.File("shifted.gpl");
        WritePaletteFile(palette, shifted);
        OpenAndSelect(v, WriteArchive(dir, TwoBlocks(), "a.flx"));
        TestDialogs().QueueOpenFile(QString::fromStdString(palette));
        Item(v.form, "mmOptionsPalette")->trigger();
        const std::filesystem::path folder = dir.Path() / "frames";
        std::filesystem::create_directories(folder);
        WritePng(folder, "000_001.png", Pattern(0x80), ColourTable(shifted));

        TestDialogs().QueueAnswer(true);
        Import(v, folder.string(), dir.File("b.flx"));
        const auto asked = TestDialogs().AskedFor(ScriptedDialogs::Kind::Ask);
        QCOMPARE(asked.size(), size_t(1));
        QVERIFY(asked[0].text.contains("palette shifted.gpl"));
        QVERIFY(asked[0].text.contains("exported in the built-in palette"));
        QVERIFY(TestDialogs().Messages().empty());  // no pixel moved
        QCOMPARE(v.form.FileName(), dir.File("b.flx"));
        QVERIFY(ShowsPicture(Shown(v, 0, 1), Pattern(0x80)));
    }

    // Under another palette the import asks first; No writes nothing, not
    // even onto the open archive, and leaves the window as it was.
    void importUnderAnotherPaletteAsksFirst() {
        Viewer v;
        TempDir dir;
        const std::string palette = dir.File("other.pal");
        WritePaletteFile(palette, SpritePalette);
        const std::string archive = WriteArchive(dir, TwoBlocks(), "a.flx");
        TestDialogs().QueueOpenFile(QString::fromStdString(palette));
        Item(v.form, "mmOptionsPalette")->trigger();
        OpenAndSelect(v, archive);
        TestDialogs().QueueAnswer(false);
        Import(v, EditsFolder(dir), archive);
        QCOMPARE(TestDialogs().AskedFor(ScriptedDialogs::Kind::Ask).size(), size_t(1));
        QVERIFY(ReadFileBytes(archive) == TwoBlocks().Bytes());
        QVERIFY(TestDialogs().Messages().empty());
        ExpectStillOpen(v, archive);
    }

    // Onto the open archive itself, twice: each time the replaced file is
    // opened again and shows the edits (the handle of the replaced one
    // would still read the old frames).
    void importOntoTheOpenArchive() {
        Viewer v;
        TempDir dir;
        const std::string archive = WriteArchive(dir, TwoBlocks(), "a.flx");
        OpenAndSelect(v, archive);
        for (uint8_t first : {uint8_t(0x80), uint8_t(0x90)}) {
            const std::string folder = dir.File("edit" + std::to_string(first));
            std::filesystem::create_directories(folder);
            WritePng(folder, "000_001.png", Pattern(first));
            const std::vector<uint8_t> before = ReadFileBytes(archive);
            Import(v, folder, archive);
            QVERIFY(ReadFileBytes(archive) != before);
            QVERIFY(v.form.Archive().Loaded());
            QCOMPARE(v.form.FileName(), archive);
            QCOMPARE(v.TreeTexts(), (QStringList{QString::fromStdString(archive), "0", "1"}));
            QVERIFY(ShowsPicture(Shown(v, 0, 1), Pattern(first)));
            QVERIFY(ShowsPicture(Shown(v, 0, 0), FrameImage(4, 3, 0x20)));
            QVERIFY(ShowsPicture(Shown(v, 1, 0), FrameImage(3, 3, 0x30)));
        }
        QVERIFY(TestDialogs().Messages().empty());
    }

    // Cancel in either dialog, or no folder given: the archive stays open as
    // it was and nothing is written.
    void cancelledDialogsDoNothing() {
        const struct {
            const char* name;
            std::optional<std::string> folder;  // "-": the edits folder
            bool save;                          // the save dialog gives OUT
            std::vector<QString> messages;
        } cases[] = {
            {"folder dialog cancelled", std::nullopt, false, {}},
            {"save dialog cancelled", "-", false, {}},
            {"no folder given", "", false, {"No folder was given to import from."}},
        };
        for (const auto& c : cases) {
            Viewer v;
            TempDir dir;
            const std::string archive = WriteArchive(dir, TwoBlocks(), "a.flx");
            OpenAndSelect(v, archive);
            const std::optional<std::string> folder = c.folder == "-" ? EditsFolder(dir) : c.folder;
            Import(v, folder, c.save ? std::optional(dir.File("b.flx")) : std::nullopt);
            QVERIFY2(TestDialogs().Messages() == c.messages, c.name);
            QVERIFY2(!std::filesystem::exists(dir.File("b.flx")), c.name);
            ExpectStillOpen(v, archive);
        }
    }

    // An import that fails: one error message in the import library's
    // words, OUT as it was (absent, or the open archive unchanged), and the
    // open archive still open and readable.
    void failedImport_data() {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("ontoTheArchive");
        const QByteArray notPng("\x89PNG\r\n\x1a\n and then nothing a PNG holds");
        QTest::newRow("bad PNG") << "000_001.png" << notPng << false;
        QTest::newRow("bad PNG onto the open archive") << "000_001.png" << notPng << true;
        const std::vector<uint8_t> record = SolidFrame(2, 2, 0x10);
        QTest::newRow("frame after a gap") << "001_005.res"
                                           << QByteArray(reinterpret_cast<const char*>(record.data()), qsizetype(record.size()))
                                           << false;
    }
    void failedImport() {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, ontoTheArchive);
        Viewer v;
        TempDir dir;
        const std::string archive = WriteArchive(dir, TwoBlocks(), "a.flx");
        const std::vector<uint8_t> archiveBytes = ReadFileBytes(archive);
        const std::string folder = EditsFolder(dir);
        WriteText(folder, fileName.toStdString(), bytes.toStdString());
        const std::string out = ontoTheArchive ? archive : dir.File("b.flx");
        const QString expected = ExpectedError(archive, folder, out);
        QVERIFY(expected.startsWith(QString::fromStdString(folder + "/" + fileName.toStdString() + ": ")));
        OpenAndSelect(v, archive);

        Import(v, folder, out);
        QCOMPARE(TestDialogs().Messages(), std::vector<QString>{expected});
        QCOMPARE(TestDialogs().AskedFor(ScriptedDialogs::Kind::Message)[0].messageKind, MessageKind::Error);
        QVERIFY(ReadFileBytes(archive) == archiveBytes);
        if (!ontoTheArchive) QVERIFY(!std::filesystem::exists(out));
        QCOMPARE(StatusMessage(v.form)->FullText(), QString());
        ExpectStillOpen(v, archive);
    }

    // Cancel, or the dialog's close box, during the run: the run stops with
    // nothing written and nothing said, the dialog goes and the window is
    // as it was.
    void stoppedDuringTheRun() {
        for (bool closeBox : {false, true}) {
            Viewer v;
            TempDir dir;
            const std::string archive = WriteArchive(dir, TwoBlocks(), "a.flx");
            const std::string folder = EditsFolder(dir);
            OpenAndSelect(v, archive);
            bool stopAsked = false, closed = true;
            Import(v, folder, archive, [&](TImportDlg& dlg) {
                if (stopAsked) return;
                stopAsked = true;
                if (closeBox) closed = dlg.close();
                else QTest::mouseClick(dlg.Cancel, Qt::LeftButton);
            });
            QVERIFY(stopAsked);
            if (closeBox) QVERIFY(!closed);  // stays until the run has stopped
            QVERIFY(ReadFileBytes(archive) == TwoBlocks().Bytes());
            QVERIFY(TestDialogs().Messages().empty());
            QCOMPARE(StatusMessage(v.form)->FullText(),
                     QString("Import cancelled after 1 of 2 files: nothing was written."));
            ExpectStillOpen(v, archive);
        }
    }

    // An archive another program is writing: the dialog says the import
    // waits, and the import goes on once that program is done.
    void waitsForAnotherWriter() {
        Viewer v;
        TempDir dir;
        const std::string archive = WriteArchive(dir, TwoBlocks(), "a.flx");
        const std::string folder = EditsFolder(dir);
        OpenAndSelect(v, archive);
        std::optional<WriterLock> other = WriterLock::Take(archive, [](bool) { return false; });
        QCOMPARE(other->Result(), WriterLock::Outcome::Locked);
        QString caption;
        int looks = 0;
        Import(v, folder, archive, [&](TImportDlg& dlg) {
            // The dialog shows before the run reaches the archive; a run
            // that never says it waits is let go after a while.
            if (!other || (dlg.GroupBox1->title() != TImportDlg::kWaitingCaption && ++looks < 100)) return;
            caption = dlg.GroupBox1->title();
            other.reset();
        });
        QCOMPARE(caption, TImportDlg::kWaitingCaption);
        QVERIFY(ReadFileBytes(archive) != TwoBlocks().Bytes());
        QVERIFY(TestDialogs().Messages().empty());
        QVERIFY2(!v.form.StatusLine().contains("waiting"), qPrintable(v.form.StatusLine()));
    }

    // Qt's save dialog as the import gets it: a save dialog for any file
    // name with the open dialog's filters, which asks before an existing
    // file is replaced.
    void realSaveDialog() {
        TempDir dir;
        const std::string existing = WriteArchive(dir, TwoBlocks(), "a.flx");
        FileDialogRequest request = OpenDialogRequest();
        request.Directory = QString::fromStdString(dir.Path().string());
        QObject guard;
        bool asked = false;
        QTimer::singleShot(0, &guard, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
            QCOMPARE(dialog->fileMode(), QFileDialog::AnyFile);
            QVERIFY(!dialog->testOption(QFileDialog::DontConfirmOverwrite));
            QCOMPARE(dialog->nameFilters().size(), request.NameFilters.size());
            QVERIFY(dialog->selectedNameFilter().startsWith("FLX Files (*.flx)"));
            // An existing file: Qt asks; No keeps the dialog open.
            QTimer::singleShot(0, &guard, [&] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                asked = box != nullptr;
                if (box) box->button(QMessageBox::No)->click();
            });
            dialog->selectFile(QString::fromStdString(existing));
            static_cast<QDialog*>(dialog)->accept();  // QFileDialog's own, which is protected
            QVERIFY(dialog->isVisible());
            dialog->selectFile(QString::fromStdString(dir.File("new.flx")));
            static_cast<QDialog*>(dialog)->accept();
        });
        QtDialogs real;
        QCOMPARE(real.SaveFile(nullptr, request), std::optional(QString::fromStdString(dir.File("new.flx"))));
        QVERIFY(asked);
    }
};

TESSARON_GUI_TEST_MAIN(ImportCommandTest)
#include "tst_import_command.moc"
