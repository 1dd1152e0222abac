// The loading window: placement over the main window, no title bar, the
// main window disabled while it exists, every close request refused.
#include <QLabel>

#include "gui/dialogs/loading_window.h"
#include "gui/platform/form.h"
#include "gui/platform/gui_test_main.h"

using namespace tessaron;

namespace {
// MainForm is created first and TForm2 is created after it with no arguments, yet it finds that
// form as MainWindow(), disables it and centres its own frame over it. The data rows place the
// main window at odd sizes, partly off the screen and on the bottom edge, and the expected
// position is never clamped. The lifecycle test checks a hidden, frameless creation, the label's
// styling, a size kept in proportion, close requests refused, and the main window enabled again
// only on destruction, including when an exception unwinds past the form pointer.
class MainForm : public TFormOf<QWidget> {};
}  // namespace

class LoadingTest : public QObject {
    Q_OBJECT

private slots:
    void centredOnTheMainWindow_data() {
        QTest::addColumn<QRect>("mainBounds");
        QTest::newRow("odd height") << QRect(30, 10, 550, 551);
        QTest::newRow("odd width") << QRect(0, 0, 551, 375);
        QTest::newRow("partly off the screen") << QRect(-500, -200, 550, 375);
        QTest::newRow("on the bottom edge") << QRect(100, 700, 550, 375);
    }
    void centredOnTheMainWindow() {
        QFETCH(QRect, mainBounds);
        auto main = CreateForm<MainForm>();
        main->setGeometry(mainBounds);
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));
        auto loading = CreateForm<TForm2>();
        const QRect m = main->frameGeometry();
        const QRect own = loading->frameGeometry();
        QCOMPARE(own.top(), m.top() + m.height() / 2 - own.height() / 2);
        QCOMPARE(own.left(), m.left() + m.width() / 2 - own.width() / 2);
        loading->show();
        // The window is frameless, so showing it adds no frame and does not move its geometry.
        QCOMPARE(loading->frameGeometry(), own);  // no frame appears on showing
    }

    void lifecycleDisablesAndEnablesTheMainWindow() {
        auto main = CreateForm<MainForm>();
        main->show();
        {
            auto loading = CreateForm<TForm2>();
            QCOMPARE(loading->MainWindow(), static_cast<QWidget*>(main.get()));
            QVERIFY(!main->isEnabled());
            QVERIFY(!loading->isVisible());  // created hidden
            QVERIFY(loading->windowFlags().testFlag(Qt::FramelessWindowHint));
            QCOMPARE(loading->windowTitle(), QString());
            QCOMPARE(loading->Panel1->text(), QString("Loading data..."));
            QVERIFY(loading->Panel1->font().bold());
            QCOMPARE(loading->Panel1->font().pixelSize(), 21);
            QCOMPARE(loading->Panel1->frameShadow(), QFrame::Sunken);

            loading->show();
            QVERIFY(QTest::qWaitForWindowExposed(loading.get()));
            // The designed 148 x 48, or larger in the same proportions where
            // the font needs it: the text keeps half a line of room on either
            // side and fits the height.
            QCOMPARE(loading->Panel1->geometry(), loading->rect());
            QVERIFY(loading->width() >= 148);
            QVERIFY(loading->height() >= 48);
            // The cross products keep width:height at 148:48 to within half a unit of 148; the
            // designed 148 x 48 gives 0.
            QVERIFY(qAbs(loading->width() * 48 - loading->height() * 148) <= 148 / 2);
            const QFontMetrics metrics = loading->Panel1->fontMetrics();
            const int room = loading->Panel1->contentsRect().width() - metrics.horizontalAdvance(loading->Panel1->text());
            // Half a line on each side means at least one full line height of spare width.
            QVERIFY2(room >= metrics.height(), qPrintable(QString::number(room)));
            QVERIFY(loading->Panel1->contentsRect().height() >= metrics.height());
            for (int attempt = 0; attempt < 3; ++attempt) QVERIFY(!loading->close());
            QVERIFY(loading->isVisible());
            QVERIFY(!main->isEnabled());
            // Hiding does not release the main window; only destroying the form does.
            loading->hide();
            QVERIFY(!main->isEnabled());
        }
        QVERIFY(main->isEnabled());
    }

    void failingCreationStillEnablesTheMainWindow() {
        auto main = CreateForm<MainForm>();
        try {
            auto loading = CreateForm<TForm2>();
            // The throw unwinds through the form pointer, whose deletion must still enable the
            // main window.
            throw std::runtime_error("indexing failed");
        } catch (const std::runtime_error&) {
        }
        QVERIFY(main->isEnabled());
    }
};

TESSARON_GUI_TEST_MAIN(LoadingTest)
#include "tst_loading_window.moc"
