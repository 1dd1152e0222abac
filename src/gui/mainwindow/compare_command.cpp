/*
 * Runs File > Compare With: asks for another archive, opens it into a new TArchive and compares it
 * with the open one. On success it replaces the held archive, its file name and its change list
 * together, then emits ComparisonChanged and StatusLine. Any failure shows one error message and
 * leaves the earlier comparison untouched. ChangeOf finds a frame's change by binary search over
 * changes_, which must be sorted by entry, then frame.
 */
#include "gui/mainwindow/compare_command.h"

#include <algorithm>
#include <utility>

#include <QApplication>
#include <QFileInfo>

#include "core/wording/fault.h"
#include "gui/mainwindow/archive_selection.h"
#include "gui/mainwindow/open_dialog.h"
#include "gui/mainwindow/window_texts.h"
#include "gui/platform/dialogs.h"

namespace tessaron {

namespace {

// The comparator lower_bound uses: a change is ordered by its (entry, frame) pair against the pair
// sought, so (5, 2) comes before (5, 3).
bool ByFrame(const modpack::FrameChange& change, std::pair<uint32_t, uint32_t> frame) {
    return std::pair(change.Entry, change.Frame) < frame;
}

// The wait cursor while the other archive is indexed and compared.
class BusyCursor {
public:
    // The destructor restores the cursor, so the wait cursor ends on every way out of the scope,
    // an exception included.
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace

CompareCommand::CompareCommand(ArchiveSelection& selection, Dialogs& dialogs, QObject* parent)
    : QObject(parent), selection_(selection), dialogs_(dialogs) {}

CompareCommand::~CompareCommand() = default;

void CompareCommand::Run() {
    if (!selection_.Archive().Loaded()) return;
    FileDialogRequest request = OpenDialogRequest();
    request.Directory = StartFolder(lastFolder_, selection_.ArchivePath());
    request.Title = QStringLiteral("Compare With Archive");
    const std::optional<QString> chosen = dialogs_.OpenFile(&selection_.Window(), request);
    if (!chosen) return;
    // The folder is remembered only once a file is chosen; a cancelled dialog leaves it as it was.
    lastFolder_ = EncodedPath(QFileInfo(*chosen).absolutePath());

    const std::string path = EncodedPath(*chosen);
    auto other = std::make_unique<TArchive>();
    std::vector<modpack::FrameChange> changes;
    std::string problem;
    {
        // The busy cursor lasts only while the archive is opened and compared, so it is gone
        // before any message box appears.
        const BusyCursor busy;
        if (!other->OpenArchive(path))
            problem = DescribeFault(other->LastError());
        else
            modpack::CompareArchives(*other, selection_.Archive(), changes, problem);
    }
    // Nothing has been stored yet, so on failure the new archive is destroyed with `other` and the
    // earlier comparison stays.
    if (!problem.empty()) {
        dialogs_.ShowMessage(&selection_.Window(), MessageKind::Error, MessageSentence(problem));
        return;
    }
    compared_ = std::move(other);
    comparedFile_ = path;
    changes_ = std::move(changes);
    emit ComparisonChanged();
    emit StatusLine(changes_.empty()
                        ? QStringLiteral("No frame differs from %1").arg(*chosen)
                        : QStringLiteral("Compared with %1: %2")
                              .arg(*chosen, QString::fromStdString(modpack::ChangeCountsText(changes_))));
}

void CompareCommand::Clear() {
    // With no comparison held, Clear emits nothing.
    if (!compared_) return;
    compared_.reset();
    comparedFile_.clear();
    changes_.clear();
    emit ComparisonChanged();
}

std::optional<modpack::ChangeKind> CompareCommand::ChangeOf(uint32_t entry, uint32_t frame) const {
    const auto at = std::lower_bound(changes_.begin(), changes_.end(), std::pair(entry, frame), ByFrame);
    // lower_bound gives the first change not before the pair, which is a match only when both its
    // entry and its frame are equal.
    if (at == changes_.end() || at->Entry != entry || at->Frame != frame) return std::nullopt;
    return at->Kind;
}

}  // namespace tessaron
