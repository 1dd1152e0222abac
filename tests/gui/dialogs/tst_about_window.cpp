// The About window: layout, texts, colours, tab order, the figure with its
// transparent colour, and its modal showing.
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "gui/dialogs/about_window.h"
#include "gui/platform/gui_test_main.h"

using namespace tessaron;

// Qt Test runs each private slot as one test; a slot with a matching _data slot runs once for each
// row that slot adds.
class AboutTest : public QObject {
    Q_OBJECT

private slots:
    // The window is created modal but hidden, and its title bar offers a close button but neither
    // minimise nor maximise.
    void window() {
        auto about = CreateForm<TForm3>();
        QCOMPARE(about->windowTitle(), QString("About Tessaron Explorer"));
        QCOMPARE(about->size(), QSize(450, 300));
        QVERIFY(about->isModal());
        QVERIFY(!about->isVisible());
        const Qt::WindowFlags flags = about->windowFlags();
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    }

    // The last rows list StaticText11 before StaticText10, matching their top-to-bottom order (y
    // 214, then 240).
    void staticTexts_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("bounds");
        QTest::addColumn<QString>("text");  // empty: ours to choose, only checked non-empty
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<int>("pixels");
        // Rows 4 to 11 take their colour from the default palette, so they follow the platform
        // theme rather than a fixed colour.
        const QColor windowText = QPalette().color(QPalette::WindowText);
        QTest::newRow("1") << "StaticText1" << QRect(127, 9, 197, 28) << "Tessaron Explorer v1.1" << QColor(Qt::red) << 19;
        QTest::newRow("2") << "StaticText2" << QRect(193, 32, 64, 17) << "Special build" << QColor(0, 0, 128) << 11;
        QTest::newRow("3") << "StaticText3" << QRect(85, 64, 281, 20) << "" << QColor(Qt::black) << 13;
        QTest::newRow("4") << "StaticText4" << QRect(66, 104, 320, 17) << "" << windowText << 11;
        QTest::newRow("5") << "StaticText5" << QRect(78, 120, 295, 17) << "" << windowText << 11;
        QTest::newRow("6") << "StaticText6" << QRect(11, 152, 429, 17) << "" << windowText << 11;
        QTest::newRow("7") << "StaticText7" << QRect(178, 171, 94, 17) << "" << windowText << 11;
        QTest::newRow("8") << "StaticText8" << QRect(187, 191, 76, 17) << "" << windowText << 11;
        QTest::newRow("11") << "StaticText11" << QRect(153, 214, 144, 17) << "" << windowText << 11;
        QTest::newRow("10") << "StaticText10" << QRect(108, 240, 234, 17) << "" << windowText << 11;
    }
    void staticTexts() {
        QFETCH(QString, name);
        QFETCH(QRect, bounds);
        QFETCH(QString, text);
        QFETCH(QColor, colour);
        QFETCH(int, pixels);
        auto about = CreateForm<TForm3>();
        auto* label = about->findChild<QLabel*>(name);
        QVERIFY(label);
        // The designed box, or larger about the same centre when the font
        // needs it for the whole text.
        const QRect got = label->geometry();
        // A label may be larger than its designed box, but never smaller.
        QVERIFY(got.width() >= bounds.width());
        QVERIFY(got.height() >= bounds.height());
        // QRect centres are rounded integers, so a box that grows by an odd width cannot keep its
        // centre exactly; e.g. StaticText1 at x 127, width 197 has centre x (127+323)/2 = 225.
        QVERIFY(qAbs(got.center().x() - bounds.center().x()) <= 1);
        QVERIFY(qAbs(got.center().y() - bounds.center().y()) <= 1);
        // A row with empty text accepts any wording, as long as the label is not blank.
        if (text.isEmpty()) QVERIFY(!label->text().isEmpty());
        else QCOMPARE(label->text(), text);
        QCOMPARE(label->palette().color(QPalette::WindowText), colour);
        QCOMPARE(label->font().pixelSize(), pixels);
        QVERIFY(!label->font().italic());
        QVERIFY(!label->font().bold());
        QVERIFY(label->alignment() & Qt::AlignHCenter);
        // The whole text fits its box, its descenders too.
        QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= got.width() - 2 * label->frameWidth(),
                 qPrintable(label->text()));
        // sizeHint includes the label's margins and frame, so this checks the whole box and not
        // only the glyphs.
        QVERIFY2(label->sizeHint().height() <= got.height(), qPrintable(label->text()));
        QVERIFY(label->fontMetrics().height() <= label->contentsRect().height());
        // Comparing two bools makes the check fail both when StaticText10 lacks its sunken frame
        // and when any other label has one.
        QCOMPARE(label->frameShadow() == QFrame::Sunken, name == "StaticText10");
    }

    // StaticText3 is one of the rows whose wording the table leaves open; it must still credit the
    // project's authors.
    void ourOwnCredits() {
        auto about = CreateForm<TForm3>();
        QVERIFY(about->StaticText3->text().contains("Tessaron Explorer authors"));
    }

    void enjoyButtonIsTheDefaultAndFirst() {
        auto about = CreateForm<TForm3>();
        QCOMPARE(about->Button1->text(), QString("Enjoy!"));
        QCOMPARE(about->Button1->geometry(), QRect(188, 266, 75, 25));
        QVERIFY(about->Button1->isDefault());
        QCOMPARE(about->Button1->palette().color(QPalette::ButtonText), QColor(Qt::red));
        QCOMPARE(about->Button1->font().pixelSize(), 11);

        QList<QWidget*> chain;
        QWidget* w = about->Button1;
        // Walks eleven steps from Button1 through the focus chain, so the labels themselves must
        // be in the chain, with StaticText10 ahead of StaticText11.
        for (int i = 0; i < 11; ++i, w = w->nextInFocusChain()) chain << w;
        const QList<QWidget*> expected{about->Button1,     about->StaticText1, about->StaticText2, about->StaticText3,
                                       about->StaticText4, about->StaticText5, about->StaticText6, about->StaticText7,
                                       about->StaticText8, about->StaticText10, about->StaticText11};
        QCOMPARE(chain, expected);
    }

    void modalResults() {
        auto about = CreateForm<TForm3>();
        // A zero-delay timer fires once exec has started its event loop, so the lambda acts on the
        // dialog while it is shown modally.
        QTimer::singleShot(0, about.get(), [&] {
            QCOMPARE(about->focusWidget(), static_cast<QWidget*>(about->Button1));
            QTest::keyClick(about.get(), Qt::Key_Return);
        });
        // Return goes to the default button, and exec then returns 1.
        QCOMPARE(about->exec(), 1);
        // Closing the window only has to hide it; its result code is not checked.
        QTimer::singleShot(0, about.get(), [&] { about->close(); });
        about->exec();
        QVERIFY(!about->isVisible());
        // Clicking the button after an earlier close still gives 1, so the same dialog can be run
        // modally more than once.
        QTimer::singleShot(0, about.get(), [&] { about->Button1->click(); });
        QCOMPARE(about->exec(), 1);
    }

    void figureIsDrawnWithItsBottomLeftColourLeftOut() {
        const QImage figure = AboutFigure();
        QCOMPARE(figure.size(), QSize(35, 80));
        // The bottom-left pixel is fully transparent; more than 200 of the 2800 pixels must be
        // opaque, so the image is not blank.
        QCOMPARE(qAlpha(figure.pixel(0, 79)), 0);
        int opaque = 0;
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 35; ++x) opaque += qAlpha(figure.pixel(x, y)) == 255;
        QVERIFY(opaque > 200);

        auto about = CreateForm<TForm3>();
        about->show();
        QVERIFY(QTest::qWaitForWindowExposed(about.get()));
        QCOMPARE(about->Image1->geometry(), QRect(16, 16, 35, 80));
        const QImage shown = about->grab().toImage();
        // Image1 sits at (16, 16), so the figure's bottom-left pixel appears at (16, 95), where
        // the window background must show through.
        QCOMPARE(shown.pixelColor(16, 16 + 79), about->palette().color(QPalette::Window));
    }
};

// The macro provides main for this test object; the .moc include is required because a Q_OBJECT
// class is declared in this .cpp file.
TESSARON_GUI_TEST_MAIN(AboutTest)
#include "tst_about_window.moc"
