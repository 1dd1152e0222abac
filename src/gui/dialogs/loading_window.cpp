#include "gui/dialogs/loading_window.h"

#include <algorithm>

#include <QLabel>
#include <QVBoxLayout>

namespace tessaron {

namespace {
// The box keeps the outer size it would have with a dialog frame and title
// bar around its 142 x 23 client area; without the title bar the panel
// fills all of it.
constexpr int kClientWidth = 142;
constexpr int kClientHeight = 23;
constexpr int kDialogBorder = 3;
constexpr int kCaptionHeight = 19;
constexpr int kOuterWidth = kClientWidth + 2 * kDialogBorder;
constexpr int kOuterHeight = kClientHeight + 2 * kDialogBorder + kCaptionHeight;
// The designed box, or where the platform's font needs more room for the
// text, the box grown in both directions by the same factor (its
// proportions kept) until the text has half a line of room on either side
// and a line of the count above and below it.
QSize BoxSize(const QLabel& panel, const QLabel& count) {
    const QFontMetrics metrics = panel.fontMetrics();
    const int neededHeight = metrics.height() + 2 * count.fontMetrics().height() + 2 * panel.frameWidth();
    const int needed = std::max(metrics.horizontalAdvance(panel.text()) + metrics.height() + 2 * panel.frameWidth(),
                                (neededHeight * kOuterWidth + kOuterHeight - 1) / kOuterHeight);
    if (needed <= kOuterWidth) return QSize(kOuterWidth, kOuterHeight);
    return QSize(needed, (needed * kOuterHeight + kOuterWidth / 2) / kOuterWidth);
}

}  // namespace

namespace {
QWidget* ApplicationMainWindow() {
    TApplication* app = TApplication::Instance();
    return app ? app->MainForm() : nullptr;
}
}  // namespace

TForm2::TForm2() : TWorkWindow(ApplicationMainWindow(), TCloseWish::Refuse, Qt::Dialog) {
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QString());
    QFont formFont = font();
    formFont.setPixelSize(11);
    setFont(formFont);

    Panel1 = new QLabel(QStringLiteral("Loading data..."));
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setAlignment(Qt::AlignCenter);
    Panel1->setFrameShape(QFrame::Panel);
    Panel1->setFrameShadow(QFrame::Sunken);
    QFont panelFont = Panel1->font();
    panelFont.setPixelSize(21);
    panelFont.setBold(true);
    Panel1->setFont(panelFont);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Panel1);

    // The count sits in the panel's bottom line, in the window's font.
    BlocksRead = new QLabel(Panel1);
    BlocksRead->setObjectName(QStringLiteral("BlocksRead"));
    BlocksRead->setFont(formFont);
    BlocksRead->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    auto* countLayout = new QVBoxLayout(Panel1);
    countLayout->setContentsMargins(0, 0, 0, 0);
    countLayout->addStretch(1);
    countLayout->addWidget(BlocksRead);
    setFixedSize(BoxSize(*Panel1, *BlocksRead));

    CentreOnMainWindow();
}

void TForm2::SetBlocksRead(uint32_t blocks) {
    BlocksRead->setText(QStringLiteral("%1 block(s) read").arg(blocks));
}

void TForm2::FormCreate() {
    // No title bar and no border icons: nothing to close it with.
    setWindowFlag(Qt::FramelessWindowHint, true);
    TWorkWindow::FormCreate();
}

}  // namespace tessaron
