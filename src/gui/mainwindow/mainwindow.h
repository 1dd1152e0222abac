// TForm1, the main window: owner of the open archive and of every view of
// it (block tree, frame picture, frame list, status bar), and of the menus
// from which all commands start.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QElapsedTimer>
#include <QList>
#include <QMainWindow>

#include "core/archive/archive.h"
#include "core/archive/dynamic_array.h"
#include "core/archive/index_listener.h"
#include "core/export/plan.h"
#include "core/modpack/changes.h"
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
class QStatusBar;

namespace tessaron {

// "Frame 01A-005 cannot be read: <why>" (or "cannot be decoded"): how the
// viewer names a frame that gives no picture.
QString FrameProblemText(const QString& frameName, const Fault& fault);

// A message of the core's ("cannot open x.flx: ..."), as the sentence a
// message box or the status line shows.
QString MessageSentence(const std::string& text);

class TForm2;
class TForm3;
class TFrameView;

class TForm1 : public TFormOf<QMainWindow>, private IndexListener {
public:
    // `dialogs` must outlive the window.
    explicit TForm1(Dialogs& dialogs);
    ~TForm1() override;

    // --- The menus: the command table's items (mainwindow.cpp) -------------
    QMenu* mmFile;
    QAction* mmFileOpen;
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
    QAction* mmFileClose;
    QAction* N3;
    QAction* mmFileExit;
    QMenu* mmOptions;
    QAction* mmOptionsShowTS;
    QAction* N4;
    QAction* ExportPath1;
    QMenu* mmOptionsExportFormat = nullptr;
    QAction* mmOptionsFormatBmp;
    QAction* mmOptionsFormatPng;
    QAction* mmOptionsFormatPngTransparent;
    QAction* mmOptionsFormatGif;
    QAction* N7;
    QAction* mmOptionsPalette;
    QAction* mmOptionsBuiltinPalette;
    QMenu* mmHelp;
    QAction* mmHelpAbout;

    // --- Commands: the command table's handlers ------------------------------
    void mmFileOpenClick();
    void mmFileExportClick();
    void mmFileExportBlockClick();
    void mmFileExportAllClick();
    void mmFileExportRawClick();
    // Import Frames... (import_frames_command.cpp): a folder of frame files
    // and sheets put into a copy of the open archive, which is then opened.
    void mmFileImportClick();
    // Compare With... (compare_command.cpp): marks the listed frames that
    // differ from another archive, and counts every difference.
    void mmFileCompareClick();
    // Export Changed... (export_commands.cpp): the frames the open archive
    // added or changed against the compared one, as a mod pack.
    void mmFileExportChangedClick();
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
    // onto the window, or from the command line): loading window, indexing,
    // archive commands.
    void OpenChosenFile(const QString& path);
    // The About window, made by the application entry beside this window.
    void SetAboutWindow(TForm3* about) { Form3 = about; }

    // --- What the commands' reporters and the tests read ---------------------
    const TArchive& Archive() const { return FArchive; }
    const std::string& FileName() const { return FFileName; }
    bool ShowTiny() const { return FShowTiny; }
    // The export folder, ending in '/' once chosen; empty before.
    const std::string& ExportPath() const { return FExportPath; }
    // The block whose frames are listed, and the frame numbers listed.
    uint32_t CurrentBlock() const { return FCurBlock; }
    const DynamicArray<uint32_t>& ListedFrames() const { return FFrameIndex; }
    uint32_t ListedFrameCount() const { return FFrameCount; }
    const TLogPalette& Palette() const { return FPalette; }
    // How the open archive differs from the one it was compared with,
    // ordered by entry and frame; empty without a comparison.
    const std::vector<modpack::FrameChange>& Changes() const { return FChanges; }
    bool HasComparison() const { return FCompared != nullptr; }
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
    virtual void ProcessPendingMessages();

    // The open dialog's settings.
    static FileDialogRequest OpenDialogRequest();

protected:
    // IndexListener: the root node once the header is an archive's, a node
    // per block found; false once the window is closed.
    void IndexStarted() override;
    bool BlockFound(uint32_t block, uint32_t entry) override;

    void FormCreate() override;
    void showEvent(QShowEvent* event) override;
    // An archive file dropped onto the window is opened as Open opens it.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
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
    QStatusBar* StatusBar;
    QLabel* StatusPanel0;  // "57 object(s)"
    QLabel* StatusPanel1;  // "12 sprite(s)"
    TElidedLabel* StatusMessage;  // what the last command did, or why a frame cannot be shown
    QLabel* StatusPalette;        // "Palette: built-in"
    QLabel* StatusChanges;        // "3 changed, 1 added and 2 removed frames", while compared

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
    std::string FExportPath;  // the export folder, ending in '/' once chosen
    // The image format of F5, F6 and F7 (Options > Export Format), kept
    // while the program runs.
    exports::FormatOptions FExportFormat;

    // The colours of the picture and of every export (Options > Palette...),
    // kept while the program runs; FPaletteFile is empty for the built-in one.
    TLogPalette FPalette = SpritePalette;
    std::string FPaletteFile;
    // Plays the listed frames of the block in Image1 (see frame_player.h).
    std::unique_ptr<TFramePlayer> FPlayer;

    // The archive of Compare With..., held open for Export Changed, and
    // how the open archive differs from it.  Both go when the open archive
    // is closed or another is opened.
    std::unique_ptr<TArchive> FCompared;
    std::string FComparedFile;
    std::vector<modpack::FrameChange> FChanges;

    Dialogs& FDialogs;
    TForm3* Form3 = nullptr;  // the About window

    // --- Layout and wiring (mainwindow.cpp) --------------------------------------
    void CreateLayout();
    void CreateMenus();
    QMenu* MenuFor(int menu) const;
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

    // --- Export (export_commands.cpp) ----------------------------------------------
    // Lets the user choose the export folder, opening at `Directory`.  True
    // when a folder was accepted (FExportPath then holds it).
    bool SelectExportPath(const std::string& Directory);
    // Lets the user choose the folder of a mod pack, made when missing; a
    // folder that already holds files is taken only when the user agrees.
    // The folder ending in '/', or nothing: the command ends.
    std::optional<std::string> ChoosePackFolder();
    // The prologue of every export command: makes sure a folder is set and
    // gives the folder text to write into.  False: the command ends at once.
    bool PrepareExportPath(std::string& folder);
    // The request every export command starts from: the chosen image
    // format (or with `raw` the stored records), the tiny-sprite option and
    // the folder.
    exports::ExportRequest ExportRequestFor(bool raw, const std::string& folder) const;
    void ExportSelectedFrame(bool raw);
    // The save dialog's settings for the new archive of an import.
    FileDialogRequest ImportSaveRequest() const;
    // What an import asks first while another palette than the built-in
    // one is chosen.
    QString OtherPaletteQuestion() const;
    // Where a file or folder dialog opens: the folder used last for it, or
    // else the open archive's folder; empty (the platform's choice) when
    // there is neither.
    QString StartFolder(const std::string& lastUsed) const;

    // --- Browsing (browsing.cpp) ----------------------------------------------
    void TreeView1Change();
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

    // --- Comparison (compare_command.cpp) ---------------------------------------
    void CreateComparisonStatus();
    // Shows the comparison held (or that there is none) in the list's
    // change column, the status panel and the commands.
    void ShowComparison();
    void ClearComparison();
    // How frame `frame` of the block at entry `entry` differs, if it does.
    std::optional<modpack::ChangeKind> ChangeOf(uint32_t entry, uint32_t frame) const;

    // --- Palette (palette_choice.cpp) --------------------------------------------
    void UsePalette(const TLogPalette& palette, const std::string& file);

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
