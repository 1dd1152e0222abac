#include "gui/dialogs/work_window.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>

namespace tessaron {

TWorkWindow::TWorkWindow(QWidget* mainWindow, TCloseWish closeWish, Qt::WindowFlags flags)
    : TFormOf<QWidget>(nullptr, flags), mainWindow_(mainWindow ? mainWindow->window() : nullptr),
      closeWish_(closeWish) {
    setAttribute(Qt::WA_QuitOnClose, false);
    if (mainWindow_ == this) mainWindow_ = nullptr;
    if (mainWindow_) mainWindow_->installEventFilter(this);
}

TWorkWindow::~TWorkWindow() {
    if (mainWindow_) mainWindow_->removeEventFilter(this);
}

void TWorkWindow::CentreOnMainWindow() {
    if (mainWindow_) CentreOn(*this, *mainWindow_);
}

void TWorkWindow::SetCancelButton(QPushButton* button) { cancelButton_ = button; }

void TWorkWindow::FormCreate() { EnableMainWindow(false); }

void TWorkWindow::FormDestroy() { EnableMainWindow(true); }

void TWorkWindow::FormClose(TCloseAction& action) {
    switch (closeWish_) {
    case TCloseWish::Refuse:
        action = TCloseAction::caNone;
        return;
    case TCloseWish::CancelAndStay:
        action = TCloseAction::caNone;
        FCancel = true;
        return;
    case TCloseWish::CancelAndRelease:
        // Hidden, not destroyed: the work destroys the window when it ends.
        FCancel = true;
        EnableMainWindow(true);
        return;
    }
}

void TWorkWindow::keyPressEvent(QKeyEvent* event) {
    // Reached only when no button took the key.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (event->key() == Qt::Key_Escape || enter) {
        if (cancelButton_ && cancelButton_->isEnabled()) {
            cancelButton_->click();
        } else if (event->key() == Qt::Key_Escape && closeWish_ != TCloseWish::Refuse) {
            close();
        }
        return;
    }
    TFormOf<QWidget>::keyPressEvent(event);
}

// The window manager activates the main window when it is clicked, disabled
// or not; the keys would then go to a window that takes none.  The work
// window takes the activation back, as a modal dialog would.
bool TWorkWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == mainWindow_ && event->type() == QEvent::WindowActivate && isVisible() &&
        !mainWindow_->isEnabled()) {
        QTimer::singleShot(0, this, [this] {
            if (!isVisible()) return;
            raise();
            activateWindow();
        });
    }
    return TFormOf<QWidget>::eventFilter(watched, event);
}

void TWorkWindow::EnableMainWindow(bool enabled) {
    if (mainWindow_) mainWindow_->setEnabled(enabled);
}

}  // namespace tessaron
