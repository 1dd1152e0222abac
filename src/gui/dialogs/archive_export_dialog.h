// TExportDlg2, the progress dialog of "Export All": the frame count of the
// current block, the block count, the running total, and Pause and Cancel.
// While it exists the main window is disabled; Cancel, Escape and the close
// box ask the run to stop.
#pragma once

#include <QString>

#include "gui/dialogs/work_window.h"

class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace tessaron {

class TExportDlg2 : public TWorkWindow {
public:
    // `mainWindow` is disabled while the dialog exists and is the window the
    // dialog centres itself on.
    explicit TExportDlg2(QWidget& mainWindow);
    ~TExportDlg2() override;

    // --- Components, in declaration order ------------------------------------
    QGroupBox* GroupBox1;
    QGroupBox* GroupBox2;
    QPushButton* Cancel;
    QPushButton* Pause;
    QLabel* StaticText1;
    QProgressBar* PBarSpr;
    QProgressBar* PBarSB;

    bool FPaused = false;  // the run is held until Pause is pressed again

    // Shows `caption` in StaticText1, all of it however long it is.
    void SetTotalCaption(const QString& caption);

    void PauseClick();
    void CancelClick();

private:
    static constexpr int kStaticText1Width = 99;
    // Length of the caption the label was last fitted to: digits are equally
    // wide, so the label needs fitting again only when a count gains a digit
    // (fitting lays the text out, which costs more than the rest of a frame).
    qsizetype fittedLength_ = -1;
};

}  // namespace tessaron
