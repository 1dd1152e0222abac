// Image1 of the main window: the frame picture on a canvas that zooms in
// whole steps (pixels stay sharp squares), fits the pane, scrolls and pans.
// A picture smaller than the pane is centred; a larger one gets scroll
// bars.  Only the part in view is drawn, so a big frame at 32x costs no
// more than a small one.
#pragma once

#include <optional>

#include <QAbstractScrollArea>
#include <QBrush>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QRgb>
#include <QString>

#include "core/archive/frame.h"
#include "core/picture/image.h"
#include "core/picture/palette.h"
#include "core/view/background.h"
#include "gui/platform/colour_table.h"

namespace tessaron {

// The popup menu's scales: "Auto size" is 1:1, "Full size" fits the pane.
enum class FrameZoom { AutoSize, X8, X4, X2, FullSize, Half };

class TFrameView : public QAbstractScrollArea {
    Q_OBJECT

public:
    static constexpr int kMinScale = 1;
    static constexpr int kMaxScale = 32;
    static constexpr int kHalfScale = 0;  // what Scale() says for 1/2

    explicit TFrameView(QWidget* parent = nullptr);

    // An indexed picture (Format_Indexed8); kept as given, colour table and
    // all.  The zoom stays as it is.
    const QImage& Picture() const { return picture_; }
    void SetPicture(QImage picture);
    void Clear() { SetPicture(QImage()); }
    bool HasPicture() const { return !picture_.isNull(); }

    // The colours the picture's indices are drawn in and named in the pixel
    // text (the picture's own table is not used on the screen).
    void SetPalette(const TLogPalette& palette);
    // What is drawn behind the untouched pixels.
    void SetBackground(const view::Background& background);

    // The scale: 1..32 screen pixels per frame pixel, or kHalfScale when
    // the picture is drawn smaller than 1:1 (Half, or Fit shrinking a frame
    // larger than the pane).  In Fit mode it is the scale Fit arrived at.
    int Scale() const;
    bool Fits() const { return zoom_.fits; }
    // Leaves Fit; kHalfScale gives Half, other values are held to 1..32.
    void SetScale(int scale);
    void ZoomIn();
    void ZoomOut();
    void ActualSize() { SetScale(1); }
    // The largest whole scale at which the picture fits the pane, at least
    // 1; a picture larger than the pane is shrunk to fit.
    void FitToPane();

    // The popup menu's item for the current scale, none for the scales it
    // does not name (3x, 16x, ...).
    std::optional<FrameZoom> Zoom() const;
    void SetZoom(FrameZoom zoom);

    // Where the picture is drawn, in the coordinates of the viewport (which
    // are the view's own: it has no frame).  May reach outside it.
    QRect PictureRect() const;
    // The picture's pixel at a point of the viewport, if it shows one.
    std::optional<QPoint> PixelAt(QPoint viewportPos) const;

signals:
    void ZoomChanged();
    // view::PixelText of the pixel under the cursor; empty when the cursor
    // leaves the picture or the picture changes.
    void PixelHovered(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    struct ZoomState {
        int scale = 1;  // 1..32 or kHalfScale; not used while fitting
        bool fits = false;
        bool operator==(const ZoomState&) const = default;
    };
    // How the picture is drawn now: its size on the screen and the screen
    // pixels per frame pixel (0 when drawn smaller than 1:1).
    struct Drawn {
        QSize size;
        int scale = 0;
    };

    Drawn Layout() const;
    QSize PaneSize() const;
    void SetZoomState(ZoomState state, QPoint anchor);
    void StepZoom(bool in, QPoint anchor);
    void UpdateScrollBars();
    void KeepInPlace(QPoint viewportPos, QPoint offset, QSize before);
    void PaintMagnified(QPainter& painter, const QRect& visible, const QRect& at, int scale) const;
    void PaintReduced(QPainter& painter, const QRect& visible, const QRect& at);
    bool ScrollByKey(const QKeyEvent* event);
    bool ZoomByKey(const QKeyEvent* event);
    void Hover(std::optional<QPoint> viewportPos);
    void SayHovered(const QString& text);
    void ColoursChanged();

    QImage picture_;
    TLogPalette palette_;
    view::Background background_;
    QList<QRgb> viewColours_;  // view::ViewColours of the palette and background
    QBrush checker_;
    ZoomState zoom_;
    QSize view_;  // the viewport's size as the scroll bars leave it
    bool layingOut_ = false;
    QImage reduced_;  // the picture drawn smaller than 1:1, made once per picture, size and colours
    int wheelZoom_ = 0;  // Ctrl+wheel angle not yet turned into a step
    std::optional<QPoint> dragFrom_;
    std::optional<QPoint> mouseAt_;
    QString hovered_;
};

// The frame decoded straight into the picture the view paints (no other
// copy of its pixels).  The Spr must decode (see Spr::LastError); empty
// for a frame without pixels.
// `colours` is its colour table.
QImage DecodeToQImage(const Spr& sprite, const QList<QRgb>& colours = ColourTable());

}  // namespace tessaron
