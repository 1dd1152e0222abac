// TExportDlg, the progress dialog of "Export Block": one group box with the
// frame count, one bar and Cancel.  While it exists the main window is
// disabled; Cancel, Escape and the close box ask the run to stop.
#pragma once

#include "gui/dialogs/work_window.h"

class QGroupBox;
class QProgressBar;
class QPushButton;

namespace tessaron {

class TExportDlg : public TWorkWindow {
public:
    // `mainWindow` is disabled while the dialog exists and is the window the
    // dialog centres itself on.
    explicit TExportDlg(QWidget& mainWindow);
    ~TExportDlg() override;

    // --- Components, in declaration order ------------------------------------
    QGroupBox* GroupBox1;
    QProgressBar* PBarSpr;
    QPushButton* Cancel;
};

}  // namespace tessaron
