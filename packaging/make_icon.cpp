// Writes the viewer's icon, drawn in code, as PNG files for the desktop:
// make_icon FOLDER writes FOLDER/SIZE.png for each size the desktop entry's
// icon is installed in, scaled by whole factors so the pixels stay sharp.
#include <QImage>

#include <cstdio>

#include "gui/mainwindow/app_icon.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_icon FOLDER\n");
        return 2;
    }
    const QImage icon = tessaron::AppIconImage();
    for (int factor : {1, 2, 4, 8}) {
        const QImage scaled = icon.scaled(icon.size() * factor, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        const QString path = QString::fromLocal8Bit(argv[1]) + "/" + QString::number(scaled.width()) + ".png";
        if (!scaled.save(path, "PNG")) {
            std::fprintf(stderr, "make_icon: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
