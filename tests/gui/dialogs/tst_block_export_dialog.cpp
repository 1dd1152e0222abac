// TExportDlg: its layout and Cancel, how it disables and enables the main window, and
// the bar and caption helpers both progress dialogs use.
#include <QGroupBox>
#include <QProgressBar>
#include <QPushButton>

#include "gui/dialogs/block_export_dialog.h"
#include "gui/dialogs/progress_window.h"
#include "gui/platform/gui_test_main.h"

using namespace tessaron;

// The tests build TExportDlg over one shown main window that all of them share, and check its
// fixed layout, its centring and that Cancel sets FCancel. The lifetime tests tie the main
// window's enabled state to the dialog: it is disabled once CreateForm returns and enabled again
// when the form pointer is destroyed or the dialog is closed. The last two tests use the shared
// helpers without a dialog: SetBarRange, StepBy and SetBarColour on a bare QProgressBar, and the
// caption builders through a data table.
class ExportDlgTest : public QObject {
    Q_OBJECT

    QWidget mainWindow_;

private slots:
    void initTestCase() {
        mainWindow_.setGeometry(31, 17, 551, 375);
        mainWindow_.show();
        // The centring test reads frameGeometry, so the window must be placed and exposed before
        // any test runs.
        QVERIFY(QTest::qWaitForWindowExposed(&mainWindow_));
    }

    void layout() {
        auto dlg = CreateForm<TExportDlg>(mainWindow_);
        QCOMPARE(dlg->windowTitle(), QString("Exporting..."));
        QCOMPARE(dlg->size(), QSize(240, 95));
        // Equal minimum and maximum sizes leave the user nothing to resize.
        QCOMPARE(dlg->minimumSize(), dlg->maximumSize());  // fixed border
        QVERIFY(!(dlg->windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(dlg->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(dlg->windowFlags() & Qt::WindowCloseButtonHint);
        QCOMPARE(dlg->GroupBox1->title(), QString("Sprites 9999/9999"));
        QCOMPARE(dlg->GroupBox1->geometry(), QRect(10, 10, 220, 40));
        QCOMPARE(dlg->PBarSpr->parentWidget(), dlg->GroupBox1);
        QCOMPARE(dlg->PBarSpr->geometry(), QRect(10, 13, 200, 20));
        QCOMPARE(dlg->PBarSpr->minimum(), 0);
        QCOMPARE(dlg->PBarSpr->maximum(), 100);
        QCOMPARE(dlg->PBarSpr->value(), 0);
        QVERIFY(!dlg->PBarSpr->isTextVisible());
        QCOMPARE(dlg->Cancel->text(), QString("&Cancel"));
        QCOMPARE(dlg->Cancel->geometry(), QRect(83, 62, 75, 25));
        // FCancel starts false, and only the click sets it here.
        QVERIFY(!dlg->FCancel);
        dlg->Cancel->click();
        QVERIFY(dlg->FCancel);
    }

    void centredOnTheMainWindow() {
        auto dlg = CreateForm<TExportDlg>(mainWindow_);
        const QRect m = mainWindow_.frameGeometry();
        const QRect d = dlg->frameGeometry();
        // The expected top halves each height with integer division, so a dialog centred with
        // other rounding is off by one and fails.
        QCOMPARE(d.top(), m.top() + m.height() / 2 - d.height() / 2);
        QCOMPARE(d.left(), m.left() + m.width() / 2 - d.width() / 2);
    }

    void mainWindowDisabledWhileTheDialogExists() {
        {
            auto dlg = CreateForm<TExportDlg>(mainWindow_);
            // ExistingWindow finds the live dialog by its type and gives nullptr once it is gone.
            QCOMPARE(ExistingWindow<TExportDlg>(), dlg.get());
            QVERIFY(!mainWindow_.isEnabled());
            dlg->show();
            QVERIFY(dlg->isEnabled());  // not a child of the disabled window
        }
        // Leaving the scope deletes the dialog through its form pointer, and that is what enables
        // the main window again.
        QVERIFY(mainWindow_.isEnabled());
        QCOMPARE(ExistingWindow<TExportDlg>(), nullptr);
    }

    void closingAsksToStopAndEnablesTheMainWindow() {
        auto dlg = CreateForm<TExportDlg>(mainWindow_);
        dlg->show();
        // The close is accepted: it sets FCancel, hides the dialog and enables the main window,
        // but the object stays alive.
        QVERIFY(dlg->close());
        QVERIFY(dlg->FCancel);
        QVERIFY(!dlg->isVisible());
        QVERIFY(mainWindow_.isEnabled());
        QCOMPARE(ExistingWindow<TExportDlg>(), dlg.get());  // hidden, not destroyed
    }

    void barRangeStepAndColour() {
        QProgressBar bar;
        SetBarRange(bar, 3);
        QCOMPARE(bar.maximum(), 3);
        QCOMPARE(bar.value(), 0);
        // Five steps of 1 on a range of 3 stop at 3, not 5.
        for (int i = 0; i < 5; ++i) StepBy(bar, 1);
        QCOMPARE(bar.value(), 3);  // stops at the end
        SetBarRange(bar, 2);
        QCOMPARE(bar.value(), 0);  // starts empty again
        // An empty range stays a bar (Qt would show 0..0 as a busy indicator).
        SetBarRange(bar, 0);
        QVERIFY(bar.maximum() > bar.minimum());
        QCOMPARE(bar.value(), 0);
        // A range of 2^40 does not fit in an int, so the maximum is clamped to INT_MAX.
        SetBarRange(bar, int64_t(1) << 40);
        QCOMPARE(bar.maximum(), std::numeric_limits<int>::max());
        SetBarColour(bar, kFrameBarColour);
        QCOMPARE(BarColour(bar), QColor(128, 0, 0));
        // The Inactive group is checked too, so the colour also holds while the dialog is not the
        // active window.
        QCOMPARE(bar.palette().color(QPalette::Inactive, QPalette::Highlight), QColor(128, 0, 0));
    }

    void captionsShowCountsInFull_data() {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("expected");
        QTest::newRow("sprites") << SpritesCaption(1, 2) << "Sprites 1/2";
        QTest::newRow("sprites wide") << SpritesCaption(65535, 65535) << "Sprites 65535/65535";
        QTest::newRow("blocks") << SpriteBlocksCaption(3, 3) << "Sprite Blocks 3/3";
        // 4000000000 is above the 32-bit signed range, so the count must reach the caption without
        // being truncated.
        QTest::newRow("blocks wide") << SpriteBlocksCaption(123456, 4000000000) << "Sprite Blocks 123456/4000000000";
        QTest::newRow("total") << TotalSpritesCaption(5) << "Total Sprites: 5";
        QTest::newRow("total wide") << TotalSpritesCaption(1234567) << "Total Sprites: 1234567";
    }
    void captionsShowCountsInFull() {
        QFETCH(QString, caption);
        QFETCH(QString, expected);
        QCOMPARE(caption, expected);
    }
};

TESSARON_GUI_TEST_MAIN(ExportDlgTest)
#include "tst_block_export_dialog.moc"
