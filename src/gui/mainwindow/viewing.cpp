// The View menu: the picture's zoom (also on the picture's popup menu),
// the background behind untouched pixels, and the pixel under the cursor
// in the status bar.  The picture does the drawing; the window keeps the
// menus' check marks in step with it and remembers the choices.
#include <QAction>
#include <QActionGroup>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>

#include "core/view/background.h"
#include "gui/mainwindow/frame_view.h"
#include "gui/mainwindow/mainwindow.h"
#include "gui/mainwindow/viewer_settings.h"

namespace tessaron {

namespace {

// Both values are text: the zoom as "fit", "half" or a scale number, and the background as the
// name BackgroundName gives.
const QString kZoomKey = QStringLiteral("view/zoom");
const QString kBackgroundKey = QStringLiteral("view/background");

QAction* AddViewItem(QMenu* menu, const char* name, const QString& caption, const QKeySequence& key = {}) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    // An empty sequence leaves the action without a shortcut, which is why the key argument can be
    // omitted.
    if (!key.isEmpty()) action->setShortcut(key);
    return action;
}

QAction* AddChoice(QMenu* menu, QActionGroup* group, const char* name, const QString& caption, const QVariant& data) {
    QAction* action = AddViewItem(menu, name, caption);
    action->setCheckable(true);
    action->setData(data);
    // The data carries the background's name, which mmViewBackgroundClick parses; joining the
    // exclusive group makes the choices mutually exclusive.
    group->addAction(action);
    return action;
}

}  // namespace

void TForm1::CreateViewMenu() {
    mmView = new QMenu(QStringLiteral("&View"), this);
    mmView->setObjectName(QStringLiteral("mmView"));
    // View is placed just before Options on the menu bar, so mmOptions must already exist when
    // this runs.
    MainMenu->insertMenu(mmOptions->menuAction(), mmView);

    mmViewZoomIn = AddViewItem(mmView, "mmViewZoomIn", QStringLiteral("Zoom &In"), QKeySequence::ZoomIn);
    mmViewZoomOut = AddViewItem(mmView, "mmViewZoomOut", QStringLiteral("Zoom &Out"), QKeySequence::ZoomOut);
    mmViewActualSize = AddViewItem(mmView, "mmViewActualSize", QStringLiteral("&Actual Size"),
                                   QKeySequence(Qt::CTRL | Qt::Key_0));
    mmViewFit = AddViewItem(mmView, "mmViewFit", QStringLiteral("&Fit to Pane"), QKeySequence(Qt::CTRL | Qt::Key_9));
    // Fit is checkable because it is a lasting mode that ShowZoom keeps in step, while the other
    // three items are one-off commands.
    mmViewFit->setCheckable(true);
    N10 = mmView->addSeparator();
    N10->setObjectName(QStringLiteral("N10"));

    mmViewBackground = mmView->addMenu(QStringLiteral("&Background"));
    mmViewBackground->setObjectName(QStringLiteral("mmViewBackground"));
    BackgroundGroup = new QActionGroup(this);
    BackgroundGroup->setExclusive(true);
    using view::BackgroundKind;
    AddChoice(mmViewBackground, BackgroundGroup, "mmViewBackgroundPalette", QStringLiteral("&Palette Colour"),
              QStringLiteral("palette"));
    AddChoice(mmViewBackground, BackgroundGroup, "mmViewBackgroundCheckerboard", QStringLiteral("&Checkerboard"),
              QStringLiteral("checkerboard"));
    AddChoice(mmViewBackground, BackgroundGroup, "mmViewBackgroundBlack", QStringLiteral("&Black"),
              QStringLiteral("black"));
    AddChoice(mmViewBackground, BackgroundGroup, "mmViewBackgroundWhite", QStringLiteral("&White"),
              QStringLiteral("white"));
    // Other Colour carries empty data; mmViewBackgroundClick and UseBackground recognise it by
    // pointer rather than by name.
    mmViewBackgroundColour = AddChoice(mmViewBackground, BackgroundGroup, "mmViewBackgroundColour",
                                       QStringLiteral("&Other Colour..."), QString());

    StatusPixel = new QLabel;
    StatusPixel->setObjectName(QStringLiteral("StatusPixel"));
    StatusBar->addPermanentWidget(StatusPixel);

    connect(mmViewZoomIn, &QAction::triggered, Image1, &TFrameView::ZoomIn);
    connect(mmViewZoomOut, &QAction::triggered, Image1, &TFrameView::ZoomOut);
    connect(mmViewActualSize, &QAction::triggered, Image1, &TFrameView::ActualSize);
    connect(mmViewFit, &QAction::triggered, Image1, &TFrameView::FitToPane);
    // Every scale change from any source runs ShowZoom, so the zoom handlers themselves never set
    // check marks.
    connect(Image1, &TFrameView::ZoomChanged, this, [this] { ShowZoom(); });
    connect(Image1, &TFrameView::PixelHovered, StatusPixel, &QLabel::setText);
    connect(BackgroundGroup, &QActionGroup::triggered, this,
            Guarded([this] { mmViewBackgroundClick(); }));
    // A default background is applied at once, so the picture and a check mark agree before any
    // saved choice is restored. ShowZoom then needs ZoomGroup to exist already.
    UseBackground(view::Background{});
    ShowZoom();
}

// The popup's and the View menu's check marks follow the picture's scale,
// however it was reached (keys, wheel, menus).
void TForm1::ShowZoom() {
    const std::optional<FrameZoom> zoom = Image1->Zoom();
    // An item is checked only when the picture reports a zoom equal to the item's integer data;
    // when Zoom() is empty, no item is checked.
    for (QAction* item : ZoomGroup->actions()) item->setChecked(zoom && item->data().toInt() == int(*zoom));
    mmViewFit->setChecked(Image1->Fits());
    // While fitting, both directions stay enabled because no fixed scale applies. Otherwise Zoom
    // In stops at kMaxScale and Zoom Out at kHalfScale.
    mmViewZoomIn->setEnabled(Image1->Fits() || Image1->Scale() < TFrameView::kMaxScale);
    mmViewZoomOut->setEnabled(Image1->Fits() || Image1->Scale() != TFrameView::kHalfScale);
}

void TForm1::mmViewBackgroundClick() {
    // The exclusive group has already checked the triggered action, so checkedAction is the choice
    // just made.
    QAction* chosen = BackgroundGroup->checkedAction();
    if (chosen == mmViewBackgroundColour) {
        const std::optional<unsigned> colour =
            FDialogs.ChooseColour(this, QStringLiteral("Background Colour"), FBackground.Rgb);
        if (!colour) {
            // Cancelling re-applies the current background, which moves the check mark back off
            // Other Colour to the previous item.
            UseBackground(FBackground);  // the check mark goes back
            return;
        }
        UseBackground(view::Background{view::BackgroundKind::Colour, *colour});
        return;
    }
    // An unknown name gives no background, and then nothing changes.
    if (const auto background = view::ParseBackground(chosen->data().toString().toStdString()))
        UseBackground(*background);
}

// A way of looking only: the exports never see it.
void TForm1::UseBackground(const view::Background& background) {
    FBackground = background;
    const QString name = QString::fromStdString(view::BackgroundName(background));
    // The colour item is matched by kind and the others by name, so any custom colour checks Other
    // Colour whatever its RGB value.
    for (QAction* item : BackgroundGroup->actions())
        item->setChecked(item == mmViewBackgroundColour ? background.Kind == view::BackgroundKind::Colour
                                                        : item->data().toString() == name);
    Image1->SetBackground(background);
    ColoursChanged();
}

void TForm1::RestoreViewSettings() {
    // A missing or unknown saved name keeps the background already in use.
    if (const auto background =
            view::ParseBackground(FSettings.Value(kBackgroundKey).toString().toStdString()))
        UseBackground(*background);
    // For example, "fit" fits the pane, "half" uses kHalfScale and "3" sets scale 3; an empty or
    // non-numeric value such as "abc" leaves the scale unchanged.
    const QString zoom = FSettings.Value(kZoomKey).toString();
    if (zoom == QLatin1String("fit")) {
        Image1->FitToPane();
    } else if (zoom == QLatin1String("half")) {
        Image1->SetScale(TFrameView::kHalfScale);
    } else {
        bool number = false;
        const int scale = zoom.toInt(&number);
        if (number) Image1->SetScale(scale);
    }
    RestoreFrameViewSettings();
}

void TForm1::SaveViewSettings() {
    FSettings.SetValue(kBackgroundKey, QString::fromStdString(view::BackgroundName(FBackground)));
    // This mirrors RestoreViewSettings: fitting takes precedence over the scale, and kHalfScale is
    // stored as "half" rather than as its number.
    const QString zoom = Image1->Fits()                               ? QStringLiteral("fit")
                         : Image1->Scale() == TFrameView::kHalfScale ? QStringLiteral("half")
                                                                       : QString::number(Image1->Scale());
    FSettings.SetValue(kZoomKey, zoom);
    SaveFrameViewSettings();
}

}  // namespace tessaron
