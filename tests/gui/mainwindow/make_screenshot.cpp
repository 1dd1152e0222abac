// Writes the README's screenshots: the viewer with an archive open, a block
// listed (or the root, for "root") and a frame shown, and then, as asked,
// the block playing, the window at another size, the thumbnails in the
// list's place, the picture zoomed, the cursor over a pixel of it.  Run
// under a display (e.g. xvfb-run):
//   make_screenshot ARCHIVE BLOCK|root ROW OUT.png [--playing] [--size WxH]
//                   [--thumbnails] [--zoom N] [--hover X,Y]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <QPixmap>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include "gui/mainwindow/form_parts.h"
#include "gui/mainwindow/thumbnail_view.h"
#include "gui/mainwindow/viewer.h"
#include "gui/platform/application.h"
#include "gui/platform/scripted_dialogs.h"

using namespace tessaron;
using namespace tessaron::testing;

namespace {

struct Shot {
    const char* Archive = nullptr;
    const char* Block = nullptr;
    int Row = 0;
    const char* Out = nullptr;
    bool Playing = false;
    bool Thumbnails = false;
    QSize Size;
    int Zoom = 0;
    QPoint Hover{-1, -1};
};

bool ParseShot(int argc, char** argv, Shot& shot) {
    if (argc < 5) return false;
    shot.Archive = argv[1];
    shot.Block = argv[2];
    shot.Row = std::atoi(argv[3]);
    shot.Out = argv[4];
    for (int i = 5; i < argc; ++i) {
        const std::string option = argv[i];
        const bool hasValue = i + 1 < argc;
        if (option == "--playing") {
            shot.Playing = true;
        } else if (option == "--thumbnails") {
            shot.Thumbnails = true;
        } else if (option == "--size" && hasValue) {
            int w = 0, h = 0;
            if (std::sscanf(argv[++i], "%dx%d", &w, &h) != 2) return false;
            shot.Size = QSize(w, h);
        } else if (option == "--zoom" && hasValue) {
            shot.Zoom = std::atoi(argv[++i]);
        } else if (option == "--hover" && hasValue) {
            int x = 0, y = 0;
            if (std::sscanf(argv[++i], "%d,%d", &x, &y) != 2) return false;
            shot.Hover = QPoint(x, y);
        } else {
            return false;
        }
    }
    return true;
}

// The cursor over frame pixel `pixel` of the picture at its scale.
void HoverOver(TFrameView& picture, QPoint pixel) {
    const int scale = std::max(1, picture.Scale());
    const QPoint at = picture.PictureRect().topLeft() + pixel * scale + QPoint(scale / 2, scale / 2);
    QTest::mouseMove(picture.viewport(), at);
}

}  // namespace

int main(int argc, char** argv) {
    Shot shot;
    if (!ParseShot(argc, argv, shot)) {
        std::fprintf(stderr,
                     "usage: %s ARCHIVE BLOCK|root ROW OUT.png [--playing] [--size WxH] [--thumbnails] "
                     "[--zoom N] [--hover X,Y]\n",
                     argv[0]);
        return 2;
    }
    ScriptedDialogs dialogs;
    TApplication app(argc, argv, dialogs);
    QApplication::setApplicationName(QString::fromLatin1(kApplicationTitle));
    ViewerSettings settings;  // the window as a first run shows it
    TViewerWindows windows = CreateViewerWindows(dialogs, settings);
    TForm1& form = *windows.Form1;
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) return 1;
    if (shot.Size.isValid()) {
        form.setGeometry(QRect(QPoint(0, 0), shot.Size));
        if (!QTest::qWaitFor([&] { return form.size() == shot.Size; }, 5000)) return 1;
    }

    dialogs.QueueOpenFile(QString::fromLocal8Bit(shot.Archive));
    form.mmFileOpenClick();
    if (!form.Archive().Loaded()) {
        std::fprintf(stderr, "cannot open %s\n", shot.Archive);
        return 1;
    }
    if (shot.Thumbnails) Item(form, "mmViewThumbnails")->trigger();
    const bool root = std::strcmp(shot.Block, "root") == 0;
    const QModelIndex block = root ? TreeModel(form)->RootIndex() : TreeModel(form)->BlockIndex(std::atoi(shot.Block));
    TreeView1(form)->setCurrentIndex(block);
    TreeView1(form)->scrollTo(block);
    if (!root) ListView1(form)->selectRow(shot.Row);
    ListView1(form)->setFocus();
    TFrameView& picture = *Image1(form);
    if (shot.Zoom > 0) picture.SetScale(shot.Zoom);
    if (shot.Playing) {
        Play1(form)->trigger();
        QTest::qWait(250);  // a few frames on
    }
    if (shot.Hover.x() >= 0) HoverOver(picture, shot.Hover);
    QTest::qWait(800);  // thumbnails arrive from their workers
    const QPixmap image = form.screen()->grabWindow(form.winId());
    return image.save(QString::fromLocal8Bit(shot.Out)) ? 0 : 1;
}
