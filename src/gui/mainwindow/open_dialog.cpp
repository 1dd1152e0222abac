/*
 * Builds the open-archive dialog request: filters for FLX files, shapes.flx alone and all files,
 * with the first selected.
 */
#include "gui/mainwindow/open_dialog.h"

namespace tessaron {

FileDialogRequest OpenDialogRequest() {
    FileDialogRequest request;
    request.NameFilters = {QStringLiteral("FLX Files (*.flx)"), QStringLiteral("Shapes Files (shapes.flx)"),
                           QStringLiteral("All Files (*.*)")};
    request.SelectedFilter = 0;
    return request;
}

}  // namespace tessaron
