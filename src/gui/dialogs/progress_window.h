// What the progress dialogs share: the window's frame and placement, the
// bars, the pace of their repaints, their end, and the caption texts the
// runs show in them.
#pragma once

#include <cstdint>

#include <QApplication>
#include <QColor>
#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "gui/platform/form.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QRect;

namespace tessaron {

// Bar colours of the runs: the frame bar dark red, the block bar red.
inline const QColor kFrameBarColour{128, 0, 0};
inline const QColor kBlockBarColour{255, 0, 0};

// A fixed dialog frame of the given client size with the close box as its
// only title-bar button, the caption "Exporting...", the button-face
// background and the main window's font.  The window has no Qt parent: disabling the main window must
// not disable it.
void SetUpProgressWindow(QWidget& window, const QWidget& mainWindow, int clientWidth, int clientHeight);

// Lets a static text that has grown past its designed width show all of
// it: the text keeps its right edge and widens to the left (never past the
// left margin of the window's group boxes).  It never gets narrower than
// `designedWidth`.
void FitToCaption(QLabel& label, int designedWidth);

// Keeps the progress window above `mainWindow` on desktops that stack
// windows, without making it a child that would be disabled with it.
void StayAbove(QWidget& window, QWidget& mainWindow);

// A smooth bar without text, range 0 to 100, position 0, at `bounds`
// inside `parent`.
QProgressBar* MakeProgressBar(QWidget* parent, const QRect& bounds);

// The "&Cancel" button of a progress window at `bounds`: the default
// button, with the focus, so that Enter and Space press it at once.
QPushButton* MakeCancelButton(QWidget* parent, const QRect& bounds);

// Range 0 to `maximum`, position 0.  A range of 0 to 0 would turn Qt's bar
// into a busy indicator; it is shown as an empty bar instead.
void SetBarRange(QProgressBar& bar, int64_t maximum);
// Moves the bar on by `amount`, stopping at the end of its range.
void StepBy(QProgressBar& bar, int amount);
// The colour of the filled part.
void SetBarColour(QProgressBar& bar, const QColor& colour);
QColor BarColour(const QProgressBar& bar);

// Lets a run's progress dialog repaint at most every kRepaintIntervalMs.
// The captions and bars still change for every step and the pending
// messages are still processed for every step, so the buttons and the close
// box answer as before; but painting the dialog for each of thousands of
// small frames cost ten times as much as exporting them.
class RepaintPacer {
public:
    static constexpr qint64 kRepaintIntervalMs = 20;

    explicit RepaintPacer(QWidget& dialog) : dialog_(&dialog) {}

    // Before the run lets the message loop run: repaints are let through
    // when the last one is long enough ago (and the first time).
    void Pace() {
        const bool due = !timer_.isValid() || timer_.elapsed() >= kRepaintIntervalMs;
        if (due) timer_.start();
        Allow(due);
    }
    // While the run waits (paused), every repaint goes through.
    void Allow(bool repaints = true) {
        if (dialog_ && dialog_->updatesEnabled() != repaints) dialog_->setUpdatesEnabled(repaints);
    }

private:
    QPointer<QWidget> dialog_;
    QElapsedTimer timer_;
};

// Destroys the run's progress dialog, which enables the main window again,
// and gives the keyboard back to the main window if the dialog had it.
template <class Dialog>
void EndRun(FormPtr<Dialog>& dlg, QWidget& mainWindow) {
    const bool dialogActive = QApplication::activeWindow() == dlg.get();
    dlg.reset();
    if (dialogActive) mainWindow.activateWindow();
}

// The captions of a run.  Counts are shown in full however many digits
// they have.
QString SpritesCaption(int64_t current, int64_t total);       // "Sprites 3/12"
QString SpriteBlocksCaption(int64_t current, int64_t total);  // "Sprite Blocks 1/57"
QString TotalSpritesCaption(int64_t total);                   // "Total Sprites: 40"

}  // namespace tessaron
