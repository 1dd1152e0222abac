/*
 * Builds the Import Frames progress window: a group box with a dark red file bar, and Cancel. The
 * run reports its state through ShowProgress or ShowWaiting, which both rewrite the group box
 * title. The window is built with CancelAndStay, so the close box only sets FCancel and the window
 * stays up.
 */
#include "gui/dialogs/import_progress_dialog.h"

#include <algorithm>

#include <QGroupBox>
#include <QProgressBar>
#include <QPushButton>

#include "gui/dialogs/progress_window.h"

namespace tessaron {

// The close box asks the run to stop, as Cancel does; the dialog stays until
// the run has ended.
TImportDlg::TImportDlg(QWidget& mainWindow) : TWorkWindow(&mainWindow, TCloseWish::CancelAndStay) {
    setObjectName(QStringLiteral("ImportDlg"));
    SetUpProgressWindow(*this, mainWindow, 240, 95);
    setWindowTitle(QStringLiteral("Importing..."));

    GroupBox1 = new QGroupBox(QStringLiteral("Files"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(10, 10, 220, 40);
    PBarFiles = MakeProgressBar(GroupBox1, QRect(10, 13, 200, 20));
    PBarFiles->setObjectName(QStringLiteral("PBarFiles"));
    SetBarColour(*PBarFiles, kFrameBarColour);

    Cancel = MakeCancelButton(this, QRect(83, 62, 75, 25));
    SetCancelButton(Cancel);
    connect(Cancel, &QPushButton::clicked, this, [this] { FCancel = true; });

    StayAbove(*this, mainWindow);
    CentreOnMainWindow();
}

QString TImportDlg::FilesCaption(size_t done, size_t total) {
    return QStringLiteral("Files %1/%2").arg(done).arg(total);
}

void TImportDlg::ShowWaiting() { GroupBox1->setTitle(kWaitingCaption); }

void TImportDlg::ShowProgress(size_t done, size_t total) {
    // The range is reset only when the total differs, because SetBarRange also moves the bar back
    // to 0. A total of 0 gives the range 0 to 1, an empty bar.
    if (PBarFiles->maximum() != int64_t(total)) SetBarRange(*PBarFiles, int64_t(total));
    // done is capped at the bar's end: with total 12 and done 15, the bar is full while the
    // caption still reads "Files 15/12".
    PBarFiles->setValue(int(std::min<size_t>(done, size_t(PBarFiles->maximum()))));
    GroupBox1->setTitle(FilesCaption(done, total));
}

}  // namespace tessaron
