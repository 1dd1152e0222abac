// GIF animations from the viewer: Export Block and Export All write, with
// GIF chosen, exactly the GIFs tessaron-export writes; Export of one frame
// explains instead of writing a one-frame file under the block's name.
#include <QGroupBox>
#include <QProgressBar>

#include "export_fixture.h"
#include "gui/dialogs/archive_export_dialog.h"
#include "run_exporter.h"

using namespace tessaron;
using namespace tessaron::testing;

class AnimationExportTest : public QObject {
    Q_OBJECT

    TempDir dir_;
    std::string archive_;

private slots:
    void initTestCase() {
        writer::ArchiveBuilder builder;
        builder.AddBlock({SolidFrame(8, 5, 0x20), SolidFrame(3, 9, 0x31)})
            .AddEmpty()
            .AddBlock({SolidFrame(12, 12, 0x31)})
            .AddBlock({writer::EncodeFrame(FrameImage(1, 1, 0x01), writer::Coding::Plain)});  // only tiny
        archive_ = WriteArchive(dir_, builder, "gif.flx");
    }
    void init() { TestDialogs().Clear(); }

    void blockAndAllWriteTheGifsOfTheCommandLine_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QStringList>("cliOptions");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<int>("messages");
        QTest::newRow("F6") << int(Qt::Key_F6) << QStringList{"--format", "gif", "--block", "0"}
                            << QStringList{"000.gif"} << 0;
        QTest::newRow("F7") << int(Qt::Key_F7) << QStringList{"--format", "gif"} << QStringList{"000.gif", "002.gif"}
                            << 1;
    }
    void blockAndAllWriteTheGifsOfTheCommandLine() {
        QFETCH(int, key);
        QFETCH(QStringList, cliOptions);
        QFETCH(QStringList, files);
        QFETCH(int, messages);
        TempDir out, cli;
        RunExporter(archive_, cli.Folder(), cliOptions);

        ExportViewer v;
        Item(v.form, "mmOptionsFormatGif")->trigger();
        ChooseExportFolder(v.form, out.Folder());
        v.Open(archive_);
        v.SelectBlock(0);
        v.SelectRow(1);
        v.Press(Qt::Key(key));
        ExpectTheFilesOfTheCommandLine(out, cli, files);
        if (QTest::currentTestFailed()) return;
        // Export All names the block that gave no GIF.
        QCOMPARE(int(TestDialogs().Messages().size()), messages);
        if (messages)
            QCOMPARE(TestDialogs().Messages()[0], QString("1 block(s) gave no file: 0x3 (it has no visible frames (1 tiny, "
                                                          "see Options > Show Tiny Sprites))"));
    }

    // The "Sprites" bar says what its caption says at every step, also past
    // a block without visible frames (which changes neither).
    void spritesBarMatchesItsCaption() {
        TempDir out, dir;
        writer::ArchiveBuilder builder;
        builder.AddBlock({SolidFrame(8, 5, 0x20), SolidFrame(3, 9, 0x31)})
            .AddBlock({writer::EncodeFrame(FrameImage(1, 1, 0x01), writer::Coding::Plain)})  // only tiny
            .AddBlock({SolidFrame(12, 12, 0x31)});
        ExportViewer v;
        Item(v.form, "mmOptionsFormatGif")->trigger();
        ChooseExportFolder(v.form, out.Folder());
        v.Open(WriteArchive(dir, builder, "bar.flx"));
        int looks = 0;
        v.form.BeforeMessages = [&] {
            TExportDlg2* dlg = ExistingWindow<TExportDlg2>();
            if (!dlg) return;
            const QStringList counts = dlg->GroupBox1->title().mid(QString("Sprites ").size()).split('/');
            if (counts.size() != 2 || counts[0] == "9999") return;  // no frame started yet
            ++looks;
            QCOMPARE(dlg->PBarSpr->value(), counts[0].toInt());
            QCOMPARE(dlg->PBarSpr->maximum(), counts[1].toInt());
        };
        v.Press(Qt::Key_F7);
        QVERIFY(looks >= 4);
        QCOMPARE(ListFiles(out.Path()), (std::vector<std::string>{"000.gif", "002.gif"}));
        TestDialogs().Clear();  // the block that gave no GIF was named
    }

    void exportOfOneFrameExplainsAndWritesNothing() {
        TempDir out;
        ExportViewer v;
        Item(v.form, "mmOptionsFormatGif")->trigger();
        ChooseExportFolder(v.form, out.Folder());
        v.Open(archive_);
        v.SelectBlock(0);
        v.SelectRow(0);
        v.Press(Qt::Key_F5);
        QCOMPARE(int(TestDialogs().Messages().size()), 1);
        QVERIFY(TestDialogs().Messages()[0].startsWith("A GIF animation holds a whole block"));
        QCOMPARE(ListFiles(out.Path()), std::vector<std::string>{});
        // F8 still writes the record.
        v.Press(Qt::Key_F8);
        QCOMPARE(ListFiles(out.Path()), std::vector<std::string>{"000_000.res"});
    }
};

TESSARON_GUI_TEST_MAIN(AnimationExportTest)
#include "tst_animation_export.moc"
