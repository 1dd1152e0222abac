/*
 * Builds and runs the viewer. RunViewer makes the application object and sets its name, version
 * and icon, then loads the user's settings. It creates both windows through CreateViewerWindows,
 * shows the main window, and queues the command-line archive through OpenWhenRunning before
 * entering the event loop. The dialogs and settings objects are declared before the windows in the
 * same scope, so they are destroyed after them.
 */
#include "gui/mainwindow/viewer.h"

#include <cstdio>
#include <exception>
#include <iostream>

#include <QFileInfo>

#include "gui/mainwindow/app_icon.h"

namespace tessaron {

TViewerWindows CreateViewerWindows(Dialogs& dialogs, ViewerSettings& settings) {
    TViewerWindows windows;
    windows.Form1 = CreateForm<TForm1>(dialogs, settings);
    windows.Form3 = CreateForm<TForm3>();
    // Form3 is handed over as a raw pointer while TViewerWindows keeps owning it, so the main
    // window may use it only while the returned struct is alive.
    windows.Form1->SetAboutWindow(windows.Form3.get());
    return windows;
}

std::optional<QString> ArchiveToOpen(const std::vector<std::string>& operands) {
    if (operands.empty()) return std::nullopt;
    // Only the first operand is used. The bytes are decoded with the system locale, and a relative
    // name is resolved against the current directory: "demo.flx" run from /data gives
    // "/data/demo.flx".
    return QFileInfo(QString::fromLocal8Bit(operands.front().c_str())).absoluteFilePath();
}

void OpenWhenRunning(TForm1& form, const QString& path) {
    // The queued connection delays the call until QApplication::exec() starts processing events.
    // The path is copied into the lambda but the form is captured by reference, so the form must
    // still exist then.
    QMetaObject::invokeMethod(
        &form, Guarded([&form, path] { form.OpenChosenFile(path); }), Qt::QueuedConnection);
}

int RunViewer(int& argc, char** argv, const std::vector<std::string>& operands) {
    QtDialogs dialogs;
    // Takes Qt's own options out of the arguments.
    TApplication app(argc, argv, dialogs);
    // Everything after the application object is inside the try, so a std::exception from
    // settings, window creation or the event loop reaches ShowException while app is still alive.
    try {
        QApplication::setApplicationName(QString::fromLatin1(kApplicationTitle));
        QApplication::setApplicationVersion(QString::fromLatin1(kVersion));
        QApplication::setWindowIcon(AppIcon());
        const std::unique_ptr<ViewerSettings> settings = ViewerSettings::ForUser();
        TViewerWindows windows = CreateViewerWindows(dialogs, *settings);
        windows.Form1->show();
        if (const auto archive = ArchiveToOpen(operands)) OpenWhenRunning(*windows.Form1, *archive);
        QApplication::exec();
    } catch (const std::exception& error) {
        // What escapes the entry itself is shown once; the program then ends.
        app.ShowException(QString::fromLocal8Bit(error.what()));
    }
    return 0;
}

}  // namespace tessaron
