// The frame picture's canvas on its own: zoom in whole steps from the keys
// and Ctrl+wheel, Fit, scroll bars and panning to every edge, the text of
// the pixel under the cursor, and the background behind untouched pixels.
#include "core/view/background.h"
#include "core/view/pixel_text.h"
#include "gui/mainwindow/frame_view.h"
#include "gui/platform/gui_test_main.h"

#include <QApplication>
#include <QScrollBar>
#include <QSignalSpy>
#include <QWheelEvent>

using namespace tessaron;

namespace {

constexpr uint8_t kUntouched = 0x44;

QRgb Colour(const TLogPalette& palette, uint8_t index) {
    const TPaletteEntry& e = palette.Entries[index];
    return qRgb(e.Red, e.Green, e.Blue);
}

// Every pixel its own index as far as 256 allows, as the window hands
// pictures over: indexed, with the sprite palette as its colour table.
QImage Numbered(int width, int height) {
    // Format_Indexed8 makes each pixel a palette index. The value (x + 7*y) mod 256 gives (3, 2)
    // the index 17, and indices repeat once x + 7y passes 255.
    QImage picture(width, height, QImage::Format_Indexed8);
    picture.setColorTable(ColourTable());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) picture.setPixel(x, y, uint((x + 7 * y) % 256));
    return picture;
}

// One index everywhere; for an indexed image, fill takes the index, not a colour.
QImage Solid(int width, int height, uint8_t index) {
    QImage picture(width, height, QImage::Format_Indexed8);
    picture.setColorTable(ColourTable());
    picture.fill(index);
    return picture;
}

// The default 200 x 150 pane is the size that the fit, centring and hover numbers below are worked
// out from.
struct Canvas {
    TFrameView view;
    explicit Canvas(QSize pane = QSize(200, 150)) {
        view.resize(pane);
        view.show();
        // The view must be exposed before a grab or a scroll bar's visibility means anything;
        // qFatal ends the whole test run if it never is.
        if (!QTest::qWaitForWindowExposed(&view)) qFatal("the view was not shown");
    }
    QScrollBar& Across() { return *view.horizontalScrollBar(); }
    QScrollBar& Down() { return *view.verticalScrollBar(); }
    // This is the viewport's own rendering, so points are in viewport coordinates, the same ones
    // PixelAt takes.
    QImage Screen() { return view.viewport()->grab().toImage(); }
    // The colour on the screen at a point of the viewport against the
    // palette colour of the frame pixel shown there.
    bool ShowsItsPixelAt(QPoint at) {
        const std::optional<QPoint> pixel = view.PixelAt(at);
        // PixelAt gives nothing for a point off the picture, and such a point counts as not
        // showing its pixel.
        if (!pixel) return false;
        // Picture() keeps its colour table, so pixel() on it yields the RGB of the index, which is
        // comparable with the grabbed screen colour.
        return Screen().pixel(at) == view.Picture().pixel(*pixel);
    }
    // The angle is the wheel's angle delta, with 120 being one notch and no pixel delta. The event
    // is sent straight to the viewport, so it is handled before this returns.
    void Wheel(QPoint angle, Qt::KeyboardModifiers modifiers, QPoint at = QPoint(50, 50)) {
        QWheelEvent event(at, view.viewport()->mapToGlobal(at), QPoint(), angle, Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(view.viewport(), &event);
    }
};

}  // namespace

class FrameViewTest : public QObject {
    Q_OBJECT

private slots:
    // Shift+= arrives as Key_Plus with Shift. Alt or a bare 0 changes nothing. Steps stop at 1 and
    // 32, and + from half scale goes to 1.
    void zoomKeysStepWithinOneTo32_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("to");
        const int ctrl = Qt::ControlModifier, keypad = Qt::KeypadModifier, none = Qt::NoModifier;
        QTest::newRow("+") << 1 << int(Qt::Key_Plus) << none << 2;
        QTest::newRow("=") << 3 << int(Qt::Key_Equal) << none << 4;
        QTest::newRow("shift =, as +") << 3 << int(Qt::Key_Plus) << int(Qt::ShiftModifier) << 4;
        QTest::newRow("keypad +") << 5 << int(Qt::Key_Plus) << keypad << 6;
        QTest::newRow("ctrl +") << 8 << int(Qt::Key_Plus) << ctrl << 9;
        QTest::newRow("ctrl =") << 8 << int(Qt::Key_Equal) << ctrl << 9;
        QTest::newRow("+ at 32") << 32 << int(Qt::Key_Plus) << none << 32;
        QTest::newRow("+ from half") << int(TFrameView::kHalfScale) << int(Qt::Key_Plus) << none << 1;
        QTest::newRow("-") << 3 << int(Qt::Key_Minus) << none << 2;
        QTest::newRow("keypad -") << 32 << int(Qt::Key_Minus) << keypad << 31;
        QTest::newRow("ctrl -") << 2 << int(Qt::Key_Minus) << ctrl << 1;
        QTest::newRow("- at 1") << 1 << int(Qt::Key_Minus) << none << 1;
        QTest::newRow("ctrl 0") << 7 << int(Qt::Key_0) << ctrl << 1;
        QTest::newRow("ctrl keypad 0") << 32 << int(Qt::Key_0) << ctrl + keypad << 1;
        QTest::newRow("0 alone") << 7 << int(Qt::Key_0) << none << 7;
        QTest::newRow("alt +") << 7 << int(Qt::Key_Plus) << int(Qt::AltModifier) << 7;
    }
    void zoomKeysStepWithinOneTo32() {
        QFETCH(int, from);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, to);
        // A 10 x 6 picture is small enough that no row's scale is tied to the pane.
        Canvas c;
        c.view.SetPicture(Numbered(10, 6));
        c.view.SetScale(from);
        QCOMPARE(c.view.Scale(), from);
        // The spy is created after SetScale, so it counts only what the key press emits.
        QSignalSpy changed(&c.view, &TFrameView::ZoomChanged);
        c.view.setFocus();
        QTest::keyClick(&c.view, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(c.view.Scale(), to);
        // Any key zoom leaves Fit mode.
        QVERIFY(!c.view.Fits());
        // ZoomChanged fires once when the scale moved, and not at all when a press was clamped at
        // 1 or 32 or ignored.
        QCOMPARE(changed.count(), from == to ? 0 : 1);
        // kHalfScale is not a multiplier, so the size check is left to the menu test's 5 x 3.
        if (to != TFrameView::kHalfScale) QCOMPARE(c.view.PictureRect().size(), QSize(10, 6) * to);
    }

    // The popup menu's items set the scale and the view says which item
    // matches it, none for a scale the menu does not name.
    void menuZoomsAreScales() {
        Canvas c;
        c.view.SetPicture(Numbered(10, 6));
        // FullSize picks the largest whole factor: for 10 x 6 in 200 x 150, 200/10 = 20 beats
        // 150/6 = 25, giving 200 x 120. Half halves 10 x 6 to 5 x 3.
        const struct {
            FrameZoom zoom;
            int scale;
            QSize size;
        } items[] = {{FrameZoom::X8, 8, {80, 48}}, {FrameZoom::X4, 4, {40, 24}}, {FrameZoom::X2, 2, {20, 12}},
                     {FrameZoom::Half, TFrameView::kHalfScale, {5, 3}}, {FrameZoom::FullSize, 20, {200, 120}},
                     {FrameZoom::AutoSize, 1, {10, 6}}};
        for (const auto& item : items) {
            c.view.SetZoom(item.zoom);
            QCOMPARE(c.view.Zoom(), std::optional<FrameZoom>(item.zoom));
            QCOMPARE(c.view.Scale(), item.scale);
            QCOMPARE(c.view.PictureRect().size(), item.size);
        }
        c.view.SetScale(3);
        // A scale with no menu item reports no zoom, so no item shows as checked.
        QCOMPARE(c.view.Zoom(), std::nullopt);
        // Out-of-range scales are clamped, not rejected: 99 becomes 32 and -5 becomes 1.
        c.view.SetScale(99);
        QCOMPARE(c.view.Scale(), 32);
        c.view.SetScale(-5);
        QCOMPARE(c.view.Scale(), 1);
    }

    // Fit takes min(200/w, 150/h), capped at 32. For 7 x 7 that is min(28, 21) = 21, or 147 x 147.
    // For 35 x 80, 150/80 is 1.
    void fitTakesTheLargestWholeFactorOrShrinks_data() {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("shown");
        QTest::addColumn<int>("scale");
        // The pane is 200 x 150.
        QTest::newRow("width decides") << QSize(10, 6) << QSize(200, 120) << 20;
        QTest::newRow("height decides") << QSize(7, 7) << QSize(147, 147) << 21;
        QTest::newRow("not quite twice") << QSize(35, 80) << QSize(35, 80) << 1;
        QTest::newRow("exactly the pane") << QSize(200, 150) << QSize(200, 150) << 1;
        QTest::newRow("at most 32") << QSize(1, 1) << QSize(32, 32) << 32;
        // A picture larger than the pane is reduced to fit it while Scale reports kHalfScale: 1000
        // x 10 shows as 200 x 2, and 3 x 600 as 1 x 150.
        QTest::newRow("larger, shrunk") << QSize(400, 300) << QSize(200, 150) << int(TFrameView::kHalfScale);
        QTest::newRow("a wide strip, shrunk") << QSize(1000, 10) << QSize(200, 2) << int(TFrameView::kHalfScale);
        QTest::newRow("a tall strip, shrunk") << QSize(3, 600) << QSize(1, 150) << int(TFrameView::kHalfScale);
    }
    void fitTakesTheLargestWholeFactorOrShrinks() {
        QFETCH(QSize, picture);
        QFETCH(QSize, shown);
        QFETCH(int, scale);
        Canvas c;
        c.view.SetPicture(Solid(picture.width(), picture.height(), 0x1F));
        QSignalSpy changed(&c.view, &TFrameView::ZoomChanged);
        c.view.FitToPane();
        // FitToPane emits exactly once, even when the resulting scale equals the previous one.
        QCOMPARE(changed.count(), 1);
        QVERIFY(c.view.Fits());
        QCOMPARE(c.view.PictureRect().size(), shown);
        QCOMPARE(c.view.Scale(), scale);
        // A fitted picture never overflows, so neither bar is shown.
        QVERIFY(!c.Across().isVisible());
        QVERIFY(!c.Down().isVisible());
        // Magnified or shrunk, it is drawn edge to edge.
        const QRect at = c.view.PictureRect();
        const QImage screen = c.Screen();
        // Both corner pixels carry the solid colour, so no edge row or column is lost to rounding.
        QCOMPARE(screen.pixel(at.topLeft()), Colour(SpritePalette, 0x1F));
        QCOMPARE(screen.pixel(at.bottomRight()), Colour(SpritePalette, 0x1F));
        // Zooming in starts from where Fit arrived.
        c.view.ZoomIn();
        // ZoomIn from half scale goes to 1; otherwise it goes one above the fitted factor, so 21
        // becomes 22 while 32 stays at 32.
        QCOMPARE(c.view.Scale(), scale == TFrameView::kHalfScale ? 1 : std::min(32, scale + 1));
        QVERIFY(!c.view.Fits());
    }

    void fitFollowsThePane() {
        Canvas c;
        c.view.SetPicture(Numbered(10, 10));
        c.view.FitToPane();
        // 10 x 10 in 200 x 150 is min(20, 15) = 15.
        QCOMPARE(c.view.Scale(), 15);
        // Fit mode survives the resize and is recomputed: 260/10 = 26, and the 260-wide picture
        // sits at (300 - 260)/2 = 20.
        c.view.resize(300, 260);
        QCOMPARE(c.view.Scale(), 26);
        QCOMPARE(c.view.PictureRect(), QRect(20, 0, 260, 260));
    }

    // While a block plays, pictures of other sizes arrive: the zoom stays.
    void zoomIsKeptAcrossPictures() {
        Canvas c;
        c.view.SetPicture(Numbered(10, 6));
        c.view.SetScale(3);
        QSignalSpy changed(&c.view, &TFrameView::ZoomChanged);
        // A fixed scale carries over to a new size: 7 x 4 at 3 is 21 x 12.
        c.view.SetPicture(Numbered(7, 4));
        QCOMPARE(c.view.Scale(), 3);
        QCOMPARE(c.view.PictureRect().size(), QSize(21, 12));
        // Clear drops the picture but not the scale, so the next 5 x 5 picture shows at 15 x 15.
        c.view.Clear();
        QVERIFY(!c.view.HasPicture());
        c.view.SetPicture(Numbered(5, 5));
        QCOMPARE(c.view.PictureRect().size(), QSize(15, 15));
        c.view.FitToPane();
        // Fit mode is recomputed for each new picture: 20 x 5 gives min(10, 30) = 10, or 200 x 50.
        c.view.SetPicture(Numbered(20, 5));
        QVERIFY(c.view.Fits());
        QCOMPARE(c.view.PictureRect().size(), QSize(200, 50));
        // SetPicture and Clear never emit ZoomChanged.
        QCOMPARE(changed.count(), 1);  // only FitToPane changed it
    }

    void smallPictureIsCentredWithoutScrollBars() {
        Canvas c;
        c.view.SetPicture(Numbered(35, 80));
        // Centring uses integer halves: ((200-35)/2, (150-80)/2) = (82, 35).
        QCOMPARE(c.view.PictureRect(), QRect((200 - 35) / 2, (150 - 80) / 2, 35, 80));
        QVERIFY(!c.Across().isVisible());
        QVERIFY(!c.Down().isVisible());
        QVERIFY(c.ShowsItsPixelAt(c.view.PictureRect().topLeft()));
        QVERIFY(c.ShowsItsPixelAt(c.view.PictureRect().bottomRight()));
        // Only one side too large: one bar.
        c.view.SetScale(2);
        QVERIFY(!c.Across().isVisible());
        QVERIFY(c.Down().isVisible());
        QCOMPARE(c.view.PictureRect().left(), (c.view.viewport()->width() - 70) / 2);
    }

    // 35 x 80 at 8x is 280 x 640 in a 200 x 150 pane.
    void panningReachesEveryEdge_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("keys") << "keys";
        QTest::newRow("wheel") << "wheel";
        QTest::newRow("drag with the left button") << "left";
        QTest::newRow("drag with the middle button") << "middle";
    }
    void panningReachesEveryEdge() {
        QFETCH(QString, how);
        Canvas c;
        c.view.SetPicture(Numbered(35, 80));
        c.view.SetScale(8);
        QVERIFY(c.Across().isVisible());
        QVERIFY(c.Down().isVisible());
        const QSize pane = c.view.viewport()->size();
        // Each maximum is the magnified size minus the viewport side, so scrolling stops exactly
        // at the last picture pixel.
        QCOMPARE(c.Across().maximum(), 280 - pane.width());
        QCOMPARE(c.Down().maximum(), 640 - pane.height());
        c.view.setFocus();

        const auto pan = [&](int towards) {  // -1: to the top left, +1: to the bottom right
            if (how == "keys") {
                QTest::keyClick(&c.view, towards < 0 ? Qt::Key_Home : Qt::Key_End);
            } else if (how == "wheel") {
                // Each pass sends one plain notch, which scrolls vertically, and one Shift notch,
                // which scrolls across. A positive angle scrolls up or left, hence -towards.
                for (int i = 0; i < 20; ++i) {
                    c.Wheel(QPoint(0, 120 * -towards), Qt::NoModifier);
                    c.Wheel(QPoint(0, 120 * -towards), Qt::ShiftModifier);
                }
            } else {
                const Qt::MouseButton button = how == "left" ? Qt::LeftButton : Qt::MiddleButton;
                // Ten drags of (90, 70) move 900 x 700 screen pixels, more than either maximum.
                // Dragging toward the top left scrolls toward the bottom right.
                for (int i = 0; i < 10; ++i) {
                    const QPoint from(100, 75);
                    QTest::mousePress(c.view.viewport(), button, {}, from);
                    QTest::mouseMove(c.view.viewport(), from - QPoint(90, 70) * towards);
                    // The cursor is a closed hand only while a drag is held, and goes back to the
                    // arrow on release.
                    QCOMPARE(c.view.viewport()->cursor().shape(), Qt::ClosedHandCursor);
                    QTest::mouseRelease(c.view.viewport(), button, {}, from - QPoint(90, 70) * towards);
                    QCOMPARE(c.view.viewport()->cursor().shape(), Qt::ArrowCursor);
                }
            }
        };
        pan(+1);
        QCOMPARE(c.Across().value(), c.Across().maximum());
        QCOMPARE(c.Down().value(), c.Down().maximum());
        // Fully scrolled, the last viewport pixel maps to the last picture pixel (34, 79).
        QCOMPARE(c.view.PixelAt(QPoint(pane.width() - 1, pane.height() - 1)), QPoint(34, 79));
        QVERIFY(c.ShowsItsPixelAt(QPoint(pane.width() - 1, pane.height() - 1)));
        pan(-1);
        QCOMPARE(c.Across().value(), 0);
        QCOMPARE(c.Down().value(), 0);
        QCOMPARE(c.view.PixelAt(QPoint(0, 0)), QPoint(0, 0));
        QVERIFY(c.ShowsItsPixelAt(QPoint(0, 0)));
        QVERIFY(c.ShowsItsPixelAt(QPoint(pane.width() - 1, 0)));
        QVERIFY(c.ShowsItsPixelAt(QPoint(0, pane.height() - 1)));
    }

    void arrowsAndPagesScroll() {
        Canvas c;
        c.view.SetPicture(Numbered(35, 80));
        c.view.SetScale(8);
        c.view.setFocus();
        // Home first sets both values to 0, so a single arrow step must make each one positive.
        QTest::keyClick(&c.view, Qt::Key_Home);
        QTest::keyClick(&c.view, Qt::Key_Down);
        QTest::keyClick(&c.view, Qt::Key_Right);
        QVERIFY(c.Down().value() > 0);
        QVERIFY(c.Across().value() > 0);
        // One Left undoes one Right exactly, so the arrow step is the same in both directions.
        QTest::keyClick(&c.view, Qt::Key_Left);
        QCOMPARE(c.Across().value(), 0);
        // Ten page presses are enough to pass the whole vertical range, so the value must rest at
        // the clamp.
        for (int i = 0; i < 10; ++i) QTest::keyClick(&c.view, Qt::Key_PageDown);
        QCOMPARE(c.Down().value(), c.Down().maximum());
        for (int i = 0; i < 10; ++i) QTest::keyClick(&c.view, Qt::Key_PageUp);
        QCOMPARE(c.Down().value(), 0);
    }

    // The picture stays larger than the pane at every scale passed, so that
    // the pixel under the cursor can stay there.
    void ctrlWheelZoomsAndKeepsThePixelUnderTheCursor() {
        // 300 x 250 exceeds the 200 x 150 pane even at 1x, so there is always room to scroll the
        // anchored pixel back under the cursor.
        Canvas c;
        c.view.SetPicture(Numbered(300, 250));
        c.view.SetScale(4);
        const QPoint cursor(90, 70);
        const std::optional<QPoint> pixel = c.view.PixelAt(cursor);
        QVERIFY(pixel);
        QSignalSpy changed(&c.view, &TFrameView::ZoomChanged);
        const struct {
            int angle;
            int scale;
        } turns[] = {{120, 5}, {60, 5}, {60, 6}, {-240, 4}, {360, 7}, {-600, 2}, {120 * 40, 32}, {-60, 32},
                     {-60 - 120 * 40, 1}};
        for (const auto& turn : turns) {
            c.Wheel(QPoint(0, turn.angle), Qt::ControlModifier, cursor);
            QCOMPARE(c.view.Scale(), turn.scale);
            QCOMPARE(c.view.PixelAt(cursor), pixel);
        }
        // ZoomChanged fires once per step actually taken: 4->5, 5->6, 6->4, 4->7, 7->2, 2->32 and
        // 32->1 give 1+1+2+3+5+30+31.
        QCOMPARE(changed.count(), 1 + 1 + 2 + 3 + 5 + 30 + 31);

        // From the last screen pixel of a magnified pixel, too.
        c.view.SetScale(2);
        // At 2x each picture pixel spans two screen columns, and (x - left) odd means x is the
        // second one. The parity test shifts by one column only when the cursor sits on the first.
        const QPoint lastOfAPixel = cursor + QPoint((c.view.PictureRect().left() - cursor.x()) & 1 ? 0 : 1, 0);
        const std::optional<QPoint> there = c.view.PixelAt(lastOfAPixel);
        // Both columns map to one picture pixel, which confirms the point is the right-hand half.
        QCOMPARE(c.view.PixelAt(lastOfAPixel - QPoint(1, 0)), there);
        // Zooming out from the right-hand column keeps the same pixel under the cursor, so
        // anchoring does not slip by one.
        c.Wheel(QPoint(0, -120), Qt::ControlModifier, lastOfAPixel);
        QCOMPARE(c.view.Scale(), 1);
        QCOMPARE(c.view.PixelAt(lastOfAPixel), there);
    }

    void hoveredPixelIsNamed() {
        Canvas c;
        QImage picture = Solid(4, 3, kUntouched);
        picture.setPixel(2, 1, 0x1F);
        c.view.SetPicture(picture);
        // 4 x 3 at 10x is 40 x 30, centred at ((200-40)/2, (150-30)/2) = (80, 60).
        c.view.SetScale(10);  // 40 x 30 at (80, 60)
        QSignalSpy hovered(&c.view, &TFrameView::PixelHovered);
        // This returns the last text emitted, or a marker when nothing has been emitted yet.
        const auto said = [&] { return hovered.isEmpty() ? QString("(nothing)") : hovered.last().at(0).toString(); };
        const auto text = [](uint32_t x, uint32_t y, uint8_t index, const TLogPalette& palette = SpritePalette) {
            return QString::fromStdString(view::PixelText(x, y, index, palette));
        };
        // The offset (25, 19) is in 10-pixel cells (2, 1), which is the 0x1F pixel.
        QTest::mouseMove(c.view.viewport(), QPoint(80 + 25, 60 + 19));
        QCOMPARE(said(), text(2, 1, 0x1F));
        // The offset (0, 29) is the first column of the bottom row, pixel (0, 2).
        QTest::mouseMove(c.view.viewport(), QPoint(80, 60 + 29));
        QCOMPARE(said(), text(0, 2, kUntouched));
        // One column left of the picture: leaving it emits an empty text.
        QTest::mouseMove(c.view.viewport(), QPoint(79, 70));
        QCOMPARE(said(), QString());

        // The palette the window shows the frame in names the colour.
        TLogPalette palette = SpritePalette;
        palette.Entries[0x1F] = TPaletteEntry{0x12, 0x34, 0x56, 0};
        // SetPalette changes the colour named in the text, so a mouse move afterwards reports the
        // new RGB.
        c.view.SetPalette(palette);
        QTest::mouseMove(c.view.viewport(), QPoint(80 + 20, 60 + 10));
        QCOMPARE(said(), text(2, 1, 0x1F, palette));
        QVERIFY(said().contains("#123456"));

        const int before = hovered.count();
        // The new 3 x 3 picture lies at (85, 60) and still covers the cursor at (100, 70), yet the
        // text empties, with one emission, until the mouse moves again.
        c.view.SetPicture(Solid(3, 3, 0x20));
        QCOMPARE(hovered.count(), before + 1);
        QCOMPARE(said(), QString());
        QTest::mouseMove(c.view.viewport(), QPoint(90, 70));
        QVERIFY(!said().isEmpty());
        // A Leave event on the viewport clears the text as well.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(c.view.viewport(), &leave);
        QCOMPARE(said(), QString());
    }

    void backgroundShowsBehindUntouchedPixels_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<uint>("rgb");
        QTest::addColumn<QRgb>("shown");
        // Under the palette kind, untouched pixels show their own palette colour. rgb is read only
        // by the Colour kind, where 0x2060A0 splits into the bytes 0x20, 0x60 and 0xA0.
        QTest::newRow("palette") << int(view::BackgroundKind::Palette) << 0u << Colour(SpritePalette, kUntouched);
        QTest::newRow("black") << int(view::BackgroundKind::Black) << 0u << qRgb(0, 0, 0);
        QTest::newRow("white") << int(view::BackgroundKind::White) << 0u << qRgb(255, 255, 255);
        QTest::newRow("a colour") << int(view::BackgroundKind::Colour) << 0x2060A0u << qRgb(0x20, 0x60, 0xA0);
    }
    void backgroundShowsBehindUntouchedPixels() {
        QFETCH(int, kind);
        QFETCH(uint, rgb);
        QFETCH(QRgb, shown);
        Canvas c;
        QImage picture = Solid(4, 4, kUntouched);
        picture.setPixel(1, 1, 0x1F);
        const QImage given = picture.copy();
        c.view.SetPicture(picture);
        c.view.SetScale(8);
        c.view.SetBackground(view::Background{view::BackgroundKind(kind), rgb});
        const QRect at = c.view.PictureRect();
        const QImage screen = c.Screen();
        QCOMPARE(screen.pixel(at.topLeft()), shown);
        QCOMPARE(screen.pixel(at.bottomRight()), shown);
        // At 8x the offset (12, 12) falls in pixel (1, 1), the 0x1F one, which is drawn in its
        // palette colour over any background.
        QCOMPARE(screen.pixel(at.topLeft() + QPoint(12, 12)), Colour(SpritePalette, 0x1F));
        // The image handed in and its colour table come back unchanged, so the background is
        // applied only when drawing.
        QCOMPARE(c.view.Picture(), given);
        QCOMPARE(c.view.Picture().colorTable(), ColourTable());
    }

    void checkerboardLiesUnderUntouchedPixels() {
        Canvas c;
        QImage picture = Solid(6, 6, kUntouched);
        picture.setPixel(5, 5, 0x1F);
        c.view.SetPicture(picture);
        c.view.SetScale(4);  // 24 x 24: three squares of 8 screen pixels a side
        c.view.SetBackground(view::Background{view::BackgroundKind::Checkerboard});
        QCOMPARE(c.view.Picture().colorTable(), ColourTable());
        const QRect at = c.view.PictureRect();
        const QImage screen = c.Screen();
        const QRgb light = view::kCheckerLight, dark = view::kCheckerDark;
        const struct {
            QPoint offset;
            QRgb colour;
        } points[] = {{{0, 0}, light}, {{7, 7}, light}, {{8, 0}, dark}, {{0, 8}, dark}, {{15, 15}, light},
                      {{16, 8}, dark}, {{19, 19}, light}, {{20, 20}, Colour(SpritePalette, 0x1F)}};
        for (const auto& point : points) QCOMPARE(screen.pixel(at.topLeft() + point.offset), point.colour);
    }

    // Scrolled, the squares move with the picture.
    void checkerboardScrollsWithThePicture() {
        Canvas c;
        c.view.SetPicture(Solid(100, 100, kUntouched));
        c.view.SetScale(3);
        c.view.SetBackground(view::Background{view::BackgroundKind::Checkerboard});
        // At 3x the picture is 300 x 300, so both scroll values are in range.
        c.Across().setValue(5);
        c.Down().setValue(11);
        const QImage screen = c.Screen();
        // CheckerColour takes coordinates on the magnified picture, so viewport (0, 0) after
        // scrolling by (5, 11) is (5, 11).
        QCOMPARE(screen.pixel(0, 0), view::CheckerColour(5, 11));
        QCOMPARE(screen.pixel(2, 4), view::CheckerColour(7, 15));
        // (3, 5) maps to (8, 16), one step past (7, 15) on both axes, which crosses an 8-pixel
        // boundary across and down.
        QCOMPARE(screen.pixel(3, 5), view::CheckerColour(8, 16));
    }

    // Only the part in view is drawn: a 4096 x 4096 frame at 32x is 131072
    // screen pixels wide, far more than could be made in one piece.
    void bigFrameAt32xDrawsWhatIsInView() {
        Canvas c;
        c.view.SetPicture(Numbered(4096, 4096));
        c.view.SetScale(32);
        // 4096 * 32 = 131072 on each side.
        QCOMPARE(c.view.PictureRect().size(), QSize(131072, 131072));
        c.Across().setValue(c.Across().maximum());
        c.Down().setValue(c.Down().maximum() / 2);
        const QSize pane = c.view.viewport()->size();
        QVERIFY(c.ShowsItsPixelAt(QPoint(0, 0)));
        QVERIFY(c.ShowsItsPixelAt(QPoint(pane.width() - 1, pane.height() - 1)));
        // Scrolled to the right end, the last viewport column maps to the last picture column,
        // 4095.
        QCOMPARE(c.view.PixelAt(QPoint(pane.width() - 1, 0))->x(), 4095);
        c.view.FitToPane();
        // 150/4096 is below 1, so Fit shrinks the picture to the 150-high pane, giving 150 x 150
        // for a square picture.
        QCOMPARE(c.view.PictureRect().size(), QSize(150, 150));
        // The grab only has to paint the shrunk frame; its pixels are not checked.
        c.Screen();
    }
};

TESSARON_GUI_TEST_MAIN(FrameViewTest)
#include "tst_frame_view.moc"
