// Options > Palette...: another palette for the picture and the exports
// while the program runs, and back to the built-in one.
#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QStatusBar>

#include "core/picture/palette_file.h"
#include "gui/mainwindow/frame_view.h"
#include "gui/mainwindow/mainwindow.h"
#include "gui/mainwindow/window_texts.h"

namespace tessaron {

// Makes the status-bar label that names the palette, then applies the built-in palette, so the
// label and the menu start in step with the colours in use.
void TForm1::CreatePaletteStatus() {
    StatusPalette = new QLabel;
    StatusPalette->setObjectName(QStringLiteral("StatusPalette"));
    StatusBar->addPermanentWidget(StatusPalette);
    UsePalette(SpritePalette, {});
}

void TForm1::mmOptionsPaletteClick() {
    FileDialogRequest request;
    request.NameFilters = {QStringLiteral("Palettes (*.gpl *.pal *.act)"), QStringLiteral("All Files (*)")};
    request.Title = QStringLiteral("Open Palette");
    // The dialog opens in the folder of the palette in use, or, with the built-in one, where
    // StartFolder puts it from the last palette folder and FFileName.
    request.Directory =
        FPaletteFile.empty() ? StartFolder(FPaletteFolder, FFileName) : QFileInfo(DecodedPath(FPaletteFile)).absolutePath();
    const std::optional<QString> chosen = FDialogs.OpenFile(this, request);
    if (!chosen) return;
    const std::string path = EncodedPath(*chosen);
    // The folder is remembered before the file is read, so a palette that fails to read still
    // leaves the next dialog in its folder.
    FPaletteFolder = EncodedPath(QFileInfo(*chosen).absolutePath());
    const PaletteRead read = ReadPaletteFile(path);
    // A failed read only shows the problem; the palette in use, its label and the menu item stay
    // as they were.
    if (!read.Palette) {
        FDialogs.ShowMessage(this, MessageKind::Error, MessageSentence(read.Problem()) + QLatin1Char('.'));
        return;
    }
    UsePalette(*read.Palette, path);
}

void TForm1::mmOptionsBuiltinPaletteClick() { UsePalette(SpritePalette, {}); }

// The picture shows the new colours at once; a playing block takes them
// from its next frame on.
void TForm1::UsePalette(const TLogPalette& palette, const std::string& file) {
    FPalette = palette;
    FPaletteFile = file;
    Image1->SetPalette(palette);
    ColoursChanged();
    // An empty file name means the built-in palette: going back to it is then disabled, and the
    // label says built-in with no tooltip.
    mmOptionsBuiltinPalette->setEnabled(!file.empty());
    const QString name = file.empty() ? QStringLiteral("built-in")
                                      : QFileInfo(QFile::decodeName(QByteArray::fromStdString(file))).fileName();
    StatusPalette->setText(QStringLiteral("Palette: %1").arg(name));
    StatusPalette->setToolTip(file.empty() ? QString() : QFile::decodeName(QByteArray::fromStdString(file)));
    if (IsPlaying()) {
        FPlayer->SetPalette(palette);
    } else if (const int row = SelectedRow(); row >= 0 && FArchive.Loaded() && ListRowCount() > 0) {
        ListView1SelectItem(row, true);
    }
}

}  // namespace tessaron
