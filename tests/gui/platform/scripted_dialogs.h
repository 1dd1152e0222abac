// Dialogs for tests: every answer is queued beforehand, every dialog asked
// for is recorded.  A dialog asked for without a queued answer is recorded
// as unanswered and cancelled (no file, no folder, No).
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include <QString>

#include "gui/platform/dialogs.h"

namespace tessaron {

class ScriptedDialogs : public Dialogs {
public:
    enum class Kind { OpenFile, SaveFile, SelectFolder, Ask, Message, Colour };

    struct Asked {
        Kind kind;
        QString text;                 // folder start, question or message
        FileDialogRequest openRequest;  // for OpenFile and SaveFile; the title and start of SelectFolder
        MessageKind messageKind = MessageKind::Information;  // for Message
        bool answered = true;         // false: nothing was queued
    };

    void QueueOpenFile(std::optional<QString> path) { openAnswers_.push_back(std::move(path)); }
    void QueueSaveFile(std::optional<QString> path) { saveAnswers_.push_back(std::move(path)); }
    void QueueFolder(std::optional<QString> folder) { folderAnswers_.push_back(std::move(folder)); }
    void QueueAnswer(bool yes) { questionAnswers_.push_back(yes); }
    void QueueColour(std::optional<unsigned> rgb) { colourAnswers_.push_back(rgb); }

    // Runs while a dialog is "on screen", before it returns: lets a test look
    // at the program from inside a modal dialog.
    std::function<void(const Asked&)> OnAsk;

    const std::vector<Asked>& AskedFor() const { return asked_; }
    std::vector<Asked> AskedFor(Kind kind) const;
    std::vector<QString> Messages() const;  // texts of the message boxes shown
    int Unanswered() const;
    bool AllAnswersUsed() const;
    void Clear();

    std::optional<QString> OpenFile(QWidget* parent, const FileDialogRequest& request) override;
    std::optional<QString> SaveFile(QWidget* parent, const FileDialogRequest& request) override;
    std::optional<QString> SelectFolder(QWidget* parent, const QString& title, const QString& directory) override;
    bool Ask(QWidget* parent, const QString& question) override;
    void ShowMessage(QWidget* parent, MessageKind kind, const QString& text) override;
    std::optional<unsigned> ChooseColour(QWidget* parent, const QString& title, unsigned initial) override;

private:
    void Record(Asked asked);

    std::deque<std::optional<QString>> openAnswers_;
    std::deque<std::optional<QString>> saveAnswers_;
    std::deque<std::optional<QString>> folderAnswers_;
    std::deque<bool> questionAnswers_;
    std::deque<std::optional<unsigned>> colourAnswers_;
    std::vector<Asked> asked_;
};

}  // namespace tessaron
