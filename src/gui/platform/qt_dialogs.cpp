// The real open-file and save-file dialogs, question and message box.
#include "gui/platform/dialogs.h"

#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QRegularExpression>

namespace tessaron {

namespace {

// A name filter as Qt's dialog takes it.  The text stays what the user
// reads; the patterns, given again after it, are the ones Qt matches with.
// "*.*" means every file, as it does on Windows, where the filters come
// from: Qt would match only names with a dot in them.
QString DialogNameFilter(const QString& filter) {
    const qsizetype open = filter.lastIndexOf(QLatin1Char('('));
    if (open < 0 || !filter.endsWith(QLatin1Char(')'))) return filter;
    QStringList patterns =
        filter.mid(open + 1, filter.size() - open - 2).split(QRegularExpression(QStringLiteral("[ ;]+")), Qt::SkipEmptyParts);
    for (QString& pattern : patterns)
        if (pattern == QLatin1String("*.*")) pattern = QStringLiteral("*");
    return filter + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

// The open and the save dialog: Qt's own, so that the name filters behave
// the same everywhere: files copied from old discs are often upper case
// (SHAPES.FLX) and must match the lower-case patterns.  The save dialog
// asks before it lets an existing file be chosen.
std::optional<QString> ChooseFile(QWidget* parent, const FileDialogRequest& request, QFileDialog::AcceptMode mode) {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
    // The list of filters shows each one's text without the patterns added
    // for matching.
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    QStringList filters;
    for (const QString& filter : request.NameFilters) filters << DialogNameFilter(filter);
    dialog.setNameFilters(filters);
    if (request.SelectedFilter >= 0 && request.SelectedFilter < filters.size())
        dialog.selectNameFilter(filters[request.SelectedFilter]);
    if (!request.Directory.isEmpty()) dialog.setDirectory(request.Directory);
    if (!request.Title.isEmpty()) dialog.setWindowTitle(request.Title);
    dialog.setSizeGripEnabled(true);
    const int result = dialog.exec();
    ReturnActivation(parent);
    if (result != QDialog::Accepted) return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty()) return std::nullopt;
    return files.first();
}

}  // namespace

std::optional<QString> QtDialogs::OpenFile(QWidget* parent, const FileDialogRequest& request) {
    return ChooseFile(parent, request, QFileDialog::AcceptOpen);
}

std::optional<QString> QtDialogs::SaveFile(QWidget* parent, const FileDialogRequest& request) {
    return ChooseFile(parent, request, QFileDialog::AcceptSave);
}

bool QtDialogs::Ask(QWidget* parent, const QString& question) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), question,
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    const bool yes = box.exec() == QMessageBox::Yes;
    ReturnActivation(parent);
    return yes;
}

void QtDialogs::ShowMessage(QWidget* parent, MessageKind kind, const QString& text) {
    const QMessageBox::Icon icon = kind == MessageKind::Error     ? QMessageBox::Critical
                                   : kind == MessageKind::Warning ? QMessageBox::Warning
                                                                  : QMessageBox::Information;
    QMessageBox box(icon, QApplication::applicationDisplayName(), text, QMessageBox::Ok, parent);
    box.exec();
    ReturnActivation(parent);
}

void ReturnActivation(QWidget* parent) {
    if (!parent) return;
    QWidget* window = parent->window();
    if (!window->isVisible()) return;
    window->raise();
    window->activateWindow();
}

std::optional<unsigned> QtDialogs::ChooseColour(QWidget* parent, const QString& title, unsigned initial) {
    const QColor colour = QColorDialog::getColor(QColor::fromRgb(QRgb(initial)), parent, title);
    ReturnActivation(parent);
    if (!colour.isValid()) return std::nullopt;
    return unsigned(colour.rgb() & 0xFFFFFF);
}

}  // namespace tessaron
