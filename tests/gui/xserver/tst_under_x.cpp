// What only a real X server shows: the program left running without a
// window when its main window is closed during indexing, and the loading
// window not yet on the screen when indexing starts.  The test starts its
// own Xvfb and runs on it; without Xvfb it is skipped (exit status 77).
#include <cstdio>
#include <functional>

#include <QElapsedTimer>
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
        FormPtr<WatchedForm1> form = CreateForm<WatchedForm1>(TestDialogs());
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

private:
    std::string display_;
};

int main(int argc, char** argv) {
    XvfbServer server;
    if (!server.Start()) {
        std::printf("SKIP: the tests that need a real X server did not run: %s\n", server.Problem().c_str());
        return 77;
    }
    qputenv("DISPLAY", QByteArray::fromStdString(server.Display()));
    qputenv("QT_QPA_PLATFORM", "xcb");
    ScriptedDialogs dialogs;
    TApplication app(argc, argv, dialogs);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    UnderXTest test(server.Display());
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_under_x.moc"
