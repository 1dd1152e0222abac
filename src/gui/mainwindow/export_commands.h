// The export commands and the export folder: the selected frame as an
// image or as its stored record, the listed frames of a block, every
// visible frame of the archive, and the frames a mod changed as a mod
// pack.  The commands run the export engine with one job on the window's
// thread; their reporters drive the progress dialogs and the message
// processing between frames.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QString>

#include "core/export/plan.h"
#include "core/modpack/changes.h"

namespace tessaron {

class ArchiveSelection;
class Dialogs;
class TArchive;

class ExportCommands : public QObject {
    Q_OBJECT
public:
    ExportCommands(ArchiveSelection& selection, Dialogs& dialogs, QObject* parent = nullptr);

    // Export (F5) and Export Raw (F8): the selected frame in the chosen
    // format, or with `raw` as its stored record.  Nothing happens without
    // a selected frame or a folder.
    void ExportSelectedFrame(bool raw);
    // Export Block (F6): the listed frames of the listed block.
    void ExportBlock();
    // Export All (F7): every visible frame of the archive.
    void ExportAll();
    // Export Changed...: the frames the open archive added or changed
    // against `base` (at `baseFile`), as a mod pack.
    void ExportChanged(const TArchive& base, const std::string& baseFile,
                       const std::vector<modpack::FrameChange>& changes);

    // Lets the user choose the export folder, opening at `Directory`.  True
    // when a folder was accepted (ExportPath() then holds it).
    bool SelectExportPath(const std::string& Directory);
    // The export folder, ending in '/' once chosen; empty before.
    const std::string& ExportPath() const { return FExportPath; }
    // A folder kept from an earlier run; taken as it is, without a dialog.
    void SetExportPath(const std::string& folder);

    // The image format of F5, F6 and F7 (Options > Export Format).
    const exports::FormatOptions& Format() const { return FExportFormat; }
    void SetFormat(const exports::FormatOptions& format) { FExportFormat = format; }

signals:
    // What the last command did, for the status line.
    void StatusLine(const QString& text);

private:
    // The prologue of every export command: makes sure a folder is set and
    // gives the folder text to write into.  False: the command ends at once.
    bool PrepareExportPath(std::string& folder);
    // Lets the user choose the folder of a mod pack, made when missing; a
    // folder that already holds files is taken only when the user agrees.
    // The folder ending in '/', or nothing: the command ends.
    std::optional<std::string> ChoosePackFolder();
    // The request every export command starts from: the chosen image
    // format (or with `raw` the stored records), the tiny-sprite option and
    // the folder.
    exports::ExportRequest ExportRequestFor(bool raw, const std::string& folder) const;

    ArchiveSelection& selection_;
    Dialogs& dialogs_;
    std::string FExportPath;
    exports::FormatOptions FExportFormat;
};

}  // namespace tessaron
