// The block tree grows in batches while an archive is indexed: after every
// batch it shows exactly the blocks read so far, each where its row number
// puts it, and keys and clicks reach them as in any tree.
#include <QScrollBar>
#include <QThread>
#include <QTimer>

#include "viewer_fixture.h"

using namespace tessaron;
using namespace tessaron::testing;

namespace {

// Entry 3 * b for block b, so that a label differs from its row number.
QString LabelOf(int block) { return QString::number(3 * block, 16).toUpper(); }

struct Tree {
    TBlockTreeModel model;
    TBlockTreeView view;

    Tree() {
        view.setModel(&model);
        view.resize(200, 165);
        view.show();
        if (!QTest::qWaitForWindowExposed(&view)) qWarning("tree not exposed");
        model.SetRoot(QStringLiteral("archive.flx"));
        view.setExpanded(model.RootIndex(), true);
    }
    void Grow(int blocks) {
        for (int i = 0; i < blocks; ++i) model.AddBlock(uint32_t(3 * model.ShownBlocks() + 3 * i));
        model.ShowPendingBlocks();
    }
    int Top(const QModelIndex& index) const { return view.visualRect(index).top() + view.verticalScrollBar()->value(); }
};

}  // namespace

class BlockTreeTest : public QObject {
    Q_OBJECT

private slots:
    void init() { TestDialogs().Clear(); }

    void showsTheBlocksOfEveryBatch() {
        Tree t;
        const int h = t.view.RowHeight();
        int shown = 0;
        for (int batch : {1, 9, 990, 99000}) {
            for (int i = 0; i < batch; ++i) t.model.AddBlock(uint32_t(3 * (shown + i)));
            QCOMPARE(t.model.rowCount(t.model.RootIndex()), shown);  // nothing joins before the batch
            t.model.ShowPendingBlocks();
            shown += batch;
            QCOMPARE(t.model.rowCount(t.model.RootIndex()), shown);
            for (int block : {0, shown - batch, shown - 1}) {
                const QModelIndex index = t.model.BlockIndex(block);
                QCOMPARE(index.data().toString(), LabelOf(block));
                QCOMPARE(index.parent(), t.model.RootIndex());
                QCOMPARE(t.Top(index), (block + 1) * h);
            }
            // The newest block, scrolled to, is the one drawn at its place.
            const QModelIndex last = t.model.BlockIndex(shown - 1);
            t.view.scrollTo(last);
            QVERIFY(t.view.viewport()->rect().contains(t.view.visualRect(last)));
            QCOMPARE(t.view.indexAt(t.view.visualRect(last).center()), last);
            QVERIFY(!t.view.grab().isNull());
        }
        QCOMPARE(t.view.verticalScrollBar()->maximum(), (shown + 1) * h - t.view.viewport()->height());
    }

    void keysMoveAndOpenAsInATree() {
        Tree t;
        t.Grow(50);
        QModelIndex root = t.model.RootIndex();
        t.view.setFocus();
        t.view.setCurrentIndex(root);
        struct Step {
            Qt::Key key;
            int block;  // -1: the root
            bool open;
        };
        const Step steps[] = {
            {Qt::Key_Down, 0, true},  {Qt::Key_Down, 1, true},   {Qt::Key_End, 49, true},
            {Qt::Key_Up, 48, true},   {Qt::Key_Home, -1, true},  {Qt::Key_Right, 0, true},
            {Qt::Key_Left, -1, true}, {Qt::Key_Left, -1, false}, {Qt::Key_Down, -1, false},
            {Qt::Key_Right, -1, true}, {Qt::Key_PageDown, -1, true},
        };
        for (const Step& step : steps) {
            QTest::keyClick(&t.view, step.key);
            const QString where = QStringLiteral("after key %1").arg(step.key, 0, 16);
            QVERIFY2(t.view.isExpanded(root) == step.open, qPrintable(where));
            if (step.key == Qt::Key_PageDown) {
                QVERIFY2(t.model.BlockOf(t.view.currentIndex()).value_or(0) > 0, qPrintable(where));
                continue;
            }
            const QModelIndex expected = step.block < 0 ? root : t.model.BlockIndex(step.block);
            QVERIFY2(t.view.currentIndex() == expected, qPrintable(where));
            QVERIFY2(t.view.selectionModel()->isSelected(expected), qPrintable(where));
        }
        // Closed, the blocks have no place on the screen.
        t.view.setExpanded(root, false);
        QVERIFY(!t.view.visualRect(t.model.BlockIndex(0)).isValid());
        QCOMPARE(t.view.indexAt(QPoint(50, t.view.RowHeight() + 2)), QModelIndex());
    }

    void clicksSelectAndOpen() {
        Tree t;
        t.Grow(5);
        const QModelIndex block = t.model.BlockIndex(2);
        QTest::mouseClick(t.view.viewport(), Qt::LeftButton, {}, t.view.visualRect(block).center());
        QCOMPARE(t.view.currentIndex(), block);
        QCOMPARE(t.view.selectionModel()->selectedIndexes(), QModelIndexList{block});
        // The root's opener closes and opens it without selecting it.
        const QPoint opener(t.view.indentation() / 2, t.view.RowHeight() / 2);
        QTest::mouseClick(t.view.viewport(), Qt::LeftButton, {}, opener);
        QVERIFY(!t.view.isExpanded(t.model.RootIndex()));
        QCOMPARE(t.view.currentIndex(), t.model.RootIndex());  // the block went out of sight
        QTest::mouseClick(t.view.viewport(), Qt::LeftButton, {}, opener);
        QVERIFY(t.view.isExpanded(t.model.RootIndex()));
        QCOMPARE(t.model.rowCount(t.model.RootIndex()), 5);
    }

    // Through the viewer: a batch each time the event loop runs, the
    // loading window counting the blocks the tree shows.
    void viewerShowsTheRightBlocksAfterEachBatch() {
        Viewer v;
        TempDir dir;
        writer::ArchiveBuilder builder;
        for (int b = 0; b < 40; ++b) builder.AddEmpty(2).AddBlock({SolidFrame(2, 2, 0x20)});
        const std::string path = WriteArchive(dir, builder);

        QList<int> shownWhileIndexing;
        bool treeRight = true, countRight = true;
        QObject guard;
        std::function<void()> look = [&] {
            if (TForm2* loading = LoadingWindow(); loading && v.Root().isValid()) {
                const int shown = v.TreeBlocks();
                shownWhileIndexing << shown;
                for (int b = 0; b < shown; ++b)
                    treeRight &= v.Block(b).data().toString() == QString::number(3 * b + 2, 16).toUpper();
                countRight &= loading->BlocksRead->text() == QStringLiteral("%1 block(s) read").arg(shown);
                QThread::msleep(25);  // longer than a batch: the next block is a batch of its own
            }
            if (!v.form.isEnabled()) QTimer::singleShot(0, &guard, look);
        };
        QTimer::singleShot(0, &guard, look);
        v.Open(path);

        QVERIFY(treeRight);
        QVERIFY(countRight);
        QVERIFY(shownWhileIndexing.size() >= 3);
        QVERIFY(std::is_sorted(shownWhileIndexing.begin(), shownWhileIndexing.end()));
        QVERIFY(shownWhileIndexing.first() >= 1);
        QVERIFY(shownWhileIndexing.first() < 40);  // seen growing, not only whole
        QCOMPARE(v.TreeBlocks(), 40);
        QCOMPARE(v.Block(39).data().toString(), QStringLiteral("77"));
        QCOMPARE(v.Status(0), QStringLiteral("40 object(s)"));
    }
};

TESSARON_GUI_TEST_MAIN(BlockTreeTest)
#include "tst_block_tree.moc"
