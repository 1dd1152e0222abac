// The application entry's windows: the main window first (so it becomes the
// application's main window), then the hidden About window.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "core/shell/version.h"
#include "gui/dialogs/about_window.h"
#include "gui/mainwindow/mainwindow.h"
#include "gui/mainwindow/viewer_settings.h"
#include "gui/platform/form.h"

namespace tessaron {

struct TViewerWindows {
    // Destroyed in reverse: the About window, then the main window.
    FormPtr<TForm1> Form1;
    FormPtr<TForm3> Form3;
};

// `dialogs` and `settings` must outlive the windows.
TViewerWindows CreateViewerWindows(Dialogs& dialogs, ViewerSettings& settings);

// The archive named on the command line (its operands, once Qt has taken
// its own options), as a full path the way the open dialog gives it; none
// when no archive is named.
std::optional<QString> ArchiveToOpen(const std::vector<std::string>& operands);

// Opens `path` as File > Open opens the file chosen in its dialog, as soon
// as the event loop runs (the main window is on the screen by then).
void OpenWhenRunning(TForm1& form, const QString& path);

// Steps 1 to 7 of the entry: the application object (which takes Qt's own
// options out of the arguments), its title, the two windows and the message
// loop, with the archive among `operands` (the viewer's own arguments, read
// before) opened.  Returns the exit code.
int RunViewer(int& argc, char** argv, const std::vector<std::string>& operands);

}  // namespace tessaron
