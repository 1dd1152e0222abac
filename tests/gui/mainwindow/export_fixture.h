// Helpers for the export tests: a main window whose passes over the event
// loop the test can watch, archives written to scratch folders, the
// command-line tool's output for comparison, and clicks posted so that the
// run's own message processing delivers them.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTableView>
#include <QTest>

#include "core/archive/frame_encoder.h"
#include "core/wording/naming.h"
#include "gui/mainwindow/form_parts.h"
#include "gui/mainwindow/mainwindow.h"
#include "gui/mainwindow/viewer_settings.h"
#include "gui/platform/form.h"
#include "gui/platform/gui_test_main.h"
#include "programs/tessaron-export/export_run.h"
#include "support/archive_builder.h"
#include "support/fixtures.h"

namespace tessaron::testing {

// A main window that calls `BeforeMessages` each time a command lets the
// event loop run, just before the queued events are handled.
class ObservedForm1 : public TForm1 {
public:
    using TForm1::TForm1;
    std::function<void()> BeforeMessages;
    int Passes = 0;

    void ProcessPendingMessages() override {
        ++Passes;
        if (BeforeMessages) BeforeMessages();
        TForm1::ProcessPendingMessages();
    }
};

// A frame record of a solid picture.
inline std::vector<uint8_t> SolidFrame(uint32_t width, uint32_t height, uint8_t index,
                                       writer::Coding coding = writer::Coding::Plain) {
    return writer::EncodeFrame(FrameImage(width, height, index), coding);
}

// A frame whose record is `size` bytes long (at least a 1 x 1 frame):
// tiny while `size` is 51 or less.
inline std::vector<uint8_t> FrameOfSize(uint32_t size, uint8_t index = 0x10) {
    std::vector<uint8_t> record = SolidFrame(1, 1, index);
    if (record.size() < size) record.resize(size, 0);
    return record;
}

struct ExportViewer {
    ViewerSettings settings;  // nothing kept between tests
    FormPtr<ObservedForm1> owner = CreateForm<ObservedForm1>(TestDialogs(), settings);
    ObservedForm1& form = *owner;

    ExportViewer() {
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
    }

    void Open(const std::string& path) {
        TestDialogs().QueueOpenFile(QString::fromStdString(path));
        form.mmFileOpenClick();
        QVERIFY(form.Archive().Loaded());
        form.Passes = 0;  // indexing lets the loop run too; count the exports' passes only
    }
    QModelIndex Root() const { return TreeModel(form)->RootIndex(); }
    QModelIndex Block(int block) const { return TreeModel(form)->BlockIndex(block); }
    void SelectBlock(int block) { TreeView1(form)->setCurrentIndex(Block(block)); }
    void SelectRoot() { TreeView1(form)->setCurrentIndex(Root()); }
    void SelectRow(int row) { ListView1(form)->selectRow(row); }
    void SetShowTiny(bool on) {
        if (form.ShowTiny() != on) form.mmOptionsShowTSClick();
    }
    // Presses a key in the main window: the command then runs under the
    // application object, which reports whatever error escapes it.
    void Press(Qt::Key key) {
        // Keys reach the menu shortcuts of the active window only.
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QTest::keyClick(&form, key);
    }
};

// A mouse click on `button`, queued: it happens when the event loop next
// runs, i.e. inside the export run's own message processing.
inline void PostClick(QWidget* button) {
    const QPointF at = QRectF(button->rect()).center();
    const QPointF global = button->mapToGlobal(at);
    QCoreApplication::postEvent(button, new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton,
                                                        Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(button, new QMouseEvent(QEvent::MouseButtonRelease, at, global, Qt::LeftButton,
                                                        Qt::NoButton, Qt::NoModifier));
}

// Closing `window` with its close box, queued the same way.
inline void PostClose(QWidget* window) {
    QMetaObject::invokeMethod(window, [window] { window->close(); }, Qt::QueuedConnection);
}

class SilentReporter : public cli::Reporter {
public:
    void Progress(size_t, size_t) override {}
    void Problem(const std::string&) override {}
};

// What the command-line tool writes for the archive at `path` into `folder`
// (ending in '/'): every visible frame, or those of the block at entry
// `entry`.
inline cli::ExportSummary CliExport(const std::string& path, const std::string& folder, bool showTiny,
                                    bool raw, std::optional<uint32_t> entry = std::nullopt) {
    TArchive archive;
    if (!cli::OpenForExport(path, archive).empty()) return {};
    exports::ExportRequest request;
    std::string why;
    if (entry) request.Choice.Blocks = exports::NumberList::Parse(BlockFileName(*entry), why);
    request.ShowTiny = showTiny;
    request.Format.Format = raw ? exports::ExportFormat::Raw : exports::ExportFormat::Bmp;
    request.Folder = folder;
    SilentReporter reporter;
    return exports::RunExport(exports::ExportPlan(archive, request), reporter);
}

// Every file of `a` and `b`: same names, same bytes.
inline bool SameFiles(const TempDir& a, const TempDir& b) {
    const auto names = ListFiles(a.Path());
    if (names != ListFiles(b.Path())) return false;
    for (const std::string& name : names)
        if (ReadFileBytes(a.File(name)) != ReadFileBytes(b.File(name))) return false;
    return true;
}

}  // namespace tessaron::testing
