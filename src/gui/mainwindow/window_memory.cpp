// What the main window keeps between runs (see viewer_settings.h), its
// title, and File > Open Recent.  A remembered file or folder that is gone
// is forgotten quietly: the window starts as it would without it.
#include <QAction>
#include <QActionGroup>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QSplitter>

#include "core/picture/palette_file.h"
#include "core/shell/version.h"
#include "gui/mainwindow/compare_command.h"
#include "gui/mainwindow/export_commands.h"
#include "gui/mainwindow/import_frames_command.h"
#include "gui/mainwindow/mainwindow.h"
#include "gui/mainwindow/viewer_settings.h"
#include "gui/mainwindow/window_texts.h"

namespace tessaron {

namespace {

// Each key is read back by RestoreSettings and written by SaveSettings; paths are stored as Qt
// text produced by DecodedPath.
const QString kGeometry = QStringLiteral("window/geometry");
const QString kPanes = QStringLiteral("window/panes");
const QString kPictureSplit = QStringLiteral("window/picture");
const QString kOpenFolder = QStringLiteral("folders/open");
const QString kCompareFolder = QStringLiteral("folders/compare");
const QString kImportFolder = QStringLiteral("folders/import");
const QString kPaletteFolder = QStringLiteral("folders/palette");
const QString kExportFolder = QStringLiteral("export/folder");
const QString kExportFormat = QStringLiteral("export/format");
const QString kPaletteFile = QStringLiteral("palette/file");

// A remembered folder, or nothing when it is no longer there.
std::string FolderStillThere(const ViewerSettings& settings, const QString& key) {
    const QString folder = settings.Value(key).toString();
    // A missing key and a folder that has since been removed both give an empty string, so a
    // removed folder restores the same way as one never saved.
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) return {};
    return EncodedPath(folder);
}

}  // namespace

void TForm1::RestoreSettings() {
    const QByteArray geometry = FSettings.Value(kGeometry).toByteArray();
    // placed_ is set only when saved geometry exists and Qt accepts it; otherwise it keeps its
    // earlier value.
    if (!geometry.isEmpty() && restoreGeometry(geometry)) placed_ = true;
    // A missing key gives an empty array, which restoreState rejects, leaving the splitter as it
    // was built.
    Splitter1->restoreState(FSettings.Value(kPanes).toByteArray());
    Splitter2->restoreState(FSettings.Value(kPictureSplit).toByteArray());

    FOpenFolder = FolderStillThere(FSettings, kOpenFolder);
    FPaletteFolder = FolderStillThere(FSettings, kPaletteFolder);
    Comparison->SetLastFolder(FolderStillThere(FSettings, kCompareFolder));
    Importer->SetLastFolder(FolderStillThere(FSettings, kImportFolder));
    Exports->SetExportPath(FolderStillThere(FSettings, kExportFolder));

    const QString format = FSettings.Value(kExportFormat).toString();
    // Formats are matched by action object name, so a saved name with no matching item checks
    // nothing.
    for (QAction* item : ExportFormatGroup->actions())
        if (item->objectName() == format) item->setChecked(true);
    // The same handler as a menu click runs whether or not a saved format matched.
    mmOptionsExportFormatClick();

    const QString paletteFile = FSettings.Value(kPaletteFile).toString();
    if (!paletteFile.isEmpty()) {
        const std::string path = EncodedPath(paletteFile);
        const PaletteRead read = ReadPaletteFile(path);
        // A palette file that is gone or unreadable yields no Palette and is skipped, leaving the
        // current palette in place.
        if (read.Palette) UsePalette(*read.Palette, path);
    }
    RestoreViewSettings();
}

void TForm1::SaveSettings() {
    FSettings.SetValue(kGeometry, saveGeometry());
    FSettings.SetValue(kPanes, Splitter1->saveState());
    FSettings.SetValue(kPictureSplit, Splitter2->saveState());
    // An empty remembered folder is stored as empty text, which FolderStillThere reads back as no
    // folder.
    FSettings.SetValue(kOpenFolder, DecodedPath(FOpenFolder));
    FSettings.SetValue(kPaletteFolder, DecodedPath(FPaletteFolder));
    FSettings.SetValue(kCompareFolder, DecodedPath(Comparison->LastFolder()));
    FSettings.SetValue(kImportFolder, DecodedPath(Importer->LastFolder()));
    FSettings.SetValue(kExportFolder, DecodedPath(Exports->ExportPath()));
    // The format is written only when an item is checked; otherwise the previously saved value
    // stays.
    if (QAction* format = ExportFormatGroup->checkedAction()) FSettings.SetValue(kExportFormat, format->objectName());
    FSettings.SetValue(kPaletteFile, DecodedPath(FPaletteFile));
    SaveViewSettings();
    // Sync writes everything now instead of leaving the write to QSettings' own timing.
    FSettings.Sync();
}

// "demo.flx - Tessaron Explorer v1.1" while an archive is open.
void TForm1::ShowTitle() {
    const QString application = QString::fromLatin1(kApplicationTitle);
    // Only the file name part of the archive path is shown, decoded from its stored bytes; with
    // nothing loaded the title is the application name alone.
    setWindowTitle(FArchive.Loaded() ? QStringLiteral("%1 - %2").arg(QFileInfo(DecodedPath(FFileName)).fileName(),
                                                                         application)
                                     : application);
}

// --- File > Open Recent -----------------------------------------------------------

void TForm1::CreateRecentMenu() {
    mmFileOpenRecent = new QMenu(QStringLiteral("Open Recen&t"), this);
    mmFileOpenRecent->setObjectName(QStringLiteral("mmFileOpenRecent"));
    // The menu goes just before N1 in the File menu, so N1 must exist. It is refilled each time it
    // is about to show, so archives opened since appear.
    mmFile->insertMenu(N1, mmFileOpenRecent);
    connect(mmFileOpenRecent, &QMenu::aboutToShow, this, [this] { FillRecentMenu(); });
    // It is also filled once now, so its enabled state is correct before it is first opened.
    FillRecentMenu();
}

// Archives that are gone are dropped from the list as it is shown.
void TForm1::FillRecentMenu() {
    mmFileOpenRecent->clear();
    int number = 0;
    for (const QString& path : FSettings.RecentFiles()) {
        // Only regular files count; a path that is now missing or a folder is removed from the
        // stored list and takes no number.
        if (!QFileInfo(path).isFile()) {
            FSettings.RemoveRecentFile(path);
            continue;
        }
        ++number;
        // Items 1 to 9 get an & mnemonic; with kRecentFiles at 8, every item gets one.
        const QString key = number < 10 ? QStringLiteral("&%1 ").arg(number) : QString();
        QAction* item = mmFileOpenRecent->addAction(key + QDir::toNativeSeparators(path));
        item->setObjectName(QStringLiteral("mmFileOpenRecent%1").arg(number));
        item->setData(path);
        // The path is captured by value, so each item opens its own entry whatever is later
        // stored.
        connect(item, &QAction::triggered, this, Guarded([this, path] { OpenChosenFile(path); }));
    }
    mmFileOpenRecent->setEnabled(number > 0);
}

}  // namespace tessaron
