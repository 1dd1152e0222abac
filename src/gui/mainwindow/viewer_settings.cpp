/*
 * Wraps an optional QSettings store so the viewer's settings can live in the per-user location, in
 * a given INI file, or nowhere. Every accessor checks store_ first, so a default-constructed
 * object returns the fallback on every read and ignores every write. The recent-files list is a
 * single string-list value. RecentFiles cleans and trims it on every read, and AddRecentFile and
 * RemoveRecentFile rewrite it from that cleaned copy.
 */
#include "gui/mainwindow/viewer_settings.h"

namespace tessaron {

namespace {
const QString kRecentKey = QStringLiteral("recent/files");
}  // namespace

ViewerSettings::ViewerSettings() = default;

ViewerSettings::ViewerSettings(const QString& file)
    : store_(std::make_unique<QSettings>(file, QSettings::IniFormat)) {}

ViewerSettings::ViewerSettings(std::unique_ptr<QSettings> store) : store_(std::move(store)) {}

std::unique_ptr<ViewerSettings> ViewerSettings::ForUser() {
    // Plain new is used because the constructor taking a QSettings is private, and
    // std::make_unique could not reach it. The organization and application names pick the
    // platform's native per-user store.
    return std::unique_ptr<ViewerSettings>(new ViewerSettings(
        std::make_unique<QSettings>(QStringLiteral("Tessaron"), QStringLiteral("Tessaron Explorer"))));
}

ViewerSettings::~ViewerSettings() = default;

QVariant ViewerSettings::Value(const QString& key, const QVariant& fallback) const {
    return store_ ? store_->value(key, fallback) : fallback;
}

void ViewerSettings::SetValue(const QString& key, const QVariant& value) {
    if (store_) store_->setValue(key, value);
}

void ViewerSettings::Remove(const QString& key) {
    if (store_) store_->remove(key);
}

void ViewerSettings::Sync() {
    if (store_) store_->sync();
}

QStringList ViewerSettings::RecentFiles() const {
    QStringList files = Value(kRecentKey).toStringList();
    // Blanks and repeats are dropped before the cut, so a stored list of ten with two blanks still
    // yields up to eight distinct paths.
    files.removeAll(QString());
    files.removeDuplicates();
    return files.mid(0, kRecentFiles);
}

void ViewerSettings::AddRecentFile(const QString& path) {
    QStringList files = RecentFiles();
    // Removing first moves an existing path to the front instead of duplicating it: adding b to
    // [a, b, c] gives [b, a, c].
    files.removeAll(path);
    files.prepend(path);
    SetValue(kRecentKey, files.mid(0, kRecentFiles));
}

void ViewerSettings::RemoveRecentFile(const QString& path) {
    QStringList files = RecentFiles();
    // Nothing is written unless the path was present, and what is written is the cleaned list from
    // RecentFiles.
    if (files.removeAll(path) > 0) SetValue(kRecentKey, files);
}

}  // namespace tessaron
