// "Export Block" (F6) and "Export All" (F7): the files they write, the
// progress dialogs' captions and bars step by step, Pause, Cancel, closing
// the dialog, and every way a run can end.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include <QApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "export_fixture.h"
#include "gui/dialogs/archive_export_dialog.h"
#include "gui/dialogs/block_export_dialog.h"
#include "gui/dialogs/progress_window.h"
#include "gui/mainwindow/frame_view.h"

using namespace tessaron;
using namespace tessaron::testing;

namespace {

// Builds `count` solid 6x4 frames, each filled with its own byte starting at 0x20, so that no two
// written files are the same; for example, Solid(3) gives the fills 0x20, 0x21 and 0x22.
std::vector<writer::FrameRecord> Solid(int count) {
    std::vector<writer::FrameRecord> frames;
    for (int i = 0; i < count; ++i) frames.push_back(SolidFrame(6, 4, uint8_t(0x20 + i)));
    return frames;
}

// A frame record that holds no pixel data, only a stored offset and size that the archive cannot
// supply whole, so reading the frame fails and the exporter must skip it.
writer::FrameRecord Unreadable() {
    writer::FrameRecord record;
    record.StoredOffset = 0x7FFFFF00;
    record.StoredSize = 100;
    return record;
}

// Sixty bytes, all zero apart from two little-endian 32-bit values at offsets 12 and 16. The frame
// can be read whole, but the tests count on it failing to decode.
std::vector<uint8_t> Undecodable() {
    std::vector<uint8_t> bytes(60, 0);
    writer::PutLE32(bytes, 12, 4);
    writer::PutLE32(bytes, 16, 1000);
    return bytes;
}

// Formats a bar as value/maximum, so a bar at 2 of 3 reads "2/3". This lets each step compare a
// bar with the caption beside it as text.
QString Bar(const QProgressBar* bar) { return QStringLiteral("%1/%2").arg(bar->value()).arg(bar->maximum()); }

// The run's dialog while one exists.
QWidget* RunDialog() {
    // Export Block uses TExportDlg and Export All uses TExportDlg2. Only one of them exists during
    // a run, and the result is null when neither does.
    if (ExistingWindow<TExportDlg>()) return ExistingWindow<TExportDlg>();
    return ExistingWindow<TExportDlg2>();
}

// Scans every top-level widget, hidden ones too, so a dialog that was only hidden and never
// destroyed still counts as left over.
bool ProgressDialogLeft() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (dynamic_cast<TExportDlg*>(w) || dynamic_cast<TExportDlg2*>(w)) return true;
    return false;
}

// Turns a brace list of file names into the vector type that ListFiles returns, so the two compare
// directly.
std::vector<std::string> Names(std::initializer_list<const char*> names) {
    return std::vector<std::string>(names.begin(), names.end());
}

// Notes every progress dialog that is shown.
class ShowWatcher : public QObject {
public:
    // Filters the events of the whole application, so it sees every dialog shown while it lives.
    // The destructor removes the filter before the watcher is freed.
    ShowWatcher() { qApp->installEventFilter(this); }
    ~ShowWatcher() override { qApp->removeEventFilter(this); }
    QStringList Shown;
    bool eventFilter(QObject* object, QEvent* event) override {
        // Records only Show events of the two progress dialogs, by object name. Returning false
        // lets every event go on to its target unchanged.
        if (event->type() == QEvent::Show && (dynamic_cast<TExportDlg*>(object) || dynamic_cast<TExportDlg2*>(object)))
            Shown << object->objectName();
        return false;
    }
};

}  // namespace

// Drives the viewer's F6 and F7 exports through ExportViewer. Most checks run inside
// form.BeforeMessages, which the run calls at each step, while the progress dialog is up.
class BatchExportTest : public QObject {
    Q_OBJECT

    TempDir dir_;

private slots:
    // Clears the scripted messages, answers and questions left by the previous test, so each test
    // counts only its own messages.
    void init() { TestDialogs().Clear(); }
    void cleanup() {
        // Every run, including cancelled, closed and failed ones, must destroy its progress dialog
        // before control returns.
        QVERIFY(!ProgressDialogLeft());
        QCOMPARE(ExistingWindow<TExportDlg>(), nullptr);
        QCOMPARE(ExistingWindow<TExportDlg2>(), nullptr);
    }

    // --- Which frames are written ---------------------------------------------

    void showTinyDecidesWhatIsWritten_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("showTiny");
        QTest::addColumn<std::vector<std::string>>("expected");
        // The first block holds frames of 40, 51 and 52 bytes and a 9x7 solid frame. With tiny
        // frames hidden, only frames 2 and 3 are written.
        QTest::newRow("F6 tiny hidden") << int(Qt::Key_F6) << false << Names({"000_002.bmp", "000_003.bmp"});
        QTest::newRow("F6 tiny shown") << int(Qt::Key_F6) << true
                                       << Names({"000_000.bmp", "000_001.bmp", "000_002.bmp", "000_003.bmp"});
        // Block 1 is empty and gives no files. Block 2 keeps only its 3x30 frame. Block 3 holds
        // only a tiny frame, so with tiny frames hidden it writes nothing.
        QTest::newRow("F7 tiny hidden") << int(Qt::Key_F7) << false
                                        << Names({"000_002.bmp", "000_003.bmp", "002_000.bmp"});
        QTest::newRow("F7 tiny shown") << int(Qt::Key_F7) << true
                                       << Names({"000_000.bmp", "000_001.bmp", "000_002.bmp", "000_003.bmp",
                                                 "002_000.bmp", "002_001.bmp", "003_000.bmp"});
    }
    void showTinyDecidesWhatIsWritten() {
        QFETCH(int, key);
        QFETCH(bool, showTiny);
        QFETCH(std::vector<std::string>, expected);
        // Frames of 40 and 51 bytes are tiny, 52 bytes is not.
        writer::ArchiveBuilder builder;
        builder.AddBlock({FrameOfSize(40), FrameOfSize(51), FrameOfSize(52, 0x33), SolidFrame(9, 7, 0x21)})
            .AddEmpty()
            .AddBlock({SolidFrame(3, 30, 0x22), FrameOfSize(30)})
            .AddBlock({FrameOfSize(20)});
        const std::string path = WriteArchive(dir_, builder, "tiny.flx");

        TempDir out, cli;
        ExportViewer v;
        ChooseExportFolder(v.form, out.Folder());
        v.Open(path);
        v.SetShowTiny(showTiny);
        v.SelectBlock(0);
        // The file names give the block and frame indices in three hex digits each, so 002_001 is
        // frame 1 of block 2.
        v.Press(Qt::Key(key));
        QCOMPARE(ListFiles(out.Path()), expected);
        const bool wholeArchive = key == Qt::Key_F7;
        // The command line gets the same Show Tiny choice, and for F6 the same block 0, so both
        // folders must match.
        QVERIFY(CliExport(path, cli.Folder(), showTiny, false,
                          wholeArchive ? std::nullopt : std::optional<uint32_t>(0)).Complete());
        QVERIFY(SameFiles(out, cli));  // byte for byte what tessaron-export writes
        QVERIFY(TestDialogs().Messages().empty());
        QVERIFY(v.form.isEnabled());
    }

    void exportBlockWithNothingListedDoesNothing_data() {
        QTest::addColumn<QString>("situation");
        QTest::newRow("just opened") << "opened";
        QTest::newRow("root node selected") << "root";
        QTest::newRow("root after a block was listed") << "block then root";
        QTest::newRow("every frame hidden as tiny") << "all tiny";
    }
    void exportBlockWithNothingListedDoesNothing() {
        QFETCH(QString, situation);
        writer::ArchiveBuilder builder;
        // Block 1 holds frames of 30 and 51 bytes. Both are tiny, so when it is selected with tiny
        // frames hidden its list is empty.
        builder.AddBlock(Solid(2)).AddBlock({FrameOfSize(30), FrameOfSize(51)});
        ShowWatcher watcher;
        ExportViewer v;
        v.Open(WriteArchive(dir_, builder, "nothing.flx"));
        if (situation == "root") v.SelectRoot();
        if (situation == "block then root") {
            v.SelectBlock(0);
            v.SelectRoot();
            QCOMPARE(v.form.ListedFrameCount(), 2u);  // still the count of the block listed before
        }
        if (situation == "all tiny") v.SelectBlock(1);
        v.Press(Qt::Key_F6);
        // With nothing to export, F6 must return before it asks for a folder, shows a dialog or
        // starts a pass.
        QVERIFY(TestDialogs().AskedFor(ScriptedDialogs::Kind::SelectFolder).empty());
        QVERIFY(watcher.Shown.isEmpty());
        QCOMPARE(v.form.Passes, 0);
    }

    void exportAllWithoutBlocksShowsItsDialogAndWritesNothing() {
        writer::ArchiveBuilder builder;
        // Three entries with no block in them. Export All still shows its dialog but has nothing
        // to write.
        builder.AddEmpty(3);
        TempDir out;
        ShowWatcher watcher;
        ExportViewer v;
        ChooseExportFolder(v.form, out.Folder());
        v.Open(WriteArchive(dir_, builder, "empty.flx"));
        v.Press(Qt::Key_F7);
        // The object name shows which dialog class the viewer used. Here it must be the archive
        // dialog, shown exactly once.
        QCOMPARE(watcher.Shown, QStringList{"ExportDlg2"});
        QVERIFY(ListFiles(out.Path()).empty());
        QCOMPARE(v.form.Passes, 0);
        QVERIFY(v.form.isEnabled());
    }

    void exportAllLeavesTheViewsAsTheyWere() {
        writer::ArchiveBuilder builder;
        builder.AddBlock(Solid(2)).AddBlock(Solid(3));
        TempDir out;
        ExportViewer v;
        ChooseExportFolder(v.form, out.Folder());
        v.Open(WriteArchive(dir_, builder, "views.flx"));
        // Block 1 has three frames, and row 2 is its last. After the run, the block, the list, the
        // selected row and the picture must be the same as before.
        v.SelectBlock(1);
        v.SelectRow(2);
        QVERIFY(Image1(v.form)->HasPicture());
        const std::vector<uint32_t> listed(v.form.ListedFrames().begin(), v.form.ListedFrames().end());
        v.Press(Qt::Key_F7);
        // Five files, two from block 0 and three from block 1, show the run covered both blocks
        // even though the views stayed on block 1.
        QCOMPARE(ListFiles(out.Path()).size(), size_t(5));
        QCOMPARE(v.form.CurrentBlock(), 1u);
        QCOMPARE(v.form.ListedFrameCount(), 3u);
        QCOMPARE(std::vector<uint32_t>(v.form.ListedFrames().begin(), v.form.ListedFrames().end()), listed);
        QCOMPARE(v.form.ListRowCount(), 3);
        QCOMPARE(v.form.SelectedRow(), 2);
        QVERIFY(Image1(v.form)->HasPicture());
    }

    // What a writer stopped in the folder left there (its process gone,
    // the file a while old) goes when Export All writes there, and the
    // status line says so; a stranger's file stays.
    void exportAllRemovesWhatAStoppedWriterLeft() {
        writer::ArchiveBuilder builder;
        builder.AddBlock(Solid(2));
        TempDir out;
        // The child exits at once and is reaped, so its pid names a process that no longer runs.
        const pid_t gone = ::fork();
        if (gone == 0) ::_exit(0);
        ::waitpid(gone, nullptr, 0);
        // The leftover is named after the writer's pid and ends in "-7". It is 100 bytes and its
        // time is set two minutes back, so it looks abandoned.
        const std::string left = out.File(".tessaron-" + std::to_string(gone) + "-7");
        WriteFile(out, ".tessaron-" + std::to_string(gone) + "-7", std::vector<uint8_t>(100, 1));
        std::filesystem::last_write_time(left, std::filesystem::file_time_type::clock::now() - std::chrono::minutes(2));
        // A file that does not follow the leftover pattern. Export All must keep it.
        WriteFile(out, "notes.txt", std::vector<uint8_t>{'k'});
        ExportViewer v;
        ChooseExportFolder(v.form, out.Folder());
        v.Open(WriteArchive(dir_, builder, "left.flx"));
        v.Press(Qt::Key_F7);
        QVERIFY(!std::filesystem::exists(left));
        QVERIFY(std::filesystem::exists(out.File("notes.txt")));
        // The status line must end with the removed file's full path and the reason it was
        // removed.
        QVERIFY2(v.form.StatusLine().endsWith(QString::fromStdString("; removed " + left +
                                                                     ", left by a writer that was stopped")),
                 qPrintable(v.form.StatusLine()));
    }

    // The keyboard works on after a run as before it: the control that had
    // the focus has it again, the arrow keys move in it, and so they do
    // after the next Open.
    void keyboardFocusComesBack_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("inTheTree");
        QTest::newRow("F6 from the list") << int(Qt::Key_F6) << false;
        QTest::newRow("F7 from the list") << int(Qt::Key_F7) << false;
        QTest::newRow("F7 from the tree") << int(Qt::Key_F7) << true;
    }
    void keyboardFocusComesBack() {
        QFETCH(int, key);
        QFETCH(bool, inTheTree);
        writer::ArchiveBuilder builder;
        builder.AddBlock(Solid(3)).AddBlock(Solid(2)).AddBlock(Solid(4));
        const std::string path = WriteArchive(dir_, builder, "focus.flx");
        TempDir out;
        ExportViewer v;
        ChooseExportFolder(v.form, out.Folder());
        v.Open(path);
        v.SelectBlock(1);
        v.SelectRow(0);
        QWidget* control = inTheTree ? static_cast<QWidget*>(TreeView1(v.form)) : ListView1(v.form);
        // Keyboard focus only moves within the active window, so the test waits until the window
        // system reports the window active before it sets the focus.
        v.form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&v.form));
        control->setFocus();
        QCOMPARE(QApplication::focusWidget(), control);

        // A key typed by the user: it goes wherever the focus is.
        const auto typeDown = [&] {
            // The key goes to the window and not to a widget, so it lands wherever focus really is
            // after the run.
            QTest::keyClick(v.form.windowHandle(), Qt::Key_Down);
            QCoreApplication::processEvents();
        };
        v.Press(Qt::Key(key));
        QVERIFY(!ListFiles(out.Path()).empty());
        // The window is active again once the window system says so.
        QTRY_COMPARE(QApplication::focusWidget(), control);
        typeDown();
        if (inTheTree) {
            // The tree started on block 1, so one Down press must move it to block 2.
            QCOMPARE(TreeView1(v.form)->currentIndex(), v.Block(2));
        } else {
            // The list started on row 0, so Down must move to row 1 and show that frame's picture.
            QCOMPARE(v.form.SelectedRow(), 1);
            QVERIFY(Image1(v.form)->HasPicture());
        }

        // And after the next Open.
        TestDialogs().QueueOpenFile(QString::fromStdString(path));
        v.Press(Qt::Key_F3);
        QVERIFY(v.form.Archive().Loaded());
        QTRY_COMPARE(QApplication::focusWidget(), control);
    }

    // --- Progress, step by step -------------------------------------------------

    void exportBlockProgress() {
        writer::ArchiveBuilder builder;
        // 0x2C empty entries come before the only block, so the selected block has index 0x2C and
        // its files start with "02c".
        builder.AddEmpty(0x2C).AddBlock(Solid(3));
        TempDir out;
        ExportViewer v;
        ChooseExportFolder(v.form, out.Folder());
        v.Open(WriteArchive(dir_, builder, "block.flx"));
        v.SelectBlock(0);
        QStringList steps;
        v.form.BeforeMessages = [&] {
            // Each step checks the dialog is up and shows the expected colour. The main window
            // stays disabled for the whole run.
            QVERIFY(ExistingWindow<TExportDlg>() && ExistingWindow<TExportDlg>()->isVisible());
            QCOMPARE(ExistingWindow<TExportDlg>()->windowTitle(), QString("Exporting..."));
            QCOMPARE(BarColour(*ExistingWindow<TExportDlg>()->PBarSpr), QColor(128, 0, 0));
            QVERIFY(!v.form.isEnabled());
            steps << ExistingWindow<TExportDlg>()->GroupBox1->title() + " " + Bar(ExistingWindow<TExportDlg>()->PBarSpr) + " files " +
                         QString::number(ListFiles(out.Path()).size());
        };
        v.Press(Qt::Key_F6);
        // Each frame's captions are shown before it is written.
        QCOMPARE(steps, (QStringList{"Sprites 1/3 1/3 files 0", "Sprites 2/3 2/3 files 1", "Sprites 3/3 3/3 files 2"}));
        QCOMPARE(ListFiles(out.Path()), Names({"02c_000.bmp", "02c_001.bmp", "02c_002.bmp"}));
        QVERIFY(v.form.isEnabled());
    }

    // Blocks with 2, 0 and 3 visible frames: one row per block step and per
    // frame step, in the order the dialog shows them.
    void exportAllCaptionsInOrder() {
        writer::ArchiveBuilder builder;
        // The middle block holds only frames of 30 and 40 bytes, which are tiny and hidden, so it
        // counts as a block step with no frame steps.
        builder.AddBlock(Solid(2)).AddBlock({FrameOfSize(30), FrameOfSize(40)}).AddBlock(Solid(3));
        TempDir out;
        ExportViewer v;
        ChooseExportFolder(v.form, out.Folder());
        v.Open(WriteArchive(dir_, builder, "203.flx"));
        QStringList steps;
        // Records, at each step, the block caption, the frame caption, the running total and both
        // bars, joined with " | ".
        v.form.BeforeMessages = [&] {
            QVERIFY(ExistingWindow<TExportDlg2>() && ExistingWindow<TExportDlg2>()->isVisible());
            QCOMPARE(BarColour(*ExistingWindow<TExportDlg2>()->PBarSpr), QColor(128, 0, 0));
            QCOMPARE(BarColour(*ExistingWindow<TExportDlg2>()->PBarSB), QColor(255, 0, 0));
            QVERIFY(!v.form.isEnabled());
            steps << QStringList{ExistingWindow<TExportDlg2>()->GroupBox2->title(), ExistingWindow<TExportDlg2>()->GroupBox1->title(),
                                 ExistingWindow<TExportDlg2>()->StaticText1->text(), Bar(ExistingWindow<TExportDlg2>()->PBarSB),
                                 Bar(ExistingWindow<TExportDlg2>()->PBarSpr)}.join(" | ");
        };
        v.Press(Qt::Key_F7);
        // The frame bar gets its range after the block step; an empty block
        // leaves it empty.
        QCOMPARE(steps, (QStringList{
            "Sprite Blocks 1/3 | Sprites 9999/9999 | Total Sprites: 99999 | 1/3 | 0/100",
            "Sprite Blocks 1/3 | Sprites 1/2 | Total Sprites: 1 | 1/3 | 1/2",
            "Sprite Blocks 1/3 | Sprites 2/2 | Total Sprites: 2 | 1/3 | 2/2",
            "Sprite Blocks 2/3 | Sprites 2/2 | Total Sprites: 2 | 2/3 | 2/2",
            "Sprite Blocks 3/3 | Sprites 2/2 | Total Sprites: 2 | 3/3 | 2/2",  // the bar keeps what the caption says
            "Sprite Blocks 3/3 | Sprites 1/3 | Total Sprites: 3 | 3/3 | 1/3",
            "Sprite Blocks 3/3 | Sprites 2/3 | Total Sprites: 4 | 3/3 | 2/3",
            "Sprite Blocks 3/3 | Sprites 3/3 | Total Sprites: 5 | 3/3 | 3/3",
        }));
        QCOMPARE(ListFiles(out.Path()).size(), size_t(5));
    }

    // Counts wider than the initial captions are shown whole.
    void largeCountsShownInFull_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("last");
        QTest::newRow("10000 frames in a block") << int(Qt::Key_F6) << "Sprites 10000/10000";
        QTest::newRow("10000 blocks") << int(Qt::Key_F7) << "Sprite Blocks 10000/10000";
    }
    void largeCountsShownInFull() {
        QFETCH(int, key);
        QFETCH(QString, last);
        writer::ArchiveBuilder builder;
        if (key == Qt::Key_F6) {
            // Frames that cannot be read: the captions are all that matters.
            builder.AddBlock(std::vector<writer::FrameRecord>(10000, Unreadable()));
        } else {
            // Ten thousand empty blocks, so the block caption must reach five digits.
            for (int b = 0; b < 10000; ++b) builder.AddBlock({});
        }
        TempDir out;
        ExportViewer v;
        ChooseExportFolder(v.form, out.Folder());
        v.Open(WriteArchive(dir_, builder, "large.flx"));
        v.SelectBlock(0);
        QString seen;
        v.form.BeforeMessages = [&] {
            // Keeps only the last caption seen, so the check is the final count in full: for
            // example 10000/10000, not a cut-off form.
            seen = key == Qt::Key_F6 ? ExistingWindow<TExportDlg>()->GroupBox1->title() : ExistingWindow<TExportDlg2>()->GroupBox2->title();
        };
        v.Press(Qt::Key(key));
        QCOMPARE(seen, last);
    }

    // --- Stopping, pausing --------------------------------------------------------

    void cancelEndsTheRunBeforeTheNextFrame() {
        writer::ArchiveBuilder builder;
        builder.AddBlock(Solid(3)).AddBlock(Solid(3));
        TempDir out;
        ExportViewer v;
        ChooseExportFolder(v.form, out.Folder());
        v.Open(WriteArchive(dir_, builder, "cancel.flx"));
        QStringList totals;
        v.form.BeforeMessages = [&] {
            totals << ExistingWindow<TExportDlg2>()->StaticText1->text();
            // The third step is frame 2 of block 0. It follows the block step ("99999") and frame
            // 1. Cancel is posted there, so block 1 never starts.
            if (totals.size() == 3) PostClick(ExistingWindow<TExportDlg2>()->Cancel);  // the second frame's step
        };
        v.Press(Qt::Key_F7);
        QCOMPARE(totals, (QStringList{"Total Sprites: 99999", "Total Sprites: 1", "Total Sprites: 2"}));
        // The frame whose captions were shown is still written.
        QCOMPARE(ListFiles(out.Path()), Names({"000_000.bmp", "000_001.bmp"}));
        QVERIFY(v.form.isEnabled());
    }

    void closingTheDialogEndsTheRun_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Export Block") << int(Qt::Key_F6);
        QTest::newRow("Export All") << int(Qt::Key_F7);
    }
    void closingTheDialogEndsTheRun() {
        QFETCH(int, key);
        writer::ArchiveBuilder builder;
        builder.AddBlock(Solid(4)).AddBlock(Solid(2));
        TempDir out;
        ExportViewer v;
        ChooseExportFolder(v.form, out.Folder());
        v.Open(WriteArchive(dir_, builder, "close.flx"));
        v.SelectBlock(0);
        int frameSteps = 0;
        bool closed = false;
        v.form.BeforeMessages = [&] {
            QVERIFY(!closed);  // no message processing after the close
            // Fetched before the close is posted, because the queued check runs after the close
            // and still needs the dialog.
            QWidget* dialog = RunDialog();
            const QString caption = key == Qt::Key_F6 ? ExistingWindow<TExportDlg>()->GroupBox1->title() : ExistingWindow<TExportDlg2>()->GroupBox1->title();
            // Counts frame steps only. The block step of Export All still shows the "Sprites
            // 9999/9999" start caption and is left out.
            if (caption.startsWith("Sprites ") && caption != "Sprites 9999/9999") ++frameSteps;
            if (frameSteps == 2 && !closed) {
                PostClose(dialog);
                // Queued on the dialog, this runs once the posted close has been handled. It
                // checks the window is enabled and the dialog hidden before the run returns.
                QMetaObject::invokeMethod(dialog, [&] {
                    closed = true;
                    QVERIFY(v.form.isEnabled());  // enabled at once
                    QVERIFY(!RunDialog()->isVisible());
                }, Qt::QueuedConnection);
            }
        };
        v.Press(Qt::Key(key));
        QVERIFY(closed);
        // For both keys, the close at the second frame step keeps the first two frames of block 0
        // and writes nothing after them.
        QCOMPARE(ListFiles(out.Path()), Names({"000_000.bmp", "000_001.bmp"}));
        QVERIFY(v.form.isEnabled());
    }

    // Pause holds the run before the next frame; the wait looks at the
    // dialog now and then instead of keeping a core busy; Pause again
    // resumes.
    void pauseHoldsTheRunUntilPressedAgain() {
        writer::ArchiveBuilder builder;
        builder.AddBlock(Solid(3)).AddBlock(Solid(2));
        TempDir out;
        ExportViewer v;
        ChooseExportFolder(v.form, out.Folder());
        v.Open(WriteArchive(dir_, builder, "pause.flx"));
        int step = 0;
        int pausedLooks = 0;
        QElapsedTimer pausedFor;
        QStringList titles;
        v.form.BeforeMessages = [&] {
            titles << ExistingWindow<TExportDlg2>()->windowTitle();
            // Paused looks are counted apart from step, so the step count only advances while the
            // run is moving.
            if (ExistingWindow<TExportDlg2>()->FPaused) {
                // The timer starts on the first paused look, so elapsed covers the whole pause.
                if (pausedLooks++ == 0) pausedFor.start();
                QCOMPARE(ExistingWindow<TExportDlg2>()->StaticText1->text(), QString("Total Sprites: 2"));
                QCOMPARE(ListFiles(out.Path()).size(), size_t(2));  // the frame in hand was finished
                // Only the first paused look schedules the resume, 120 ms later. The looks in
                // between check that the total and the files on disk stay still.
                if (pausedLooks == 1) QTimer::singleShot(120, ExistingWindow<TExportDlg2>(), [] { PostClick(ExistingWindow<TExportDlg2>()->Pause); });
                return;
            }
            // The third unpaused step is the block step, then frame 1, then frame 2. Pause is
            // posted there, so two files exist while paused.
            if (++step == 3) PostClick(ExistingWindow<TExportDlg2>()->Pause);  // during the second frame
        };
        v.Press(Qt::Key_F7);
        const qint64 elapsed = pausedFor.elapsed();
        QCOMPARE(ListFiles(out.Path()).size(), size_t(5));
        QVERIFY(titles.contains("Exporting... (Paused)"));
        QCOMPARE(titles.last(), QString("Exporting..."));
        QVERIFY2(pausedLooks >= 2, qPrintable(QString::number(pausedLooks)));
        // Every look but the last is followed by a sleep of several ms.
        QVERIFY2(pausedLooks <= elapsed / 10 + 2,
                 qPrintable(QStringLiteral("%1 looks in %2 ms").arg(pausedLooks).arg(elapsed)));
    }

    void stoppingWhilePausedEndsTheRun_data() {
        QTest::addColumn<bool>("byClosing");
        QTest::newRow("Cancel") << false;
        QTest::newRow("close box") << true;
    }
    void stoppingWhilePausedEndsTheRun() {
        QFETCH(bool, byClosing);
        writer::ArchiveBuilder builder;
        builder.AddBlock(Solid(3)).AddBlock(Solid(2));
        TempDir out;
        ExportViewer v;
        ChooseExportFolder(v.form, out.Folder());
        v.Open(WriteArchive(dir_, builder, "pausestop.flx"));
        int step = 0;
        int pausedLooks = 0;
        v.form.BeforeMessages = [&] {
            if (ExistingWindow<TExportDlg2>()->FPaused) {
                ++pausedLooks;
                // The stop is posted on the first paused look. Exactly one look is allowed, so the
                // wait must end on Cancel or on close without resuming.
                if (pausedLooks == 1) byClosing ? PostClose(ExistingWindow<TExportDlg2>()) : PostClick(ExistingWindow<TExportDlg2>()->Cancel);
                if (pausedLooks == 50) PostClick(ExistingWindow<TExportDlg2>()->Pause);  // keeps a broken wait from hanging
                return;
            }
            // Step 2 is frame 1 of block 0, so only 000_000.bmp is finished before the pause.
            if (++step == 2) PostClick(ExistingWindow<TExportDlg2>()->Pause);
        };
        v.Press(Qt::Key_F7);
        QCOMPARE(pausedLooks, 1);
        QCOMPARE(ListFiles(out.Path()), Names({"000_000.bmp"}));
        QVERIFY(v.form.isEnabled());
    }

    // --- Failures -------------------------------------------------------------------

    // A file that cannot be written ends the run with the error's message;
    // what was written stays, and the main window is usable again.
    void failedSaveEndsTheRun_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Export Block") << int(Qt::Key_F6);
        QTest::newRow("Export All") << int(Qt::Key_F7);
    }
    void failedSaveEndsTheRun() {
        QFETCH(int, key);
        writer::ArchiveBuilder builder;
        builder.AddBlock(Solid(3)).AddBlock(Solid(2));
        TempDir out;
        // A folder where the second file should go: no file can replace it.
        std::filesystem::create_directory(out.Path() / "000_001.bmp");
        ExportViewer v;
        ChooseExportFolder(v.form, out.Folder());
        v.Open(WriteArchive(dir_, builder, "fail.flx"));
        v.SelectBlock(0);
        v.Press(Qt::Key(key));
        QCOMPARE(TestDialogs().Messages(),
                 std::vector<QString>{QString::fromStdString("Cannot create file " + out.Folder() + "000_001.bmp: Is a directory")});
        QCOMPARE(ListFiles(out.Path()), Names({"000_000.bmp"}));
        QVERIFY(v.form.isEnabled());
        QVERIFY(!ProgressDialogLeft());
    }

    void unwritableFolderIsReported() {
        writer::ArchiveBuilder builder;
        builder.AddBlock(Solid(2));
        TempDir out;
        WriteFile(out, "plain", std::vector<uint8_t>{1});
        // A folder below a regular file, so creating the first file fails with "Not a directory".
        const std::string folder = out.File("plain") + "/export/";
        ExportViewer v;
        ChooseExportFolder(v.form, folder);
        v.Open(WriteArchive(dir_, builder, "unwritable.flx"));
        v.Press(Qt::Key_F7);
        QCOMPARE(TestDialogs().Messages(),
                 std::vector<QString>{QString::fromStdString("Cannot create file " + folder + "000_000.bmp: Not a directory")});
        QVERIFY(v.form.isEnabled());
        // The window takes commands again.
        ChooseExportFolder(v.form, out.Folder());
        v.Press(Qt::Key_F7);
        QCOMPARE(ListFiles(out.Path()), Names({"000_000.bmp", "000_001.bmp", "plain"}));
    }

    // Frames that cannot be read whole or decoded are skipped; the run goes
    // on and ends with one message that counts them and names the first few.
    void damagedFramesAreSkippedAndReportedOnce_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("message");
        QTest::addColumn<std::vector<std::string>>("written");
        QTest::newRow("Export Block")
            << int(Qt::Key_F6) << "2 frame(s) could not be read or decoded and were skipped: 000-001, 000-003"
            << Names({"000_000.bmp", "000_002.bmp"});
        QTest::newRow("Export All")
            << int(Qt::Key_F7)
            << "7 frame(s) could not be read or decoded and were skipped: 000-001, 000-003, 001-000, 001-001, 001-002, ..."
            << Names({"000_000.bmp", "000_002.bmp", "001_005.bmp"});
    }
    void damagedFramesAreSkippedAndReportedOnce() {
        QFETCH(int, key);
        QFETCH(QString, message);
        QFETCH(std::vector<std::string>, written);
        writer::ArchiveBuilder builder;
        builder.AddBlock({SolidFrame(5, 5, 0x20), Unreadable(), SolidFrame(5, 5, 0x21), Undecodable()})
            .AddBlock({Unreadable(), Unreadable(), Unreadable(), Unreadable(), Unreadable(), SolidFrame(4, 4, 0x22)});
        TempDir out;
        ExportViewer v;
        ChooseExportFolder(v.form, out.Folder());
        v.Open(WriteArchive(dir_, builder, "damaged.flx"));
        v.SelectBlock(0);
        v.Press(Qt::Key(key));
        QCOMPARE(TestDialogs().Messages(), std::vector<QString>{message});
        QCOMPARE(ListFiles(out.Path()), written);
        QVERIFY(v.form.isEnabled());
    }
};



TESSARON_GUI_TEST_MAIN(BatchExportTest)
#include "tst_batch_export.moc"
