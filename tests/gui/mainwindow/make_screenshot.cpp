// Writes the README's screenshot: the viewer with an archive open, a block
// listed and a frame shown, or with --playing the block playing from that
// frame.  Run under a display (e.g. xvfb-run):
//   make_screenshot ARCHIVE BLOCK ROW OUT.png [--playing]
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <QPixmap>
#include <QScreen>
#include <QTableView>
#include <QTest>

#include "gui/mainwindow/form_parts.h"
#include "gui/mainwindow/viewer.h"
#include "gui/platform/application.h"
#include "gui/platform/scripted_dialogs.h"

using namespace tessaron;
using namespace tessaron::testing;

int main(int argc, char** argv) {
    const bool playing = argc == 6 && std::strcmp(argv[5], "--playing") == 0;
    if (argc != 5 && !playing) {
        std::fprintf(stderr, "usage: %s ARCHIVE BLOCK ROW OUT.png [--playing]\n", argv[0]);
        return 2;
    }
    ScriptedDialogs dialogs;
    TApplication app(argc, argv, dialogs);
    QApplication::setApplicationName(QString::fromLatin1(kApplicationTitle));
    TViewerWindows windows = CreateViewerWindows(dialogs);
    TForm1& form = *windows.Form1;
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) return 1;

    dialogs.QueueOpenFile(QString::fromLocal8Bit(argv[1]));
    form.mmFileOpenClick();
    if (!form.Archive().Loaded()) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    const QModelIndex block = TreeModel(form)->BlockIndex(std::atoi(argv[2]));
    TreeView1(form)->setCurrentIndex(block);
    TreeView1(form)->scrollTo(block);
    ListView1(form)->selectRow(std::atoi(argv[3]));
    ListView1(form)->setFocus();
    if (playing) {
        Play1(form)->trigger();
        QTest::qWait(250);  // a few frames on
    }
    QTest::qWait(300);
    const QPixmap shot = form.screen()->grabWindow(form.winId());
    return shot.save(QString::fromLocal8Bit(argv[4])) ? 0 : 1;
}
