// Playing the listed frames of the block in the frame picture: the popup
// menu's Play / Stop and speeds, and Space in the frame list.
#include <QAction>
#include <QActionGroup>
#include <QLabel>
#include <QMenu>
#include <QTableView>

#include "gui/mainwindow/frame_view.h"
#include "gui/mainwindow/mainwindow.h"

namespace tessaron {

void TForm1::CreatePlayItems() {
    FPlayer = std::make_unique<TFramePlayer>([this](QImage picture) { Image1->SetPicture(std::move(picture)); },
                                             [this](const QString& text) { StatusMessage->SetFullText(text); },
                                             [this] { UpdatePlayItems(); });
    N6 = PopupMenu1->addSeparator();
    N6->setObjectName(QStringLiteral("N6"));
    Play1 = PopupMenu1->addAction(QStringLiteral("&Play"));
    Play1->setObjectName(QStringLiteral("Play1"));
    Speed1 = PopupMenu1->addMenu(QStringLiteral("Play &Speed"));
    Speed1->setObjectName(QStringLiteral("Speed1"));
    SpeedGroup = new QActionGroup(this);
    SpeedGroup->setExclusive(true);
    QString takenKeys;
    for (int fps : TFramePlayer::kSpeeds) {
        // Each speed's access key is the first of its digits that no
        // speed before it took.
        QString caption = QString::number(fps);
        qsizetype key = 0;
        while (key < caption.size() && takenKeys.contains(caption[key])) ++key;
        if (key < caption.size()) {
            takenKeys += caption[key];
            caption.insert(key, QLatin1Char('&'));
        }
        QAction* speed = Speed1->addAction(caption + QStringLiteral(" frames per second"));
        speed->setObjectName(QStringLiteral("Speed%1").arg(fps));
        speed->setCheckable(true);
        speed->setChecked(fps == FPlayer->FramesPerSecond());
        speed->setData(fps);
        SpeedGroup->addAction(speed);
    }
    // Space plays and stops while the frame list has the focus (where it
    // would otherwise only select the current row again).
    PlayKey = new QAction(ListView1);
    PlayKey->setObjectName(QStringLiteral("PlayKey"));
    PlayKey->setShortcut(Qt::Key_Space);
    PlayKey->setShortcutContext(Qt::WidgetShortcut);
    ListView1->addAction(PlayKey);
    // Play is offered while the list shows frames.
    connect(ListModel, &QAbstractItemModel::modelReset, this, [this] { UpdatePlayItems(); });
    UpdatePlayItems();
}

void TForm1::UpdatePlayItems() {
    const bool playing = FPlayer->IsPlaying();
    Play1->setText(playing ? QStringLiteral("&Stop") : QStringLiteral("&Play"));
    Play1->setEnabled(playing || (FArchive.Loaded() && ListRowCount() > 0));
}

void TForm1::Play1Click() {
    if (FPlayer->IsPlaying()) {
        StopOnShownFrame();
        return;
    }
    if (!FArchive.Loaded() || ListRowCount() == 0) return;
    const int row = SelectedRow();
    std::vector<uint32_t> frames(FFrameIndex.begin(), FFrameIndex.end());
    StatusMessage->SetFullText(QString());
    FPlayer->Play(FArchive, FCurBlock, frames, row < 0 ? 0 : size_t(row), FPalette);
    UpdatePlayItems();
}

// The list then selects the frame on the screen, so that what follows (F5
// above all) takes the frame the user sees, not the one playing began at.
void TForm1::StopOnShownFrame() {
    if (!IsPlaying()) return;
    const uint32_t shown = FPlayer->CurrentFrame();
    StopPlaying();
    for (int row = 0; row < ListRowCount(); ++row) {
        if (FFrameIndex[row] != shown) continue;
        if (row != SelectedRow()) ListView1->selectRow(row);
        return;
    }
}

void TForm1::StopPlaying() {
    if (!FPlayer || !FPlayer->IsPlaying()) return;
    FPlayer->Stop();
    UpdatePlayItems();
}

}  // namespace tessaron
