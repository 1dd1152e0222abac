// What the viewer keeps between runs: the window's place and panes, the
// ways of seeing, the folders of its dialogs, the export folder and
// format, the palette file and the archives opened last.  Kept with
// QSettings in the usual place of each system, or in a file of the
// caller's (tests), or nowhere.
#pragma once

#include <memory>

#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace tessaron {

class ViewerSettings {
public:
    // Remembers nothing: every value reads as its default.
    ViewerSettings();
    // Kept in `file` (an INI file), which need not exist yet.
    explicit ViewerSettings(const QString& file);
    // Kept where the system keeps the user's settings of programs.
    static std::unique_ptr<ViewerSettings> ForUser();
    ~ViewerSettings();

    QVariant Value(const QString& key, const QVariant& fallback = {}) const;
    void SetValue(const QString& key, const QVariant& value);
    void Remove(const QString& key);
    // Writes what was set to its file now.
    void Sync();

    // The archives opened last, the latest first, at most kRecentFiles.
    static constexpr int kRecentFiles = 8;
    QStringList RecentFiles() const;
    void AddRecentFile(const QString& path);
    void RemoveRecentFile(const QString& path);

private:
    explicit ViewerSettings(std::unique_ptr<QSettings> store);
    std::unique_ptr<QSettings> store_;
};

}  // namespace tessaron
