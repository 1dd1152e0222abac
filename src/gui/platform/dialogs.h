// The one seam through which every blocking dialog of the program goes:
// the open-file and save-file dialogs, the folder selection dialog, a
// Yes/No question, a message box and the colour dialog.  The windows receive a Dialogs& when
// they are made (the application object owns the real one), so tests can
// put scripted answers in place of a user (see
// tests/platform/scripted_dialogs.h).
#pragma once

#include <optional>

#include <QString>
#include <QStringList>

class QWidget;

namespace tessaron {

// What the open-file and the save-file dialogs offer.
struct FileDialogRequest {
    // Name filters as the user reads them, e.g. "FLX Files (*.flx)": a text
    // ending in its patterns.  Patterns match regardless of letter case, so
    // SHAPES.FLX matches "*.flx", and "*.*" matches every file, names
    // without a dot too.
    QStringList NameFilters;
    int SelectedFilter = 0;  // index into NameFilters, preselected
    QString Directory;       // where the dialog opens; empty: the platform's choice
    QString Title;           // what the dialog is for; empty: the platform's title
};

enum class MessageKind { Information, Warning, Error };

class Dialogs {
public:
    virtual ~Dialogs() = default;

    // Lets the user choose one existing file.  The full path of the chosen
    // file, or nothing when the user cancelled.
    virtual std::optional<QString> OpenFile(QWidget* parent, const FileDialogRequest& request) = 0;

    // Lets the user choose a file to write, existing or not; choosing an
    // existing one asks first whether to replace it.  The full path of the
    // chosen file, or nothing when the user cancelled.
    virtual std::optional<QString> SaveFile(QWidget* parent, const FileDialogRequest& request) = 0;

    // Lets the user choose a folder, opening at `directory` (or at the
    // current folder when that is empty or names no folder that exists),
    // under the title `title`.
    // The folder name can be typed, also of a folder that does not exist yet.
    // The accepted folder text exactly as the dialog holds it, or nothing
    // when the user cancelled.  Whatever the dialog asks on the way (e.g.
    // whether to create a missing folder) goes through Ask below.
    virtual std::optional<QString> SelectFolder(QWidget* parent, const QString& title, const QString& directory) = 0;

    // A question with the buttons Yes and No; true for Yes.  Closing the box
    // counts as No.
    virtual bool Ask(QWidget* parent, const QString& question) = 0;

    // A message with an OK button; returns when the user has closed it.
    virtual void ShowMessage(QWidget* parent, MessageKind kind, const QString& text) = 0;

    // Lets the user choose a colour, starting at `initial` (0xRRGGBB); the
    // colour chosen, or nothing when the user cancelled.
    virtual std::optional<unsigned> ChooseColour(QWidget* parent, const QString& title, unsigned initial) = 0;
};

// The real dialogs, built on Qt's.
class QtDialogs : public Dialogs {
public:
    std::optional<QString> OpenFile(QWidget* parent, const FileDialogRequest& request) override;
    std::optional<QString> SaveFile(QWidget* parent, const FileDialogRequest& request) override;
    // Defined in qt_folder_dialog.cpp.
    std::optional<QString> SelectFolder(QWidget* parent, const QString& title, const QString& directory) override;
    bool Ask(QWidget* parent, const QString& question) override;
    void ShowMessage(QWidget* parent, MessageKind kind, const QString& text) override;
    std::optional<unsigned> ChooseColour(QWidget* parent, const QString& title, unsigned initial) override;
};

// Once a dialog has gone, the window it stood over (`parent`'s window)
// takes the keyboard again.  Under window managers that activate a window
// only when it is clicked, no window would be active after a dialog that
// asked a question of its own ("Create it?"), and the keys would go nowhere.
void ReturnActivation(QWidget* parent);

}  // namespace tessaron
