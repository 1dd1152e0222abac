/*
 * Builds the Export Block progress window: a group box holding one bar, and a Cancel button whose
 * click sets FCancel for the run to read.
 */
#include "gui/dialogs/block_export_dialog.h"

#include <QGroupBox>
#include <QProgressBar>
#include <QPushButton>

#include "gui/dialogs/progress_window.h"

namespace tessaron {

TExportDlg::TExportDlg(QWidget& mainWindow) : TWorkWindow(&mainWindow, TCloseWish::CancelAndRelease) {
    setObjectName(QStringLiteral("ExportDlg"));
    SetUpProgressWindow(*this, mainWindow, 240, 95);

    GroupBox1 = new QGroupBox(QStringLiteral("Sprites 9999/9999"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(10, 10, 220, 40);
    PBarSpr = MakeProgressBar(GroupBox1, QRect(10, 13, 200, 20));
    PBarSpr->setObjectName(QStringLiteral("PBarSpr"));

    // In the 240-wide window, a 75-wide button at x 83 sits almost centred: 83 on its left, 240 -
    // 158 = 82 on its right.
    Cancel = MakeCancelButton(this, QRect(83, 62, 75, 25));
    SetCancelButton(Cancel);
    connect(Cancel, &QPushButton::clicked, this, [this] { FCancel = true; });

    StayAbove(*this, mainWindow);
    CentreOnMainWindow();
}

TExportDlg::~TExportDlg() = default;

}  // namespace tessaron
