// TImportDlg, the progress dialog of File > Import Frames...: the count of
// files read, a bar, and Cancel.  While it exists the main window is
// disabled; Cancel, Escape and the close box ask the run to stop, and the
// run then writes nothing.
#pragma once

#include <cstddef>

#include <QString>

#include "gui/dialogs/work_window.h"

class QGroupBox;
class QProgressBar;
class QPushButton;

namespace tessaron {

class TImportDlg : public TWorkWindow {
public:
    // `mainWindow` is disabled while the dialog exists and is the window the
    // dialog centres itself on.
    explicit TImportDlg(QWidget& mainWindow);

    // --- Components, in declaration order ------------------------------------
    QGroupBox* GroupBox1;
    QProgressBar* PBarFiles;
    QPushButton* Cancel;

    // `done` of `total` files read, in the caption and the bar.
    void ShowProgress(size_t done, size_t total);
    // The new archive's file is held by another program, and the run waits.
    void ShowWaiting();

    static inline const QString kWaitingCaption = QStringLiteral("Waiting for another program");

    // "Files 3/12".
    static QString FilesCaption(size_t done, size_t total);
};

}  // namespace tessaron
