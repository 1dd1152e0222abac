/*
 * Answers each dialog call from a per-kind FIFO queue filled beforehand and appends one entry per
 * call to a single log kept in call order. Every dialog method goes through Record, which adds the
 * entry and then runs OnAsk, so a hook already sees the current call in the log. AskedFor,
 * Messages and Unanswered are filtered views of that log, while AllAnswersUsed looks only at the
 * queues. Clear empties queues and log but leaves OnAsk as it is.
 */
#include "scripted_dialogs.h"

namespace tessaron {

namespace {

// Takes the next queued answer into `answer`; false when none was queued.
template <class T>
bool TakeFront(std::deque<T>& queue, T& answer) {
    // On an empty queue `answer` keeps the caller's initial value: nullopt for files, folders and
    // colours, false for Ask, which reads as a cancel or a No.
    if (queue.empty()) return false;
    answer = queue.front();
    queue.pop_front();
    return true;
}

}  // namespace

void ScriptedDialogs::Record(Asked asked) {
    asked_.push_back(asked);
    // The entry is pushed before the hook runs, so Messages() inside OnAsk already counts the
    // message being shown.
    if (OnAsk) OnAsk(asked);
}

std::vector<ScriptedDialogs::Asked> ScriptedDialogs::AskedFor(Kind kind) const {
    std::vector<Asked> result;
    for (const Asked& a : asked_)
        if (a.kind == kind) result.push_back(a);
    return result;
}

std::vector<QString> ScriptedDialogs::Messages() const {
    std::vector<QString> texts;
    for (const Asked& a : AskedFor(Kind::Message)) texts.push_back(a.text);
    return texts;
}

int ScriptedDialogs::Unanswered() const {
    int n = 0;
    // Counts over every kind; messages are always recorded as answered, so only dialogs that found
    // an empty queue add here.
    for (const Asked& a : asked_) n += a.answered ? 0 : 1;
    return n;
}

bool ScriptedDialogs::AllAnswersUsed() const {
    return openAnswers_.empty() && saveAnswers_.empty() && folderAnswers_.empty() && questionAnswers_.empty() &&
           colourAnswers_.empty();
}

void ScriptedDialogs::Clear() {
    openAnswers_.clear();
    saveAnswers_.clear();
    folderAnswers_.clear();
    questionAnswers_.clear();
    colourAnswers_.clear();
    asked_.clear();
}

// The whole request is kept so a test can check, for example, the starting Directory.
std::optional<QString> ScriptedDialogs::OpenFile(QWidget*, const FileDialogRequest& request) {
    std::optional<QString> answer;
    const bool answered = TakeFront(openAnswers_, answer);
    Record({Kind::OpenFile, QString(), request, MessageKind::Information, answered});
    return answer;
}

std::optional<QString> ScriptedDialogs::SaveFile(QWidget*, const FileDialogRequest& request) {
    std::optional<QString> answer;
    const bool answered = TakeFront(saveAnswers_, answer);
    Record({Kind::SaveFile, QString(), request, MessageKind::Information, answered});
    return answer;
}

std::optional<QString> ScriptedDialogs::SelectFolder(QWidget*, const QString& title, const QString& directory) {
    std::optional<QString> answer;
    const bool answered = TakeFront(folderAnswers_, answer);
    FileDialogRequest request;
    // The start folder goes both into `text` and into the request, so either field finds it.
    request.Directory = directory;
    request.Title = title;
    Record({Kind::SelectFolder, directory, request, MessageKind::Information, answered});
    return answer;
}

bool ScriptedDialogs::Ask(QWidget*, const QString& question) {
    bool yes = false;
    const bool answered = TakeFront(questionAnswers_, yes);
    Record({Kind::Ask, question, {}, MessageKind::Information, answered});
    return yes;
}

void ScriptedDialogs::ShowMessage(QWidget*, MessageKind kind, const QString& text) {
    // No queue is consulted: a message box needs no answer, but its kind is kept for checks such
    // as Error.
    Record({Kind::Message, text, {}, kind, true});
}

std::optional<unsigned> ScriptedDialogs::ChooseColour(QWidget*, const QString& title, unsigned) {
    std::optional<unsigned> answer;
    const bool answered = TakeFront(colourAnswers_, answer);
    Record({Kind::Colour, title, {}, MessageKind::Information, answered});
    return answer;
}

}  // namespace tessaron
