// Browsing: listing the frames of the selected block, the tiny-sprite
// option, the rows' texts, and showing the selected frame.
#include <QLabel>

#include "core/archive/frame.h"
#include "core/export/plan.h"
#include "core/picture/image.h"
#include "core/wording/fault.h"
#include "core/wording/naming.h"
#include "gui/mainwindow/frame_view.h"
#include "gui/mainwindow/mainwindow.h"

namespace tessaron {

QString FrameProblemText(const QString& frameName, const Fault& fault) {
    const bool read = fault.Kind == FaultKind::RecordOutsideFile || fault.Kind == FaultKind::RecordUnreadable;
    return QStringLiteral("Frame %1 cannot be %2: %3")
        .arg(frameName, read ? QStringLiteral("read") : QStringLiteral("decoded"),
             QString::fromStdString(DescribeFault(fault)));
}

void TForm1::TreeView1Change() {
    // Nothing to browse while no archive is fully indexed; this also ignores
    // the selection changes that filling or clearing the tree raises.
    if (!FArchive.Loaded()) return;
    ClearImage();
    ListModel->SetRowCount(0);

    const QModelIndexList selection = TreeView1->selectionModel()->selectedIndexes();
    const std::optional<uint32_t> block = selection.isEmpty() ? std::nullopt : TreeModel->BlockOf(selection.first());
    if (!block) return;  // none, or the root

    FCurBlock = *block;
    const std::vector<uint32_t> visible = exports::VisibleFrames(FArchive.BlockInfo(FCurBlock).Frames, FShowTiny);
    FFrameCount = uint32_t(visible.size());
    FFrameIndex.SetLength(FFrameCount);
    for (uint32_t i = 0; i < FFrameCount; ++i) FFrameIndex[i] = visible[i];

    ListModel->SetRowCount(int(FFrameCount));
    SetStatusText(1, std::to_string(FFrameCount) + " sprite(s)");
}

void TForm1::mmOptionsShowTSClick() {
    FShowTiny = !FShowTiny;
    mmOptionsShowTS->setChecked(FShowTiny);
    TreeView1Change();
}

void TForm1::ListView1Data(TListItem& item) {
    if (!FArchive.Loaded()) return;
    const uint32_t f = FFrameIndex[item.Index];
    const uint32_t e = FArchive.BlockEntry(FCurBlock);
    item.Caption = QString::fromStdString(FrameRowName(e, f));
    item.SubItems.append(QString::fromStdString(FrameRowSize(FArchive.Frame(FCurBlock, f).Size)));
    if (FCompared) {
        const std::optional<modpack::ChangeKind> change = ChangeOf(e, f);
        item.SubItems.append(change ? QString::fromLatin1(modpack::ChangeName(*change)) : QString());
    }
}

void TForm1::ListView1SelectItem(int row, bool selected) {
    StopPlaying();
    if (!selected) return;  // the picture keeps what it shows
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

}  // namespace tessaron
