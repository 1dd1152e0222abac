// The main window's ways of seeing, as a user meets them: the frame
// facts in the list, the zoom from the menus, the popup and the wheel, the
// pixel under the cursor in the status bar, the background (which no
// export sees), the thumbnails in the list's place, and room for the
// picture in a large window.
#include <QScrollBar>
#include <QStackedWidget>
#include <QWheelEvent>

#include "core/export/engine.h"
#include "core/picture/palette.h"
#include "core/view/background.h"
#include "gui/mainwindow/thumbnail_view.h"
#include "viewer_fixture.h"

using namespace tessaron;
using namespace tessaron::testing;

namespace {

// A record padded past the tiny sprites' size, so that it is listed.
std::vector<uint8_t> Listed(std::vector<uint8_t> record) {
    if (record.size() <= TinySpriteMaxSize) record.resize(TinySpriteMaxSize + 1, 0);
    return record;
}

// Entry 0: a plain 35 x 80 frame, a runs-coded 4 x 3 one, a record whose
// header claims more rows than it holds; entry 1: one frame of 6 x 6;
// entry 3: a 512 x 200 frame.
writer::ArchiveBuilder Frames() {
    writer::ArchiveBuilder builder;
    FrameImage tall(35, 80, 0x20);
    tall.At(3, 4) = BackgroundIndex;
    std::vector<uint8_t> damaged = writer::EncodeFrame(FrameImage(2, 2, 0x30), writer::Coding::Plain);
    WriteLE32(damaged.data() + 16, 5000);  // a height whose line table the record cannot hold
    builder.AddBlock({Listed(writer::EncodeFrame(tall, writer::Coding::Plain)),
                      Listed(writer::EncodeFrame(FrameImage(4, 3, 0x21), writer::Coding::Runs)), Listed(damaged)});
    builder.AddBlock({SolidFrame(6, 6, 0x40)});
    builder.AddEmpty().AddBlock({SolidFrame(512, 200, 0x50)});
    return builder;
}

struct SeeingViewer : Viewer {
    TempDir dir;
    std::string path;
    SeeingViewer() {
        path = WriteArchive(dir, Frames());
        Open(path);
    }
    ThumbnailView* Grid() const { return form.findChild<ThumbnailView*>("Thumbnails"); }
    QLabel* PixelStatus() const { return form.findChild<QLabel*>("StatusPixel"); }
    QStringList Row(int row) const {
        QStringList cells;
        for (int column = 0; column < ListView1(form)->model()->columnCount(); ++column) cells << Cell(row, column);
        return cells;
    }
};

QStringList Headers(const TForm1& form) {
    QStringList headers;
    const QAbstractItemModel* model = ListView1(form)->model();
    for (int column = 0; column < model->columnCount(); ++column)
        headers << model->headerData(column, Qt::Horizontal).toString();
    return headers;
}

void CtrlWheel(QWidget* viewport, QPoint at, int notches) {
    QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
}

}  // namespace

class SeeingTest : public QObject {
    Q_OBJECT

private slots:
    void init() { TestDialogs().Clear(); }

    // Width, height and coding come from each record's header: a record
    // that cannot be decoded keeps its sizes and says so.
    void listShowsTheFramesFacts() {
        SeeingViewer v;
        v.SelectBlock(0);
        QCOMPARE(Headers(v.form), (QStringList{"Name", "Raw size", "Width", "Height", "Coding"}));
        QCOMPARE(v.Row(0).mid(2), (QStringList{"35", "80", "plain"}));
        QCOMPARE(v.Row(1).mid(2), (QStringList{"4", "3", "runs"}));
        QCOMPARE(v.Row(2).mid(2), (QStringList{"2", "5000", "damaged"}));
    }

    // The popup's scales, the View menu and Ctrl+wheel all set one zoom,
    // and the check marks follow it; it is kept from frame to frame.
    void zoomFromMenusAndWheel() {
        SeeingViewer v;
        v.SelectBlock(0);
        TFrameView* picture = Image1(v.form);
        QCOMPARE(x4szie(v.form)->text(), QString("x4 size"));
        QVERIFY(Autosize(v.form)->isChecked());
        x4szie(v.form)->trigger();
        QCOMPARE(picture->Scale(), 4);
        QVERIFY(x4szie(v.form)->isChecked());
        Item(v.form, "mmViewZoomIn")->trigger();
        QCOMPARE(picture->Scale(), 5);
        QVERIFY(!x4szie(v.form)->isChecked() && !Autosize(v.form)->isChecked());
        CtrlWheel(picture->viewport(), picture->viewport()->rect().center(), -2);
        QCOMPARE(picture->Scale(), 3);
        Item(v.form, "mmViewActualSize")->trigger();
        QCOMPARE(picture->Scale(), 1);
        QVERIFY(Autosize(v.form)->isChecked());
        Item(v.form, "mmViewFit")->trigger();
        QVERIFY(picture->Fits());
        QVERIFY(Fullsize(v.form)->isChecked());
        x8size(v.form)->trigger();
        v.SelectRow(1);
        QCOMPARE(picture->Scale(), 8);
    }

    // At x8 a 35 x 80 frame is larger than the pane: it scrolls.
    void zoomedFrameScrolls() {
        SeeingViewer v;
        v.SelectBlock(0);
        x8size(v.form)->trigger();
        TFrameView* picture = Image1(v.form);
        QVERIFY(picture->verticalScrollBar()->maximum() > 0);
        picture->verticalScrollBar()->setValue(picture->verticalScrollBar()->maximum());
        QVERIFY(picture->PictureRect().bottom() < picture->viewport()->height() + 8);
    }

    // The pixel under the cursor, named in the status bar.
    void statusBarNamesThePixelUnderTheCursor() {
        SeeingViewer v;
        v.SelectBlock(0);
        x4szie(v.form)->trigger();
        TFrameView* picture = Image1(v.form);
        picture->horizontalScrollBar()->setValue(0);
        picture->verticalScrollBar()->setValue(0);
        const QRect at = picture->PictureRect();
        QTest::mouseMove(picture->viewport(), at.topLeft() + QPoint(3 * 4 + 1, 4 * 4 + 1));
        QTRY_COMPARE(v.PixelStatus()->text(), QString("x 3, y 4: untouched"));
        QTest::mouseMove(picture->viewport(), at.topLeft() + QPoint(1, 1));
        QTRY_VERIFY(v.PixelStatus()->text().startsWith("x 0, y 0: index 20, #"));
    }

    // The background shows in the picture only: what is exported is what
    // tessaron-export writes.
    void backgroundIsNotExported() {
        SeeingViewer v;
        v.SelectBlock(1);
        TestDialogs().QueueColour(0x123456u);
        Item(v.form, "mmViewBackgroundColour")->trigger();
        QVERIFY(Item(v.form, "mmViewBackgroundColour")->isChecked());
        FrameImage withBackground(6, 6, BackgroundIndex);
        ChooseExportFolder(v.form, v.dir.File("out"));
        Item(v.form, "mmFileExport")->trigger();
        Spr sprite;
        TArchive archive;
        QVERIFY(archive.OpenArchive(v.path));
        QVERIFY(archive.LoadFrame(1, 0, sprite) && sprite.Decode());
        QCOMPARE(ReadFileBytes(v.dir.File("out/001_000.bmp")), BuildFrameImage(sprite)->EncodeBmp());

        // Cancelling the colour dialog keeps the background before it.
        Item(v.form, "mmViewBackgroundBlack")->trigger();
        TestDialogs().QueueColour(std::nullopt);
        Item(v.form, "mmViewBackgroundColour")->trigger();
        QVERIFY(Item(v.form, "mmViewBackgroundBlack")->isChecked());
    }

    // View > Thumbnails: the blocks at the root, Enter opens one, and a
    // block's tiles choose the list's rows.
    void thumbnailsTakeTheListsPlace() {
        SeeingViewer v;
        Item(v.form, "mmViewThumbnails")->trigger();
        QStackedWidget* pane = v.form.findChild<QStackedWidget*>("FramePane");
        QCOMPARE(pane->currentWidget(), static_cast<QWidget*>(v.Grid()));
        v.SelectRoot();
        ThumbnailModel& tiles = v.Grid()->Thumbnails();
        QCOMPARE(tiles.RowCount(), 3);
        QCOMPARE(tiles.index(2).data().toString(), QString("3"));

        v.Grid()->setFocus();
        v.Grid()->SetCurrentRow(0);
        QTest::keyClick(v.Grid(), Qt::Key_Right);
        QTest::keyClick(v.Grid(), Qt::Key_Return);
        QCOMPARE(TreeView1(v.form)->currentIndex(), v.Block(1));
        QCOMPARE(tiles.RowCount(), 1);
        QCOMPARE(tiles.index(0).data().toString(), QString("001-000"));

        v.SelectBlock(0);
        QCOMPARE(tiles.RowCount(), 3);
        QCOMPARE(v.Grid()->CurrentRow(), 0);  // the first frame, shown
        QTest::keyClick(v.Grid(), Qt::Key_Right);
        QCOMPARE(v.form.SelectedRow(), 1);
        QCOMPARE(Image1(v.form)->Picture().size(), QSize(4, 3));
        v.SelectRow(0);
        QCOMPARE(v.Grid()->CurrentRow(), 0);

        Item(v.form, "mmViewDetails")->trigger();
        QCOMPARE(pane->currentWidget(), static_cast<QWidget*>(ListView1(v.form)));
        QCOMPARE(tiles.RowCount(), 0);
    }

    // In a window of 1280 by 800 the picture gets the room a 512-pixel
    // frame needs at 1x; at the designed size the list keeps its place.
    void largeWindowGivesThePictureRoom() {
        SeeingViewer v;
        QCOMPARE(Panel1(v.form)->width(), 210);
        v.form.resize(1280, 800);
        QTRY_VERIFY(Image1(v.form)->viewport()->width() >= 512);
        v.SelectBlock(2);
        QCOMPARE(Image1(v.form)->Scale(), 1);
        QVERIFY(Image1(v.form)->viewport()->rect().contains(Image1(v.form)->PictureRect()));
        QCOMPARE(Image1(v.form)->horizontalScrollBar()->maximum(), 0);
    }
};

TESSARON_GUI_TEST_MAIN(SeeingTest)
#include "tst_seeing.moc"
