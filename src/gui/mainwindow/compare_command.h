// File > Compare With...: the open archive compared frame by frame with
// another (the archive a mod started from, as a rule).  The command holds
// the other archive open for Export Changed, and how the open one differs
// from it, until the open archive goes.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QString>

#include "core/archive/archive.h"
#include "core/modpack/changes.h"

namespace tessaron {

class ArchiveSelection;
class Dialogs;

class CompareCommand : public QObject {
    Q_OBJECT
public:
    CompareCommand(ArchiveSelection& selection, Dialogs& dialogs, QObject* parent = nullptr);
    ~CompareCommand() override;

    // Lets the user choose the other archive and compares with it.  A
    // comparison that fails leaves the one held before as it was.
    void Run();
    // Forgets the comparison (the open archive is going).
    void Clear();

    bool HasComparison() const { return compared_ != nullptr; }
    const TArchive& ComparedArchive() const { return *compared_; }
    const std::string& ComparedFile() const { return comparedFile_; }
    // How the open archive differs, ordered by entry and frame.
    const std::vector<modpack::FrameChange>& Changes() const { return changes_; }
    // How frame `frame` of the block at entry `entry` differs, if it does.
    std::optional<modpack::ChangeKind> ChangeOf(uint32_t entry, uint32_t frame) const;

    // Where the dialog opens first (kept between runs), and where it was
    // last answered.
    void SetLastFolder(const std::string& folder) { lastFolder_ = folder; }
    const std::string& LastFolder() const { return lastFolder_; }

signals:
    // A comparison was made or forgotten.
    void ComparisonChanged();
    // What the last comparison found, for the status line.
    void StatusLine(const QString& text);

private:
    ArchiveSelection& selection_;
    Dialogs& dialogs_;
    std::unique_ptr<TArchive> compared_;
    std::string comparedFile_;
    std::vector<modpack::FrameChange> changes_;
    std::string lastFolder_;
};

}  // namespace tessaron
