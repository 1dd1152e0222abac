// The windows that stand over the main window while work runs (loading,
// Export Block, Export All, import): each disables the main window while it
// exists, takes the activation back when the disabled main window is
// clicked, and answers Escape and its close box as its work allows.
#include <functional>
#include <memory>

#include <QPushButton>

#include "gui/dialogs/archive_export_dialog.h"
#include "gui/dialogs/block_export_dialog.h"
#include "gui/dialogs/import_progress_dialog.h"
#include "gui/dialogs/loading_window.h"
#include "gui/platform/form.h"
#include "gui/platform/gui_test_main.h"

using namespace tessaron;

namespace {

class MainForm : public TFormOf<QWidget> {};

enum class Kind { Loading, ExportBlock, ExportAll, Import };

// The window of `kind` over `main`, owned by the returned pointer, which
// runs FormDestroy before deleting it.
std::shared_ptr<TWorkWindow> Make(Kind kind, QWidget& main) {
    const auto own = [](auto form) {
        using Form = typename decltype(form)::element_type;
        return std::shared_ptr<TWorkWindow>(form.release(), [](TWorkWindow* w) {
            FormDeleter<Form>()(static_cast<Form*>(w));
        });
    };
    switch (kind) {
    case Kind::Loading: return own(CreateForm<TForm2>());
    case Kind::ExportBlock: return own(CreateForm<TExportDlg>(main));
    case Kind::ExportAll: return own(CreateForm<TExportDlg2>(main));
    case Kind::Import: return own(CreateForm<TImportDlg>(main));
    }
    return nullptr;
}

}  // namespace

Q_DECLARE_METATYPE(Kind)

class WorkWindowTest : public QObject {
    Q_OBJECT

    FormPtr<MainForm> main_;

    void AddKinds() {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<bool>("cancels");  // Escape and the close box ask the work to stop
        QTest::addColumn<bool>("releases");  // closing hides it and enables the main window at once
        QTest::newRow("loading") << Kind::Loading << false << false;
        QTest::newRow("Export Block") << Kind::ExportBlock << true << true;
        QTest::newRow("Export All") << Kind::ExportAll << true << true;
        QTest::newRow("import") << Kind::Import << true << false;
    }

private slots:
    void initTestCase() {
        main_ = CreateForm<MainForm>();  // the first form: the application's main window
        main_->setGeometry(40, 30, 550, 375);
        main_->show();
        QVERIFY(QTest::qWaitForWindowExposed(main_.get()));
    }

    void mainWindowDisabledWhileTheWindowExists_data() { AddKinds(); }
    void mainWindowDisabledWhileTheWindowExists() {
        QFETCH(Kind, kind);
        {
            const auto window = Make(kind, *main_);
            QCOMPARE(window->MainWindow(), static_cast<QWidget*>(main_.get()));
            QVERIFY(!main_->isEnabled());
            const QRect m = main_->frameGeometry(), own = window->frameGeometry();
            QCOMPARE(own.top(), m.top() + m.height() / 2 - own.height() / 2);
            QCOMPARE(own.left(), m.left() + m.width() / 2 - own.width() / 2);
        }
        QVERIFY(main_->isEnabled());
    }

    void escapeAsksToStop_data() { AddKinds(); }
    void escapeAsksToStop() {
        QFETCH(Kind, kind);
        QFETCH(bool, cancels);
        const auto window = Make(kind, *main_);
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QTest::keyClick(window.get(), Qt::Key_Escape);
        QCOMPARE(window->FCancel, cancels);
        QVERIFY(window->isVisible());  // the work ends it, not the key
        QVERIFY(!main_->isEnabled());
    }

    void enterPressesCancel_data() { AddKinds(); }
    void enterPressesCancel() {
        QFETCH(Kind, kind);
        QFETCH(bool, cancels);
        if (!cancels) return;  // the loading window has no button
        const auto window = Make(kind, *main_);
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        auto* cancel = window->findChild<QPushButton*>(QStringLiteral("Cancel"));
        QVERIFY(cancel);
        QCOMPARE(cancel->text(), QString("&Cancel"));
        QCOMPARE(QApplication::focusWidget(), cancel);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(window->FCancel);
    }

    void closeBox_data() { AddKinds(); }
    void closeBox() {
        QFETCH(Kind, kind);
        QFETCH(bool, cancels);
        QFETCH(bool, releases);
        const auto window = Make(kind, *main_);
        window->show();
        QCOMPARE(window->close(), releases);
        QCOMPARE(window->FCancel, cancels);
        QCOMPARE(window->isVisible(), !releases);
        QCOMPARE(main_->isEnabled(), releases);
    }

    // A click on the disabled main window activates it under a window
    // manager; the keys must still reach the window over it.
    void activatingTheDisabledMainWindowActivatesTheWorkWindow_data() { AddKinds(); }
    void activatingTheDisabledMainWindowActivatesTheWorkWindow() {
        QFETCH(Kind, kind);
        const auto window = Make(kind, *main_);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        main_->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(window.get()));
        window.get()->FCancel = false;
        QTest::keyClick(QApplication::activeWindow(), Qt::Key_Escape);
        QFETCH(bool, cancels);
        QCOMPARE(window->FCancel, cancels);
    }
};

TESSARON_GUI_TEST_MAIN(WorkWindowTest)
#include "tst_work_window.moc"
