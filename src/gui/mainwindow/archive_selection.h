// What the main window's commands see of it: the open archive and what is
// chosen in it.  The commands (export, compare, import) take this narrow
// view instead of the window, so they can be read, tested and changed
// without the rest of the window, and the window is the only one that
// knows them all.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "core/archive/archive.h"
#include "core/picture/palette.h"

class QWidget;

namespace tessaron {

class ArchiveSelection {
public:
    virtual ~ArchiveSelection() = default;

    // The open archive (Loaded() while it is fully indexed) and its path.
    virtual const TArchive& Archive() const = 0;
    virtual const std::string& ArchivePath() const = 0;
    // The block whose frames the list shows and the frame numbers listed,
    // while the list has rows; none and empty otherwise.
    virtual std::optional<uint32_t> ListedBlock() const = 0;
    virtual std::span<const uint32_t> ListedFrames() const = 0;
    // The frame number of the list's selected row, if a row is selected.
    virtual std::optional<uint32_t> SelectedFrame() const = 0;
    virtual bool ShowTiny() const = 0;
    // The colours of the picture and the exports, and the file they came
    // from (empty for the built-in palette).
    virtual const TLogPalette& Palette() const = 0;
    virtual const std::string& PaletteFile() const = 0;

    // The window the commands' dialogs stand over.
    virtual QWidget& Window() = 0;
    // Lets the event loop run once over what is queued: long runs call it
    // between items, so their dialogs repaint and their buttons work.
    virtual void ProcessPendingMessages() = 0;
};

}  // namespace tessaron
