// What the main window keeps between runs, its title, File > Open Recent
// and Reload, a failed open that loses nothing, frames dropped on the
// window, and the place (block and frame) kept after an import or a reload.
#include <filesystem>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "core/picture/palette_file.h"
#include "core/shell/version.h"
#include "viewer_fixture.h"

using namespace tessaron;
using namespace tessaron::testing;

namespace {

// Two blocks at entries 0 and 2: three frames, then two.
writer::ArchiveBuilder TwoBlocks(uint8_t colour = 0x20) {
    writer::ArchiveBuilder builder;
    builder.AddBlock({SolidFrame(4, 3, colour), SolidFrame(2, 2, 0x21), SolidFrame(5, 5, 0x22)});
    builder.AddEmpty().AddBlock({SolidFrame(3, 3, 0x30), SolidFrame(6, 2, 0x31)});
    return builder;
}

// A GIMP palette: every colour black but index 0x20, white.
std::string WriteGimpPalette(const TempDir& dir, const std::string& name) {
    std::string text = "GIMP Palette\nName: test\n#\n";
    for (int k = 0; k < 256; ++k) text += k == 0x20 ? "255 255 255 white\n" : "0 0 0 black\n";
    return WriteFile(dir, name, std::vector<uint8_t>(text.begin(), text.end()));
}

bool DropOn(QWidget& window, const QStringList& paths) {
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
    data.setUrls(urls);
    QDragEnterEvent enter(window.rect().center(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(window.rect().center()), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);
    return drop.isAccepted();
}

QStringList RecentItems(const TForm1& form) {
    QMenu* recent = Menu(form, "mmFileOpenRecent");
    emit recent->aboutToShow();
    QStringList items;
    for (const QAction* item : recent->actions()) items << item->data().toString();
    return items;
}

QString Path(const std::string& path) { return QString::fromStdString(path); }

}  // namespace

class WindowMemoryTest : public QObject {
    Q_OBJECT

private slots:
    void init() { TestDialogs().Clear(); }
    void cleanup() { QVERIFY(!LoadingWindow()); }

    // Size, export folder and format, palette and recent archives come back
    // in the next run; what is gone by then is forgotten without a word.
    void settingsAreKeptAcrossRuns() {
        TempDir dir;
        const QString settings = Path(dir.File("settings.ini"));
        const std::string archive = WriteArchive(dir, TwoBlocks(), "kept.flx");
        const std::string out = dir.File("out");
        const std::string palette = WriteGimpPalette(dir, "white.gpl");
        {
            Viewer v(settings);
            v.form.resize(700, 500);
            ChooseExportFolder(v.form, out);
            Item(v.form, "mmOptionsFormatPng")->trigger();
            TestDialogs().QueueOpenFile(Path(palette));
            Item(v.form, "mmOptionsPalette")->trigger();
            v.Open(archive);
            QCOMPARE(TestDialogs().Messages(), std::vector<QString>{});
        }
        {
            Viewer v(settings);
            QCOMPARE(v.form.size(), QSize(700, 500));
            QCOMPARE(v.form.ExportPath(), out + "/");
            QVERIFY(Item(v.form, "mmOptionsFormatPng")->isChecked());
            QCOMPARE(StatusPalette(v.form)->text(), QString("Palette: white.gpl"));
            QCOMPARE(RecentItems(v.form), QStringList{Path(archive)});
            // The open dialog starts where the archive was chosen.
            TestDialogs().QueueOpenFile(std::nullopt);
            v.form.mmFileOpenClick();
            QCOMPARE(TestDialogs().AskedFor(ScriptedDialogs::Kind::OpenFile).back().openRequest.Directory,
                     Path(dir.Path().string()));
        }
        std::filesystem::remove_all(out);
        std::filesystem::remove(palette);
        std::filesystem::remove(archive);
        TestDialogs().Clear();
        {
            Viewer v(settings);
            QCOMPARE(v.form.ExportPath(), std::string());
            QCOMPARE(StatusPalette(v.form)->text(), QString("Palette: built-in"));
            QCOMPARE(RecentItems(v.form), QStringList());
            QVERIFY(!Menu(v.form, "mmFileOpenRecent")->isEnabled());
            QCOMPARE(TestDialogs().Messages(), std::vector<QString>{});
        }
    }

    void openRecentOpensTheArchive() {
        TempDir dir;
        const QString settings = Path(dir.File("settings.ini"));
        const std::string first = WriteArchive(dir, TwoBlocks(), "first.flx");
        const std::string second = WriteArchive(dir, TwoBlocks(), "second.flx");
        Viewer v(settings);
        v.Open(first);
        v.Open(second);
        QCOMPARE(RecentItems(v.form), (QStringList{Path(second), Path(first)}));  // the latest first
        Menu(v.form, "mmFileOpenRecent")->actions().at(1)->trigger();
        QVERIFY(v.form.Archive().Loaded());
        QCOMPARE(v.form.FileName(), first);
        QCOMPARE(RecentItems(v.form), (QStringList{Path(first), Path(second)}));
    }

    void titleNamesTheOpenArchive() {
        Viewer v;
        TempDir dir;
        const QString plain = QString::fromLatin1(kApplicationTitle);
        QCOMPARE(v.form.windowTitle(), plain);
        v.Open(WriteArchive(dir, TwoBlocks(), "demo.flx"));
        QCOMPARE(v.form.windowTitle(), "demo.flx - " + plain);
        Item(v.form, "mmFileClose")->trigger();
        QCOMPARE(v.form.windowTitle(), plain);
    }

    // A file that is no archive is refused before the open archive is let
    // go: tree, selection, comparison and commands stay as they were.
    void failedOpenKeepsTheArchiveAndTheComparison_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("a palette") << QByteArray("GIMP Palette\nName: x\n#\n0 0 0 black\n").repeated(8);
        QTest::newRow("too short") << QByteArray(20, '\x1a');
        QTest::newRow("a PNG's header") << QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(300, '\0');
    }
    void failedOpenKeepsTheArchiveAndTheComparison() {
        QFETCH(QByteArray, bytes);
        Viewer v;
        TempDir dir;
        const std::string archive = WriteArchive(dir, TwoBlocks(0x20), "mod.flx");
        v.Open(archive);
        TestDialogs().QueueOpenFile(Path(WriteArchive(dir, TwoBlocks(0x25), "base.flx")));
        v.form.mmFileCompareClick();
        QVERIFY(v.form.HasComparison());
        v.SelectBlock(0);
        v.SelectRow(1);
        const QStringList tree = v.TreeTexts();
        const std::string other =
            WriteFile(dir, "other.gpl", std::vector<uint8_t>(bytes.begin(), bytes.end()));
        TestDialogs().Clear();

        v.Open(other);
        QCOMPARE(TestDialogs().Messages().size(), size_t(1));
        QVERIFY(TestDialogs().Messages()[0].contains("other.gpl"));
        QVERIFY(v.form.Archive().Loaded());
        QCOMPARE(v.form.FileName(), archive);
        QCOMPARE(v.TreeTexts(), tree);
        QVERIFY(v.form.HasComparison());
        QCOMPARE(v.form.SelectedRow(), 1);
        QVERIFY(v.Pictured());
        QCOMPARE(v.ArchiveCommandsEnabled(), kAllEnabled);
    }

    // Choosing a block shows its first frame; Show Tiny Sprites keeps the
    // frame shown.
    void choosingABlockShowsItsFirstFrame() {
        Viewer v;
        TempDir dir;
        v.Open(WriteArchive(dir, TwoBlocks()));
        v.SelectBlock(1);
        QCOMPARE(v.form.SelectedRow(), 0);
        QVERIFY(v.Pictured());
        QCOMPARE(Image1(v.form)->Picture().size(), QSize(3, 3));
        v.SelectRow(1);
        Item(v.form, "mmOptionsShowTS")->trigger();
        QCOMPARE(v.form.SelectedRow(), 1);
        QCOMPARE(Image1(v.form)->Picture().size(), QSize(6, 2));
    }

    // Reload (Ctrl+R) and an import open the archive anew at the block and
    // frame that were chosen.
    void theChosenFrameIsKeptAfterReloadAndImport() {
        Viewer v;
        TempDir dir;
        const std::string archive = WriteArchive(dir, TwoBlocks());
        v.Open(archive);
        v.SelectBlock(1);
        v.SelectRow(1);

        v.Key(Qt::Key_R, Qt::ControlModifier);
        QVERIFY(v.form.Archive().Loaded());
        QCOMPARE(TreeView1(v.form)->currentIndex(), v.Block(1));
        QCOMPARE(v.form.SelectedRow(), 1);
        QCOMPARE(Image1(v.form)->Picture().size(), QSize(6, 2));

        const std::filesystem::path edits = dir.Path() / "edits";
        std::filesystem::create_directories(edits);
        WriteFile(dir, "edits/002_001.res", SolidFrame(7, 4, 0x40));
        TestDialogs().QueueFolder(Path(edits.string()));
        TestDialogs().QueueSaveFile(Path(dir.File("edited.flx")));
        Item(v.form, "mmFileImport")->trigger();
        QCOMPARE(v.form.FileName(), dir.File("edited.flx"));
        QCOMPARE(TreeView1(v.form)->currentIndex(), v.Block(1));
        QCOMPARE(v.form.SelectedRow(), 1);
        QCOMPARE(Image1(v.form)->Picture().size(), QSize(7, 4));
    }

    // Frames dropped on the window are offered to the import: a folder as
    // it is, files alone (nothing else of their folder is taken).
    void droppedFramesAreOfferedToTheImport() {
        Viewer v;
        TempDir dir;
        v.Open(WriteArchive(dir, TwoBlocks()));
        const std::filesystem::path edits = dir.Path() / "edits";
        std::filesystem::create_directories(edits);
        WriteFile(dir, "edits/000_000.res", SolidFrame(8, 8, 0x41));
        WriteFile(dir, "edits/000_001.res", SolidFrame(9, 9, 0x42));
        const QString png = Path((edits / "000_002.bmp").string());
        FrameImage picture(2, 3, 0x43);
        picture.SaveToFile(png.toStdString());
        TestDialogs().Clear();

        // Said No to: nothing happens.
        TestDialogs().QueueAnswer(false);
        QVERIFY(DropOn(v.form, {Path(edits.string())}));
        QTRY_COMPARE(TestDialogs().AskedFor(ScriptedDialogs::Kind::Ask).size(), size_t(1));
        QCOMPARE(v.form.FileName(), dir.File("test.flx"));

        // The picture file alone: only its frame is replaced.
        TestDialogs().QueueAnswer(true);
        TestDialogs().QueueSaveFile(Path(dir.File("one.flx")));
        QVERIFY(DropOn(v.form, {png}));
        QTRY_COMPARE(v.form.FileName(), dir.File("one.flx"));
        QVERIFY(TestDialogs().AllAnswersUsed());
        v.SelectBlock(0);
        QCOMPARE(Image1(v.form)->Picture().size(), QSize(4, 3));  // frame 0 as it was
        v.SelectRow(2);
        QCOMPARE(Image1(v.form)->Picture().size(), QSize(2, 3));

        // Without an archive the drop says what to do first.
        Item(v.form, "mmFileClose")->trigger();
        TestDialogs().Clear();
        QVERIFY(DropOn(v.form, {png}));
        QTRY_COMPARE(TestDialogs().Messages().size(), size_t(1));
        QVERIFY(!v.form.Archive().Loaded());
    }
};

TESSARON_GUI_TEST_MAIN(WindowMemoryTest)
#include "tst_window_memory.moc"
