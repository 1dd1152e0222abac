// A whole import: the frame files and sheets of a folder put into a copy of
// an archive, written to OUT only once it is complete.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/import/import_types.h"
#include "core/import/rebuild.h"
#include "core/picture/palette.h"

namespace tessaron::import {

struct ImportOptions {
    std::string Archive;
    std::string Folder;
    std::string Out;  // may be Archive itself
    bool Strict = false;  // a pixel moved to the nearest colour is an error
    CodingChoice Coding = CodingChoice::Keep;
    // Whether OUT is written when no file replaces or adds a frame (a copy
    // of the archive); otherwise that is an error and nothing is written.
    bool WriteUnchanged = true;
    // The colours the frame files were drawn in: an image in this palette
    // gives its indices unchanged.
    const TLogPalette* Palette = &SpritePalette;
    // A folder with pack.json is put even on an archive whose frames differ
    // from the pack's base.
    bool Force = false;
    // When another program is writing OUT (an import into the same
    // archive), whether to wait for it to finish or to fail at once.
    bool WaitForOthers = true;
    // Everything but the writing: the run reads, checks and lays out the
    // new archive as the real one does, and fails as it would, but OUT is
    // neither locked nor written, and nothing is left behind.
    bool DryRun = false;
};

struct ImportReport {
    RebuildCounts Counts;
    uint64_t MovedPixels = 0;
    std::vector<std::string> Ignored;  // names in the folder that match no frame or sheet
};

// What an import tells its user while it works.
class ImportListener {
public:
    virtual ~ImportListener() = default;
    // One line worth knowing that is not a failure (ignored files, moved pixels).
    virtual void Notice(const std::string& line) = 0;
    // After each file read: `done` of `total`.  Every call comes before
    // anything is written, so a listener may throw from here to stop the
    // run: the exception passes out of RunImport and OUT is left as it was.
    virtual void Progress(size_t done, size_t total) = 0;
    // OUT is held by another writer, and the run waits for it (Progress is
    // called while it waits); a notice by default.
    virtual void Waiting(const std::string& out) { Notice("waiting for another program to finish writing " + out); }
    // What the new archive does with each frame a file brought (see
    // ArchiveRebuild::TellFrames).
    virtual void Frame(const FrameOutcome& outcome) { (void)outcome; }
};

// Reads the archive and every frame file and sheet in the folder, rebuilds
// the archive and writes it to OUT through a temporary file, so that a
// failure leaves OUT as it was.  The first failure ends the run, with
// nothing written.
std::optional<ImportError> RunImport(const ImportOptions& options, ImportListener& listener, ImportReport& report);

// "OUT: 3 frames replaced, 1 added, ..."
std::string SummaryLine(const std::string& out, const ImportReport& report, bool dryRun = false);

// The one line an error gives: the file (or `archive` for the archive
// itself), a colon and the reason.
std::string ErrorLine(const ImportError& error, const std::string& archive);

}  // namespace tessaron::import
