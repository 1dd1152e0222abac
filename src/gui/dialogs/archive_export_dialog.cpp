/*
 * Builds the Export All progress window over the main window: two group boxes with one bar each, a
 * label for the running total, and Pause and Cancel buttons. The run reads FPaused and FCancel,
 * which the buttons flip and set. It sets the total through SetTotalCaption, which refits the
 * label only when the caption's length changes.
 */
#include "gui/dialogs/archive_export_dialog.h"

#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "gui/dialogs/progress_window.h"

namespace tessaron {

TExportDlg2::TExportDlg2(QWidget& mainWindow) : TWorkWindow(&mainWindow, TCloseWish::CancelAndRelease) {
    setObjectName(QStringLiteral("ExportDlg2"));
    SetUpProgressWindow(*this, mainWindow, 240, 140);

    GroupBox1 = new QGroupBox(QStringLiteral("Sprites 9999/9999"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(10, 8, 220, 40);
    GroupBox2 = new QGroupBox(QStringLiteral("Sprite Blocks 9999/9999"), this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    GroupBox2->setGeometry(10, 64, 220, 40);

    Cancel = MakeCancelButton(this, QRect(120, 112, 75, 25));
    SetCancelButton(Cancel);
    Pause = new QPushButton(QStringLiteral("&Pause"), this);
    Pause->setObjectName(QStringLiteral("Pause"));
    Pause->setGeometry(45, 112, 75, 25);
    Pause->setAutoDefault(true);

    StaticText1 = new QLabel(QStringLiteral("Total Sprites: 99999"), this);
    StaticText1->setObjectName(QStringLiteral("StaticText1"));
    // The label starts at its designed width with its right edge at 136 + 99 = 235. FitToCaption
    // then widens it to the left if the text needs more room.
    StaticText1->setGeometry(136, 52, kStaticText1Width, 17);
    FitToCaption(*StaticText1, kStaticText1Width);

    PBarSpr = MakeProgressBar(GroupBox1, QRect(10, 13, 200, 20));
    PBarSpr->setObjectName(QStringLiteral("PBarSpr"));
    PBarSB = MakeProgressBar(GroupBox2, QRect(10, 13, 200, 20));
    PBarSB->setObjectName(QStringLiteral("PBarSB"));

    // Tab order: Cancel, then Pause (the group boxes and the text take no
    // focus).
    setTabOrder(Cancel, Pause);
    Cancel->setFocus();

    // PauseClick only flips FPaused and the title; holding the work back is up to the run that
    // reads the flag.
    connect(Pause, &QPushButton::clicked, this, [this] { PauseClick(); });
    connect(Cancel, &QPushButton::clicked, this, [this] { CancelClick(); });

    StayAbove(*this, mainWindow);
    CentreOnMainWindow();
}

TExportDlg2::~TExportDlg2() = default;

void TExportDlg2::PauseClick() {
    FPaused = !FPaused;
    setWindowTitle(FPaused ? QStringLiteral("Exporting... (Paused)") : QStringLiteral("Exporting..."));
}

void TExportDlg2::CancelClick() { FCancel = true; }

void TExportDlg2::SetTotalCaption(const QString& caption) {
    StaticText1->setText(caption);
    // Since fittedLength_ starts at -1, the first call always fits. After that, "Total Sprites:
    // 99" to "Total Sprites: 98" keeps the fit, while "Total Sprites: 100" (18 characters instead
    // of 17) refits.
    if (caption.size() == fittedLength_) return;
    FitToCaption(*StaticText1, kStaticText1Width);
    fittedLength_ = caption.size();
}

}  // namespace tessaron
