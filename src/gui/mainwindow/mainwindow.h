// TForm1, the main window: owner of the open archive and of every view of
// it (block tree, frame picture, frame list, status bar), and of the menus
// from which all commands start.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <QElapsedTimer>
#include <QList>
#include <QMainWindow>

#include "core/archive/archive.h"
#include "core/archive/dynamic_array.h"
#include "core/archive/index_listener.h"
#include "core/modpack/changes.h"
#include "core/view/background.h"
#include "gui/mainwindow/archive_selection.h"
#include "gui/mainwindow/block_tree_model.h"
#include "gui/mainwindow/block_tree_view.h"
#include "gui/mainwindow/elided_label.h"
#include "gui/mainwindow/frame_list_model.h"
#include "gui/mainwindow/frame_list_view.h"
#include "gui/mainwindow/frame_player.h"
#include "gui/platform/dialogs.h"
#include "gui/platform/form.h"

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QMenuBar;
class QSplitter;
class QStackedWidget;
class QStatusBar;

namespace tessaron {

class CompareCommand;
class ExportCommands;
class ImportFramesCommand;
class TForm2;
class TForm3;
class ViewerSettings;
class TFrameView;
class ThumbnailView;

class TForm1 : public TFormOf<QMainWindow>, private ArchiveSelection, private IndexListener {
public:
    // `dialogs` and `settings` must outlive the window.
    TForm1(Dialogs& dialogs, ViewerSettings& settings);
    ~TForm1() override;

    // --- Commands: the command table's handlers ------------------------------
    void mmFileOpenClick();
    void mmFileExportClick();
    void mmFileExportBlockClick();
    void mmFileExportAllClick();
    void mmFileExportRawClick();
    // Import Frames... (ImportFramesCommand): a folder of frame files and
    // sheets put into a copy of the open archive, which is then opened.
    void mmFileImportClick();
    // Compare With... (CompareCommand): marks the listed frames that differ
    // from another archive, and counts every difference.
    void mmFileCompareClick();
    // Export Changed... (ExportCommands): the frames the open archive added
    // or changed against the compared one, as a mod pack.
    void mmFileExportChangedClick();
    // Opens the open archive again from its file, keeping the chosen block
    // and frame.
    void mmFileReloadClick();
    void mmFileCloseClick();
    void mmFileExitClick();
    void mmOptionsShowTSClick();
    void ExportPath1Click();
    // Takes the image format checked under Options > Export Format.
    void mmOptionsExportFormatClick();
    // Lets the user choose a palette file; a file that cannot be used is
    // refused with a message and changes nothing.
    void mmOptionsPaletteClick();
    void mmOptionsBuiltinPaletteClick();
    void mmHelpAboutClick();

    // The steps of Open once a file is chosen (by the dialog, by dropping it
    // onto the window, from the recent files or the command line): a file
    // that is not an archive is refused before the open one is let go; then
    // loading window, indexing, archive commands.  Opening the archive that
    // is open again keeps the chosen block and frame where they still exist.
    void OpenChosenFile(const QString& path);
    // The About window, made by the application entry beside this window.
    void SetAboutWindow(TForm3* about) { Form3 = about; }

    // --- What the tests read ------------------------------------------------------
    const TArchive& Archive() const override { return FArchive; }
    // The block whose frames are listed, and the frame numbers listed.
    std::span<const uint32_t> ListedFrames() const override;
    const std::string& FileName() const { return FFileName; }
    bool ShowTiny() const override { return FShowTiny; }
    // The export folder, ending in '/' once chosen; empty before.
    const std::string& ExportPath() const;
    uint32_t CurrentBlock() const { return FCurBlock; }
    uint32_t ListedFrameCount() const { return FFrameCount; }
    const TLogPalette& Palette() const override { return FPalette; }
    // How the open archive differs from the one it was compared with,
    // ordered by entry and frame; empty without a comparison.
    const std::vector<modpack::FrameChange>& Changes() const;
    bool HasComparison() const;
    // The selected row of the frame list, or -1.
    int SelectedRow() const;
    // Rows of the frame list (not ListedFrameCount: see TreeView1Change).
    int ListRowCount() const;
    // The two count panels of the status bar, and the line beside them.
    QString StatusText(int panel) const;
    QString StatusLine() const;
    bool IsPlaying() const { return FPlayer && FPlayer->IsPlaying(); }
    // What drives the player (a hand-turned clock in tests).
    void SetPlayerTicks(std::unique_ptr<TickSource> ticks);

    // Lets the event loop run once over what is queued (block nodes made
    // while indexing join the tree in batches here); the runs of the
    // commands call it between items, and tests watch it.
    void ProcessPendingMessages() override;

protected:
    // IndexListener: the root node once the header is an archive's, a node
    // per block found; false once the window is closed.
    void IndexStarted() override;
    bool BlockFound(uint32_t block, uint32_t entry) override;

    void FormCreate() override;
    // The settings are kept when the window closes, and when it goes
    // without being closed.
    void FormClose(TCloseAction& action) override;
    void FormDestroy() override;
    void showEvent(QShowEvent* event) override;
    // In a window larger than designed the list is as wide as its columns,
    // and the picture takes the rest.
    void resizeEvent(QResizeEvent* event) override;
    // An archive file dropped onto the window is opened as Open opens it.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    friend struct CommandTable;
    // --- The menus: the command table's items (mainwindow.cpp) -------------
    QMenu* mmFile;
    QAction* mmFileOpen;
    QMenu* mmFileOpenRecent;
    QAction* N1;
    QAction* mmFileExport;
    QAction* mmFileExportBlock;
    QAction* mmFileExportAll;
    QAction* N2;
    QAction* mmFileExportRaw;
    QAction* N8;
    QAction* mmFileImport;
    QAction* N9;
    QAction* mmFileCompare;
    QAction* mmFileExportChanged;
    QAction* N5;
    QAction* mmFileReload;
    QAction* mmFileClose;
    QAction* N3;
    QAction* mmFileExit;
    QMenu* mmView;  // viewing.cpp
    QAction* mmViewZoomIn;
    QAction* mmViewZoomOut;
    QAction* mmViewActualSize;
    QAction* mmViewFit;
    QAction* N10;
    QActionGroup* FrameViewGroup;  // frame_views.cpp
    QAction* mmViewDetails;
    QAction* mmViewThumbnails;
    QMenu* mmViewThumbnailSize;
    QActionGroup* ThumbnailSizeGroup;
    QAction* N11;
    QMenu* mmViewBackground;
    QActionGroup* BackgroundGroup;
    QAction* mmViewBackgroundColour;
    QMenu* mmOptions;
    QAction* mmOptionsShowTS;
    QAction* N4;
    QAction* ExportPath1;
    QMenu* mmOptionsExportFormat = nullptr;
    QAction* N7;
    QAction* mmOptionsPalette;
    QAction* mmOptionsBuiltinPalette;
    QMenu* mmHelp;
    QAction* mmHelpAbout;

    // --- Components ------------------------------------------------------------
    QMenuBar* MainMenu;
    QActionGroup* ExportFormatGroup;
    QWidget* Panel1;
    TBlockTreeView* TreeView1;
    TBlockTreeModel* TreeModel;  // TreeView1's nodes
    QSplitter* Splitter2;  // between TreeView1 and Image1
    TFrameView* Image1;
    QSplitter* Splitter1;  // between Panel1 and ListView1
    TFrameListView* ListView1;
    TFrameListModel* ListModel;  // ListView1's rows
    QStackedWidget* FramePane;   // ListView1 or Thumbnails, in the list's place
    ThumbnailView* Thumbnails;
    QStatusBar* StatusBar;
    QLabel* StatusPanel0;  // "57 object(s)"
    QLabel* StatusPanel1;  // "12 sprite(s)"
    TElidedLabel* StatusMessage;  // what the last command did, or why a frame cannot be shown
    QLabel* StatusPalette;        // "Palette: built-in"
    QLabel* StatusChanges;        // "3 changed, 1 added and 2 removed frames", while compared
    QLabel* StatusPixel;          // "x 12, y 5: index 1F, #FF8040", the pixel under the cursor

    QMenu* PopupMenu1;
    QActionGroup* ZoomGroup;
    QAction* Autosize;
    QAction* x8size;
    QAction* x4szie;
    QAction* x2size;
    QAction* Fullsize;
    QAction* N12size;
    QAction* N6;           // between the zoom and the playing items
    QAction* Play1;        // "&Play", or "&Stop" while playing
    QMenu* Speed1;         // frames per second while playing
    QActionGroup* SpeedGroup;
    QAction* PlayKey;      // Space in the frame list

    // --- State, in declaration order ----------------------------------------
    // The open archive: FLoaded, FFile, FHeader, FBlocks, FBlockCount,
    // FBlockInfo and FBlockIndex live in it, behind its accessors.
    TArchive FArchive;
    bool FShowTiny = false;
    std::string FFileName;
    DynamicArray<uint32_t> FFrameIndex;  // frame numbers listed for FCurBlock
    uint32_t FFrameCount = 0;
    uint32_t FCurBlock = 0;
    uint64_t FArchiveLength = 0;  // the open archive's length, for the rows' frame facts

    // The colours of the picture and of every export (Options > Palette...);
    // FPaletteFile is empty for the built-in one.
    TLogPalette FPalette = SpritePalette;
    std::string FPaletteFile;
    // What the picture and the thumbnails show behind untouched pixels.
    view::Background FBackground;
    // Plays the listed frames of the block in Image1 (see frame_player.h).
    std::unique_ptr<TFramePlayer> FPlayer;

    Dialogs& FDialogs;
    ViewerSettings& FSettings;
    TForm3* Form3 = nullptr;  // the About window
    // Where the open and palette dialogs were last answered.
    std::string FOpenFolder;
    std::string FPaletteFolder;

    // The commands that own state of their own: the export folder and
    // format, the comparison, the import's folder.
    ExportCommands* Exports;
    CompareCommand* Comparison;
    ImportFramesCommand* Importer;

    // --- ArchiveSelection: what the commands see ----------------------------------
    const std::string& ArchivePath() const override { return FFileName; }
    std::optional<uint32_t> ListedBlock() const override;
    std::optional<uint32_t> SelectedFrame() const override;
    const std::string& PaletteFile() const override { return FPaletteFile; }
    QWidget& Window() override { return *this; }

    // --- Layout and wiring (mainwindow.cpp) --------------------------------------
    void CreateLayout();
    void CreateMenus();
    void CreateExportFormatMenu(const char* name, const char* caption);
    QMenu* MenuFor(int menu) const;
    void CreateCommands();
    void CreatePopupMenu();
    void CreatePlayItems();
    void CreatePaletteStatus();
    void UpdatePlayItems();
    void WireEvents();
    void ShowPopupMenu(const QPoint& globalPos);
    QPoint PopupPlace(QWidget* from) const;
    // Switches the commands that need an open archive.
    void EnableArchiveCommands(bool enabled);
    void ShowOpenFailure();

    // --- Browsing (browsing.cpp) ----------------------------------------------
    void TreeView1Change();
    void ListChosenBlock(std::optional<uint32_t> frame);
    void ListView1Data(TListItem& item);
    void ListView1SelectItem(int row, bool selected);
    void ShowFrameProblem(const QString& text);

    // --- Playing (playing.cpp) ---------------------------------------------------
    // Play1 and Space: plays the listed frames from the selected one, or stops.
    void Play1Click();
    // Stops playing; the picture keeps the frame shown last.
    void StopPlaying();
    // Stops playing and selects the frame shown last in the list.
    void StopOnShownFrame();

    // --- Comparison -----------------------------------------------------------------
    void CreateComparisonStatus();
    // Shows the comparison held (or that there is none) in the list's
    // change column, the status panel and the commands.
    void ShowComparison();
    // Opens the archive an import wrote, with what the import said.
    void OpenImported(const QString& out, const QString& summary, const QStringList& notices);

    // --- The View menu (viewing.cpp) -------------------------------------------------
    void CreateViewMenu();
    void ShowZoom();
    void mmViewBackgroundClick();
    void UseBackground(const view::Background& background);

    // --- Details or thumbnails in the list's place (frame_views.cpp) ----------------
    void CreateFrameViews(QWidget*& pane);
    void CreateFrameViewItems();
    void ShowFrameView(bool thumbnails);
    bool ShowsThumbnails() const;
    void FillThumbnails();
    void ThumbnailChosen();
    void ThumbnailOpened();
    // The thumbnails follow the palette and the background.
    void ColoursChanged();
    void RestoreFrameViewSettings();
    void SaveFrameViewSettings();

    // --- Palette (palette_choice.cpp) --------------------------------------------
    void UsePalette(const TLogPalette& palette, const std::string& file);

    // --- What is kept between runs, the title, recent files (window_memory.cpp) --
    void RestoreSettings();
    void SaveSettings();
    void RestoreViewSettings();
    void SaveViewSettings();
    void ShowTitle();
    void CreateRecentMenu();
    void FillRecentMenu();

    // --- Dropped files ---------------------------------------------------------------
    // Frame files or a folder dropped on the window: offers to import them.
    void OfferImport(const QStringList& paths);

    // --- Keeping the place ----------------------------------------------------------
    // The block (by its entry number) and the frame chosen, to choose again
    // once the archive is opened anew.
    struct ViewPlace {
        uint32_t Entry = 0;
        std::optional<uint32_t> Frame;
    };
    std::optional<ViewPlace> CurrentPlace() const;
    // The tree's root node is chosen.
    bool RootChosen() const;
    // Opens the archive at `path` (see OpenChosenFile) and chooses `place`
    // in it again, where it still exists.
    void OpenArchiveFile(const QString& path, const std::optional<ViewPlace>& place);
    void GoToPlace(const ViewPlace& place);
    // Selects the list's row of frame `frame`, or the first row when it is
    // not listed; nothing when the list is empty.
    void SelectListedFrame(std::optional<uint32_t> frame);

    // --- The archive and its views ----------------------------------------------
    // Forgets the open archive and empties the views.
    void CloseArchive();
    void BeginTreeUpdate();
    void EndTreeUpdate();
    void ClearTree();
    void BeginListUpdate();
    void EndListUpdate();
    void ClearFrameList();
    void ClearImage();
    void SetStatusText(int panel, const std::string& text);
    void AddPendingBlockItems();

    bool placed_ = false;  // centred on the screen at the first showing
    // Blocks read while an archive is indexed join the tree, and the
    // loading window's count moves, every kTreeBatchMs: the event loop then
    // runs once, rather than once per block.
    QElapsedTimer sinceItemsAdded_;
    TForm2* loading_ = nullptr;  // the loading window while indexing
};

}  // namespace tessaron
