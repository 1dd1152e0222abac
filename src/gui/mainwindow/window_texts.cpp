/*
 * Converts paths between file-system bytes and QString with QFile's locale-aware decodeName and
 * encodeName. On top of that conversion, it builds the message sentences and dialog start folders
 * the main window uses.
 */
#include "gui/mainwindow/window_texts.h"

#include <QFile>
#include <QFileInfo>

namespace tessaron {

QString DecodedPath(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

std::string EncodedPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

QString MessageSentence(const std::string& text) {
    QString sentence = DecodedPath(text);
    // Only the first character is upper-cased; an empty message stays empty.
    if (!sentence.isEmpty()) sentence[0] = sentence[0].toUpper();
    return sentence;
}

QString FrameProblemText(const QString& frameName, const Fault& fault) {
    // Only the two record faults are worded as read failures; every other kind is worded as a
    // decoding failure.
    const bool read = fault.Kind == FaultKind::RecordOutsideFile || fault.Kind == FaultKind::RecordUnreadable;
    return QStringLiteral("Frame %1 cannot be %2: %3")
        .arg(frameName, read ? QStringLiteral("read") : QStringLiteral("decoded"),
             QString::fromStdString(DescribeFault(fault)));
}

QString StartFolder(const std::string& lastUsed, const std::string& archivePath) {
    if (!lastUsed.empty()) return DecodedPath(lastUsed);
    if (archivePath.empty()) return QString();
    // absolutePath drops the file name, so an archive at /data/demo.flx makes dialogs open in
    // /data.
    return QFileInfo(DecodedPath(archivePath)).absolutePath();
}

}  // namespace tessaron
