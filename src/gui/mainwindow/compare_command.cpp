// File > Compare With...: the open archive compared frame by frame with
// another (the archive a mod started from, as a rule).  The frames it
// added or changed are marked in the frame list's "Change" column, and the
// status bar counts them with the frames it lacks; Export Changed then
// writes them as a mod pack.
#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QStatusBar>

#include "core/wording/fault.h"
#include "gui/mainwindow/mainwindow.h"

namespace tessaron {

namespace {

constexpr int kChangeColumn = 2;
constexpr int kChangeColumnWidth = 70;

bool ByFrame(const modpack::FrameChange& change, std::pair<uint32_t, uint32_t> frame) {
    return std::pair(change.Entry, change.Frame) < frame;
}

// The wait cursor while the other archive is indexed and compared.
class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace

void TForm1::CreateComparisonStatus() {
    StatusChanges = new QLabel;
    StatusChanges->setObjectName(QStringLiteral("StatusChanges"));
    StatusChanges->setFrameShape(QFrame::Panel);
    StatusChanges->setFrameShadow(QFrame::Sunken);
    StatusChanges->hide();
    StatusBar->insertWidget(2, StatusChanges);  // after the two count panels
}

void TForm1::mmFileCompareClick() {
    StopPlaying();
    if (!FArchive.Loaded()) return;
    FileDialogRequest request = OpenDialogRequest();
    request.Directory = StartFolder({});  // the open archive's folder
    request.Title = QStringLiteral("Compare With Archive");
    const std::optional<QString> chosen = FDialogs.OpenFile(this, request);
    if (!chosen) return;

    // A comparison that fails leaves the one held before as it was.
    const std::string path = QFile::encodeName(*chosen).toStdString();
    auto other = std::make_unique<TArchive>();
    std::vector<modpack::FrameChange> changes;
    std::string problem;
    {
        const BusyCursor busy;
        if (!other->OpenArchive(path))
            problem = DescribeFault(other->LastError());
        else
            modpack::CompareArchives(*other, FArchive, changes, problem);
    }
    if (!problem.empty()) {
        FDialogs.ShowMessage(this, MessageKind::Error, MessageSentence(problem));
        return;
    }
    FCompared = std::move(other);
    FComparedFile = path;
    FChanges = std::move(changes);
    ShowComparison();
    StatusMessage->SetFullText(
        FChanges.empty() ? QStringLiteral("No frame differs from %1").arg(*chosen)
                         : QStringLiteral("Compared with %1: %2")
                               .arg(*chosen, QString::fromStdString(modpack::ChangeCountsText(FChanges))));
}

void TForm1::ShowComparison() {
    const int selected = SelectedRow();
    const bool columnShown = ListModel->ChangeColumnShown();
    ListModel->ShowChangeColumn(FCompared != nullptr);
    if (FCompared) {
        if (!columnShown) ListView1->horizontalHeader()->resizeSection(kChangeColumn, kChangeColumnWidth);
        // A row is selected while all its cells are: the new one joins.
        if (selected >= 0)
            ListView1->selectionModel()->select(ListModel->index(selected, kChangeColumn),
                                                QItemSelectionModel::Select);
        const QString counts = FChanges.empty() ? QStringLiteral("No frame differs")
                                                : QString::fromStdString(modpack::ChangeCountsText(FChanges));
        const QString from = QFile::decodeName(QByteArray::fromStdString(FComparedFile));
        StatusChanges->setText(counts);
        StatusChanges->setToolTip(QStringLiteral("Compared with %1").arg(from));
        StatusChanges->setAccessibleName(QStringLiteral("Compared with %1: %2").arg(from, counts));
    }
    StatusChanges->setVisible(FCompared != nullptr);
    EnableArchiveCommands(FArchive.Loaded());
}

void TForm1::ClearComparison() {
    if (!FCompared) return;
    FCompared.reset();
    FComparedFile.clear();
    FChanges.clear();
    ShowComparison();
}

std::optional<modpack::ChangeKind> TForm1::ChangeOf(uint32_t entry, uint32_t frame) const {
    const auto at = std::lower_bound(FChanges.begin(), FChanges.end(), std::pair(entry, frame), ByFrame);
    if (at == FChanges.end() || at->Entry != entry || at->Frame != frame) return std::nullopt;
    return at->Kind;
}

}  // namespace tessaron
