#include "gui/mainwindow/viewer.h"

#include <cstdio>
#include <exception>
#include <iostream>

#include <QFileInfo>

#include "core/shell/command_line_parser.h"
#include "gui/mainwindow/app_icon.h"

namespace tessaron {

TViewerWindows CreateViewerWindows(Dialogs& dialogs) {
    TViewerWindows windows;
    windows.Form1 = CreateForm<TForm1>(dialogs);
    windows.Form3 = CreateForm<TForm3>();
    windows.Form1->SetAboutWindow(windows.Form3.get());
    return windows;
}

namespace {

program::CommandLine ViewerCommandLine() {
    program::CommandLine line("tessaron-explorer", {"[OPTION]... [ARCHIVE]"},
                              "Views the blocks and frames of an FLX sprite archive in the game's palette, "
                              "exports them as 8-bit BMP or PNG files or as GIF animations (one per block), and "
                              "imports edited frames into a copy of the archive (File > Import Frames...). Qt's own "
                              "options, such as -platform or -style, are taken too.");
    line.Operand("ARCHIVE", "The FLX archive to open");
    line.Section("Examples", "  tessaron-explorer shapes.flx\n      Opens shapes.flx.");
    return line;
}

}  // namespace

std::optional<QString> ArchiveToOpen(const std::vector<std::string>& operands) {
    if (operands.empty()) return std::nullopt;
    return QFileInfo(QString::fromLocal8Bit(operands.front().c_str())).absoluteFilePath();
}

void OpenWhenRunning(TForm1& form, const QString& path) {
    QMetaObject::invokeMethod(
        &form, Guarded([&form, path] { form.OpenChosenFile(path); }), Qt::QueuedConnection);
}

int RunViewer(int& argc, char** argv) {
    const program::CommandLine line = ViewerCommandLine();
    if (const auto status = line.AnswerHelpOrVersion(argc, argv, std::cout)) return *status;
    QtDialogs dialogs;
    // Takes Qt's own options out of the arguments.
    TApplication app(argc, argv, dialogs);
    const auto parsed = line.Parse(argc, argv, std::cout, std::cerr);
    if (parsed.Exit) return *parsed.Exit;
    // At most one operand: the archive to open.
    if (parsed.Operands.size() > 1)
        return line.UsageError(std::cerr, "unexpected argument '" + parsed.Operands[1] + "'");
    try {
        QApplication::setApplicationName(QString::fromLatin1(kApplicationTitle));
        QApplication::setApplicationVersion(QString::fromLatin1(kVersion));
        QApplication::setWindowIcon(AppIcon());
        TViewerWindows windows = CreateViewerWindows(dialogs);
        windows.Form1->show();
        if (const auto archive = ArchiveToOpen(parsed.Operands)) OpenWhenRunning(*windows.Form1, *archive);
        QApplication::exec();
    } catch (const std::exception& error) {
        // What escapes the entry itself is shown once; the program then ends.
        app.ShowException(QString::fromLocal8Bit(error.what()));
    }
    return 0;
}

}  // namespace tessaron
