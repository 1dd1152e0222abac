// The thumbnail grid: pictures arrive from the workers with the frame's
// colours fitted by the core's rule, frames that cannot be shown are
// marked, keys and clicks move and open as in a grid, a new listing never
// shows a picture of the one before, letting go of the archive closes the
// workers' handle, and the cache keeps to its budget.
#include <QScrollBar>
#include <QSignalSpy>
#include <QThread>

#include "core/picture/palette.h"
#include "core/view/frame_facts.h"
#include "gui/mainwindow/thumbnail_view.h"
#include "viewer_fixture.h"

Q_DECLARE_METATYPE(tessaron::writer::FrameRecord)

using namespace tessaron;
using namespace tessaron::testing;

namespace {

QRgb Colour(uint8_t index) { return OpaqueArgb(SpritePalette)[index]; }

// One block of the given frames, opened; rows are its frames.
struct Listing {
    TempDir dir;
    std::string path;
    TArchive archive;

    explicit Listing(std::vector<writer::FrameRecord> frames, const std::string& name = "test.flx") {
        writer::ArchiveBuilder builder;
        builder.AddBlock(std::move(frames));
        path = WriteArchive(dir, builder, name);
        if (!archive.OpenArchive(path)) qFatal("the test archive does not open");
    }
    int Count() const { return int(archive.FrameCount(0)); }
    ThumbnailModel::RowSource Rows() const {
        return [this](int row) {
            return ThumbnailRow{QString::fromStdString(FrameRowName(archive.BlockEntry(0), uint32_t(row))),
                                archive.Locate(0, uint32_t(row))};
        };
    }
};

std::vector<writer::FrameRecord> Frames(int count, uint32_t width, uint32_t height, uint8_t index) {
    return std::vector<writer::FrameRecord>(size_t(count), SolidFrame(width, height, index));
}

// Frames that take the workers a while (a million pixels each, shrunk by
// area) but little room in the archive (runs).
std::vector<writer::FrameRecord> SlowFrames(int count, uint8_t index) {
    return std::vector<writer::FrameRecord>(
        size_t(count), writer::EncodeFrame(FrameImage(1000, 1000, index), writer::Coding::Runs));
}

struct Grid {
    ThumbnailView view;

    Grid(int width, int height, uint32_t box) {
        view.resize(width, height);
        view.SetBox(box);
        view.show();
        if (!QTest::qWaitForWindowExposed(&view)) qWarning("thumbnails not exposed");
    }
    void Show(const Listing& listing) { view.SetRows(listing.archive.File(), listing.Count(), listing.Rows()); }
    ThumbnailModel& Model() { return view.Thumbnails(); }
    TileState State(int row) { return TileState(Model().index(row).data(ThumbnailModel::StateRole).toInt()); }
    QImage Picture(int row) { return Model().index(row).data(Qt::DecorationRole).value<QImage>(); }
    // Every row on the screen has its picture (or its mark).
    bool ShownDone() {
        const auto [first, last] = view.ShownRows();
        for (int row = first; row <= last; ++row)
            if (State(row) == TileState::Waiting) return false;
        return last >= first;
    }
    QImage Screen() { return view.viewport()->grab().toImage(); }
    // Draws the screen now, asking for its pictures.
    void Draw() { view.viewport()->repaint(); }
};

// How many of this process's descriptors are open on `path`.
int HandlesOn(const std::string& file) {
    const std::filesystem::path path = std::filesystem::canonical(file);
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        if (std::filesystem::read_symlink(entry.path(), error) == path) ++count;
    }
    return count;
}

}  // namespace

class ThumbnailsTest : public QObject {
    Q_OBJECT

private slots:
    void init() { TestDialogs().Clear(); }

    void tilesArriveFittedWithTheFramesColours_data() {
        QTest::addColumn<uint>("width");
        QTest::addColumn<uint>("height");
        QTest::addColumn<int>("index");
        QTest::addColumn<uint>("box");
        QTest::addColumn<QString>("background");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRgb>("topLeft");
        QTest::addColumn<QRgb>("nextSquare");  // the pixel kCheckerSquare to the right
        // Magnified by whole steps, shrunk by area: a solid frame stays solid.
        QTest::newRow("magnified") << 10u << 20u << 0x10 << 64u << "palette" << QSize(30, 60) << Colour(0x10)
                                   << Colour(0x10);
        QTest::newRow("shrunk") << 200u << 100u << 0x28 << 48u << "palette" << QSize(48, 24) << Colour(0x28)
                                << Colour(0x28);
        QTest::newRow("background black") << 16u << 16u << int(BackgroundIndex) << 32u << "black" << QSize(32, 32)
                                          << QRgb(0xFF000000) << QRgb(0xFF000000);
        QTest::newRow("checkerboard in thumbnail pixels")
            << 4u << 4u << int(BackgroundIndex) << 64u << "checkerboard" << QSize(64, 64) << QRgb(view::kCheckerLight)
            << QRgb(view::kCheckerDark);
    }
    void tilesArriveFittedWithTheFramesColours() {
        QFETCH(uint, width);
        QFETCH(uint, height);
        QFETCH(int, index);
        QFETCH(uint, box);
        QFETCH(QString, background);
        QFETCH(QSize, size);
        QFETCH(QRgb, topLeft);
        QFETCH(QRgb, nextSquare);
        Listing listing(Frames(3, width, height, uint8_t(index)));
        Grid grid(500, 300, box);
        grid.view.SetColours(SpritePalette, *view::ParseBackground(background.toStdString()));
        QSignalSpy changed(&grid.Model(), &QAbstractItemModel::dataChanged);
        grid.Show(listing);
        QCOMPARE(grid.State(0), TileState::Waiting);  // an empty box first
        QTRY_VERIFY(grid.ShownDone());
        // Each picture came with a change of its own row only.
        QCOMPARE(changed.size(), 3);
        for (const QList<QVariant>& change : changed)
            QCOMPARE(change[0].toModelIndex(), change[1].toModelIndex());
        for (int row = 0; row < 3; ++row) {
            QCOMPARE(grid.State(row), TileState::Ready);
            const QImage picture = grid.Picture(row);
            QCOMPARE(picture.size(), size);
            QCOMPARE(picture.pixel(0, 0), topLeft);
            QCOMPARE(picture.pixel(int(view::kCheckerSquare), 0), nextSquare);
        }
        // The screen shows the picture centred in its box, the caption under it.
        const QImage screen = grid.Screen();
        const QRect tile = grid.view.BoxRect(1);
        const QPoint corner =
            tile.topLeft() + QPoint((tile.width() - size.width()) / 2, (tile.height() - size.height()) / 2);
        QCOMPARE(screen.pixel(corner), topLeft);
        QCOMPARE(grid.Model().index(1).data().toString(), QString("000-001"));
    }

    void framesThatCannotBeShownAreMarked_data() {
        QTest::addColumn<writer::FrameRecord>("record");
        QTest::addColumn<int>("kind");
        writer::FrameRecord outside(SolidFrame(2, 2, 0x10));
        outside.StoredOffset = 0x7FFFFF00;
        QTest::newRow("record outside the file") << outside << int(FaultKind::RecordOutsideFile);
        writer::FrameRecord cut(SolidFrame(2, 40, 0x10));
        cut.Bytes.resize(kFrameHeaderSize + 8);  // the line table is cut short
        QTest::newRow("record too short") << cut << int(FaultKind::RecordTooShort);
        writer::FrameRecord wide(SolidFrame(1, 100, 0x10));
        writer::PutLE32(wide.Bytes, 12, 1000000);  // 1,000,000 x 100 pixels: more than any frame may have
        QTest::newRow("frame too large") << wide << int(FaultKind::FrameTooLarge);
    }
    void framesThatCannotBeShownAreMarked() {
        QFETCH(writer::FrameRecord, record);
        QFETCH(int, kind);
        Listing listing({SolidFrame(8, 8, 0x10), record});
        Grid grid(300, 200, 64);
        grid.Show(listing);
        QTRY_VERIFY(grid.ShownDone());
        QCOMPARE(grid.State(0), TileState::Ready);
        QCOMPARE(grid.State(1), TileState::Failed);
        const view::FrameFacts facts = view::ReadFrameFacts(listing.archive.File(), uint64_t(listing.archive.File().Length()),
                                                            listing.archive.Locate(0, 1));
        QCOMPARE(int(facts.Why.Kind), kind);
        QCOMPARE(grid.Model().index(1).data(Qt::ToolTipRole).toString(),
                 QString("000-001: ") + QString::fromStdString(DescribeFault(facts.Why)));
        // A grey box with a red cross through its middle: never blank.
        const QImage screen = grid.Screen();
        const QRect box = grid.view.BoxRect(1);
        QCOMPARE(screen.pixel(box.center()), QRgb(0xFFE01010));
        QCOMPARE(screen.pixel(box.topLeft() + QPoint(2, box.height() / 2)), QRgb(0xFF808080));
    }

    void keysMoveThroughTheGrid() {
        Listing listing(Frames(50, 4, 4, 0x10));
        Grid grid(400, 300, 48);
        grid.Show(listing);
        const int columns = grid.view.Columns();
        QVERIFY(columns > 2);
        QSignalSpy chosen(&grid.view, &ThumbnailView::RowChosen);
        QSignalSpy opened(&grid.view, &ThumbnailView::Opened);
        grid.view.SetCurrentRow(0);  // the window keeping its place: no signal
        QCOMPARE(grid.view.CurrentRow(), 0);
        QCOMPARE(chosen.size(), 0);
        grid.view.setFocus();
        const int page = columns * (grid.view.viewport()->height() / grid.view.CellRect(0).height());
        struct Step {
            Qt::Key key;
            int row;
        };
        const Step steps[] = {{Qt::Key_Right, 1},
                              {Qt::Key_Down, 1 + columns},
                              {Qt::Key_Left, columns},
                              {Qt::Key_Up, 0},
                              {Qt::Key_End, 49},
                              {Qt::Key_Home, 0},
                              {Qt::Key_PageDown, page},
                              {Qt::Key_PageUp, 0}};
        for (const Step& step : steps) {
            chosen.clear();
            QTest::keyClick(&grid.view, step.key);
            QCOMPARE(grid.view.CurrentRow(), step.row);
            QCOMPARE(chosen.size(), 1);
            QCOMPARE(chosen[0][0].toInt(), step.row);
            QVERIFY(grid.view.viewport()->rect().contains(grid.view.CellRect(step.row)));
        }
        // At the edges the keys stay where they are.
        chosen.clear();
        QTest::keyClick(&grid.view, Qt::Key_Left);
        QTest::keyClick(&grid.view, Qt::Key_Up);
        QCOMPARE(grid.view.CurrentRow(), 0);
        QCOMPARE(chosen.size(), 0);
        QCOMPARE(opened.size(), 0);
    }

    void enterAndDoubleClickOpen() {
        Listing listing(Frames(20, 4, 4, 0x10));
        Grid grid(400, 300, 48);
        grid.Show(listing);
        QSignalSpy opened(&grid.view, &ThumbnailView::Opened);
        QSignalSpy chosen(&grid.view, &ThumbnailView::RowChosen);
        grid.view.SetCurrentRow(7);
        QCOMPARE(opened.size(), 0);
        grid.view.setFocus();
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
            opened.clear();
            QTest::keyClick(&grid.view, key);
            QCOMPARE(opened.size(), 1);
            QCOMPARE(opened[0][0].toInt(), 7);
        }
        opened.clear();
        QTest::mouseDClick(grid.view.viewport(), Qt::LeftButton, {}, grid.view.BoxRect(5).center());
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened[0][0].toInt(), 5);
        QCOMPARE(grid.view.CurrentRow(), 5);
        QVERIFY(!chosen.isEmpty());
        QCOMPARE(chosen.last()[0].toInt(), 5);
        // A click between tiles opens nothing.
        opened.clear();
        const QRect last = grid.view.CellRect(19);
        QTest::mouseDClick(grid.view.viewport(), Qt::LeftButton, {}, last.center() + QPoint(last.width(), 0));
        QCOMPARE(opened.size(), 0);
    }

    // Pictures of the listing before that arrive after a new one began are
    // dropped: a tile never shows the old frame, whatever began the new
    // listing.
    void aNewGenerationDropsLatePictures_data() {
        QTest::addColumn<bool>("newRows");  // else new colours
        QTest::newRow("another archive") << true;
        QTest::newRow("another background") << false;
    }
    void aNewGenerationDropsLatePictures() {
        QFETCH(bool, newRows);
        Listing before(SlowFrames(100, BackgroundIndex), "before.flx");
        Listing after(SlowFrames(100, newRows ? uint8_t(0x20) : BackgroundIndex), "after.flx");
        Grid grid(600, 400, 48);
        grid.Show(before);
        grid.Draw();  // the screen's rows are asked for
        QVERIFY(grid.Model().PendingDecodes() > 0);
        QThread::msleep(50);  // pictures are made and queued for the GUI thread meanwhile
        const QRgb expected = newRows ? Colour(0x20) : QRgb(0xFF000000);
        if (newRows) grid.Show(after);
        else grid.view.SetColours(SpritePalette, view::Background{view::BackgroundKind::Black, 0});
        QList<QRgb> shown;
        connect(&grid.Model(), &QAbstractItemModel::dataChanged, &grid.Model(),
                [&](const QModelIndex& index) { shown << grid.Picture(index.row()).pixel(0, 0); });
        QTRY_VERIFY(grid.ShownDone());
        QVERIFY(!shown.isEmpty());
        for (QRgb colour : shown) QCOMPARE(colour, expected);
        const auto [first, last] = grid.view.ShownRows();
        for (int row = first; row <= last; ++row) QCOMPARE(grid.Picture(row).pixel(0, 0), expected);
        QVERIFY(grid.Model().StaleResults() > 0);  // late pictures did come, and were dropped
    }

    void clearingLetsGoOfTheArchive() {
        Listing listing(SlowFrames(100, 0x10));
        const int ownHandles = HandlesOn(listing.path);
        Grid grid(600, 400, 48);
        grid.Show(listing);
        grid.Draw();
        QVERIFY(grid.Model().PendingDecodes() > 0);
        QVERIFY(HandlesOn(listing.path) > ownHandles);
        grid.Model().Clear();  // while decoding: returns once no worker reads
        QCOMPARE(grid.Model().PendingDecodes(), size_t(0));
        QCOMPARE(HandlesOn(listing.path), ownHandles);
        QCOMPARE(grid.Model().rowCount(), 0);
        listing.archive.CloseArchive();
        QTest::qWait(50);  // late pictures, if any, are dropped
        QCOMPARE(grid.Model().CacheCost(), qint64(0));
        QVERIFY(!grid.view.grab().isNull());
    }

    void theCacheKeepsToItsBudget() {
        Listing listing(Frames(3000, 30, 30, 0x10));
        Grid grid(400, 300, 48);
        const qint64 budget = qint64(512) << 10;
        grid.Model().SetCacheBudget(budget);
        grid.Show(listing);
        QScrollBar* bar = grid.view.verticalScrollBar();
        for (int value = 0;; value = std::min(value + bar->pageStep(), bar->maximum())) {
            bar->setValue(value);
            QTRY_VERIFY(grid.ShownDone());
            QVERIFY(grid.Model().CacheCost() <= budget);
            if (value == bar->maximum()) break;
        }
        QVERIFY(grid.Model().CacheCost() > budget / 2);  // the cache is used, not bypassed
        const auto [first, last] = grid.view.ShownRows();
        QCOMPARE(last, 2999);
        QCOMPARE(grid.Picture(last).pixel(0, 0), Colour(0x10));
    }
};

TESSARON_GUI_TEST_MAIN(ThumbnailsTest)
#include "tst_thumbnails.moc"
