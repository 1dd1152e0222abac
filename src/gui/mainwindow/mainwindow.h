// TForm1, the main window: owner of the open archive and of every view of
// it (block tree, frame picture, frame list, status bar), and of the menus
// from which all commands start.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <QElapsedTimer>
#include <QList>
#include <QMainWindow>

#include "core/archive/archive.h"
#include "core/archive/dynamic_array.h"
#include "core/archive/index_listener.h"
#include "core/export/plan.h"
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
class QTreeWidget;
class QTreeWidgetItem;

namespace tessaron {

// "Frame 01A-005 cannot be read: <why>" (or "cannot be decoded"): how the
// viewer names a frame that gives no picture.
QString FrameProblemText(const QString& frameName, const Fault& fault);

class TForm3;
class TFrameView;

class TForm1 : public TFormOf<QMainWindow>, private IndexListener {
public:
    // `dialogs` must outlive the window.
    explicit TForm1(Dialogs& dialogs);
    ~TForm1() override;

    // --- Components --------------------------------------------------------
    QMenuBar* MainMenu;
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
    QAction* N5;
    QAction* mmFileClose;
    QAction* N3;
    QAction* mmFileExit;
    QMenu* mmOptions;
    QAction* mmOptionsShowTS;
    QAction* N4;
    QAction* ExportPath1;
    QMenu* mmOptionsExportFormat = nullptr;
    QActionGroup* ExportFormatGroup;
    QAction* mmOptionsFormatBmp;
    QAction* mmOptionsFormatPng;
    QAction* mmOptionsFormatPngTransparent;
    QAction* mmOptionsFormatGif;
    QAction* N7;
    QAction* mmOptionsPalette;
    QAction* mmOptionsBuiltinPalette;
    QMenu* mmHelp;
    QAction* mmHelpAbout;

    QWidget* Panel1;
    QTreeWidget* TreeView1;
    QSplitter* Splitter2;  // between TreeView1 and Image1
    TFrameView* Image1;
    QSplitter* Splitter1;  // between Panel1 and ListView1
    TFrameListView* ListView1;
    TFrameListModel* ListModel;  // ListView1's rows
    QStatusBar* StatusBar;
    QLabel* StatusPanel0;  // "57 object(s)"
    QLabel* StatusPanel1;  // "12 sprite(s)"
    TElidedLabel* StatusMessage;  // why a frame cannot be shown
    QLabel* StatusPalette;        // "Palette: built-in"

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

    Dialogs& FDialogs;
    TForm3* Form3 = nullptr;  // the About window, made by the application entry

    // --- Commands -------------------------------------------------------------
    // Switches the commands that need an open archive.
    void EnableArchiveCommands(bool enabled);
    void mmFileOpenClick();
    // The steps of Open once a file is chosen (by the dialog, or by dropping
    // it onto the window): loading window, indexing, archive commands.
    void OpenChosenFile(const QString& path);
    void mmFileCloseClick();
    void mmFileExitClick();
    void mmHelpAboutClick();

    // Export commands and the export folder (export_commands.cpp).
    void mmFileExportClick();
    void mmFileExportRawClick();
    void mmFileExportBlockClick();
    void mmFileExportAllClick();
    void ExportPath1Click();
    // Takes the image format checked under Options > Export Format.
    void mmOptionsExportFormatClick();
    // Lets the user choose the export folder, opening at `Directory`.  True
    // when a folder was accepted (FExportPath then holds it).
    bool SelectExportPath(const std::string& Directory);
    // The prologue of every export command: makes sure a folder is set and
    // gives the folder text to write into.  False: the command ends at once.
    bool PrepareExportPath(std::string& folder);
    // The request every export command starts from: the chosen image
    // format (or with `raw` the stored records), the tiny-sprite option and
    // the folder.
    exports::ExportRequest ExportRequestFor(bool raw, const std::string& folder) const;
    void ExportSelectedFrame(bool raw);

    // Import Frames... (import_command.cpp): a folder of frame files and
    // sheets put into a copy of the open archive, which is then opened.
    void mmFileImportClick();
    // The save dialog's settings for the new archive: the open dialog's
    // filters, opening in the open archive's folder.
    FileDialogRequest ImportSaveRequest() const;

    // --- Browsing (browsing.cpp) ----------------------------------------------
    void TreeView1Change();
    void mmOptionsShowTSClick();
    void ListView1Data(TListItem& item);
    void ListView1SelectItem(int row, bool selected);

    // --- Playing (playing.cpp) ---------------------------------------------------
    // Play1 and Space: plays the listed frames from the selected one, or stops.
    void Play1Click();
    // Stops playing; the picture keeps the frame shown last.
    void StopPlaying();
    bool IsPlaying() const { return FPlayer && FPlayer->IsPlaying(); }

    // --- Palette (palette_choice.cpp) --------------------------------------------
    // Lets the user choose a palette file; a file that cannot be used is
    // refused with a message and changes nothing.
    void mmOptionsPaletteClick();
    void mmOptionsBuiltinPaletteClick();
    void UsePalette(const TLogPalette& palette, const std::string& file);

    // --- Reading the views ----------------------------------------------------
    // The selected row of the frame list, or -1.
    int SelectedRow() const;
    // Rows of the frame list (not FFrameCount: see TreeView1Change).
    int ListRowCount() const;
    QString StatusText(int panel) const;

    // The open dialog's settings.
    static FileDialogRequest OpenDialogRequest();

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
    // Lets the event loop run once over what is queued (block nodes made
    // while indexing join the tree in batches here); tests watch it.
    virtual void ProcessPendingMessages();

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
    void CreateLayout();
    void CreateMenus();
    QMenu* MenuFor(int menu) const;
    void CreatePopupMenu();
    void CreatePlayItems();
    void CreatePaletteStatus();
    void UpdatePlayItems();
    void WireEvents();
    void ShowFrameProblem(const QString& text);
    void ShowOpenFailure();
    void AddPendingBlockItems();

    bool placed_ = false;  // centred on the screen at the first showing
    // Block nodes made while an archive is indexed join the tree in batches:
    // every insertion under the open root lays out all of its rows again,
    // which one node at a time made opening 10,000 blocks take seconds.
    QTreeWidgetItem* pendingParent_ = nullptr;
    QList<QTreeWidgetItem*> pendingItems_;
    QElapsedTimer sinceItemsAdded_;
};

}  // namespace tessaron
