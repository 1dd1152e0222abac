// The main window: start-up state, menus and keys, Open, Close and Exit,
// the loading window during Open, the About command, the open dialog.
#include <algorithm>
#include <filesystem>
#include <functional>

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QListView>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QHeaderView>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>

#include "gui/dialogs/about_window.h"
#include "gui/dialogs/loading_window.h"
#include "gui/mainwindow/app_icon.h"
#include "programs/tessaron-export/export_run.h"
#include "viewer_fixture.h"

using namespace tessaron;
using namespace tessaron::testing;

namespace {

// An archive of `blocks` blocks of two frames each.
writer::ArchiveBuilder BlocksArchive(int blocks) {
    writer::ArchiveBuilder builder;
    for (int b = 0; b < blocks; ++b) builder.AddBlock({SolidFrame(4, 3, 0x20), SolidFrame(2, 2, 0x21)});
    return builder;
}

// A main window whose indexing fails with an error instead of a result,
// the way running out of memory inside OpenArchive would.
class FailingIndexForm : public TForm1 {
public:
    using TForm1::TForm1;
    bool BlockFound(uint32_t, uint32_t) override { throw std::runtime_error("Out of memory while indexing"); }
};

QStringList Captions(const QMenu* menu) {
    QStringList captions;
    for (const QAction* a : menu->actions()) captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return captions;
}

}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

    // Every view as it is with no archive open.
    static void ExpectNoArchiveShown(Viewer& v) {
        QCOMPARE(TreeModel(v.form)->rowCount(), 0);
        QCOMPARE(v.Rows(), 0);
        QVERIFY(!v.Pictured());
        QCOMPARE(v.Status(0), QString());
        QCOMPARE(v.Status(1), QString());
        QCOMPARE(v.ArchiveCommandsEnabled(), kAllDisabled);
    }

private slots:
    void init() { TestDialogs().Clear(); }
    void cleanup() { QVERIFY(!LoadingWindow()); }

    void startUpState() {
        Viewer v;
        // The caption carries the version text exactly, so a change to either one breaks this
        // comparison.
        QCOMPARE(v.form.windowTitle(), QString("Tessaron Explorer v1.1"));
        // frameGeometry includes the window frame, so the 550 by 375 is the outer size rather than
        // the client area.
        QCOMPARE(v.form.frameGeometry().size(), QSize(550, 375));
        const QRect screen = v.form.screen()->geometry();
        // The window starts centred on the screen it opened on, measured by the centres of the
        // outer frame and the screen geometry.
        QCOMPARE(v.form.frameGeometry().center(), screen.center());
        QCOMPARE(v.ArchiveCommandsEnabled(), kAllDisabled);
        QVERIFY(!Item(v.form, "mmOptionsShowTS")->isChecked());
        QCOMPARE(TreeModel(v.form)->rowCount(), 0);
        QCOMPARE(v.Rows(), 0);
        QVERIFY(!v.Pictured());
        QCOMPARE(v.Status(0), QString());
        QCOMPARE(v.Status(1), QString());
        QVERIFY(!v.form.Archive().Loaded());
        QVERIFY(!v.form.ShowTiny());
        QVERIFY(v.form.ExportPath().empty());
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        // The About window already exists at start-up but stays hidden until Help > About shows
        // it.
        QVERIFY(v.windows.Form3 && !v.windows.Form3->isVisible());
        QCOMPARE(TApplication::Instance()->MainForm(), static_cast<QWidget*>(&v.form));
        QCOMPARE(v.form.windowIcon().pixmap(32, 32).size(), QSize(32, 32));
        const QImage icon = AppIconImage();
        QCOMPARE(icon.size(), QSize(32, 32));
        // AppIconImage is an 8-bit indexed image with a full 256-entry colour table, not a
        // true-colour one.
        QCOMPARE(icon.format(), QImage::Format_Indexed8);
        QCOMPARE(icon.colorCount(), 256);
    }

    // Growing the window gives the room to the picture: the list widens
    // only until its columns show whole, the block panel takes the rest,
    // the tree keeps its height.
    void growingTheWindowGivesThePictureTheRoom() {
        Viewer v;
        // The widths and heights before resizing are the baseline, and each check below compares
        // against them.
        const int panel = Panel1(v.form)->width(), tree = TreeView1(v.form)->height();
        const int list = ListView1(v.form)->width();
        const int columns = ListView1(v.form)->horizontalHeader()->length();
        // At the designed size the header's columns are wider than the list, so the list is the
        // pane that is short of room.
        QVERIFY(list < columns);  // at the designed size the panel keeps its width
        const int picture = Image1(v.form)->height();
        // The window grows by 400 pixels across and 50 down, and the checks below trace where each
        // part of that goes.
        v.form.resize(v.form.width() + 400, v.form.height() + 50);
        // Layout runs on events, so QTRY waits for it, and the 400 extra pixels of width go only
        // to the panel and the list together.
        QTRY_COMPARE(Panel1(v.form)->width() + ListView1(v.form)->width(), panel + list + 400);
        QVERIFY(ListView1(v.form)->width() > columns);
        // The list stops just past its columns. If the columns take 300 pixels, the list ends
        // between 301 and 339, and the panel keeps more than 300 of the 400.
        QVERIFY(ListView1(v.form)->width() < columns + 40);
        QVERIFY(Panel1(v.form)->width() > panel + 300);
        QCOMPARE(TreeView1(v.form)->height(), tree);
        // All 50 extra pixels of height go to the picture, while the tree keeps its own height.
        QCOMPARE(Image1(v.form)->height(), picture + 50);
    }

    // At its smallest the window cuts no status text and still shows the
    // picture, however many blocks the status bar counts.
    void smallestWindowCutsNothing() {
        Viewer v;
        TempDir dir;
        // Ten thousand blocks make the first status text as long as this test covers: "10000
        // object(s)".
        v.Open(WriteArchive(dir, BlocksArchive(10000)));
        v.SelectBlock(0);
        // A 1 by 1 request is clamped by the window to its minimum, and that clamped size is the
        // one checked.
        v.form.resize(1, 1);
        // The expected size is the larger of minimumSizeHint and minimumSize in each dimension.
        QTRY_COMPARE(v.form.size(), v.form.minimumSizeHint().expandedTo(v.form.minimumSize()));
        // The status labels lay themselves out on events, so their widths settle before they are
        // measured.
        QApplication::processEvents();
        QCOMPARE(v.Status(0), QString("10000 object(s)"));
        for (QLabel* panel : {StatusPanel0(v.form), StatusPanel1(v.form), StatusPalette(v.form)})
            QVERIFY2(panel->width() >= panel->sizeHint().width(), qPrintable(panel->text()));
        QVERIFY(Image1(v.form)->isVisible());
        // The picture stays visible at 32 pixels or more in each direction.
        QVERIFY(Image1(v.form)->height() >= 32);
        QVERIFY(Image1(v.form)->width() >= 32);
    }

    void menuCaptionsKeysAndOrder() {
        Viewer v;
        QStringList top;
        // Only the top-level captions are collected here, because the submenus are compared one at
        // a time below.
        for (const QAction* a : MainMenu(v.form)->actions()) top << a->text();
        QCOMPARE(top, (QStringList{"&File", "&View", "&Options", "&Help"}));
        // Separators appear as "-", so this one list pins down both the order of the File commands
        // and where the groups break.
        QCOMPARE(Captions(Menu(v.form, "mmFile")),
                 (QStringList{"&Open", "Open Recen&t", "-", "&Export", "Export &Block", "Export &All", "-",
                              "Export &Raw", "-", "&Import Frames...", "-", "Compare &With...", "Export C&hanged...",
                              "-", "Re&load", "&Close", "-", "E&xit"}));
        QCOMPARE(Captions(Menu(v.form, "mmView")),
                 (QStringList{"&Details", "&Thumbnails", "Thumbnail &Size", "-", "Zoom &In", "Zoom &Out",
                              "&Actual Size", "&Fit to Pane", "-", "&Background"}));
        QCOMPARE(Captions(Menu(v.form, "mmOptions")),
                 (QStringList{"&Show Tiny Sprites", "-", "Export &Path...", "Export &Format", "-", "Pa&lette...", "&Built-in Palette"}));
        QCOMPARE(Captions(Menu(v.form, "mmOptionsExportFormat")),
                 (QStringList{"&BMP", "&PNG", "PNG with &Transparent Background", "&GIF Animation (one per block)"}));
        // BMP is the export format checked by default.
        QVERIFY(Item(v.form, "mmOptionsFormatBmp")->isChecked());
        QCOMPARE(Captions(Menu(v.form, "mmHelp")), (QStringList{"&About..."}));
        QCOMPARE(Item(v.form, "mmFileOpen")->toolTip(), QString("Open File"));
        QVERIFY(Item(v.form, "mmOptionsShowTS")->isCheckable());

        // Each pair gives an action and its expected shortcut. An empty sequence means the action
        // has no shortcut at all.
        const std::pair<QAction*, QKeySequence> keys[] = {
            {Item(v.form, "mmFileOpen"), Qt::Key_F3},        {Item(v.form, "mmFileExport"), Qt::Key_F5},
            {Item(v.form, "mmFileExportBlock"), Qt::Key_F6}, {Item(v.form, "mmFileExportAll"), Qt::Key_F7},
            {Item(v.form, "mmFileExportRaw"), Qt::Key_F8},   {Item(v.form, "mmHelpAbout"), Qt::Key_F1},
            {Item(v.form, "mmFileClose"), {}},               {Item(v.form, "mmFileExit"), {}},
            {Item(v.form, "mmFileImport"), {}},              {Item(v.form, "mmFileCompare"), {}},
            {Item(v.form, "mmFileExportChanged"), {}},
            {Item(v.form, "mmOptionsShowTS"), {}},           {Item(v.form, "ExportPath1"), {}},
            {Item(v.form, "mmFileReload"), Qt::CTRL | Qt::Key_R},
            {Item(v.form, "mmViewDetails"), Qt::CTRL | Qt::Key_1},
            {Item(v.form, "mmViewThumbnails"), Qt::CTRL | Qt::Key_2},
            {Item(v.form, "mmViewZoomIn"), QKeySequence::ZoomIn},
            {Item(v.form, "mmViewZoomOut"), QKeySequence::ZoomOut},
            {Item(v.form, "mmViewActualSize"), Qt::CTRL | Qt::Key_0},
            {Item(v.form, "mmViewFit"), Qt::CTRL | Qt::Key_9},
        };
        // The shortcuts are compared as QKeySequence, so the standard ZoomIn and ZoomOut keys
        // match whatever binding the platform gives them.
        for (const auto& [action, key] : keys) QCOMPARE(action->shortcut(), key);

        QCOMPARE(Captions(PopupMenu1(v.form)),
                 (QStringList{"&Auto size", "x8 size", "x4 size", "x2 size", "&Full size", "1/2 size", "-", "&Play", "Play &Speed"}));
        // In the picture's popup menu, Auto size is the size checked by default.
        QVERIFY(Autosize(v.form)->isChecked());
    }

    void fKeysRunTheirCommandsOnlyWhileEnabled() {
        Viewer v;
        TempDir dir;
        // These four export actions are the ones bound to F5 through F8, in the same order as
        // exportKeys.
        QAction* exportActions[] = {Item(v.form, "mmFileExport"), Item(v.form, "mmFileExportBlock"), Item(v.form, "mmFileExportAll"),
                                    Item(v.form, "mmFileExportRaw")};
        const Qt::Key exportKeys[] = {Qt::Key_F5, Qt::Key_F6, Qt::Key_F7, Qt::Key_F8};
        std::vector<std::unique_ptr<QSignalSpy>> spies;
        // Each spy counts triggered on its own action, so a key that reached the wrong command
        // would show up in the wrong count.
        for (QAction* a : exportActions) spies.push_back(std::make_unique<QSignalSpy>(a, &QAction::triggered));

        for (Qt::Key key : exportKeys) v.Key(key);
        // With no archive open the export actions are disabled, so their F keys trigger nothing.
        for (auto& spy : spies) QCOMPARE(spy->count(), 0);

        // The scripted dialogs answer the next open request with this path, so F3 goes through the
        // normal open dialog.
        TestDialogs().QueueOpenFile(QString::fromStdString(WriteArchive(dir, BlocksArchive(1))));
        v.Key(Qt::Key_F3);
        // The F3 press asked for exactly one open-file dialog.
        QCOMPARE(TestDialogs().AskedFor(ScriptedDialogs::Kind::OpenFile).size(), size_t(1));
        QVERIFY(v.form.Archive().Loaded());
        for (Qt::Key key : exportKeys) v.Key(key);
        // Once an archive is loaded, each F key triggers its own command exactly once.
        for (auto& spy : spies) QCOMPARE(spy->count(), 1);
    }

    void openDialogOffersTheThreeFilters() {
        Viewer v;
        // Nothing is queued for this dialog, so the scripted dialog answers as if the user
        // cancelled, and the request is still recorded.
        Item(v.form, "mmFileOpen")->trigger();  // nothing queued: cancelled
        const auto asked = TestDialogs().AskedFor(ScriptedDialogs::Kind::OpenFile);
        QCOMPARE(asked.size(), size_t(1));
        // The filters are checked in order, because SelectedFilter picks one of them by its index.
        QCOMPARE(asked[0].openRequest.NameFilters,
                 (QStringList{"FLX Files (*.flx)", "Shapes Files (shapes.flx)", "All Files (*.*)"}));
        QCOMPARE(asked[0].openRequest.SelectedFilter, 0);
        // The request names no starting directory.
        QVERIFY(asked[0].openRequest.Directory.isEmpty());
        // A cancelled open leaves no loading window behind and adds nothing to the tree.
        QVERIFY(!LoadingWindow());
        QCOMPARE(TreeModel(v.form)->rowCount(), 0);
    }

    // Qt's real dialog, looked at while it is open: the three filters read
    // as given; SHAPES.FLX in capitals is offered by the first two, a text
    // file and an archive saved without an extension only by the third.
    void realOpenDialogFiltersAsTheyRead() {
        TempDir dir;
        // One archive is named in capitals with the .flx extension, and a second is saved with no
        // extension at all.
        WriteArchive(dir, BlocksArchive(1), "SHAPES.FLX");
        WriteArchive(dir, BlocksArchive(1), "shapes");
        const std::vector<uint8_t> text{'h', 'i'};
        WriteFile(dir, "notes.txt", text);
        FileDialogRequest request = OpenDialogRequest();
        request.Directory = QString::fromStdString(dir.Path().string());

        QMap<int, QStringList> shown;
        QStringList choices;
        QString preselected;
        // guard is the timer's context, so the callback is dropped if guard goes away before the
        // timer fires.
        QObject guard;
        // OpenFile blocks in the dialog's own event loop, so this zero-delay timer runs while the
        // dialog is open.
        QTimer::singleShot(0, &guard, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFile);
            // "fileTypeCombo" and "listView" are object names inside Qt's widget-based dialog. A
            // native dialog would have neither, and the QVERIFY would fail.
            auto* types = dialog->findChild<QComboBox*>("fileTypeCombo");
            QVERIFY(types);
            preselected = types->currentText();
            for (int i = 0; i < types->count(); ++i) choices << types->itemText(i);
            auto* list = dialog->findChild<QListView*>("listView");
            for (int filter = 0; filter < types->count(); ++filter) {
                // As the user chooses it: the list's activation applies the filter.
                types->setCurrentIndex(filter);
                // setCurrentIndex alone does not emit activated, the signal a user's choice would
                // send, so it is emitted here by hand.
                emit types->activated(filter);
                QTest::qWait(50);
                // The directory model fills in asynchronously, so the test waits until rows appear
                // under the list's root.
                QTRY_VERIFY(list->model()->rowCount(list->rootIndex()) > 0);
                QStringList names;
                for (int r = 0; r < list->model()->rowCount(list->rootIndex()); ++r)
                    names << list->model()->index(r, 0, list->rootIndex()).data().toString();
                // The names are sorted so the check does not depend on the order the model lists
                // them in.
                names.sort();
                shown[filter] = names;
            }
            // Rejecting the dialog makes OpenFile return no file, which the caller checks next.
            dialog->reject();
        });
        QtDialogs real;
        QCOMPARE(real.OpenFile(nullptr, request), std::nullopt);
        QCOMPARE(choices, request.NameFilters);
        QCOMPARE(preselected, QString("FLX Files (*.flx)"));
        // Under the first filter only SHAPES.FLX is listed, so matching *.flx ignores case here.
        // The file named "shapes" without an extension shows up only under All Files.
        QCOMPARE(shown[0], QStringList{"SHAPES.FLX"});
        QCOMPARE(shown[1], QStringList{"SHAPES.FLX"});
        QCOMPARE(shown[2], (QStringList{"SHAPES.FLX", "notes.txt", "shapes"}));
    }

    void openShowsTreeStatusAndEnablesCommands() {
        Viewer v;
        TempDir dir;
        writer::ArchiveBuilder builder;
        // The builder places two empty entries, then index 2 with one frame, seven empty entries
        // (3 to 9), index 10 with no frames, and index 11. The tree therefore shows "2", "A" and
        // "B", with three objects counted.
        builder.AddEmpty(2).AddBlock({SolidFrame(3, 3, 1)}).AddEmpty(7).AddBlock({}).AddBlock({SolidFrame(1, 1, 2)});
        const std::string path = WriteArchive(dir, builder);
        v.Open(path);
        QVERIFY(v.form.Archive().Loaded());
        QCOMPARE(v.form.FileName(), path);
        // The tree lists the root, labelled with the full path, and then the hex index of each
        // block that is not empty.
        QCOMPARE(v.TreeTexts(), (QStringList{QString::fromStdString(path), "2", "A", "B"}));
        QCOMPARE(v.Status(0), QString("3 object(s)"));
        QCOMPARE(v.Status(1), QString());
        QCOMPARE(v.ArchiveCommandsEnabled(), kAllEnabled);
        QVERIFY(v.form.isEnabled());
        // A successful open shows no message at all.
        QVERIFY(TestDialogs().Messages().empty());
    }

    // The root opens as soon as it is added, so the blocks show while they
    // are indexed, and nothing gets selected by it.  Under a long path the
    // label keeps the whole path, cut at the tree's edge; its tooltip shows
    // all of it.
    void rootOpensAtOnceAndShowsItsPathAsTooltip() {
        Viewer v;
        TempDir dir;
        // Two folders of 60 characters each make the path wider than the tree, which is the
        // precondition checked a few lines below.
        const std::string folders = std::string(60, 'd') + "/" + std::string(60, 'e');
        std::filesystem::create_directories(dir.Path() / folders);
        const std::string path = WriteArchive(dir, BlocksArchive(3), folders + "/manyblocks.flx");
        QVERIFY(TreeView1(v.form)->fontMetrics().horizontalAdvance(QString::fromStdString(path)) > TreeView1(v.form)->width());

        QList<bool> expandedWhileIndexing;
        QList<int> selectedWhileIndexing;
        QList<int> blocksWhileIndexing;
        QObject guard;
        // look samples the tree on each pass of the event loop and schedules itself again while
        // the form is disabled, that is, during indexing.
        std::function<void()> look = [&] {
            if (const QModelIndex root = v.Root(); root.isValid()) {
                expandedWhileIndexing << TreeView1(v.form)->isExpanded(root);
                selectedWhileIndexing << int(TreeView1(v.form)->selectionModel()->selectedIndexes().size());
                // Blocks are counted only while the form is still disabled, so any count above
                // zero proves a block appeared before indexing ended.
                if (!v.form.isEnabled()) blocksWhileIndexing << v.TreeBlocks();
            }
            if (!v.form.isEnabled()) QTimer::singleShot(0, &guard, look);
        };
        // The first look is queued before Open, so its samples are taken inside Open's indexing
        // loop.
        QTimer::singleShot(0, &guard, look);
        v.Open(path);
        QVERIFY(!expandedWhileIndexing.isEmpty());
        // The root was expanded in every sample that found it, and no sample showed a single
        // selected index.
        QVERIFY(!expandedWhileIndexing.contains(false));
        QVERIFY(!selectedWhileIndexing.contains(1));
        // The first block shows before the indexing is done.
        QVERIFY(std::any_of(blocksWhileIndexing.begin(), blocksWhileIndexing.end(), [](int n) { return n > 0; }));

        const QModelIndex root = v.Root();
        QCOMPARE(root.data().toString(), QString::fromStdString(path));
        // The tooltip repeats the whole path, because the label is cut off at the edge of the
        // tree.
        QCOMPARE(root.data(Qt::ToolTipRole).toString(), QString::fromStdString(path));
        QVERIFY(TreeView1(v.form)->isExpanded(root));
        // A valid visual rect for block 2 means the blocks can be seen under the expanded root.
        QVERIFY(TreeView1(v.form)->visualRect(v.Block(2)).isValid());  // blocks on show
        QVERIFY(TreeView1(v.form)->selectionModel()->selectedIndexes().isEmpty());
        QCOMPARE(v.Rows(), 0);
        QVERIFY(!v.Pictured());
        QCOMPARE(v.Status(1), QString());
        QCOMPARE(v.ArchiveCommandsEnabled(), kAllEnabled);
    }

    // tessaron-explorer [ARCHIVE]: the archive's full path, as the open
    // dialog gives it; no archive without an operand.  (More than one
    // operand is refused by the command line itself.)
    void commandLine() {
        const QString here = QDir::currentPath();
        // Each case pairs the command-line operands with the archive that should be opened, or
        // with nullopt for none.
        const struct {
            std::vector<std::string> operands;
            std::optional<QString> archive;
        } cases[] = {
            {{}, std::nullopt},
            {{"shapes.flx"}, here + "/shapes.flx"},
            {{"/data/game/SHAPES.FLX"}, QString("/data/game/SHAPES.FLX")},
            {{"../a b/shapes"}, QFileInfo(here + "/../a b/shapes").absoluteFilePath()},
        };
        // Relative operands resolve against the current directory. The expected value for "../a
        // b/shapes" is built through QFileInfo in the same way, and a name without an extension is
        // kept as given.
        for (const auto& c : cases) QCOMPARE(ArchiveToOpen(c.operands), c.archive);
    }

    // The archive named on the command line opens once the event loop runs,
    // the way File > Open opens a chosen file: loading window, tree,
    // commands.
    void openFromTheCommandLine() {
        Viewer v;
        TempDir dir;
        const std::string path = WriteArchive(dir, BlocksArchive(3));
        bool loadingShown = false;
        QObject guard;
        // look polls until the archive is loaded and records whether the loading window was ever
        // visible along the way.
        std::function<void()> look = [&] {
            loadingShown = loadingShown || (LoadingWindow() && LoadingWindow()->isVisible());
            if (!v.form.Archive().Loaded()) QTimer::singleShot(0, &guard, look);
        };
        QTimer::singleShot(0, &guard, look);
        // OpenWhenRunning only schedules the open, which is why the tree is still empty on the
        // next line.
        OpenWhenRunning(v.form, QString::fromStdString(path));
        QVERIFY(v.TreeTexts().isEmpty());  // not before the event loop runs
        // QTRY spins the event loop, and that is what lets the scheduled open run.
        QTRY_VERIFY(v.form.Archive().Loaded());
        QVERIFY(loadingShown);
        QCOMPARE(v.form.FileName(), path);
        QCOMPARE(v.TreeTexts(), (QStringList{QString::fromStdString(path), "0", "1", "2"}));
        QCOMPARE(v.Status(0), QString("3 object(s)"));
        QCOMPARE(v.ArchiveCommandsEnabled(), kAllEnabled);
        QVERIFY(v.form.isEnabled());
        // Opening from the command line records no dialog request at all.
        QVERIFY(TestDialogs().AskedFor().empty());  // no dialog on the way

        // A missing file: the failed-open message, and the archive open
        // before stays.
        const QStringList tree = v.TreeTexts();
        // The second open names a file that was never written, so it fails the way a missing file
        // does.
        const std::string missing = dir.File("missing.flx");
        OpenWhenRunning(v.form, QString::fromStdString(missing));
        // The failure message arrives through the event loop, so the test waits for it.
        QTRY_COMPARE(TestDialogs().Messages().size(), size_t(1));
        QCOMPARE(TestDialogs().Messages()[0], QString::fromStdString("Cannot open " + missing + ": No such file or directory"));
        QVERIFY(v.form.Archive().Loaded());
        QCOMPARE(v.ArchiveCommandsEnabled(), kAllEnabled);
        // The failed open leaves the earlier archive's tree exactly as it was.
        QCOMPARE(v.TreeTexts(), tree);
    }

    void treeTextsAreUpperCaseHexWithoutLeadingZeros() {
        Viewer v;
        TempDir dir;
        writer::ArchiveBuilder builder;
        // Blocks land at indices 0, 10, 255 and 4096, since 9, 244 and 3840 empty entries fill the
        // gaps. They show as "0", "A", "FF" and "1000".
        builder.AddBlock({}).AddEmpty(9).AddBlock({}).AddEmpty(244).AddBlock({}).AddEmpty(4096 - 256).AddBlock({});
        v.Open(WriteArchive(dir, builder));
        // mid(1) skips the root, which is labelled with the path rather than a number.
        QCOMPARE(v.TreeTexts().mid(1), (QStringList{"0", "A", "FF", "1000"}));
        QCOMPARE(v.Status(0), QString("4 object(s)"));
    }

    void fiftySevenObjects() {
        Viewer v;
        TempDir dir;
        v.Open(WriteArchive(dir, BlocksArchive(57)));
        QCOMPARE(v.Status(0), QString("57 object(s)"));
        // Every one of the 57 blocks gets its own tree node.
        QCOMPARE(v.TreeBlocks(), 57);
    }

    void failedOpen_data() {
        // An empty byte array stands for no file at all, and failedOpen then opens a path that
        // does not exist.
        QTest::addColumn<QByteArray>("bytes");  // empty: no file at all
        QTest::addColumn<int>("treeNodes");      // root and children left in the tree

        // The rows below cut or alter the bytes of a valid five-block archive.
        const std::vector<uint8_t> good = BlocksArchive(5).Bytes();
        auto bytes = [](const std::vector<uint8_t>& b) { return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size())); };
        QTest::newRow("missing file") << QByteArray() << 0;
        // Only the first 128 bytes are kept, so the header is refused and the tree is left empty.
        QTest::newRow("128 bytes") << bytes(good).left(128) << 0;
        QByteArray badSignature = bytes(good);
        // Byte 81 is changed, and the header refuses the file, so no tree is built.
        badSignature[81] = 0x1B;
        QTest::newRow("signature byte 81") << badSignature << 0;
        // Entry table of 5 entries cut in the middle.
        QTest::newRow("entry table short") << bytes(good).left(128 + 8 * 5 - 3) << 1;
        // The fourth block's frame table cut short by the end of the file.
        const auto built = BlocksArchive(4).Build();
        // The file ends 14 bytes past the fourth block's offset. The root and the first three
        // blocks remain, four nodes in all.
        QTest::newRow("fourth block's frame table short")
            << bytes(built.Bytes).left(built.Blocks[3].Offset + 6 + 8) << 4;
    }
    void failedOpen() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, treeNodes);
        Viewer v;
        TempDir dir;
        // The path defaults to a file that was never written, which is the "missing file" row.
        std::string path = dir.File("missing.flx");
        if (!bytes.isEmpty())
            path = WriteFile(dir, "bad.flx", std::span(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())));
        // The message comes last: the loading window gone, the commands
        // disabled, the window usable again.
        bool stateWhenShown = false;
        // OnAsk records the window's state at the moment the message is asked, so this checks the
        // order of events and not only the final state.
        TestDialogs().OnAsk = [&](const ScriptedDialogs::Asked& asked) {
            if (asked.kind != ScriptedDialogs::Kind::Message) return;
            stateWhenShown = !LoadingWindow() && v.form.isEnabled() && v.ArchiveCommandsEnabled() == kAllDisabled &&
                             v.TreeTexts().size() == treeNodes;
        };
        v.Open(path);
        // The hook is cleared before its captured references go out of scope.
        TestDialogs().OnAsk = nullptr;
        QVERIFY(!v.form.Archive().Loaded());
        // A file refused by its header is never taken as the open one.
        QCOMPARE(v.form.FileName(), treeNodes > 0 ? path : std::string());
        QCOMPARE(v.TreeTexts().size(), treeNodes);
        if (treeNodes > 0) QCOMPARE(v.Root().data().toString(), QString::fromStdString(path));
        QCOMPARE(v.ArchiveCommandsEnabled(), kAllDisabled);
        QCOMPARE(v.Status(0), QString());
        QCOMPARE(v.Status(1), QString());
        QVERIFY(v.form.isEnabled());

        // One message naming the file and saying why, in tessaron-export's
        // words, begun with a capital as every message is.
        TArchive cli;
        // The command-line exporter opens the same file and returns its error text. The window's
        // message must match that text, with its first letter capitalised.
        QString words = QString::fromStdString(cli::OpenForExport(path, cli));
        QVERIFY(!words.isEmpty());
        words[0] = words[0].toUpper();
        QCOMPARE(TestDialogs().Messages(), std::vector<QString>{words});
        // The one message is shown as an error.
        QCOMPARE(TestDialogs().AskedFor(ScriptedDialogs::Kind::Message)[0].messageKind, MessageKind::Error);
        QVERIFY(stateWhenShown);
        QVERIFY(TestDialogs().Messages()[0].contains(QString::fromStdString(path)));

        // Nothing left in the tree can be browsed.
        if (treeNodes > 1) {
            v.SelectBlock(0);
            QCOMPARE(v.Rows(), 0);
            QCOMPARE(v.Status(1), QString());
        }
    }

    void cancellingOpenKeepsTheOpenArchive() {
        Viewer v;
        TempDir dir;
        v.Open(WriteArchive(dir, BlocksArchive(2)));
        v.SelectBlock(1);
        v.SelectRow(0);
        // A queued nullopt plays the part of the user cancelling the open dialog.
        TestDialogs().QueueOpenFile(std::nullopt);
        // mmFileOpenClick is called directly here instead of going through the menu action.
        v.form.mmFileOpenClick();
        QVERIFY(v.form.Archive().Loaded());
        QCOMPARE(v.TreeBlocks(), 2);
        QCOMPARE(v.Rows(), 2);
        QVERIFY(v.Pictured());
        QCOMPARE(v.ArchiveCommandsEnabled(), kAllEnabled);
        v.SelectRow(1);
        // After the cancel, selecting another row still shows its picture.
        QVERIFY(v.Pictured());
    }

    void secondOpenClearsEverythingAndFirstDoesNotComeBack() {
        Viewer v;
        TempDir dir;
        v.Open(WriteArchive(dir, BlocksArchive(3), "first.flx"));
        v.SelectBlock(2);
        v.SelectRow(1);
        QVERIFY(v.Pictured());
        QCOMPARE(v.Status(1), QString("2 sprite(s)"));

        // Seen from inside the second Open, while its loading window is up:
        // nothing of the first archive is left in the views.
        QStringList seen;
        // The zero-delay timer fires inside the second Open, while its loading window is up.
        QTimer::singleShot(0, &v.form, [&] {
            const QStringList tree = v.TreeTexts();
            seen << (tree.contains("2") ? "third block" : "") << QString::number(v.Rows())
                 << QString::number(v.Pictured()) << v.Status(0) << v.Status(1)
                 << QString::number(LoadingWindow() != nullptr);
        });
        std::vector<uint8_t> second = BlocksArchive(2).Bytes();
        // Dropping the last byte cuts short the final frame record, and the archive still indexes,
        // as the comment on this line says.
        second.resize(second.size() - 1);  // its last frame record runs short: still indexes
        v.Open(WriteFile(dir, "second.flx", second));
        // Each entry in the sample shows the old state gone: no third block, no rows, no picture,
        // empty status texts, and a loading window present.
        QCOMPARE(seen, (QStringList{"", "0", "0", "", "", "1"}));

        // A third that is an archive cut short leaves nothing of the second;
        // one that is no archive at all is refused before anything goes.
        v.Open(WriteFile(dir, "third.flx", std::vector<uint8_t>(100, 0x1A)));
        // Bytes that are no archive at all are refused, so the second archive stays loaded.
        QVERIFY(v.form.Archive().Loaded());
        std::vector<uint8_t> cut = BlocksArchive(2).Bytes();
        // Only 132 bytes are kept. The file passes the header, so the second archive is cleared,
        // and then it fails.
        cut.resize(128 + 4);
        v.Open(WriteFile(dir, "fourth.flx", cut));
        QVERIFY(!v.form.Archive().Loaded());
        // The failed fourth file still leaves its own root in the tree.
        QCOMPARE(v.TreeTexts(), QStringList{QString::fromStdString(dir.File("fourth.flx"))});
    }

    void closeEmptiesEveryView() {
        Viewer v;
        TempDir dir;
        v.Open(WriteArchive(dir, BlocksArchive(2)));
        v.SelectBlock(0);
        v.SelectRow(0);
        // The command is triggered through its action, the same path the menu takes.
        Item(v.form, "mmFileClose")->trigger();
        QVERIFY(!v.form.Archive().Loaded());
        // Close must leave every view as it was at start-up.
        ExpectNoArchiveShown(v);
    }

    void loadingWindowDuringOpen() {
        Viewer v;
        TempDir dir;
        const std::string path = WriteArchive(dir, BlocksArchive(3));
        QRect loadingBounds;
        // Each flag starts at the opposite of its expected value, so the checks fail if the timer
        // never ran.
        bool seen = false, frameless = false, mainEnabled = true, closed = true, visible = false;
        QString text;
        QTimer::singleShot(0, &v.form, [&] {
            TForm2* loading = LoadingWindow();
            if (!loading) return;
            seen = true;
            visible = loading->isVisible();
            frameless = loading->windowFlags().testFlag(Qt::FramelessWindowHint);
            text = loading->Panel1->text();
            mainEnabled = v.form.isEnabled();
            loadingBounds = loading->frameGeometry();
            // close() returns false when the loading window refuses to close.
            closed = loading->close();  // Alt+F4 and the like
            // The main window takes no keys: F1 would open About.
            QTest::keyClick(&v.form, Qt::Key_F1);
        });
        // The timer queued above fires while this Open's loading window is up.
        v.Open(path);
        QVERIFY(seen);
        QVERIFY(visible);
        QVERIFY(frameless);
        QCOMPARE(text, QString("Loading data..."));
        QVERIFY(!mainEnabled);
        QVERIFY(!closed);
        QVERIFY(!v.windows.Form3->isVisible());
        const QRect m = v.form.frameGeometry();
        // The window is centred with integer halves. With a main top of 100, a height of 375 and a
        // loading height of 75, the top is 100 + 187 - 37 = 250.
        QCOMPARE(loadingBounds.top(), m.top() + m.height() / 2 - loadingBounds.height() / 2);
        QCOMPARE(loadingBounds.left(), m.left() + m.width() / 2 - loadingBounds.width() / 2);
        QVERIFY(v.form.isEnabled());
        QVERIFY(!LoadingWindow());
        QVERIFY(v.form.Archive().Loaded());
    }

    void errorInsideIndexingStillRemovesTheLoadingWindow() {
        TempDir dir;
        const std::string path = WriteArchive(dir, BlocksArchive(2));
        ViewerSettings settings;
        // The failing form gets its own settings and the scripted dialogs, much as Viewer builds
        // its form.
        FormPtr<FailingIndexForm> form = CreateForm<FailingIndexForm>(TestDialogs(), settings);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        TestDialogs().QueueOpenFile(QString::fromStdString(path));
        // The F3 press takes the queued path, and indexing then throws on the first block found.
        QTest::keyClick(form.get(), Qt::Key_F3);  // the error goes to the event loop's report
        // The exception text itself becomes the single message shown.
        QCOMPARE(TestDialogs().Messages(), std::vector<QString>{"Out of memory while indexing"});
        QVERIFY(!LoadingWindow());
        QVERIFY(form->isEnabled());
        QVERIFY(!form->Archive().Loaded());
        // Close stays disabled because the archive never finished loading.
        QCOMPARE(Item(*form, "mmFileClose")->isEnabled(), false);
    }

    void optionsWorkWithoutArchiveAndSurviveCloseAndOpen() {
        Viewer v;
        TempDir dir;
        // Show Tiny Sprites can be toggled with no archive open, and it changes the form's state
        // straight away.
        Item(v.form, "mmOptionsShowTS")->trigger();
        QVERIFY(v.form.ShowTiny());
        QVERIFY(Item(v.form, "mmOptionsShowTS")->isChecked());
        QVERIFY(Item(v.form, "ExportPath1")->isEnabled());
        v.Open(WriteArchive(dir, BlocksArchive(1)));
        // The option survives both an Open and the Close that follows it.
        QVERIFY(Item(v.form, "mmOptionsShowTS")->isChecked());
        Item(v.form, "mmFileClose")->trigger();
        QVERIFY(v.form.ShowTiny());
        QVERIFY(Item(v.form, "mmOptionsShowTS")->isChecked());
    }

    void aboutFromTheKeyboardIsModalAndCentred() {
        // The About checks run both with no archive and with one open.
        for (bool withArchive : {false, true}) {
            Viewer v;
            TempDir dir;
            if (withArchive) v.Open(WriteArchive(dir, BlocksArchive(1)));
            // The second geometry places the window partly off the screen, and About is still
            // centred on the window rather than kept on the screen.
            for (const QRect& bounds : {QRect(10, 10, 550, 551), QRect(-300, 700, 601, 375)}) {
                v.form.setGeometry(bounds);
                // Activating the window makes sure the F1 press below reaches it.
                v.Activate();
                QRect aboutBounds;
                QWidget* focus = nullptr;
                QWidget* modal = nullptr;
                QObject guard;
                // The timer runs inside About's modal loop, after About has opened.
                QTimer::singleShot(0, &guard, [&] {
                    modal = QApplication::activeModalWidget();
                    aboutBounds = v.windows.Form3->frameGeometry();
                    focus = v.windows.Form3->focusWidget();
                    // Return presses the default button, and that ends the modal loop.
                    QTest::keyClick(v.windows.Form3.get(), Qt::Key_Return);  // "Enjoy!" is the default
                });
                // The F1 press does not return until About has closed.
                QTest::keyClick(&v.form, Qt::Key_F1);
                QCOMPARE(modal, static_cast<QWidget*>(v.windows.Form3.get()));
                // The focus starts on Button1.
                QCOMPARE(focus, static_cast<QWidget*>(v.windows.Form3->Button1));
                const QRect m = v.form.frameGeometry();
                // About is centred on the main window's frame with integer halves, the same rule
                // the loading window follows.
                QCOMPARE(aboutBounds.top(), m.top() + m.height() / 2 - aboutBounds.height() / 2);
                QCOMPARE(aboutBounds.left(), m.left() + m.width() / 2 - aboutBounds.width() / 2);
                QVERIFY(!v.windows.Form3->isVisible());
            }
        }
    }

    void aboutClosedByItsCloseBox() {
        Viewer v;
        int result = -1;
        // The close box closes About without pressing a button.
        QTimer::singleShot(0, v.windows.Form3.get(), [&] { v.windows.Form3->close(); });
        Item(v.form, "mmHelpAbout")->trigger();
        result = v.windows.Form3->result();
        QVERIFY(!v.windows.Form3->isVisible());
        // Closing by the close box leaves About with the Rejected result.
        QCOMPARE(result, int(QDialog::Rejected));  // unused by the command either way
        // And again: it can be shown as often as the user likes.
        QTimer::singleShot(0, v.windows.Form3.get(), [&] { v.windows.Form3->Button1->click(); });
        Item(v.form, "mmHelpAbout")->trigger();
        QCOMPARE(v.windows.Form3->result(), int(QDialog::Accepted));
    }

    void closingTheWindowAsksNothing() {
        Viewer v;
        TempDir dir;
        v.Open(WriteArchive(dir, BlocksArchive(1)));
        // The dialogs are cleared so that only requests made while closing are counted.
        TestDialogs().Clear();
        // close() returns true, which means the close was accepted without a prompt.
        QVERIFY(v.form.close());
        QVERIFY(!v.form.isVisible());
        QVERIFY(TestDialogs().AskedFor().empty());
    }

    void exitClosesTheWindow() {
        Viewer v;
        // Exit hides the main window.
        Item(v.form, "mmFileExit")->trigger();
        QVERIFY(!v.form.isVisible());
    }
};

TESSARON_GUI_TEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
