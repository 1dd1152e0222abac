/*
 * Sets up and runs the viewer. RunViewer creates the application object first, so
 * QApplication::arguments no longer holds Qt's own options. It then checks the command line,
 * builds the two windows, queues the opening of the archive and runs the message loop until it
 * ends.
 */
#include "viewer.h"

#include <cstdio>
#include <exception>

#include <QFileInfo>

#include "app_icon.h"

namespace tessaron {

TViewerWindows CreateViewerWindows(Dialogs& dialogs) {
    TViewerWindows windows;
    windows.Form1 = CreateForm<TForm1>(dialogs);
    windows.Form3 = CreateForm<TForm3>();
    // The main window keeps a plain pointer to the About window; the returned struct owns both.
    windows.Form1->Form3 = windows.Form3.get();
    return windows;
}

TCommandLine ParseCommandLine(const QStringList& arguments) {
    TCommandLine line;
    // More than the program name and one operand makes the line invalid; with exactly one operand,
    // its path is made absolute.
    if (arguments.size() > 2) line.Valid = false;
    else if (arguments.size() == 2) line.Archive = QFileInfo(arguments[1]).absoluteFilePath();
    return line;
}

void OpenWhenRunning(TForm1& form, const QString& path) {
    // The call is queued, so the archive opens only once exec has started the loop with the window
    // shown.
    QMetaObject::invokeMethod(
        &form, Guarded([&form, path] { form.OpenChosenFile(path); }), Qt::QueuedConnection);
}

int RunViewer(int& argc, char** argv) {
    QtDialogs dialogs;
    TApplication app(argc, argv, dialogs);
    const TCommandLine commandLine = ParseCommandLine(QApplication::arguments());
    if (!commandLine.Valid) {
        std::fprintf(stderr, "%s\n", kUsage);
        return 2;
    }
    try {
        QApplication::setApplicationName(QString::fromLatin1(kApplicationTitle));
        QApplication::setWindowIcon(AppIcon());
        TViewerWindows windows = CreateViewerWindows(dialogs);
        windows.Form1->show();
        if (commandLine.Archive) OpenWhenRunning(*windows.Form1, *commandLine.Archive);
        QApplication::exec();
    } catch (const std::exception& error) {
        // What escapes the entry itself is shown once; the program then ends.
        app.ShowException(QString::fromLocal8Bit(error.what()));
    }
    return 0;
}

}  // namespace tessaron
