// File > Import Frames...: the frame files and sheets of a folder put into
// a copy of the open archive (or into the archive itself).  The import runs
// on the window's thread; the progress dialog shows it, with a Cancel that
// writes nothing.
#pragma once

#include <optional>
#include <string>

#include <QObject>
#include <QString>
#include <QStringList>

namespace tessaron {

class ArchiveSelection;
class Dialogs;

class ImportFramesCommand : public QObject {
    Q_OBJECT
public:
    ImportFramesCommand(ArchiveSelection& selection, Dialogs& dialogs, QObject* parent = nullptr);

    // Asks for the folder (opening at `suggestedFolder` unless the user
    // chose one before), then for the new archive's name, and imports.
    void Run(const std::string& suggestedFolder);
    // The same with the folder already chosen (frames dropped on the
    // window): only the new archive's name is asked for.
    void RunOn(const QString& folder);

    void SetLastFolder(const std::string& folder) { lastFolder_ = folder; }
    const std::string& LastFolder() const { return lastFolder_; }

signals:
    // The new archive `out` was written: the window opens it.  `summary`
    // is the line for the status bar, `notices` the files ignored and the
    // pixels moved.
    void ArchiveWritten(const QString& out, const QString& summary, const QStringList& notices);
    void StatusLine(const QString& text);

private:
    // What an import asks first while another palette than the built-in
    // one is chosen.
    QString OtherPaletteQuestion() const;

    ArchiveSelection& selection_;
    Dialogs& dialogs_;
    std::string lastFolder_;
};

// The summary with the notices under it, as the message after an import
// shows them: the first few, each cut to a readable length.
QString ImportNoticesText(const QString& summary, const QStringList& notices);

}  // namespace tessaron
