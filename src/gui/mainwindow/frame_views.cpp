// The frame list's place: the list itself (View > Details), or the
// thumbnails (View > Thumbnails) of the listed frames or, with the
// archive's root chosen, of every block by its first visible frame.  The
// thumbnails follow the list: choosing a tile chooses the list's row, and
// the list's row is the tile shown as chosen.
#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableView>

#include "core/wording/naming.h"
#include "gui/mainwindow/frame_view.h"
#include "gui/mainwindow/mainwindow.h"
#include "gui/mainwindow/thumbnail_view.h"
#include "gui/mainwindow/viewer_settings.h"

namespace tessaron {

namespace {

const QString kModeKey = QStringLiteral("view/mode");
const QString kBoxKey = QStringLiteral("view/thumbnailSize");

struct BoxChoice {
    const char* Name;
    const char* Caption;
    uint32_t Box;
};
constexpr BoxChoice kBoxes[] = {
    {"mmViewThumbnailSmall", "&Small", 48},
    {"mmViewThumbnailMedium", "&Medium", 96},
    {"mmViewThumbnailLarge", "&Large", 160},
};
constexpr uint32_t kDefaultBox = 96;

QAction* MakeChoice(QObject* owner, QActionGroup* group, const char* name, const QString& caption, const QVariant& data,
                    const QKeySequence& key = {}) {
    auto* action = new QAction(caption, owner);
    action->setObjectName(QString::fromLatin1(name));
    action->setCheckable(true);
    action->setData(data);
    if (!key.isEmpty()) action->setShortcut(key);
    group->addAction(action);
    return action;
}

}  // namespace

void TForm1::CreateFrameViews(QWidget*& pane) {
    Thumbnails = new ThumbnailView;
    Thumbnails->setObjectName(QStringLiteral("Thumbnails"));
    FramePane = new QStackedWidget;
    FramePane->setObjectName(QStringLiteral("FramePane"));
    FramePane->addWidget(ListView1);
    FramePane->addWidget(Thumbnails);
    pane = FramePane;
}

// The view items go at the top of the View menu, the sizes under them.
void TForm1::CreateFrameViewItems() {
    QAction* first = mmView->actions().value(0);
    FrameViewGroup = new QActionGroup(this);
    FrameViewGroup->setExclusive(true);
    mmViewDetails = MakeChoice(this, FrameViewGroup, "mmViewDetails", QStringLiteral("&Details"), false,
                              QKeySequence(Qt::CTRL | Qt::Key_1));
    mmViewThumbnails = MakeChoice(this, FrameViewGroup, "mmViewThumbnails", QStringLiteral("&Thumbnails"), true,
                                 QKeySequence(Qt::CTRL | Qt::Key_2));
    mmViewDetails->setChecked(true);
    mmView->insertActions(first, {mmViewDetails, mmViewThumbnails});

    mmViewThumbnailSize = new QMenu(QStringLiteral("Thumbnail &Size"), this);
    mmViewThumbnailSize->setObjectName(QStringLiteral("mmViewThumbnailSize"));
    ThumbnailSizeGroup = new QActionGroup(this);
    for (const BoxChoice& choice : kBoxes) {
        QAction* item = MakeChoice(mmViewThumbnailSize, ThumbnailSizeGroup, choice.Name,
                                   QString::fromLatin1(choice.Caption), choice.Box);
        item->setChecked(choice.Box == kDefaultBox);
        mmViewThumbnailSize->addAction(item);
    }
    mmView->insertMenu(first, mmViewThumbnailSize);
    N11 = mmView->insertSeparator(first);
    N11->setObjectName(QStringLiteral("N11"));

    Thumbnails->SetBox(kDefaultBox);
    connect(FrameViewGroup, &QActionGroup::triggered, this,
            Guarded([this] { ShowFrameView(mmViewThumbnails->isChecked()); }));
    connect(ThumbnailSizeGroup, &QActionGroup::triggered, this,
            [this](QAction* item) { Thumbnails->SetBox(item->data().toUInt()); });
    connect(Thumbnails, &ThumbnailView::RowChosen, this, Guarded([this] { ThumbnailChosen(); }));
    connect(Thumbnails, &ThumbnailView::Opened, this, Guarded([this] { ThumbnailOpened(); }));
}

void TForm1::ShowFrameView(bool thumbnails) {
    (thumbnails ? mmViewThumbnails : mmViewDetails)->setChecked(true);
    FramePane->setCurrentWidget(thumbnails ? static_cast<QWidget*>(Thumbnails) : ListView1);
    // In a larger window the room goes to the picture while the list shows
    // its columns, and to the grid while it shows thumbnails.
    Splitter1->setStretchFactor(0, thumbnails ? 0 : 1);
    Splitter1->setStretchFactor(1, thumbnails ? 1 : 0);
    FillThumbnails();
}

bool TForm1::ShowsThumbnails() const { return FramePane->currentWidget() == Thumbnails; }

// The thumbnails of what is chosen: the listed frames, or every block at
// the root.  Rows are told only as they are drawn.
void TForm1::FillThumbnails() {
    if (!ShowsThumbnails() || !FArchive.Loaded()) {
        Thumbnails->Thumbnails().Clear();
        return;
    }
    if (ListRowCount() > 0) {
        const uint32_t block = FCurBlock;
        const uint32_t entry = FArchive.BlockEntry(block);
        Thumbnails->SetRows(FArchive.File(), ListRowCount(), [this, block, entry](int row) {
            const uint32_t frame = FFrameIndex[row];
            return ThumbnailRow{QString::fromStdString(FrameRowName(entry, frame)), FArchive.Locate(block, frame)};
        });
        Thumbnails->SetCurrentRow(SelectedRow());
        return;
    }
    if (!RootChosen()) {
        Thumbnails->Thumbnails().Clear();
        return;
    }
    Thumbnails->SetRows(FArchive.File(), int(FArchive.BlockCount()), [this](int row) {
        const uint32_t block = uint32_t(row);
        ThumbnailRow tile{QString::fromStdString(BlockItemText(FArchive.BlockEntry(block))), std::nullopt};
        const uint32_t frames = FArchive.FrameCount(block);
        for (uint32_t frame = 0; frame < frames; ++frame) {
            if (!IsVisibleFrame(FArchive.Frame(block, frame).Size, FShowTiny)) continue;
            tile.Where = FArchive.Locate(block, frame);
            break;
        }
        return tile;
    });
}

// A tile chosen in a block's thumbnails chooses the list's row, which
// shows the frame; at the root a tile stands for its block.
void TForm1::ThumbnailChosen() {
    const int row = Thumbnails->CurrentRow();
    if (row < 0 || ListRowCount() == 0 || row >= ListRowCount()) return;
    if (row != SelectedRow()) ListView1->selectRow(row);
}

// Enter or a double click: a block's tile opens the block, a frame's tile
// takes the keyboard to its picture, where the zoom keys work.
void TForm1::ThumbnailOpened() {
    const int row = Thumbnails->CurrentRow();
    if (row < 0) return;
    if (ListRowCount() == 0 && RootChosen()) {
        TreeView1->setCurrentIndex(TreeModel->BlockIndex(row));
        Thumbnails->setFocus();
        return;
    }
    ThumbnailChosen();
    Image1->setFocus();
}

void TForm1::ColoursChanged() { Thumbnails->SetColours(FPalette, FBackground); }

void TForm1::RestoreFrameViewSettings() {
    const uint32_t box = FSettings.Value(kBoxKey, kDefaultBox).toUInt();
    for (QAction* item : ThumbnailSizeGroup->actions())
        if (item->data().toUInt() == box) {
            item->setChecked(true);
            Thumbnails->SetBox(box);
        }
    ShowFrameView(FSettings.Value(kModeKey).toString() == QLatin1String("thumbnails"));
}

void TForm1::SaveFrameViewSettings() {
    FSettings.SetValue(kModeKey, ShowsThumbnails() ? QStringLiteral("thumbnails") : QStringLiteral("details"));
    FSettings.SetValue(kBoxKey, Thumbnails->Box());
}

}  // namespace tessaron
