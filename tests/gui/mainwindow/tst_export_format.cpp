// Options > Export Format: F5, F6 and F7 write the chosen format under the
// same names with its extension, byte for byte as tessaron-export writes
// it; F8 stays raw; the choice lasts while the program runs.
#include <filesystem>

#include "export_fixture.h"
#include "run_exporter.h"

using namespace tessaron;
using namespace tessaron::testing;

namespace {

// What tessaron-export writes into `folder` with `options`.
void CliWrites(const std::string& archive, const std::string& folder, const QStringList& options) {
    // The exporter must exit with status 0; on failure QCOMPARE records it and returns from this
    // helper only, so the calling slot carries on.
    QCOMPARE(RunExporter(archive, folder, options), 0);
}

}  // namespace

// Every slot shares one archive, built once in initTestCase, and each data row writes into its own
// scratch folders, so earlier rows leave nothing behind for later ones.
class ExportFormatTest : public QObject {
    Q_OBJECT

    TempDir dir_;
    // This is set by initTestCase and read by every later slot; aFrameWithoutPixelsGivesNoPng
    // writes a second archive into the same dir_.
    std::string archive_;

private slots:
    void initTestCase() {
        writer::ArchiveBuilder builder;
        // This gives entry 000 two frames (the second coded as runs), an empty entry 001, and
        // entry 002 with one frame, which is why the expected names are 000_000, 000_001 and
        // 002_000.
        builder.AddBlock({SolidFrame(8, 5, 0x20), SolidFrame(3, 9, 0x44, writer::Coding::Runs)})
            .AddEmpty()
            .AddBlock({SolidFrame(12, 12, 0x31)});
        archive_ = WriteArchive(dir_, builder, "formats.flx");
    }

    void chosenFormatIsWrittenByF5ToF7_data() {
        // The item value indexes the items array built in the test slot.
        QTest::addColumn<int>("item");  // 0 BMP, 1 PNG, 2 PNG with transparent background
        QTest::addColumn<int>("key");
        QTest::addColumn<QStringList>("cliOptions");
        QTest::addColumn<QStringList>("files");
        // bmp is an empty option list because the command line writes BMP when no format is given.
        const QStringList bmp, png{"--format", "png"}, clear{"--format", "png", "--transparent"};
        QTest::newRow("BMP F5") << 0 << int(Qt::Key_F5) << bmp << QStringList{"000_001.bmp"};
        QTest::newRow("PNG F5") << 1 << int(Qt::Key_F5) << png << QStringList{"000_001.png"};
        QTest::newRow("PNG F6") << 1 << int(Qt::Key_F6) << png << QStringList{"000_000.png", "000_001.png"};
        QTest::newRow("transparent F5") << 2 << int(Qt::Key_F5) << clear << QStringList{"000_001.png"};
        // F7 writes every entry, so the 12 x 12 frame gives 002_000.png, and the empty entry 001
        // gives no file.
        QTest::newRow("transparent F7")
            << 2 << int(Qt::Key_F7) << clear << QStringList{"000_000.png", "000_001.png", "002_000.png"};
        // Even with PNG chosen, F8 must match the command line's --raw output and keep the .res
        // extension.
        QTest::newRow("F8 stays raw") << 1 << int(Qt::Key_F8) << QStringList{"--raw"} << QStringList{"000_001.res"};
    }
    void chosenFormatIsWrittenByF5ToF7() {
        QFETCH(int, item);
        QFETCH(int, key);
        QFETCH(QStringList, cliOptions);
        QFETCH(QStringList, files);
        TempDir out, cli;
        // The command-line output is written first, so the viewer's files have a reference to be
        // compared with byte for byte.
        CliWrites(archive_, cli.Folder(), cliOptions);

        ExportViewer v;
        QAction* items[] = {Item(v.form, "mmOptionsFormatBmp"), Item(v.form, "mmOptionsFormatPng"),
                            Item(v.form, "mmOptionsFormatPngTransparent")};
        items[item]->trigger();
        QVERIFY(items[item]->isChecked());
        ChooseExportFolder(v.form, out.Folder());
        v.Open(archive_);
        v.SelectBlock(0);
        // Row 1 is the 3 x 9 runs-coded frame, so F5 writes 000_001.
        v.SelectRow(1);
        v.Press(Qt::Key(key));

        ExpectTheFilesOfTheCommandLine(out, cli, files);
        // The helper cannot end this slot itself, so a failed file comparison is checked here
        // before the message list is looked at.
        if (QTest::currentTestFailed()) return;
        QCOMPARE(TestDialogs().Messages(), std::vector<QString>{});
    }

    // The choice stays through closing and opening archives.
    void choiceLastsWhileTheProgramRuns() {
        TempDir out;
        ExportViewer v;
        Item(v.form, "mmOptionsFormatPng")->trigger();
        ChooseExportFolder(v.form, out.Folder());
        v.Open(archive_);
        // Closing the archive between choosing the format and exporting shows that the choice is
        // not reset with the archive.
        v.form.mmFileCloseClick();
        v.Open(archive_);
        // Block 1 yields 002_000.png, so the empty entry 001 is not counted among the selectable
        // blocks.
        v.SelectBlock(1);
        v.SelectRow(0);
        v.Press(Qt::Key_F5);
        QCOMPARE(ListFiles(out.Path()), std::vector<std::string>{"002_000.png"});
        QVERIFY(Item(v.form, "mmOptionsFormatPng")->isChecked());
        QVERIFY(!Item(v.form, "mmOptionsFormatBmp")->isChecked());
    }

    // A frame without pixels has no PNG form: the user is told, no file.
    void aFrameWithoutPixelsGivesNoPng() {
        writer::ArchiveBuilder builder;
        builder.AddBlock({SolidFrame(0, 0, 0)});
        const std::string path = WriteArchive(dir_, builder, "empty.flx");
        TempDir out;
        ExportViewer v;
        Item(v.form, "mmOptionsFormatPng")->trigger();
        ChooseExportFolder(v.form, out.Folder());
        v.Open(path);
        // Tiny frames are shown so that the 0 by 0 frame is the row selected below.
        v.SetShowTiny(true);
        v.SelectBlock(0);
        v.SelectRow(0);
        v.Press(Qt::Key_F5);
        QCOMPARE(TestDialogs().Messages(),
                 std::vector<QString>{"Frame 000-000 is 0 by 0 pixels, and a PNG cannot be empty. No file was written."});
        QCOMPARE(ListFiles(out.Path()), std::vector<std::string>{});
    }
};

TESSARON_GUI_TEST_MAIN(ExportFormatTest)
#include "tst_export_format.moc"
