// The application entry's windows: the main window first (so it becomes the
// application's main window), then the hidden About window.
#pragma once

#include <optional>

#include <QStringList>

#include "about.h"
#include "form.h"
#include "mainwindow.h"

namespace tessaron {

inline constexpr const char* kApplicationTitle = "Tessaron Explorer v1.1";

struct TViewerWindows {
    // Destroyed in reverse: the About window, then the main window.
    FormPtr<TForm1> Form1;
    FormPtr<TForm3> Form3;
};

TViewerWindows CreateViewerWindows(Dialogs& dialogs);

// What the command line asks for once Qt has taken its own options: the
// program's name, then at most one archive to open.
struct TCommandLine {
    bool Valid = true;              // false: more than one argument
    std::optional<QString> Archive; // the archive's full path, as the open dialog gives it
};
TCommandLine ParseCommandLine(const QStringList& arguments);
inline constexpr const char* kUsage = "usage: tessaron-explorer [ARCHIVE]";

// Opens `path` as File > Open opens the file chosen in its dialog, as soon
// as the event loop runs (the main window is on the screen by then).
void OpenWhenRunning(TForm1& form, const QString& path);

// Steps 1 to 7 of the entry: the application object, its title, the two
// windows and the message loop; with an archive named on the command line,
// that archive opened.  Returns the exit code: 2 for a wrong command line.
int RunViewer(int& argc, char** argv);

}  // namespace tessaron
