// The settings of the dialog that chooses an archive: File > Open, Compare
// With..., and the new archive of an import.
#pragma once

#include "gui/platform/dialogs.h"

namespace tessaron {

FileDialogRequest OpenDialogRequest();

}  // namespace tessaron
