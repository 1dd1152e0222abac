/*
 * Helpers the progress windows call while they build themselves and while a run updates them. They
 * set up the frame, keep the window above the main window, fit labels, make, range and step bars,
 * colour bars, and produce the caption texts. SetBarRange clamps 64-bit counts into the int range
 * of Qt's bar.
 */
#include "gui/dialogs/progress_window.h"

#include <algorithm>
#include <limits>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>
#include <QWindow>

namespace tessaron {

namespace {

// Negative values become 0, and anything above the int maximum becomes it: 3000000000 gives
// 2147483647.
int ClampToInt(int64_t value) {
    return int(std::clamp<int64_t>(value, 0, std::numeric_limits<int>::max()));
}

}  // namespace

void SetUpProgressWindow(QWidget& window, const QWidget& mainWindow, int clientWidth, int clientHeight) {
    // window() takes the font of the top-level window even when a child widget of it is passed.
    window.setFont(mainWindow.window()->font());
    window.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint);
    window.setFixedSize(clientWidth, clientHeight);
    window.setWindowTitle(QStringLiteral("Exporting..."));
    window.setBackgroundRole(QPalette::Button);
    window.setAutoFillBackground(true);
}

void FitToCaption(QLabel& label, int designedWidth) {
    constexpr int kLeftMargin = 10;
    const QRect bounds = label.geometry();
    const int right = bounds.x() + bounds.width();
    // The width is the larger of the designed and the preferred width, but it reaches left no
    // further than x 10. With the right edge at 235 and a hint of 300, the width is 225 and the
    // label starts at 10.
    const int width = std::min(std::max(designedWidth, label.sizeHint().width()), right - kLeftMargin);
    if (width != bounds.width()) label.setGeometry(right - width, bounds.y(), width, bounds.height());
}

void StayAbove(QWidget& window, QWidget& mainWindow) {
    QWidget* top = mainWindow.window();
    if (!top->windowHandle()) return;  // never shown: nothing to stay above
    // Creating the native window here gives windowHandle() a value, so the transient parent can be
    // set before the window is first shown.
    window.winId();                    // makes the native window
    if (QWindow* handle = window.windowHandle()) handle->setTransientParent(top->windowHandle());
}

QProgressBar* MakeProgressBar(QWidget* parent, const QRect& bounds) {
    auto* bar = new QProgressBar(parent);
    bar->setGeometry(bounds);
    bar->setTextVisible(false);
    bar->setRange(0, 100);
    bar->setValue(0);
    return bar;
}

QPushButton* MakeCancelButton(QWidget* parent, const QRect& bounds) {
    auto* button = new QPushButton(QStringLiteral("&Cancel"), parent);
    button->setObjectName(QStringLiteral("Cancel"));
    button->setGeometry(bounds);
    button->setAutoDefault(true);
    button->setDefault(true);
    button->setFocus();
    return button;
}

void SetBarRange(QProgressBar& bar, int64_t maximum) {
    bar.setRange(0, std::max(1, ClampToInt(maximum)));
    bar.setValue(0);
}

void StepBy(QProgressBar& bar, int amount) {
    // A bar after reset() holds minimum - 1, so stepping starts from the minimum instead. The sum
    // is taken in 64 bits so a large amount cannot overflow before it is capped at the maximum.
    const int from = std::max(bar.value(), bar.minimum());
    bar.setValue(std::min<int64_t>(int64_t(from) + amount, bar.maximum()));
}

void SetBarColour(QProgressBar& bar, const QColor& colour) {
    QPalette palette = bar.palette();
    // Setting all three colour groups keeps the colour when the window is inactive or disabled.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::Highlight, colour);
    bar.setPalette(palette);
}

QColor BarColour(const QProgressBar& bar) {
    return bar.palette().color(QPalette::Active, QPalette::Highlight);
}

QString SpritesCaption(int64_t current, int64_t total) {
    return QStringLiteral("Sprites %1/%2").arg(current).arg(total);
}

QString SpriteBlocksCaption(int64_t current, int64_t total) {
    return QStringLiteral("Sprite Blocks %1/%2").arg(current).arg(total);
}

QString TotalSpritesCaption(int64_t total) {
    return QStringLiteral("Total Sprites: %1").arg(total);
}

}  // namespace tessaron
