#include "gui/mainwindow/frame_view.h"

#include "core/view/pixel_text.h"
#include "gui/platform/colour_table.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

namespace tessaron {

namespace {

// The scaled picture's sides stay far inside an int (scroll bar values,
// rectangles): a frame may be millions of pixels wide, so its largest
// scale is lower.
constexpr int kMaxCanvasSide = 1 << 28;
// Pixels an arrow key scrolls; a wheel notch scrolls wheelScrollLines() of them.
constexpr int kScrollStep = 20;
constexpr int kWheelNotch = 120;

int LargestScaleFor(const QSize& picture) {
    return std::clamp(kMaxCanvasSide / std::max(picture.width(), picture.height()), TFrameView::kMinScale,
                      TFrameView::kMaxScale);
}

// A position on a picture `before` pixels long, moved to the same place
// on one `after` long (floored, so that a point inside a magnified pixel
// stays inside the same pixel).
int Rescaled(int offset, int before, int after) {
    if (before <= 0) return after / 2;
    return int(std::floor(double(offset) * after / before));
}

QBrush CheckerBrush() {
    const int side = int(2 * view::kCheckerSquare);
    QImage tile(side, side, QImage::Format_ARGB32);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) tile.setPixel(x, y, view::CheckerColour(uint32_t(x), uint32_t(y)));
    return QBrush(tile);
}

}  // namespace

TFrameView::TFrameView(QWidget* parent) : QAbstractScrollArea(parent), palette_(SpritePalette) {
    setMinimumSize(1, 1);
    setFrameShape(QFrame::NoFrame);  // the viewport's coordinates are the view's own
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setBackgroundRole(QPalette::Window);
    viewport()->setMouseTracking(true);
    horizontalScrollBar()->setSingleStep(kScrollStep);
    verticalScrollBar()->setSingleStep(kScrollStep);
    ColoursChanged();
    UpdateScrollBars();
}

void TFrameView::SetPicture(QImage picture) {
    // The centre of the pane keeps showing the same place of the picture,
    // so that a block playing with frames of other sizes does not jump;
    // a first picture is shown from its middle.
    const QRect before = PictureRect();
    const QPoint centre(view_.width() / 2, view_.height() / 2);
    picture_ = std::move(picture);
    reduced_ = QImage();
    UpdateScrollBars();
    KeepInPlace(centre, centre - before.topLeft(), before.size());
    viewport()->update();
    SayHovered(QString());
}

void TFrameView::SetPalette(const TLogPalette& palette) {
    palette_ = palette;
    ColoursChanged();
}

void TFrameView::SetBackground(const view::Background& background) {
    background_ = background;
    ColoursChanged();
}

void TFrameView::ColoursChanged() {
    const std::array<uint32_t, 256> colours = view::ViewColours(palette_, background_);
    viewColours_ = QList<QRgb>(colours.begin(), colours.end());
    if (background_.Kind == view::BackgroundKind::Checkerboard && checker_.style() == Qt::NoBrush)
        checker_ = CheckerBrush();
    reduced_ = QImage();
    viewport()->update();
}

// --- Zoom --------------------------------------------------------------------

TFrameView::Drawn TFrameView::Layout() const {
    if (picture_.isNull()) return {};
    const QSize picture = picture_.size();
    const int largest = LargestScaleFor(picture);
    if (zoom_.fits) {
        const QSize pane = PaneSize();
        const int whole = std::min(pane.width() / picture.width(), pane.height() / picture.height());
        if (whole >= 1) {
            const int scale = std::min(whole, largest);
            return {picture * scale, scale};
        }
        const double factor = std::min(double(pane.width()) / picture.width(),
                                       double(pane.height()) / picture.height());
        return {QSize(std::max(1, int(std::lround(picture.width() * factor))),
                      std::max(1, int(std::lround(picture.height() * factor)))),
                0};
    }
    if (zoom_.scale == kHalfScale)
        return {QSize(std::max(1, picture.width() / 2), std::max(1, picture.height() / 2)), 0};
    const int scale = std::min(zoom_.scale, largest);
    return {picture * scale, scale};
}

QSize TFrameView::PaneSize() const {
    return contentsRect().size();
}

int TFrameView::Scale() const {
    return zoom_.fits ? Layout().scale : zoom_.scale;
}

void TFrameView::SetScale(int scale) {
    if (scale != kHalfScale) scale = std::clamp(scale, kMinScale, kMaxScale);
    SetZoomState({scale, false}, QPoint(view_.width() / 2, view_.height() / 2));
}

void TFrameView::FitToPane() {
    SetZoomState({zoom_.scale, true}, QPoint(view_.width() / 2, view_.height() / 2));
}

void TFrameView::ZoomIn() {
    StepZoom(true, QPoint(view_.width() / 2, view_.height() / 2));
}

void TFrameView::ZoomOut() {
    StepZoom(false, QPoint(view_.width() / 2, view_.height() / 2));
}

void TFrameView::StepZoom(bool in, QPoint anchor) {
    const int from = Scale();
    if (in) {
        SetZoomState({from == kHalfScale ? kMinScale : std::min(from + 1, kMaxScale), false}, anchor);
    } else if (from != kHalfScale) {
        // Whole steps down to 1:1; Half and a shrunk fit are left as they are.
        SetZoomState({std::max(from - 1, kMinScale), false}, anchor);
    }
}

std::optional<FrameZoom> TFrameView::Zoom() const {
    if (zoom_.fits) return FrameZoom::FullSize;
    switch (zoom_.scale) {
    case kHalfScale: return FrameZoom::Half;
    case 1: return FrameZoom::AutoSize;
    case 2: return FrameZoom::X2;
    case 4: return FrameZoom::X4;
    case 8: return FrameZoom::X8;
    default: return std::nullopt;
    }
}

void TFrameView::SetZoom(FrameZoom zoom) {
    switch (zoom) {
    case FrameZoom::AutoSize: SetScale(1); break;
    case FrameZoom::X8: SetScale(8); break;
    case FrameZoom::X4: SetScale(4); break;
    case FrameZoom::X2: SetScale(2); break;
    case FrameZoom::FullSize: FitToPane(); break;
    case FrameZoom::Half: SetScale(kHalfScale); break;
    }
}

// The picture's point under `anchor` (a point of the viewport) stays under it.
void TFrameView::SetZoomState(ZoomState state, QPoint anchor) {
    if (state == zoom_) return;
    const QRect before = PictureRect();
    zoom_ = state;
    reduced_ = QImage();
    UpdateScrollBars();
    KeepInPlace(anchor, anchor - before.topLeft(), before.size());
    viewport()->update();
    Hover(mouseAt_);
    emit ZoomChanged();
}

// --- Geometry and scrolling --------------------------------------------------

// The bars are switched on or off here rather than left to "as needed",
// which would lay them out only after the event loop has run: the
// viewport's size has to be right at once for the position to be kept.
void TFrameView::UpdateScrollBars() {
    if (layingOut_) return;  // a bar shown or hidden resizes the viewport
    layingOut_ = true;
    const QSize size = Layout().size;
    const QSize pane = PaneSize();
    const int barWidth = verticalScrollBar()->sizeHint().width();
    const int barHeight = horizontalScrollBar()->sizeHint().height();
    bool across = size.width() > pane.width();
    bool down = size.height() > pane.height();
    // One bar takes room that may make the other needed.
    for (int pass = 0; pass < 2; ++pass) {
        across = across || (down && size.width() > pane.width() - barWidth);
        down = down || (across && size.height() > pane.height() - barHeight);
    }
    view_ = QSize(std::max(0, pane.width() - (down ? barWidth : 0)),
                  std::max(0, pane.height() - (across ? barHeight : 0)));
    setHorizontalScrollBarPolicy(across ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(down ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    horizontalScrollBar()->setRange(0, std::max(0, size.width() - view_.width()));
    horizontalScrollBar()->setPageStep(std::max(1, view_.width()));
    verticalScrollBar()->setRange(0, std::max(0, size.height() - view_.height()));
    verticalScrollBar()->setPageStep(std::max(1, view_.height()));
    layingOut_ = false;
}

// Scrolls so that the point `offset` of a picture drawn `before` in size
// comes under `viewportPos`, at the size it is drawn now.
void TFrameView::KeepInPlace(QPoint viewportPos, QPoint offset, QSize before) {
    const QSize now = Layout().size;
    if (now.isEmpty()) return;
    horizontalScrollBar()->setValue(Rescaled(offset.x(), before.width(), now.width()) - viewportPos.x());
    verticalScrollBar()->setValue(Rescaled(offset.y(), before.height(), now.height()) - viewportPos.y());
}

QRect TFrameView::PictureRect() const {
    const QSize size = Layout().size;
    if (size.isEmpty()) return QRect();
    // Integer halves when it fits; otherwise the scroll bars say where.
    const int x = size.width() <= view_.width() ? (view_.width() - size.width()) / 2
                                                 : -horizontalScrollBar()->value();
    const int y = size.height() <= view_.height() ? (view_.height() - size.height()) / 2
                                                   : -verticalScrollBar()->value();
    return QRect(QPoint(x, y), size);
}

std::optional<QPoint> TFrameView::PixelAt(QPoint viewportPos) const {
    const QRect at = PictureRect();
    if (!at.contains(viewportPos)) return std::nullopt;
    const QPoint inside = viewportPos - at.topLeft();
    // Each screen pixel shows the frame pixel its left or top edge lies in.
    const int x = int(int64_t(inside.x()) * picture_.width() / at.width());
    const int y = int(int64_t(inside.y()) * picture_.height() / at.height());
    return QPoint(x, y);
}

void TFrameView::resizeEvent(QResizeEvent*) {
    UpdateScrollBars();
}

void TFrameView::scrollContentsBy(int, int) {
    viewport()->update();
    Hover(mouseAt_);
}

// --- Painting ----------------------------------------------------------------

void TFrameView::paintEvent(QPaintEvent* event) {
    const QRect at = PictureRect();
    const QRect visible = at & event->rect();
    if (visible.isEmpty()) return;
    QPainter painter(viewport());
    if (background_.Kind == view::BackgroundKind::Checkerboard) {
        // Anchored at the picture's corner, so that it scrolls with it.
        painter.setBrushOrigin(at.topLeft());
        painter.fillRect(visible, checker_);
    }
    const int scale = Layout().scale;
    if (scale > 0)
        PaintMagnified(painter, visible, at, scale);
    else
        PaintReduced(painter, visible, at);
}

// Only the frame pixels in view are copied and magnified.
void TFrameView::PaintMagnified(QPainter& painter, const QRect& visible, const QRect& at, int scale) const {
    const QPoint first((visible.left() - at.left()) / scale, (visible.top() - at.top()) / scale);
    const QPoint last((visible.right() - at.left()) / scale, (visible.bottom() - at.top()) / scale);
    const QRect source(first, last);
    QImage part = picture_.copy(source);
    if (part.format() == QImage::Format_Indexed8) part.setColorTable(viewColours_);
    const QRect target(at.topLeft() + first * scale, source.size() * scale);
    painter.setClipRect(visible);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);  // pixels stay square blocks
    painter.drawImage(target, part);
}

// Smaller than 1:1 the whole picture is in view: it is shrunk smoothly once
// and kept until the picture, its size or its colours change.
void TFrameView::PaintReduced(QPainter& painter, const QRect& visible, const QRect& at) {
    if (reduced_.size() != at.size()) {
        QImage coloured = picture_.copy();
        if (coloured.format() == QImage::Format_Indexed8) coloured.setColorTable(viewColours_);
        reduced_ = coloured.scaled(at.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    painter.drawImage(visible.topLeft(), reduced_, visible.translated(-at.topLeft()));
}

// --- Keyboard and mouse -----------------------------------------------------

void TFrameView::keyPressEvent(QKeyEvent* event) {
    if (ZoomByKey(event) || ScrollByKey(event)) {
        event->accept();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);  // arrows, Page Up and Page Down
}

bool TFrameView::ZoomByKey(const QKeyEvent* event) {
    // Keypad keys count as the main keys; Shift is what gives "+" on many
    // keyboards.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (modifiers != Qt::NoModifier && modifiers != Qt::ControlModifier) return false;
    switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal: ZoomIn(); return true;
    case Qt::Key_Minus: ZoomOut(); return true;
    case Qt::Key_0:
        if (modifiers != Qt::ControlModifier) return false;
        ActualSize();
        return true;
    default: return false;
    }
}

// Home and End go to the top left and the bottom right corner.
bool TFrameView::ScrollByKey(const QKeyEvent* event) {
    if (event->key() != Qt::Key_Home && event->key() != Qt::Key_End) return false;
    for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()})
        bar->setValue(event->key() == Qt::Key_Home ? bar->minimum() : bar->maximum());
    return true;
}

void TFrameView::wheelEvent(QWheelEvent* event) {
    event->accept();
    if (event->modifiers() & Qt::ControlModifier) {
        // One whole step per notch; the finer deltas of a touchpad add up.
        const QPoint angle = event->angleDelta();
        wheelZoom_ += angle.y() != 0 ? angle.y() : angle.x();
        for (; wheelZoom_ >= kWheelNotch; wheelZoom_ -= kWheelNotch) StepZoom(true, event->position().toPoint());
        for (; wheelZoom_ <= -kWheelNotch; wheelZoom_ += kWheelNotch) StepZoom(false, event->position().toPoint());
        return;
    }
    QPoint pixels = event->pixelDelta();
    if (pixels.isNull())
        pixels = event->angleDelta() * (QApplication::wheelScrollLines() * kScrollStep) / kWheelNotch;
    if ((event->modifiers() & Qt::ShiftModifier) && pixels.x() == 0) pixels = QPoint(pixels.y(), 0);
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() - pixels.x());
    verticalScrollBar()->setValue(verticalScrollBar()->value() - pixels.y());
}

void TFrameView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton && event->button() != Qt::MiddleButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    dragFrom_ = event->position().toPoint();
    viewport()->setCursor(Qt::ClosedHandCursor);
    event->accept();
}

void TFrameView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (dragFrom_) {
        const QPoint moved = at - *dragFrom_;
        dragFrom_ = at;
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - moved.x());
        verticalScrollBar()->setValue(verticalScrollBar()->value() - moved.y());
    }
    Hover(at);
}

void TFrameView::mouseReleaseEvent(QMouseEvent* event) {
    const bool dragButton = event->button() == Qt::LeftButton || event->button() == Qt::MiddleButton;
    if (!dragFrom_ || !dragButton) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    if (!(event->buttons() & (Qt::LeftButton | Qt::MiddleButton))) {
        dragFrom_.reset();
        viewport()->unsetCursor();
    }
    event->accept();
}

bool TFrameView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Leave) Hover(std::nullopt);
    return QAbstractScrollArea::viewportEvent(event);
}

void TFrameView::Hover(std::optional<QPoint> viewportPos) {
    mouseAt_ = viewportPos;
    const std::optional<QPoint> pixel = viewportPos ? PixelAt(*viewportPos) : std::nullopt;
    if (!pixel || picture_.format() != QImage::Format_Indexed8) {
        SayHovered(QString());
        return;
    }
    const uint8_t index = uint8_t(picture_.pixelIndex(*pixel));
    SayHovered(QString::fromStdString(view::PixelText(uint32_t(pixel->x()), uint32_t(pixel->y()), index, palette_)));
}

void TFrameView::SayHovered(const QString& text) {
    if (text == hovered_) return;
    hovered_ = text;
    emit PixelHovered(hovered_);
}

// --- Decoding ----------------------------------------------------------------

QImage DecodeToQImage(const Spr& sprite, const QList<QRgb>& colours) {
    QImage result;
    if (sprite.Width() == 0 || sprite.Height() == 0) return result;
    result = QImage(int(sprite.Width()), int(sprite.Height()), QImage::Format_Indexed8);
    if (result.isNull()) return result;
    result.setColorTable(colours);
    sprite.DecodeIntoRows(result.bits(), result.bytesPerLine());
    return result;
}

}  // namespace tessaron
