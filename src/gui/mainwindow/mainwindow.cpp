#include "gui/mainwindow/mainwindow.h"

#include <algorithm>
#include <cctype>
#include <string>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScopeGuard>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QStackedWidget>
#include <QTableView>
#include <QUrl>
#include <QVariant>
#include <QVBoxLayout>

#include "core/export/encoders.h"
#include "core/shell/version.h"
#include "core/wording/counts.h"
#include "core/wording/fault.h"
#include "core/wording/naming.h"
#include "gui/dialogs/about_window.h"
#include "gui/dialogs/loading_window.h"
#include "gui/mainwindow/app_icon.h"
#include "gui/mainwindow/compare_command.h"
#include "gui/mainwindow/export_commands.h"
#include "gui/mainwindow/frame_view.h"
#include "gui/mainwindow/import_frames_command.h"
#include "gui/mainwindow/open_dialog.h"
#include "gui/mainwindow/thumbnail_view.h"
#include "gui/mainwindow/viewer_settings.h"
#include "gui/mainwindow/window_texts.h"

namespace tessaron {

namespace {

constexpr int kOuterWidth = 550;
constexpr int kOuterHeight = 375;
constexpr int kPanelWidth = 210;
constexpr int kPanelMinWidth = 100;
constexpr int kTreeHeight = 165;
constexpr int kTreeMinHeight = 50;
constexpr int kSplitterSize = 3;
constexpr int kColumnWidth = 100;
constexpr int kFactColumnWidth = 55;  // "Width", "Height", "Coding"
constexpr int kStatusHeight = 19;
constexpr int kStatusPanel0Width = 75;
constexpr int kStatusPanel1Width = 50;
// The picture never shrinks below this, however small the window.
constexpr int kPictureMinSide = 48;
// How often the tree takes the block nodes made while indexing.
constexpr qint64 kTreeBatchMs = 20;

// The selection stays visible when the view loses the focus, in a grey
// half-way between the highlight and the background instead of the
// highlight itself, so that the pane with the focus can be told from the
// other at a glance.
void ShowSelectionFocus(QWidget* view) {
    QPalette palette = view->palette();
    const QColor base = palette.color(QPalette::Active, QPalette::Base);
    const int grey = qGray(palette.color(QPalette::Active, QPalette::Highlight).rgb());
    const QColor unfocused((grey + base.red()) / 2, (grey + base.green()) / 2, (grey + base.blue()) / 2);
    palette.setColor(QPalette::Inactive, QPalette::Highlight, unfocused);
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText, palette.color(QPalette::Active, QPalette::Text));
    view->setPalette(palette);
}

QAction* AddItem(QMenu* menu, const char* name, const QString& caption,
                 QKeySequence key = QKeySequence()) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    if (!key.isEmpty()) action->setShortcut(key);
    return action;
}

// "mmOptionsFormatPngTransparent": the object name of an export format's
// row, which the settings keep.
std::string FormatItemName(const exports::Encoder& encoder, bool transparent) {
    std::string name = encoder.Name;
    name[0] = char(std::toupper(static_cast<unsigned char>(name[0])));
    return "mmOptionsFormat" + name + (transparent ? "Transparent" : "");
}

QAction* AddSeparator(QMenu* menu, const char* name) {
    QAction* separator = menu->addSeparator();
    separator->setObjectName(QString::fromLatin1(name));
    return separator;
}

// What a drop carries: one archive to open, or frame files (or a folder
// of them) to import.
struct Dropped {
    std::optional<QString> Archive;
    QStringList Frames;
};

bool IsFrameFile(const QFileInfo& file) {
    static const QStringList kSuffixes{QStringLiteral("png"), QStringLiteral("bmp"), QStringLiteral("json")};
    return file.isFile() && kSuffixes.contains(file.suffix(), Qt::CaseInsensitive);
}

// One local file that is not a picture is an archive to open (what the
// open dialog would let the user choose); a folder, or pictures and sheet
// descriptions, are frames to import.  Anything else is not taken.
Dropped WhatIsDropped(const QMimeData* data) {
    Dropped dropped;
    if (!data || !data->hasUrls()) return dropped;
    const QList<QUrl> urls = data->urls();
    QStringList paths;
    for (const QUrl& url : urls) {
        if (!url.isLocalFile()) return dropped;
        paths << url.toLocalFile();
    }
    if (paths.size() == 1 && QFileInfo(paths.first()).isFile() && !IsFrameFile(QFileInfo(paths.first()))) {
        dropped.Archive = paths.first();
        return dropped;
    }
    const bool oneFolder = paths.size() == 1 && QFileInfo(paths.first()).isDir();
    const bool allFrames = !paths.isEmpty() && std::all_of(paths.begin(), paths.end(), [](const QString& path) {
        return IsFrameFile(QFileInfo(path));
    });
    if (oneFolder || allFrames) dropped.Frames = paths;
    return dropped;
}

QLabel* MakeStatusPanel(int width) {
    auto* panel = new QLabel;
    panel->setMinimumWidth(width);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    return panel;
}

}  // namespace

TForm1::TForm1(Dialogs& dialogs, ViewerSettings& settings) : FDialogs(dialogs), FSettings(settings) {
    setObjectName(QStringLiteral("Form1"));
    setAcceptDrops(true);
    CreateLayout();
    CreateMenus();
    CreateRecentMenu();
    CreateCommands();
    CreateComparisonStatus();
    CreatePopupMenu();
    CreateViewMenu();
    CreateFrameViewItems();
    CreatePaletteStatus();
    WireEvents();
}

TForm1::~TForm1() = default;

void TForm1::CreateLayout() {
    setWindowTitle(QString::fromLatin1(kApplicationTitle));
    setWindowIcon(AppIcon());
    QFont formFont = QApplication::font();
    formFont.setPointSize(8);
    setFont(formFont);
    resize(kOuterWidth, kOuterHeight);

    TreeModel = new TBlockTreeModel(this);
    TreeModel->setObjectName(QStringLiteral("TreeModel"));
    TreeView1 = new TBlockTreeView;
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setModel(TreeModel);
    TreeView1->setIndentation(19);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView1->setSelectionMode(QAbstractItemView::SingleSelection);
    TreeView1->setMinimumHeight(kTreeMinHeight);
    ShowSelectionFocus(TreeView1);

    Image1 = new TFrameView;
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setContextMenuPolicy(Qt::CustomContextMenu);
    Image1->setFocusPolicy(Qt::StrongFocus);  // so that its menu can be reached from the keyboard
    Image1->setMinimumSize(kPictureMinSide, kPictureMinSide);

    Splitter2 = new QSplitter(Qt::Vertical);
    Splitter2->setObjectName(QStringLiteral("Splitter2"));
    Splitter2->setHandleWidth(kSplitterSize);
    Splitter2->setChildrenCollapsible(false);
    Splitter2->addWidget(TreeView1);
    Splitter2->addWidget(Image1);
    Splitter2->setStretchFactor(0, 0);
    Splitter2->setStretchFactor(1, 1);

    Panel1 = new QWidget;
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setMinimumWidth(kPanelMinWidth);
    auto* panelLayout = new QVBoxLayout(Panel1);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(Splitter2);

    ListModel = new TFrameListModel([this](TListItem& item) { ListView1Data(item); }, this);
    ListModel->setObjectName(QStringLiteral("ListModel"));
    ListView1 = new TFrameListView;
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setModel(ListModel);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setShowGrid(true);
    ListView1->setWordWrap(false);
    ListView1->setSortingEnabled(false);
    ListView1->setTabKeyNavigation(false);
    ListView1->verticalHeader()->hide();
    // Fixed row heights keep the list from measuring rows it does not draw.
    ListView1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    ListView1->verticalHeader()->setDefaultSectionSize(ListView1->fontMetrics().height() + 4);
    QHeaderView* header = ListView1->horizontalHeader();
    header->setSectionsClickable(false);
    header->setSectionsMovable(false);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->resizeSection(0, kColumnWidth);
    header->resizeSection(1, kColumnWidth);
    for (int column = 2; column < TFrameListModel::kChangeColumn; ++column) header->resizeSection(column, kFactColumnWidth);
    ShowSelectionFocus(ListView1);

    Splitter1 = new QSplitter(Qt::Horizontal);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setHandleWidth(kSplitterSize);
    Splitter1->setChildrenCollapsible(false);
    QWidget* framePane = nullptr;
    CreateFrameViews(framePane);
    Splitter1->addWidget(Panel1);
    Splitter1->addWidget(framePane);
    setCentralWidget(Splitter1);

    StatusBar = new QStatusBar;
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setFixedHeight(kStatusHeight);
    StatusPanel0 = MakeStatusPanel(kStatusPanel0Width);
    StatusPanel0->setObjectName(QStringLiteral("StatusPanel0"));
    StatusPanel1 = MakeStatusPanel(kStatusPanel1Width);
    StatusPanel1->setObjectName(QStringLiteral("StatusPanel1"));
    StatusMessage = new TElidedLabel;
    StatusMessage->setObjectName(QStringLiteral("StatusMessage"));
    StatusBar->addWidget(StatusPanel0);
    StatusBar->addWidget(StatusPanel1);
    StatusBar->addWidget(StatusMessage, 1);
    setStatusBar(StatusBar);

    // The panel and the tree start at their designed sizes; the list takes
    // what is left.
    Splitter1->setSizes({kPanelWidth, kOuterWidth - kPanelWidth - kSplitterSize});
    Splitter2->setSizes({kTreeHeight, kOuterHeight});
}

// --- The command table ------------------------------------------------------------
//
// Every menu command of the main window is one row: its field, object
// name, caption, key, handler, and whether it needs an open archive.  The
// menus, the shortcuts, the enabled states and the wiring all come from
// these rows; a new command is one row and one handler.  The rows of the
// Export Format submenu come from the table of export formats
// (core/export/encoders.cpp).

namespace {

enum class MenuOf { File, Options, Help };

enum CommandFlag : unsigned {
    kNeedsArchive = 1,  // enabled only while an archive is open
    kCheckable = 2,
    kExportFormats = 4,    // the submenu of export formats, its rows from the table of formats
    kNeedsComparison = 8,  // enabled only while the open archive is compared with another
};

struct MenuRow {
    MenuOf Menu;
    QMenu* TForm1::*Field;
    const char* Name;
    const char* Caption;
};

struct CommandRow {
    MenuOf Menu;
    QAction* TForm1::*Field;  // null for the submenu of export formats
    const char* Name;
    const char* Caption;  // null for a separator
    int Key;  // 0: none
    void (TForm1::*Handler)();
    unsigned Flags;
};

}  // namespace

// The rows name the window's private menu items: the table is its friend.
struct CommandTable {
    static const MenuRow Menus[];
    static const CommandRow Commands[];
};

const MenuRow CommandTable::Menus[] = {
    {MenuOf::File, &TForm1::mmFile, "mmFile", "&File"},
    {MenuOf::Options, &TForm1::mmOptions, "mmOptions", "&Options"},
    {MenuOf::Help, &TForm1::mmHelp, "mmHelp", "&Help"},
};

// In menu order.
const CommandRow CommandTable::Commands[] = {
    {MenuOf::File, &TForm1::mmFileOpen, "mmFileOpen", "&Open", Qt::Key_F3, &TForm1::mmFileOpenClick, 0},
    {MenuOf::File, &TForm1::N1, "N1", nullptr, 0, nullptr, 0},
    {MenuOf::File, &TForm1::mmFileExport, "mmFileExport", "&Export", Qt::Key_F5, &TForm1::mmFileExportClick,
     kNeedsArchive},
    {MenuOf::File, &TForm1::mmFileExportBlock, "mmFileExportBlock", "Export &Block", Qt::Key_F6,
     &TForm1::mmFileExportBlockClick, kNeedsArchive},
    {MenuOf::File, &TForm1::mmFileExportAll, "mmFileExportAll", "Export &All", Qt::Key_F7,
     &TForm1::mmFileExportAllClick, kNeedsArchive},
    {MenuOf::File, &TForm1::N2, "N2", nullptr, 0, nullptr, 0},
    {MenuOf::File, &TForm1::mmFileExportRaw, "mmFileExportRaw", "Export &Raw", Qt::Key_F8,
     &TForm1::mmFileExportRawClick, kNeedsArchive},
    {MenuOf::File, &TForm1::N8, "N8", nullptr, 0, nullptr, 0},
    {MenuOf::File, &TForm1::mmFileImport, "mmFileImport", "&Import Frames...", 0, &TForm1::mmFileImportClick,
     kNeedsArchive},
    {MenuOf::File, &TForm1::N9, "N9", nullptr, 0, nullptr, 0},
    {MenuOf::File, &TForm1::mmFileCompare, "mmFileCompare", "Compare &With...", 0, &TForm1::mmFileCompareClick,
     kNeedsArchive},
    {MenuOf::File, &TForm1::mmFileExportChanged, "mmFileExportChanged", "Export C&hanged...", 0,
     &TForm1::mmFileExportChangedClick, kNeedsComparison},
    {MenuOf::File, &TForm1::N5, "N5", nullptr, 0, nullptr, 0},
    {MenuOf::File, &TForm1::mmFileReload, "mmFileReload", "Re&load", (Qt::CTRL | Qt::Key_R).toCombined(),
     &TForm1::mmFileReloadClick, kNeedsArchive},
    {MenuOf::File, &TForm1::mmFileClose, "mmFileClose", "&Close", 0, &TForm1::mmFileCloseClick, kNeedsArchive},
    {MenuOf::File, &TForm1::N3, "N3", nullptr, 0, nullptr, 0},
    {MenuOf::File, &TForm1::mmFileExit, "mmFileExit", "E&xit", 0, &TForm1::mmFileExitClick, 0},
    {MenuOf::Options, &TForm1::mmOptionsShowTS, "mmOptionsShowTS", "&Show Tiny Sprites", {},
     &TForm1::mmOptionsShowTSClick, kCheckable},
    {MenuOf::Options, &TForm1::N4, "N4", nullptr, 0, nullptr, 0},
    {MenuOf::Options, &TForm1::ExportPath1, "ExportPath1", "Export &Path...", 0, &TForm1::ExportPath1Click, 0},
    {MenuOf::Options, nullptr, "mmOptionsExportFormat", "Export &Format", 0, nullptr, kExportFormats},
    {MenuOf::Options, &TForm1::N7, "N7", nullptr, 0, nullptr, 0},
    {MenuOf::Options, &TForm1::mmOptionsPalette, "mmOptionsPalette", "Pa&lette...", 0, &TForm1::mmOptionsPaletteClick,
     0},
    {MenuOf::Options, &TForm1::mmOptionsBuiltinPalette, "mmOptionsBuiltinPalette", "&Built-in Palette", 0,
     &TForm1::mmOptionsBuiltinPaletteClick, 0},
    {MenuOf::Help, &TForm1::mmHelpAbout, "mmHelpAbout", "&About...", Qt::Key_F1, &TForm1::mmHelpAboutClick, 0},
};

QMenu* TForm1::MenuFor(int menu) const {
    switch (MenuOf(menu)) {
    case MenuOf::File: return mmFile;
    case MenuOf::Options: return mmOptions;
    case MenuOf::Help: return mmHelp;
    }
    return nullptr;
}

void TForm1::CreateMenus() {
    MainMenu = new QMenuBar;
    MainMenu->setObjectName(QStringLiteral("MainMenu"));
    setMenuBar(MainMenu);
    for (const MenuRow& row : CommandTable::Menus) {
        this->*row.Field = MainMenu->addMenu(QString::fromLatin1(row.Caption));
        (this->*row.Field)->setObjectName(QString::fromLatin1(row.Name));
    }
    mmFile->setToolTipsVisible(true);
    ExportFormatGroup = new QActionGroup(this);
    ExportFormatGroup->setExclusive(true);

    for (const CommandRow& row : CommandTable::Commands) {
        if (row.Flags & kExportFormats) {
            CreateExportFormatMenu(row.Name, row.Caption);
            continue;
        }
        const QKeySequence key = row.Key != 0 ? QKeySequence(row.Key) : QKeySequence();
        QAction* action = row.Caption ? AddItem(MenuFor(int(row.Menu)), row.Name, QString::fromLatin1(row.Caption), key)
                                      : AddSeparator(MenuFor(int(row.Menu)), row.Name);
        action->setCheckable(row.Flags & kCheckable);
        this->*row.Field = action;
    }
    mmFileOpen->setToolTip(QStringLiteral("Open File"));
}

// A row for each way the table of formats offers a format to the viewer,
// holding the format and whether its background is transparent; the
// default format is chosen.
void TForm1::CreateExportFormatMenu(const char* name, const char* caption) {
    mmOptionsExportFormat = mmOptions->addMenu(QString::fromLatin1(caption));
    mmOptionsExportFormat->setObjectName(QString::fromLatin1(name));
    for (const exports::Encoder& encoder : exports::Encoders()) {
        for (const bool transparent : {false, true}) {
            const char* itemCaption = transparent ? encoder.TransparentMenu : encoder.Menu;
            if (!itemCaption) continue;
            QAction* item = AddItem(mmOptionsExportFormat, FormatItemName(encoder, transparent).c_str(),
                                    QString::fromLatin1(itemCaption));
            item->setCheckable(true);
            item->setData(QVariantList{int(encoder.Format), transparent});
            item->setChecked(encoder.Format == exports::FormatOptions().Format && !transparent);
            ExportFormatGroup->addAction(item);
            connect(item, &QAction::triggered, this, Guarded([this] { mmOptionsExportFormatClick(); }));
        }
    }
}

void TForm1::CreatePopupMenu() {
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    ZoomGroup = new QActionGroup(this);
    // At scales the menu does not name (3x, 16x) no item is checked.
    ZoomGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    struct ZoomItem {
        QAction** action;
        const char* name;
        const char* caption;
        FrameZoom zoom;
    };
    const ZoomItem items[] = {
        {&Autosize, "Autosize", "&Auto size", FrameZoom::AutoSize},
        {&x8size, "x8size", "x8 size", FrameZoom::X8},
        {&x4szie, "x4szie", "x4 size", FrameZoom::X4},
        {&x2size, "x2size", "x2 size", FrameZoom::X2},
        {&Fullsize, "Fullsize", "&Full size", FrameZoom::FullSize},
        {&N12size, "N12size", "1/2 size", FrameZoom::Half},
    };
    for (const ZoomItem& item : items) {
        QAction* action = AddItem(PopupMenu1, item.name, QString::fromLatin1(item.caption));
        action->setCheckable(true);
        action->setData(int(item.zoom));
        ZoomGroup->addAction(action);
        *item.action = action;
    }
    Autosize->setChecked(true);
    CreatePlayItems();
}

void TForm1::WireEvents() {
    for (const CommandRow& row : CommandTable::Commands) {
        if (!row.Handler) continue;
        const auto handler = row.Handler;
        connect(this->*row.Field, &QAction::triggered, this, Guarded([this, handler] { (this->*handler)(); }));
    }

    connect(TreeView1->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            Guarded([this] { TreeView1Change(); }));
    connect(ListView1->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected, const QItemSelection& deselected) {
                RunHandler([&] {
                    for (const QItemSelectionRange& range : deselected)
                        for (int row = range.top(); row <= range.bottom(); ++row)
                            ListView1SelectItem(row, false);
                    for (const QItemSelectionRange& range : selected)
                        for (int row = range.top(); row <= range.bottom(); ++row)
                            ListView1SelectItem(row, true);
                });
            });

    connect(Image1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { ShowPopupMenu(Image1->mapToGlobal(pos)); });
    // The Menu key and Shift+F10 open the popup menu from the picture and
    // from the frame list, where the keyboard is.
    for (QWidget* from : {static_cast<QWidget*>(Image1), static_cast<QWidget*>(ListView1)}) {
        auto* key = new QAction(from);
        key->setObjectName(QStringLiteral("PopupKey"));
        key->setShortcuts({QKeySequence(Qt::Key_Menu), QKeySequence(Qt::SHIFT | Qt::Key_F10)});
        key->setShortcutContext(Qt::WidgetShortcut);
        from->addAction(key);
        connect(key, &QAction::triggered, this, [this, from] { ShowPopupMenu(PopupPlace(from)); });
    }
    connect(Play1, &QAction::triggered, this, Guarded([this] { Play1Click(); }));
    connect(PlayKey, &QAction::triggered, this, Guarded([this] { Play1Click(); }));
    connect(SpeedGroup, &QActionGroup::triggered, this,
            [this](QAction* action) { FPlayer->SetFramesPerSecond(action->data().toInt()); });
    connect(ZoomGroup, &QActionGroup::triggered, this,
            [this](QAction* action) { Image1->SetZoom(FrameZoom(action->data().toInt())); });
}

void TForm1::ShowPopupMenu(const QPoint& globalPos) {
    UpdatePlayItems();
    PopupMenu1->popup(globalPos);
}

// Where the popup menu opens when asked for from the keyboard: under the
// selected row of the list, or in the middle of the picture.
QPoint TForm1::PopupPlace(QWidget* from) const {
    if (from == ListView1 && SelectedRow() >= 0) {
        const QRect row = ListView1->visualRect(ListModel->index(SelectedRow(), 0));
        if (row.isValid() && ListView1->viewport()->rect().intersects(row))
            return ListView1->viewport()->mapToGlobal(row.center());
    }
    return from->mapToGlobal(from->rect().center());
}

// The commands report back through their signals; none of them calls
// into the window.
void TForm1::CreateCommands() {
    Exports = new ExportCommands(*this, FDialogs, this);
    Comparison = new CompareCommand(*this, FDialogs, this);
    Importer = new ImportFramesCommand(*this, FDialogs, this);
    for (QObject* command : std::initializer_list<QObject*>{Exports, Comparison, Importer})
        command->setObjectName(QString::fromLatin1(command->metaObject()->className()).section(QLatin1String("::"), -1));
    connect(Exports, &ExportCommands::StatusLine, StatusMessage, &TElidedLabel::SetFullText);
    connect(Comparison, &CompareCommand::StatusLine, StatusMessage, &TElidedLabel::SetFullText);
    connect(Importer, &ImportFramesCommand::StatusLine, StatusMessage, &TElidedLabel::SetFullText);
    connect(Comparison, &CompareCommand::ComparisonChanged, this, [this] { ShowComparison(); });
    connect(Importer, &ImportFramesCommand::ArchiveWritten, this, &TForm1::OpenImported);
}

// --- The commands' handlers -------------------------------------------------------
//
// Every command stops a playing block first; the single-frame exports take
// the frame on the screen.

void TForm1::mmFileExportClick() {
    StopOnShownFrame();
    Exports->ExportSelectedFrame(/*raw=*/false);
}

// The record is written as stored, so one that does not decode is written
// too; only one that cannot be read whole is refused.
void TForm1::mmFileExportRawClick() {
    StopOnShownFrame();
    Exports->ExportSelectedFrame(/*raw=*/true);
}

void TForm1::mmFileExportBlockClick() {
    StopPlaying();
    Exports->ExportBlock();
}

void TForm1::mmFileExportAllClick() {
    StopPlaying();
    Exports->ExportAll();
}

void TForm1::mmFileExportChangedClick() {
    StopPlaying();
    if (!FArchive.Loaded() || !Comparison->HasComparison()) return;
    Exports->ExportChanged(Comparison->ComparedArchive(), Comparison->ComparedFile(), Comparison->Changes());
}

void TForm1::mmFileCompareClick() {
    StopPlaying();
    Comparison->Run();
}

void TForm1::mmFileImportClick() {
    StopPlaying();
    Importer->Run(Exports->ExportPath());
}

void TForm1::ExportPath1Click() { Exports->SelectExportPath(Exports->ExportPath()); }

void TForm1::mmOptionsExportFormatClick() {
    const QAction* chosen = ExportFormatGroup->checkedAction();
    if (!chosen) return;
    const QVariantList format = chosen->data().toList();
    Exports->SetFormat({exports::ExportFormat(format[0].toInt()), /*Transparent=*/format[1].toBool()});
}

// OUT replaces what was open, even when it is the open archive itself:
// that file was replaced by a new one, and the old handle reads the old.
void TForm1::OpenImported(const QString& out, const QString& summary, const QStringList& notices) {
    OpenArchiveFile(out, CurrentPlace());
    StatusMessage->SetFullText(summary);
    if (!notices.isEmpty()) FDialogs.ShowMessage(this, MessageKind::Information, ImportNoticesText(summary, notices));
}

const std::string& TForm1::ExportPath() const { return Exports->ExportPath(); }

const std::vector<modpack::FrameChange>& TForm1::Changes() const { return Comparison->Changes(); }

bool TForm1::HasComparison() const { return Comparison->HasComparison(); }

std::optional<uint32_t> TForm1::ListedBlock() const {
    if (!FArchive.Loaded() || ListRowCount() == 0) return std::nullopt;
    return FCurBlock;
}

std::span<const uint32_t> TForm1::ListedFrames() const {
    if (!FArchive.Loaded() || ListRowCount() == 0) return {};
    return {FFrameIndex.begin(), FFrameIndex.end()};
}

std::optional<uint32_t> TForm1::SelectedFrame() const {
    const int row = SelectedRow();
    if (row < 0 || !ListedBlock()) return std::nullopt;
    return FFrameIndex[row];
}

void TForm1::FormCreate() {
    FShowTiny = false;
    EnableArchiveCommands(FArchive.Loaded());
    RestoreSettings();
    ShowTitle();
    // The sprite palette is a constant of the format core: nothing to build.
}

void TForm1::FormClose(TCloseAction& action) {
    (void)action;
    SaveSettings();
}

void TForm1::FormDestroy() { SaveSettings(); }

void TForm1::showEvent(QShowEvent* event) {
    TFormOf<QMainWindow>::showEvent(event);
    if (placed_) return;  // at the size and place of the last run
    placed_ = true;
    // The outer size (frame included) is the designed one, and the window
    // starts centred on the screen.
    const QSize frame = frameGeometry().size() - geometry().size();
    resize(kOuterWidth - frame.width(), kOuterHeight - frame.height());
    if (QScreen* screen = this->screen()) {
        const QRect area = screen->geometry();
        move(area.left() + (area.width() - kOuterWidth) / 2, area.top() + (area.height() - kOuterHeight) / 2);
    }
    // The panes take their designed sizes once the window has its own: the
    // panel grows with a larger window, so it must not absorb the first
    // layout's rounding either.
    layout()->activate();
    Splitter1->setSizes({kPanelWidth, Splitter1->width() - kPanelWidth - kSplitterSize});
    Splitter2->setSizes({kTreeHeight, Splitter2->height() - kTreeHeight - kSplitterSize});
}

void TForm1::resizeEvent(QResizeEvent* event) {
    TFormOf<QMainWindow>::resizeEvent(event);
    if (!placed_ || width() <= kOuterWidth || ShowsThumbnails()) return;
    layout()->activate();
    const QList<int> sizes = Splitter1->sizes();
    const int columns = ListView1->horizontalHeader()->length() + ListView1->verticalScrollBar()->sizeHint().width() +
                        2 * ListView1->frameWidth();
    const int room = Splitter1->width() - kPanelWidth - kSplitterSize;
    const int list = std::min(columns, room);
    if (sizes.size() == 2 && sizes[1] < list) Splitter1->setSizes({sizes[0] + sizes[1] - list, list});
}

void TForm1::EnableArchiveCommands(bool enabled) {
    for (const CommandRow& row : CommandTable::Commands) {
        if (row.Flags & kNeedsArchive) (this->*row.Field)->setEnabled(enabled);
        if (row.Flags & kNeedsComparison) (this->*row.Field)->setEnabled(enabled && Comparison->HasComparison());
    }
    mmOptionsShowTS->setChecked(FShowTiny);
}

void TForm1::mmFileOpenClick() {
    FileDialogRequest request = OpenDialogRequest();
    request.Directory = StartFolder(FOpenFolder, FFileName);
    const std::optional<QString> chosen = FDialogs.OpenFile(this, request);
    if (!chosen) return;
    FOpenFolder = EncodedPath(QFileInfo(*chosen).absolutePath());
    OpenChosenFile(*chosen);
}

void TForm1::mmFileReloadClick() {
    if (!FArchive.Loaded()) return;
    OpenChosenFile(DecodedPath(FFileName));
}

void TForm1::OpenChosenFile(const QString& path) {
    const bool sameArchive = FArchive.Loaded() && QFileInfo(DecodedPath(FFileName)) == QFileInfo(path);
    OpenArchiveFile(path, sameArchive ? CurrentPlace() : std::nullopt);
}

void TForm1::OpenArchiveFile(const QString& path, const std::optional<ViewPlace>& place) {
    StopPlaying();
    const std::string file = EncodedPath(path);
    // A file that is no archive leaves what is open as it is.
    if (const Fault probe = ProbeArchive(file); probe) {
        FDialogs.ShowMessage(this, MessageKind::Error, MessageSentence(DescribeFault(probe)));
        return;
    }
    // The archive that was open goes first (indexing would close it too),
    // so that nothing of it is on the screen while the new one is indexed.
    CloseArchive();
    repaint();  // the area under the closed dialog, before the work starts

    // The loading window disables this window while it exists, on every way
    // out of here, an escaping error included; the focus comes back after.
    const TKeepFocus focus(*this);
    FormPtr<TForm2> loading = CreateForm<TForm2>();
    loading_ = loading.get();
    loading->show();
    PaintNow(*loading);  // "Loading data..." on the screen before indexing starts
    FFileName = file;
    {
        // The nodes still waiting go into the tree on every way out.
        const auto addTheRest = qScopeGuard([this] {
            AddPendingBlockItems();
            sinceItemsAdded_.invalidate();
            loading_ = nullptr;
        });
        FArchive.OpenArchive(FFileName, *this);
    }
    // Closing the window while indexing stops it: the program is ending.
    const bool stopped = FArchive.LastError().Kind == FaultKind::IndexingStopped;
    if (FArchive.Loaded()) SetStatusText(0, ObjectCountText(FArchive.BlockCount()));
    FArchiveLength = uint64_t(std::max<int64_t>(FArchive.File().Length(), 0));
    EnableArchiveCommands(FArchive.Loaded());
    ShowTitle();
    loading->hide();
    loading.reset();
    activateWindow();  // back from the loading window
    if (FArchive.Loaded()) {
        FSettings.AddRecentFile(QFileInfo(path).absoluteFilePath());
        FillRecentMenu();
        if (place) GoToPlace(*place);
    } else if (!stopped) {
        ShowOpenFailure();
    }
}

// Why the archive cannot be used, in the words tessaron-export uses: it
// names the file and the reason, as a sentence like every other message.
// The views and commands already show the outcome; this says why.
void TForm1::ShowOpenFailure() {
    FDialogs.ShowMessage(this, MessageKind::Error, MessageSentence(DescribeFault(FArchive.LastError())));
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    const Dropped dropped = WhatIsDropped(event->mimeData());
    if (dropped.Archive || !dropped.Frames.isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void TForm1::dropEvent(QDropEvent* event) {
    const Dropped dropped = WhatIsDropped(event->mimeData());
    if (!dropped.Archive && dropped.Frames.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // Handled once the drop is over: indexing and importing let events run,
    // and the program the files came from waits until the drop is
    // answered.  By then another command may have disabled the window; no
    // run must start inside it.
    QMetaObject::invokeMethod(
        this, Guarded([this, dropped] {
            if (!isEnabled()) return;
            if (dropped.Archive)
                OpenChosenFile(*dropped.Archive);
            else
                OfferImport(dropped.Frames);
        }),
        Qt::QueuedConnection);
}

void TForm1::OfferImport(const QStringList& paths) {
    if (!FArchive.Loaded()) {
        FDialogs.ShowMessage(this, MessageKind::Information,
                             QStringLiteral("Frames are imported into an archive: open the archive they belong to "
                                            "first, then drop them again or use File > Import Frames..."));
        return;
    }
    const QString archive = QFileInfo(DecodedPath(FFileName)).fileName();
    const bool folder = paths.size() == 1 && QFileInfo(paths.first()).isDir();
    const QString what = folder ? QStringLiteral("the frames in %1").arg(paths.first())
                                : QStringLiteral("the %1 dropped file(s)").arg(paths.size());
    if (!FDialogs.Ask(this, QStringLiteral("Import %1 into %2 (File > Import Frames...)?").arg(what, archive))) return;
    StopPlaying();
    if (folder) {
        Importer->RunOn(paths.first());
        return;
    }
    // The import reads a folder: the dropped files alone are put in one of
    // their own, as links, so that nothing else beside them is taken.
    QTemporaryDir chosen;
    for (const QString& path : paths) {
        const QFileInfo file(path);
        if (!QFile::link(file.absoluteFilePath(), chosen.filePath(file.fileName()))) {
            FDialogs.ShowMessage(this, MessageKind::Error,
                                 QStringLiteral("Cannot gather the dropped files for the import in %1.")
                                     .arg(chosen.path()));
            return;
        }
    }
    Importer->RunOn(chosen.path());
}

void TForm1::mmFileCloseClick() {
    StopPlaying();
    CloseArchive();
}

void TForm1::CloseArchive() {
    Thumbnails->Thumbnails().Clear();  // its rows read the tables about to go
    Comparison->Clear();
    EnableArchiveCommands(false);
    FArchive.CloseArchive();
    ShowTitle();
    ClearImage();
    BeginListUpdate();
    ClearFrameList();
    EndListUpdate();
    BeginTreeUpdate();
    ClearTree();
    EndTreeUpdate();
    SetStatusText(0, "");
    SetStatusText(1, "");
}

void TForm1::mmFileExitClick() { close(); }

void TForm1::mmHelpAboutClick() {
    if (!Form3) return;
    CentreOn(*Form3, *this);
    Form3->exec();
}

int TForm1::SelectedRow() const {
    const QModelIndexList rows = ListView1->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

int TForm1::ListRowCount() const { return ListModel->RowCount(); }

QString TForm1::StatusText(int panel) const {
    return panel == 0 ? StatusPanel0->text() : StatusPanel1->text();
}

QString TForm1::StatusLine() const { return StatusMessage->FullText(); }

void TForm1::SetPlayerTicks(std::unique_ptr<TickSource> ticks) { FPlayer->SetTickSource(std::move(ticks)); }

// --- What indexing finds, and the views it fills -----------------------------

void TForm1::IndexStarted() {
    const QString path = QFile::decodeName(QByteArray::fromStdString(FFileName));
    TreeModel->SetRoot(path);
    // Open at once, so that the blocks appear as they are indexed; nothing
    // is selected by it.
    TreeView1->setExpanded(TreeModel->RootIndex(), true);
}

bool TForm1::BlockFound(uint32_t block, uint32_t entry) {
    TreeModel->AddBlock(entry);
    // The first block shows at once, the rest every kTreeBatchMs.
    if (block == 0 || !sinceItemsAdded_.isValid() || sinceItemsAdded_.elapsed() >= kTreeBatchMs)
        ProcessPendingMessages();
    // The window was closed while the archive was indexed: the program is
    // ending, and the rest of the index is not worth reading.
    return isVisible();
}

void TForm1::BeginTreeUpdate() { TreeView1->setUpdatesEnabled(false); }

void TForm1::EndTreeUpdate() { TreeView1->setUpdatesEnabled(true); }

// The blocks read since the last time join the tree in one insertion.
void TForm1::AddPendingBlockItems() {
    TreeModel->ShowPendingBlocks();
    sinceItemsAdded_.start();
    if (loading_) loading_->SetBlocksRead(uint32_t(TreeModel->ShownBlocks()));
}

void TForm1::ClearTree() {
    TreeModel->Clear();
    sinceItemsAdded_.invalidate();
}

void TForm1::BeginListUpdate() { ListView1->setUpdatesEnabled(false); }

void TForm1::EndListUpdate() { ListView1->setUpdatesEnabled(true); }

void TForm1::ClearFrameList() { ListModel->SetRowCount(0); }

void TForm1::ClearImage() {
    StopPlaying();
    Image1->Clear();
    StatusMessage->SetFullText(QString());
}

void TForm1::SetStatusText(int panel, const std::string& text) {
    QLabel* label = panel == 0 ? StatusPanel0 : StatusPanel1;
    label->setText(QString::fromStdString(text));
    // Never narrower than its text: the window's minimum width grows
    // instead, so that "10000 object(s)" is never cut.
    label->setMinimumWidth(std::max(panel == 0 ? kStatusPanel0Width : kStatusPanel1Width, label->sizeHint().width()));
}

void TForm1::ProcessPendingMessages() {
    if (TreeModel->HasPendingBlocks()) AddPendingBlockItems();
    tessaron::ProcessPendingMessages();
}

}  // namespace tessaron
