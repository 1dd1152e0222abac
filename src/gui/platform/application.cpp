/*
 * Reports exceptions that escape event handling instead of letting them end the program. notify
 * catches what a handler throws and passes its message to ShowException, which queues it and shows
 * the queue one box at a time through the dialogs. RunHandler catches the same way for code run
 * outside notify, and ReportExceptionLater posts a report that runs once the current event is
 * done. event marks the application as quitting only while the Quit event is handled.
 */
#include "gui/platform/application.h"

#include <QCoreApplication>
#include <QScopedValueRollback>

namespace tessaron {

TApplication::TApplication(int& argc, char** argv, Dialogs& dialogs)
    : QApplication(argc, argv), dialogs_(&dialogs) {}

TApplication* TApplication::Instance() {
    return dynamic_cast<TApplication*>(QCoreApplication::instance());
}

void TApplication::RegisterForm(QWidget* form) {
    // Only the first form is kept; once it is deleted, the QPointer reads null and the next form
    // registered takes its place.
    if (mainForm_.isNull()) mainForm_ = form;
}

void TApplication::ShowException(const QString& message) {
    waitingReports_.append(message);
    if (reporting_) return;  // the outer report shows it once its box is closed
    reporting_ = true;
    while (!waitingReports_.isEmpty()) {
        const QString next = waitingReports_.takeFirst();
        try {
            dialogs_->ShowMessage(activeWindow() ? activeWindow() : mainForm_.data(),
                                  MessageKind::Error, next);
        } catch (...) {
            // A report that cannot be shown must not take the program down.
        }
    }
    reporting_ = false;
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ShowException(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        ShowException(QStringLiteral("Unknown exception"));
    }
    return false;
}

bool TApplication::event(QEvent* event) {
    if (event->type() != QEvent::Quit) return QApplication::event(event);
    // The rollback restores the flag when the handler returns or throws.
    const QScopedValueRollback<bool> quitting(quitting_, true);
    return QApplication::event(event);
}

void ProcessPendingMessages() { QCoreApplication::processEvents(); }

void RunHandler(const std::function<void()>& handler) {
    QString message;
    try {
        handler();
        return;
    } catch (const std::exception& error) {
        message = QString::fromLocal8Bit(error.what());
    } catch (...) {
        message = QStringLiteral("Unknown exception");
    }
    if (TApplication* app = TApplication::Instance()) app->ShowException(message);
}

void ReportExceptionLater(const QString& message) {
    TApplication* app = TApplication::Instance();
    if (!app) return;
    QMetaObject::invokeMethod(app, [app, message] { app->ShowException(message); }, Qt::QueuedConnection);
}

}  // namespace tessaron
