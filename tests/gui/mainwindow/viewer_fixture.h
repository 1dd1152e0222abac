// Helpers for driving the viewer in tests: the entry's windows, archives
// written to a scratch folder, opening through the scripted open dialog,
// choosing tree nodes and list rows.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QTableView>
#include <QTest>

#include "core/archive/frame_encoder.h"
#include "core/wording/naming.h"
#include "gui/dialogs/loading_window.h"
#include "gui/mainwindow/frame_view.h"
#include "gui/mainwindow/form_parts.h"
#include "gui/mainwindow/mainwindow.h"
#include "gui/mainwindow/viewer.h"
#include "gui/platform/gui_test_main.h"
#include "support/archive_builder.h"
#include "support/fixtures.h"

namespace tessaron::testing {

// A frame record of `width` x `height` pixels, every pixel `index`, padded
// so that it is never a tiny sprite.
inline std::vector<uint8_t> SolidFrame(uint32_t width, uint32_t height, uint8_t index) {
    std::vector<uint8_t> record = writer::EncodeFrame(FrameImage(width, height, index), writer::Coding::Plain);
    if (record.size() <= TinySpriteMaxSize) record.resize(TinySpriteMaxSize + 1, 0);
    return record;
}

// A record whose frame table claims `storedSize` bytes; the bytes behind it
// are a real 1 x 1 frame followed by padding, so reading it never runs past
// the end of the archive.
inline writer::FrameRecord FrameOfStoredSize(uint32_t storedSize) {
    writer::FrameRecord record(SolidFrame(1, 1, 0x10));
    if (record.Bytes.size() < storedSize) record.Bytes.resize(storedSize, 0);
    record.StoredSize = storedSize;
    return record;
}

// The loading window while one exists.
inline TForm2* LoadingWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* loading = dynamic_cast<TForm2*>(w)) return loading;
    return nullptr;
}

// The main window and the About window, made as the entry makes them, with
// the main window shown.
struct Viewer {
    // What the window keeps between runs: nothing, or the file given.
    std::unique_ptr<ViewerSettings> settings;
    TViewerWindows windows;
    TForm1& form;

    explicit Viewer(const QString& settingsFile = QString())
        : settings(settingsFile.isEmpty() ? std::make_unique<ViewerSettings>()
                                          : std::make_unique<ViewerSettings>(settingsFile)),
          windows(CreateViewerWindows(TestDialogs(), *settings)),
          form(*windows.Form1) {
        form.show();
        if (!QTest::qWaitForWindowExposed(&form)) qWarning("main window not exposed");
    }

    // Runs the Open command on `path` through the scripted open dialog.
    void Open(const std::string& path) {
        TestDialogs().QueueOpenFile(QString::fromStdString(path));
        form.mmFileOpenClick();
    }

    // A key pressed in the main window once it is the active window again
    // (a window manager gives it back after a secondary window; offscreen,
    // the events that do so must run first).
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        Activate();
        QTest::keyClick(&form, key, modifiers);
    }
    void Activate() {
        form.activateWindow();
        if (!QTest::qWaitForWindowActive(&form)) qWarning("main window not active");
    }

    // The tree's root node (invalid while the tree is empty), a block's
    // node, and how many block nodes the tree shows.
    QModelIndex Root() const { return TreeModel(form)->RootIndex(); }
    QModelIndex Block(int block) const { return TreeModel(form)->BlockIndex(block); }
    int TreeBlocks() const { return TreeModel(form)->rowCount(Root()); }
    QStringList TreeTexts() const {
        QStringList texts;
        if (Root().isValid()) {
            texts << Root().data().toString();
            for (int i = 0; i < TreeBlocks(); ++i) texts << Block(i).data().toString();
        }
        return texts;
    }
    void SelectBlock(int block) { TreeView1(form)->setCurrentIndex(Block(block)); }
    void SelectRoot() { TreeView1(form)->setCurrentIndex(Root()); }
    void SelectRow(int row) { ListView1(form)->selectRow(row); }

    int Rows() const { return ListView1(form)->model()->rowCount(); }
    QString Cell(int row, int column) const {
        return ListView1(form)->model()->index(row, column).data().toString();
    }
    QStringList Names() const {
        QStringList names;
        for (int r = 0; r < Rows(); ++r) names << Cell(r, 0);
        return names;
    }
    QString Status(int panel) const { return form.StatusText(panel); }
    bool Pictured() const { return Image1(form)->HasPicture(); }

    // The enabled state of the seven archive commands.
    std::vector<bool> ArchiveCommandsEnabled() const {
        return {Item(form, "mmFileExport")->isEnabled(), Item(form, "mmFileExportBlock")->isEnabled(),
                Item(form, "mmFileExportAll")->isEnabled(), Item(form, "mmFileExportRaw")->isEnabled(),
                Item(form, "mmFileImport")->isEnabled(), Item(form, "mmFileCompare")->isEnabled(), Item(form, "mmFileClose")->isEnabled()};
    }
};

inline const std::vector<bool> kAllEnabled(7, true);
inline const std::vector<bool> kAllDisabled(7, false);

}  // namespace tessaron::testing
