// The main window from the keyboard alone: access keys, the frame list
// taken with Tab, the picture's popup menu on the Menu key and Shift+F10,
// and a selection that shows which pane has the focus.
#include <QApplication>
#include <QMenu>
#include <QMenuBar>

#include "viewer_fixture.h"

using namespace tessaron;
using namespace tessaron::testing;

namespace {

writer::ArchiveBuilder ThreeFrames() {
    writer::ArchiveBuilder builder;
    builder.AddBlock({SolidFrame(5, 4, 0x10), SolidFrame(6, 3, 0x28), SolidFrame(7, 2, 0xE4)});
    return builder;
}

// The access key of a caption ("E&xit" -> 'X'), or a null character.
QChar AccessKey(const QString& caption) {
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != QLatin1Char('&')) continue;
        if (caption[i + 1] != QLatin1Char('&')) return caption[i + 1].toUpper();
        ++i;  // "&&" is an ampersand
    }
    return QChar();
}

// The captions of `actions` that share an access key with an earlier one.
QStringList SharedAccessKeys(const QList<QAction*>& actions) {
    QStringList shared;
    QList<QChar> seen;
    for (const QAction* action : actions) {
        const QChar key = AccessKey(action->text());
        if (key.isNull()) continue;
        if (seen.contains(key)) shared << action->text();
        seen << key;
    }
    return shared;
}

struct KeyboardViewer : Viewer {
    TempDir dir;
    KeyboardViewer() {
        Open(WriteArchive(dir, ThreeFrames()));
        SelectBlock(0);
        Activate();
    }
    // The popup menu on the screen, closed again by the caller.
    bool PopupShown() const { return PopupMenu1(form)->isVisible(); }
    void ClosePopup() const {
        PopupMenu1(form)->close();
        QTRY_VERIFY(!PopupShown());
    }
};

}  // namespace

class KeyboardTest : public QObject {
    Q_OBJECT

private slots:
    void init() { TestDialogs().Clear(); }

    void everyMenuHasUniqueAccessKeys() {
        Viewer v;
        QCOMPARE(SharedAccessKeys(MainMenu(v.form)->actions()), QStringList());
        const QList<QMenu*> menus = v.form.findChildren<QMenu*>();
        QVERIFY(menus.size() >= 6);  // File, Options, Export Format, Help, the popup, Play Speed
        for (const QMenu* menu : menus)
            QVERIFY2(SharedAccessKeys(menu->actions()).isEmpty(),
                     qPrintable(menu->objectName() + ": " + SharedAccessKeys(menu->actions()).join(", ")));
    }

    // Tab into the frame list selects its first row (and shows its frame),
    // so that Down goes on to the second and Space plays from the first.
    void tabIntoTheListSelectsTheFirstRow() {
        KeyboardViewer v;
        QCOMPARE(v.form.SelectedRow(), 0);  // choosing the block showed its first frame
        TreeView1(v.form)->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(TreeView1(v.form)->hasFocus());
        for (int tabs = 0; tabs < 4 && !ListView1(v.form)->hasFocus(); ++tabs)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(ListView1(v.form)->hasFocus());
        QCOMPARE(v.form.SelectedRow(), 0);
        QVERIFY(v.Pictured());
        QTest::keyClick(ListView1(v.form), Qt::Key_Down);
        QCOMPARE(v.form.SelectedRow(), 1);
        QTest::keyClick(ListView1(v.form), Qt::Key_Home);
        QCOMPARE(v.form.SelectedRow(), 0);
    }

    // A row chosen before keeps its place when the list gets the focus back.
    void tabIntoTheListKeepsTheSelectedRow() {
        KeyboardViewer v;
        v.SelectRow(2);
        TreeView1(v.form)->setFocus(Qt::TabFocusReason);
        ListView1(v.form)->setFocus(Qt::TabFocusReason);
        QCOMPARE(v.form.SelectedRow(), 2);
    }

    void popupMenuFromTheKeyboard_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("shift");
        QTest::newRow("picture, Menu") << "Image1" << int(Qt::Key_Menu) << false;
        QTest::newRow("picture, Shift+F10") << "Image1" << int(Qt::Key_F10) << true;
        QTest::newRow("list, Menu") << "ListView1" << int(Qt::Key_Menu) << false;
        QTest::newRow("list, Shift+F10") << "ListView1" << int(Qt::Key_F10) << true;
    }
    void popupMenuFromTheKeyboard() {
        QFETCH(QString, from);
        QFETCH(int, key);
        QFETCH(bool, shift);
        KeyboardViewer v;
        v.SelectRow(1);
        QWidget* widget = from == "Image1" ? static_cast<QWidget*>(Image1(v.form)) : ListView1(v.form);
        widget->setFocus(Qt::TabFocusReason);
        QVERIFY(widget->hasFocus());
        QTest::keyClick(widget, Qt::Key(key), shift ? Qt::ShiftModifier : Qt::NoModifier);
        QTRY_VERIFY(v.PopupShown());
        // It opens over the widget it was asked from.
        QVERIFY(widget->rect().contains(widget->mapFromGlobal(PopupMenu1(v.form)->pos())));
        v.ClosePopup();
    }

    // The picture takes the focus with Tab, so its menu can be reached.
    void pictureTakesTheFocus() {
        KeyboardViewer v;
        QVERIFY(Image1(v.form)->focusPolicy() & Qt::TabFocus);
    }

    // The selection of the pane with the focus is drawn in the highlight
    // colour; the other pane's selection stays visible in another colour.
    void focusedAndUnfocusedSelectionDiffer_data() {
        QTest::addColumn<QString>("view");
        QTest::newRow("tree") << "TreeView1";
        QTest::newRow("list") << "ListView1";
    }
    void focusedAndUnfocusedSelectionDiffer() {
        QFETCH(QString, view);
        Viewer v;
        auto* widget = v.form.findChild<QWidget*>(view);
        const QPalette p = widget->palette();
        const QColor focused = p.color(QPalette::Active, QPalette::Highlight);
        const QColor unfocused = p.color(QPalette::Inactive, QPalette::Highlight);
        QVERIFY(focused != unfocused);
        QVERIFY(unfocused != p.color(QPalette::Inactive, QPalette::Base));  // still visible
        QVERIFY(p.color(QPalette::Inactive, QPalette::HighlightedText) != unfocused);
    }
};

TESSARON_GUI_TEST_MAIN(KeyboardTest)
#include "tst_keyboard.moc"
