// The main window's parts as a test finds them: by their object names, as
// a user finds them on the screen, not through the window's members.  And
// the export folder chosen as a user chooses it, through Options > Export
// Path... answered by the scripted folder dialog.
#pragma once

#include <string>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTest>

#include "gui/mainwindow/block_tree_model.h"
#include "gui/mainwindow/block_tree_view.h"
#include "gui/mainwindow/elided_label.h"
#include "gui/mainwindow/frame_list_model.h"
#include "gui/mainwindow/frame_list_view.h"
#include "gui/mainwindow/frame_view.h"
#include "gui/mainwindow/mainwindow.h"
#include "gui/mainwindow/open_dialog.h"
#include "gui/mainwindow/window_texts.h"
#include "gui/platform/gui_test_main.h"

namespace tessaron::testing {

template <class Part>
Part* PartOf(const QWidget& form, const char* name) {
    Part* part = form.findChild<Part*>(QString::fromLatin1(name));
    if (!part) qFatal("the main window has no %s", name);
    return part;
}

#define TESSARON_FORM_PART(Type, Name) \
    inline Type* Name(const QWidget& form) { return PartOf<Type>(form, #Name); }
TESSARON_FORM_PART(QMenuBar, MainMenu)
TESSARON_FORM_PART(QWidget, Panel1)
TESSARON_FORM_PART(TBlockTreeView, TreeView1)
TESSARON_FORM_PART(TBlockTreeModel, TreeModel)
TESSARON_FORM_PART(QSplitter, Splitter1)
TESSARON_FORM_PART(QSplitter, Splitter2)
TESSARON_FORM_PART(TFrameView, Image1)
TESSARON_FORM_PART(TFrameListView, ListView1)
TESSARON_FORM_PART(TFrameListModel, ListModel)
TESSARON_FORM_PART(QStatusBar, StatusBar)
TESSARON_FORM_PART(QLabel, StatusPanel0)
TESSARON_FORM_PART(QLabel, StatusPanel1)
TESSARON_FORM_PART(TElidedLabel, StatusMessage)
TESSARON_FORM_PART(QLabel, StatusPalette)
TESSARON_FORM_PART(QMenu, PopupMenu1)
TESSARON_FORM_PART(QAction, Autosize)
TESSARON_FORM_PART(QAction, x8size)
TESSARON_FORM_PART(QAction, x4szie)
TESSARON_FORM_PART(QAction, x2size)
TESSARON_FORM_PART(QAction, Fullsize)
TESSARON_FORM_PART(QAction, N12size)
TESSARON_FORM_PART(QAction, Play1)
TESSARON_FORM_PART(QMenu, Speed1)
#undef TESSARON_FORM_PART

// A menu item or a menu of the main window, by its name ("mmFileExport").
inline QAction* Item(const QWidget& form, const char* name) { return PartOf<QAction>(form, name); }
inline QMenu* Menu(const QWidget& form, const char* name) { return PartOf<QMenu>(form, name); }

// Options > Export Path... with `folder` chosen in the folder dialog.
inline void ChooseExportFolder(TForm1& form, const std::string& folder) {
    TestDialogs().QueueFolder(QString::fromStdString(folder));
    Item(form, "ExportPath1")->trigger();
}

}  // namespace tessaron::testing
