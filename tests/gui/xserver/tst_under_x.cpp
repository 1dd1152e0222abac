// What only a real X server shows: the program left running without a
// window when its main window is closed during indexing, the loading
// window not yet on the screen when indexing starts, and the keyboard
// focus lost after the folder dialog asked "Create it?".  The test starts its
// own Xvfb and runs on it, under a window manager when asked to
// (--window-manager openbox); without Xvfb it is skipped (exit status 77).
#include <cstdio>
#include <functional>
#include <string_view>
#include <vector>

#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include "core/archive/records.h"
#include "gui/mainwindow/viewer_fixture.h"
#include "x_server.h"

using namespace tessaron;
using namespace tessaron::testing;

namespace {

// An archive of `blocks` blocks without frames, all naming one body: quick
// to write, slow to index.
std::vector<uint8_t> ManyBlocks(uint32_t blocks) {
    const uint32_t body = kFlxHeaderSize + kTableEntrySize * blocks;
    std::vector<uint8_t> bytes(body + kBlockHeaderSize, 0);
    for (uint32_t i = 0; i < kFlxSignatureLength; ++i) bytes[kFlxSignatureStart + i] = kFlxSignatureByte;
    writer::PutLE32(bytes, kFlxCountOffset, blocks);
    for (uint32_t b = 0; b < blocks; ++b) {
        writer::PutLE32(bytes, kFlxHeaderSize + kTableEntrySize * b, body);
        writer::PutLE32(bytes, kFlxHeaderSize + kTableEntrySize * b + 4, kBlockHeaderSize);
    }
    return bytes;
}

// A main window that runs `AtIndexingStart` once, when indexing tells it
// that the header is an archive's and the blocks follow.
class WatchedForm1 : public TForm1 {
public:
    using TForm1::TForm1;
    std::function<void()> AtIndexingStart;

private:
    void IndexStarted() override {
        if (AtIndexingStart && LoadingWindow()) std::exchange(AtIndexingStart, nullptr)();
        TForm1::IndexStarted();
    }
};

// The share of pixels two images of one size have in common.
double SameShare(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.isNull()) return 0;
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    qint64 same = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int column = 0; column < x.width(); ++column) same += x.pixel(column, row) == y.pixel(column, row);
    return double(same) / (qint64(x.width()) * x.height());
}

}  // namespace

class UnderXTest : public QObject {
    Q_OBJECT

public:
    explicit UnderXTest(std::string display) : display_(std::move(display)) {}

private slots:
    void init() { TestDialogs().Clear(); }

    // The window the user closes is gone, and so is the program, at once:
    // the loading window (which refuses to be closed) does not keep it, nor
    // does the rest of the index.
    void closingTheMainWindowWhileIndexingEndsTheProgram() {
        TempDir dir;
        const std::string path = WriteFile(dir, "manyblocks.flx", ManyBlocks(1'000'000));
        QProcess viewer;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", QString::fromStdString(display_));
        environment.insert("QT_QPA_PLATFORM", "xcb");
        // The program keeps its settings in the scratch folder, not the user's.
        environment.insert("XDG_CONFIG_HOME", QString::fromStdString(dir.Path().string()));
        viewer.setProcessEnvironment(environment);
        viewer.start(QStringLiteral(TESSARON_EXPLORER), {QString::fromStdString(path)});
        QVERIFY(viewer.waitForStarted());

        // The main window, and the loading window over it.
        std::optional<XWindow> main;
        bool loading = false;
        QElapsedTimer waited;
        waited.start();
        while (!(main && loading) && waited.elapsed() < 30000 && viewer.state() == QProcess::Running) {
            main.reset();
            loading = false;
            for (const XWindow& w : MappedWindowsOf(display_, pid_t(viewer.processId()))) {
                if (w.Name == "Tessaron Explorer v1.1") main = w;
                else loading = true;
            }
            if (!(main && loading)) QTest::qWait(5);
        }
        QVERIFY2(main && loading, "the main window and the loading window did not show");

        QVERIFY(RequestClose(display_, main->Id));
        if (!viewer.waitForFinished(10000)) {
            viewer.kill();
            viewer.waitForFinished();
            QFAIL("the program was still running 10 s after its main window was closed");
        }
        QCOMPARE(viewer.exitStatus(), QProcess::NormalExit);
        QCOMPARE(viewer.exitCode(), 0);
    }

    // "Loading data..." is on the screen, painted, by the time indexing
    // starts: the screen shows the loading window as it paints itself.
    void loadingWindowIsOnTheScreenBeforeIndexingStarts() {
        TempDir dir;
        const std::string path = WriteFile(dir, "blocks.flx", ManyBlocks(10));
        ViewerSettings settings;
        FormPtr<WatchedForm1> form = CreateForm<WatchedForm1>(TestDialogs(), settings);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QImage onScreen, painted;
        form->AtIndexingStart = [&] {
            TForm2* loading = LoadingWindow();
            const QRect bounds = loading->frameGeometry();
            onScreen = QGuiApplication::primaryScreen()
                           ->grabWindow(0, bounds.x(), bounds.y(), bounds.width(), bounds.height())
                           .toImage();
            painted = loading->grab().toImage();
        };
        TestDialogs().QueueOpenFile(QString::fromStdString(path));
        form->mmFileOpenClick();
        QVERIFY(form->Archive().Loaded());
        QVERIFY(!onScreen.isNull());
        const double same = SameShare(onScreen, painted);
        QVERIFY2(same > 0.95, qPrintable(QString("only %1 of the loading window is on the screen").arg(same)));
    }

    // Options > Export Path... with the real folder dialog: a new folder
    // typed, OK, and Yes to "Create it?".  The main window is the active
    // one afterwards, with the X input focus, so the keys reach it at once.
    void mainWindowHasTheKeyboardAfterCreateIt() {
        TempDir dir;
        QtDialogs real;
        ViewerSettings settings;
        FormPtr<TForm1> form = CreateForm<TForm1>(real, settings);
        form->show();
        // The user brings the window to the front (a window manager does
        // not let a program take the focus by itself).
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        form->activateWindow();
        QVERIFY(ActivateAsTaskbar(display_, form->winId()));
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        const QString folder = QString::fromStdString(dir.File("new-folder"));
        bool typed = false, confirmed = false;
        QTimer answer;
        answer.setInterval(20);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible()) return;
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                if (confirmed || !box->text().contains("Create it?")) return;
                confirmed = true;
                // Clicked once this slot has returned: the dialogs run their
                // own loops, inside which this timer could not fire again.
                QMetaObject::invokeMethod(box->button(QMessageBox::Yes), &QAbstractButton::click, Qt::QueuedConnection);
            } else if (!typed && modal->objectName() == "FolderDialog") {
                typed = true;
                modal->findChild<QLineEdit*>("FolderName")->setText(folder);
                QMetaObject::invokeMethod(modal->findChild<QDialogButtonBox*>("Buttons")->button(QDialogButtonBox::Ok),
                                          &QAbstractButton::click, Qt::QueuedConnection);
            }
        });
        answer.start();
        Item(*form, "ExportPath1")->trigger();
        answer.stop();
        QVERIFY(typed && confirmed);
        QCOMPARE(form->ExportPath(), folder.toStdString() + "/");
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(form.get()));
        QTRY_VERIFY(form->windowHandle()->isActive());
    }

private:
    std::string display_;
};

int main(int argc, char** argv) {
    // `--window-manager NAME` runs the tests under that window manager;
    // the other arguments are QTest's.
    std::string managerName;
    std::vector<char*> arguments;
    for (int i = 0; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--window-manager" && i + 1 < argc) {
            managerName = argv[++i];
            continue;
        }
        arguments.push_back(argv[i]);
    }
    int argumentCount = int(arguments.size());
    arguments.push_back(nullptr);

    XvfbServer server;
    if (!server.Start()) {
        std::printf("SKIP: the tests that need a real X server did not run: %s\n", server.Problem().c_str());
        return 77;
    }
    WindowManager manager;
    if (!managerName.empty() && !manager.Start(server.Display(), managerName)) {
        std::printf("FAIL: %s\n", manager.Problem().c_str());
        return 1;
    }
    qputenv("DISPLAY", QByteArray::fromStdString(server.Display()));
    qputenv("QT_QPA_PLATFORM", "xcb");
    ScriptedDialogs dialogs;
    TApplication app(argumentCount, arguments.data(), dialogs);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    UnderXTest test(server.Display());
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argumentCount, arguments.data());
}

#include "tst_under_x.moc"
