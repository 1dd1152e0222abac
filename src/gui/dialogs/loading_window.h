// TForm2, the loading window: a small box without a title bar reading
// "Loading data...", over the middle of the main window, with the number of
// blocks read so far under it.  While it exists the main window is disabled
// and it refuses to be closed.
#pragma once

#include <cstdint>

#include "gui/dialogs/work_window.h"

class QLabel;

namespace tessaron {

class TForm2 : public TWorkWindow {
public:
    // Builds the layout and centres the window on the application's main
    // window.  Make it with CreateForm<TForm2>() so FormCreate runs.
    TForm2();

    QLabel* Panel1;
    QLabel* BlocksRead;  // "1234 block(s) read", inside Panel1 under its text

    void SetBlocksRead(uint32_t blocks);

protected:
    void FormCreate() override;
};

}  // namespace tessaron
