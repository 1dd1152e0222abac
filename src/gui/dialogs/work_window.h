// The base of the windows that stand over the main window while a piece of
// work runs (loading an archive, exporting, importing): the main window is
// disabled from the window's creation to its destruction, the window is
// centred on it, a click on the disabled main window brings the window back
// to the front with the keyboard, and closing it or pressing Escape asks
// the work to stop.
#pragma once

#include <QPointer>
#include <QWidget>

#include "gui/platform/form.h"

class QKeyEvent;
class QPushButton;

namespace tessaron {

// What the user's wish to close the window (close box, system menu) does.
enum class TCloseWish {
    Refuse,           // nothing: the work cannot be stopped (loading)
    CancelAndStay,    // FCancel is set; the window stays until the work ends
    CancelAndRelease, // FCancel is set; the window hides and the main window is enabled at once
};

class TWorkWindow : public TFormOf<QWidget> {
public:
    ~TWorkWindow() override;

    // The main window this window disables while it exists.
    QWidget* MainWindow() const { return mainWindow_; }

    // A stop was requested: Cancel, Escape, or the close box.
    bool FCancel = false;

protected:
    // `mainWindow` may be null (no main window yet): then nothing is disabled.
    TWorkWindow(QWidget* mainWindow, TCloseWish closeWish, Qt::WindowFlags flags = Qt::Widget);

    // Moves the window to the middle of the main window; called by the
    // subclass once its size is known.
    void CentreOnMainWindow();
    // The button that Escape presses, and Enter when no button has the focus.
    void SetCancelButton(QPushButton* button);

    void FormCreate() override;
    void FormClose(TCloseAction& action) override;
    void FormDestroy() override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void EnableMainWindow(bool enabled);

    QPointer<QWidget> mainWindow_;
    QPointer<QPushButton> cancelButton_;
    TCloseWish closeWish_;
};

}  // namespace tessaron
