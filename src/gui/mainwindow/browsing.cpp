// Browsing: listing the frames of the selected block, the tiny-sprite
// option, the rows' texts, and showing the selected frame.
#include <algorithm>

#include <QFile>
#include <QSignalBlocker>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QStatusBar>

#include "core/archive/frame.h"
#include "core/export/plan.h"
#include "core/picture/image.h"
#include "core/wording/counts.h"
#include "core/wording/fault.h"
#include "core/view/frame_facts.h"
#include "core/wording/naming.h"
#include "gui/mainwindow/frame_view.h"
#include "gui/mainwindow/compare_command.h"
#include "gui/mainwindow/mainwindow.h"
#include "gui/mainwindow/thumbnail_view.h"
#include "gui/mainwindow/window_texts.h"

namespace tessaron {

namespace {
constexpr int kChangeColumn = TFrameListModel::kChangeColumn;
constexpr int kChangeColumnWidth = 70;
}  // namespace

void TForm1::TreeView1Change() { ListChosenBlock(std::nullopt); }

bool TForm1::RootChosen() const {
    const QModelIndexList selection = TreeView1->selectionModel()->selectedIndexes();
    return !selection.isEmpty() && selection.first() == TreeModel->RootIndex();
}

// Lists the chosen block and shows `frame` of it, or its first listed frame.
void TForm1::ListChosenBlock(std::optional<uint32_t> frame) {
    // Nothing to browse while no archive is fully indexed; this also ignores
    // the selection changes that filling or clearing the tree raises.
    if (!FArchive.Loaded()) return;
    ClearImage();
    ListModel->SetRowCount(0);

    const QModelIndexList selection = TreeView1->selectionModel()->selectedIndexes();
    const std::optional<uint32_t> block = selection.isEmpty() ? std::nullopt : TreeModel->BlockOf(selection.first());
    if (!block) {  // none, or the root (whose thumbnails are the blocks')
        FillThumbnails();
        return;
    }

    FCurBlock = *block;
    const std::vector<uint32_t> visible = exports::VisibleFrames(FArchive.BlockInfo(FCurBlock).Frames, FShowTiny);
    FFrameCount = uint32_t(visible.size());
    FFrameIndex.SetLength(FFrameCount);
    for (uint32_t i = 0; i < FFrameCount; ++i) FFrameIndex[i] = visible[i];

    ListModel->SetRowCount(int(FFrameCount));
    SetStatusText(1, SpriteCountText(FFrameCount));
    FillThumbnails();
    SelectListedFrame(frame);
}

void TForm1::SelectListedFrame(std::optional<uint32_t> frame) {
    if (ListRowCount() == 0) return;
    int row = 0;
    if (frame) {
        const auto at = std::lower_bound(FFrameIndex.begin(), FFrameIndex.end(), *frame);
        if (at != FFrameIndex.end() && *at == *frame) row = int(at - FFrameIndex.begin());
    }
    ListView1->selectRow(row);
    ListView1->scrollTo(ListModel->index(row, 0));
}

std::optional<TForm1::ViewPlace> TForm1::CurrentPlace() const {
    const std::optional<uint32_t> block = ListedBlock();
    if (!block) return std::nullopt;
    return ViewPlace{FArchive.BlockEntry(*block), SelectedFrame()};
}

// Blocks are in entry order: the entry's block is found by halving.
void TForm1::GoToPlace(const ViewPlace& place) {
    if (!FArchive.Loaded()) return;
    const DynamicArray<uint32_t>& entries = FArchive.BlockIndex();
    const auto at = std::lower_bound(entries.begin(), entries.end(), place.Entry);
    if (at == entries.end() || *at != place.Entry) return;
    const uint32_t block = uint32_t(at - entries.begin());
    {
        const QSignalBlocker quiet(TreeView1->selectionModel());
        TreeView1->setCurrentIndex(TreeModel->BlockIndex(int(block)));
    }
    RunHandler([&] { ListChosenBlock(place.Frame); });
}

// The frame shown stays chosen while it is still listed.
void TForm1::mmOptionsShowTSClick() {
    const std::optional<uint32_t> shown = SelectedFrame();
    FShowTiny = !FShowTiny;
    mmOptionsShowTS->setChecked(FShowTiny);
    ListChosenBlock(shown);
}

void TForm1::ListView1Data(TListItem& item) {
    if (!FArchive.Loaded()) return;
    const uint32_t f = FFrameIndex[item.Index];
    const uint32_t e = FArchive.BlockEntry(FCurBlock);
    item.Caption = QString::fromStdString(FrameRowName(e, f));
    item.SubItems.append(QString::fromStdString(FrameRowSize(FArchive.Frame(FCurBlock, f).Size)));
    // The frame's size and coding from its record's header alone: rows are
    // asked for only as they are drawn, and nothing is decoded for them.
    const view::FrameFacts facts = view::ReadFrameFacts(FArchive.File(), FArchiveLength, FArchive.Locate(FCurBlock, f));
    item.SubItems << QString::fromStdString(view::FactsWidthText(facts))
                  << QString::fromStdString(view::FactsHeightText(facts))
                  << QString::fromStdString(view::FactsCodingText(facts));
    if (Comparison->HasComparison()) {
        const std::optional<modpack::ChangeKind> change = Comparison->ChangeOf(e, f);
        item.SubItems.append(change ? QString::fromLatin1(modpack::ChangeName(*change)) : QString());
    }
}

void TForm1::ListView1SelectItem(int row, bool selected) {
    StopPlaying();
    if (!selected) return;  // the picture keeps what it shows
    if (ShowsThumbnails()) Thumbnails->SetCurrentRow(row);
    const uint32_t f = FFrameIndex[row];
    const uint32_t b = FCurBlock;
    const QString name = QString::fromStdString(FrameRowName(FArchive.BlockEntry(b), f));

    Spr sprite;
    // With a record held, LastError says whether it can be decoded; it is
    // decoded once, straight into the picture the view paints.
    if (!FArchive.LoadFrame(b, f, sprite) || sprite.LastError()) {
        ShowFrameProblem(FrameProblemText(name, sprite.LastError()));
        return;
    }
    Image1->SetPicture(DecodeToQImage(sprite, ColourTable(FPalette)));
    StatusMessage->SetFullText(QString());
}

// A frame that cannot be shown leaves an empty picture and says why beside
// the status panels, in the room the window has; browsing never stops for
// a message box.
void TForm1::ShowFrameProblem(const QString& text) {
    Image1->Clear();
    StatusMessage->SetFullText(text);
}

// --- The comparison in the list and the status bar --------------------------

void TForm1::CreateComparisonStatus() {
    StatusChanges = new QLabel;
    StatusChanges->setObjectName(QStringLiteral("StatusChanges"));
    StatusChanges->setFrameShape(QFrame::Panel);
    StatusChanges->setFrameShadow(QFrame::Sunken);
    StatusChanges->hide();
    StatusBar->insertWidget(2, StatusChanges);  // after the two count panels
}

void TForm1::ShowComparison() {
    const bool compared = Comparison->HasComparison();
    const int selected = SelectedRow();
    const bool columnShown = ListModel->ChangeColumnShown();
    ListModel->ShowChangeColumn(compared);
    if (compared) {
        if (!columnShown) ListView1->horizontalHeader()->resizeSection(kChangeColumn, kChangeColumnWidth);
        // A row is selected while all its cells are: the new one joins.
        if (selected >= 0)
            ListView1->selectionModel()->select(ListModel->index(selected, kChangeColumn),
                                                QItemSelectionModel::Select);
        const std::vector<modpack::FrameChange>& changes = Comparison->Changes();
        const QString counts = changes.empty() ? QStringLiteral("No frame differs")
                                               : QString::fromStdString(modpack::ChangeCountsText(changes));
        const QString from = DecodedPath(Comparison->ComparedFile());
        StatusChanges->setText(counts);
        StatusChanges->setToolTip(QStringLiteral("Compared with %1").arg(from));
        StatusChanges->setAccessibleName(QStringLiteral("Compared with %1: %2").arg(from, counts));
    }
    StatusChanges->setVisible(compared);
    EnableArchiveCommands(FArchive.Loaded());
}

}  // namespace tessaron
