// Browsing: the frame list of the selected block, the tiny-sprite option,
// row texts, the frame picture and its zoom.
#include <QMenu>

#include <QScrollBar>

#include "viewer_fixture.h"

using namespace tessaron;
using namespace tessaron::testing;

namespace {

// Each entry of kSpriteColours is read as a packed 0xRRGGBB value and split into its three bytes,
// so a test can compare a drawn pixel with the palette entry for its index.
QRgb PaletteColour(uint8_t index) {
    const uint32_t rgb = kSpriteColours[index];
    return qRgb(int(rgb >> 16) & 0xFF, int(rgb >> 8) & 0xFF, int(rgb) & 0xFF);
}

// Frames of stored sizes `sizes`, in one block after `emptyEntries` empty entries.
writer::ArchiveBuilder BlockOfSizes(const std::vector<uint32_t>& sizes, uint32_t emptyEntries = 0) {
    // Builds one frame record per stored size with FrameOfStoredSize, in the order given. When
    // emptyEntries is zero no empty entries are added and the block is entry 0; otherwise the
    // block's entry number equals emptyEntries.
    std::vector<writer::FrameRecord> frames;
    for (uint32_t size : sizes) frames.push_back(FrameOfStoredSize(size));
    writer::ArchiveBuilder builder;
    if (emptyEntries) builder.AddEmpty(emptyEntries);
    builder.AddBlock(frames);
    return builder;
}

// Three frames of different sizes and colours, for telling pictures apart.
writer::ArchiveBuilder ColouredFrames() {
    // Block 0 holds 5 x 4, 6 x 3 and 7 x 2 frames, so the tests below tell which frame is pictured
    // from its size alone. Block 1 holds one frame, for switching between blocks.
    writer::ArchiveBuilder builder;
    builder.AddBlock({SolidFrame(5, 4, 0x10), SolidFrame(6, 3, 0x28), SolidFrame(7, 2, 0xE4)});
    builder.AddBlock({SolidFrame(2, 2, 0x01)});
    return builder;
}

}  // namespace

class BrowsingTest : public QObject {
    Q_OBJECT

private slots:
    void init() { TestDialogs().Clear(); }
    // Every test must end with no message dialog shown; a test that expects one clears the
    // scripted dialogs itself before returning.
    void cleanup() { QVERIFY(TestDialogs().Messages().empty()); }

    void rowsNameTheEntryAndFrameAndGiveTheStoredSize() {
        Viewer v;
        TempDir dir;
        // 26 empty entries first: the block is entry 0x1A.
        std::vector<uint32_t> sizes;
        // Frames 3 and 9 get stored size 51 and are left out of the list, so 14 frames give 12
        // rows. The others get 52 + 100 * f, so the last listed frame, f = 13, shows 52 + 1300 =
        // 1352.
        for (uint32_t f = 0; f < 14; ++f) sizes.push_back(f == 3 || f == 9 ? 51 : 52 + f * 100);
        v.Open(WriteArchive(dir, BlockOfSizes(sizes, 26)));
        v.SelectBlock(0);
        QCOMPARE(v.Rows(), 12);
        QCOMPARE(v.Status(1), QString("12 sprite(s)"));
        // Names are the entry and the frame number, each in upper-case hex padded to three digits:
        // entry 26 is 01A, and frames 003 and 009 are missing from the list.
        QCOMPARE(v.Names(), (QStringList{"01A-000", "01A-001", "01A-002", "01A-004", "01A-005", "01A-006",
                                         "01A-007", "01A-008", "01A-00A", "01A-00B", "01A-00C", "01A-00D"}));
        QCOMPARE(v.Cell(0, 1), QString("52"));
        QCOMPARE(v.Cell(11, 1), QString("1352"));
        // The size column is checked for right alignment only; the other alignment bits are masked
        // off.
        QCOMPARE(ListView1(v.form)->model()->index(0, 1).data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight,
                 int(Qt::AlignRight));
        QCOMPARE(v.form.ListedFrameCount(), 12u);
        QCOMPARE(v.form.CurrentBlock(), 0u);
        QCOMPARE(v.form.ListedFrames().size(), size_t(12));
        QCOMPARE(v.form.SelectedRow(), 0);  // the first frame is shown
        QVERIFY(v.Pictured());
    }

    void tinyFramesAndTheOption_data() {
        QTest::addColumn<std::vector<uint32_t>>("sizes");
        QTest::addColumn<QStringList>("hidden");  // names listed with the option off
        // The hidden column holds the names listed while the option is off. In the first row,
        // sizes 51 and 10 are left out and 52 and 100 are listed, so only frames 1 and 3 appear.
        QTest::newRow("51 hidden, 52 listed") << std::vector<uint32_t>{51, 52, 10, 100} << QStringList{"000-001", "000-003"};
        QTest::newRow("all tiny") << std::vector<uint32_t>{0, 1, 51} << QStringList{};
        QTest::newRow("none tiny") << std::vector<uint32_t>{52, 53} << QStringList{"000-000", "000-001"};
    }
    void tinyFramesAndTheOption() {
        QFETCH(std::vector<uint32_t>, sizes);
        QFETCH(QStringList, hidden);
        Viewer v;
        TempDir dir;
        v.Open(WriteArchive(dir, BlockOfSizes(sizes)));
        v.SelectBlock(0);
        QCOMPARE(v.Names(), hidden);
        QCOMPARE(v.Status(1), QString("%1 sprite(s)").arg(hidden.size()));
        // A row is selected only when one is listed, so that the option toggle can be seen keeping
        // the frame that was shown.
        if (!hidden.isEmpty()) v.SelectRow(0);

        Item(v.form, "mmOptionsShowTS")->trigger();
        QStringList all;
        // With the option on, every frame is named, using the same three-digit upper-case hex as
        // the list.
        for (size_t f = 0; f < sizes.size(); ++f) all << QString("000-%1").arg(f, 3, 16, QChar('0')).toUpper();
        QCOMPARE(v.Names(), all);
        QCOMPARE(v.Status(1), QString("%1 sprite(s)").arg(all.size()));
        // The frame shown stays chosen; without one the first is.
        QCOMPARE(v.form.SelectedRow(), hidden.isEmpty() ? 0 : int(all.indexOf(hidden[0])));
        // With no frame listed before the toggle, row 0 becomes current but nothing is pictured;
        // in the other data rows the kept frame is pictured.
        QCOMPARE(v.Pictured(), !hidden.isEmpty());
        QVERIFY(Item(v.form, "mmOptionsShowTS")->isChecked());

        // A second toggle restores the shorter list and clears the check mark.
        Item(v.form, "mmOptionsShowTS")->trigger();
        QCOMPARE(v.Names(), hidden);
        QVERIFY(!Item(v.form, "mmOptionsShowTS")->isChecked());
    }

    void optionWithoutArchiveOnlyChangesTheCheckMark() {
        Viewer v;
        // With no archive open, the toggle checks the menu item but lists nothing and leaves the
        // sprite-count panel empty.
        Item(v.form, "mmOptionsShowTS")->trigger();
        QVERIFY(Item(v.form, "mmOptionsShowTS")->isChecked());
        QCOMPARE(v.Rows(), 0);
        QCOMPARE(v.Status(1), QString());
    }

    void namesGrowPastThreeDigits() {
        Viewer v;
        TempDir dir;
        writer::ArchiveBuilder builder;
        builder.AddBlock({SolidFrame(1, 1, 3)});
        // Entry 0x1000 holds a block of 0x1001 frames, all sharing one record.
        builder.AddEmpty(0x1000 - 1);
        std::vector<writer::FrameRecord> frames(0x1001);
        frames[0] = writer::FrameRecord(SolidFrame(8, 8, 5));
        // This value is the offset the test expects frame 0's record to be written at. Frames 1
        // onwards get it, along with frame 0's size, so all 0x1001 frames read that one record.
        const uint32_t firstOffset = 6 + 8 * 0x1001;
        for (size_t f = 1; f < frames.size(); ++f) {
            frames[f].StoredOffset = firstOffset;
            frames[f].StoredSize = uint32_t(frames[0].Bytes.size());
        }
        builder.AddBlock(frames);
        v.Open(WriteArchive(dir, builder));
        v.SelectBlock(0);
        QCOMPARE(v.Names(), QStringList{"000-000"});
        v.SelectBlock(1);
        QCOMPARE(v.Rows(), 0x1001);
        // The numbers grow past three digits rather than being cut: entry 0x1000 prints as 1000,
        // and frame 0x1000 as 1000, while 0xFFF still prints as FFF.
        QCOMPARE(v.Cell(0, 0), QString("1000-000"));
        QCOMPARE(v.Cell(0xFFF, 0), QString("1000-FFF"));
        QCOMPARE(v.Cell(0x1000, 0), QString("1000-1000"));
        // The last frame reads the record it shares with frame 0, so it can be drawn.
        v.SelectRow(0x1000);
        QVERIFY(v.Pictured());
    }

    void rootSelectionClearsPictureAndListButNotTheCount() {
        Viewer v;
        TempDir dir;
        v.Open(WriteArchive(dir, ColouredFrames()));
        v.SelectBlock(0);
        v.SelectRow(1);
        QVERIFY(v.Pictured());
        // Selecting the root empties the list and the picture, but the sprite count of block 0
        // stays in the status bar.
        v.SelectRoot();
        QVERIFY(!v.Pictured());
        QCOMPARE(v.Rows(), 0);
        QCOMPARE(v.Status(1), QString("3 sprite(s)"));
        // The fields keep describing the block listed last.
        QCOMPARE(v.form.ListedFrameCount(), 3u);
    }

    void archiveWithoutBlocks() {
        Viewer v;
        TempDir dir;
        writer::ArchiveBuilder builder;
        builder.AddEmpty(3);
        const std::string path = WriteArchive(dir, builder);
        v.Open(path);
        QVERIFY(v.form.Archive().Loaded());
        // An archive of empty entries alone still loads; the tree then holds just the root,
        // labelled with the archive's path.
        QCOMPARE(v.TreeTexts(), QStringList{QString::fromStdString(path)});
        QCOMPARE(v.Status(0), QString("0 object(s)"));
        v.SelectRoot();
        QCOMPARE(v.Rows(), 0);
        QCOMPARE(v.Status(1), QString());
    }

    void emptyBlockListsNothing() {
        Viewer v;
        TempDir dir;
        writer::ArchiveBuilder builder;
        builder.AddBlock({});
        v.Open(WriteArchive(dir, builder));
        v.SelectBlock(0);
        QCOMPARE(v.Rows(), 0);
        // An empty block reports "0 sprite(s)", whereas selecting the root leaves that panel
        // blank.
        QCOMPARE(v.Status(1), QString("0 sprite(s)"));
    }

    void pictureShowsTheFrameInThePaletteColours() {
        Viewer v;
        TempDir dir;
        // A 6 x 4 frame with every pixel its own index, and a gap no span
        // covers (the background).
        FrameImage picture(6, 4, 0x44);
        const uint8_t indices[] = {0x00, 0x0B, 0x10, 0x2F, 0x7F, 0x80, 0xA5, 0xFF};
        // The eight indices fill row 1 (i = 0..5) and the first two pixels of row 2 (i = 6, 7).
        // Row 0 and the rest of row 2 keep the fill index 0x44.
        for (uint32_t i = 0; i < 8; ++i) picture.At(i % 6, i / 6 + 1) = indices[i];
        writer::ArchiveBuilder builder;
        // The frame is encoded with run coding, so the untouched pixels are the ones no span
        // covers.
        builder.AddBlock({writer::EncodeFrame(picture, writer::Coding::Runs)});
        v.Open(WriteArchive(dir, builder));
        v.SelectBlock(0);
        v.SelectRow(0);
        const QImage& shown = Image1(v.form)->Picture();
        QCOMPARE(shown.size(), QSize(6, 4));
        QCOMPARE(shown.format(), QImage::Format_Indexed8);
        // The picture keeps the frame's own indices and a full 256-colour table, so both the index
        // and the colour it resolves to are checked.
        QCOMPARE(shown.colorCount(), 256);
        for (uint32_t y = 0; y < 4; ++y)
            for (uint32_t x = 0; x < 6; ++x) {
                QCOMPARE(shown.pixelIndex(int(x), int(y)), int(picture.At(x, y)));
                QCOMPARE(shown.pixel(int(x), int(y)), PaletteColour(picture.At(x, y)));
            }
        // Pixel (0, 0) holds index 0x44. Comparing it with a fixed colour checks the palette table
        // itself, which the loop above only compares against itself.
        QCOMPARE(shown.pixel(0, 0), qRgb(0x00, 0xB4, 0x0C));

        // On screen: centred at its own size.
        const QImage screen = Image1(v.form)->grab().toImage();
        const QRect at = Image1(v.form)->PictureRect();
        // Centred with integer division: a 6-pixel-wide picture in a 101-pixel-wide pane starts at
        // x = 47.
        QCOMPARE(at.topLeft(), QPoint((Image1(v.form)->width() - 6) / 2, (Image1(v.form)->height() - 4) / 2));
        for (uint32_t y = 0; y < 4; ++y)
            for (uint32_t x = 0; x < 6; ++x)
                QCOMPARE(screen.pixel(at.left() + int(x), at.top() + int(y)), PaletteColour(picture.At(x, y)));
    }

    // A picture larger than the pane starts at its middle, with scroll
    // bars; the popup's scales are whole steps, and Full size the largest
    // that fits.
    void largerPictureScrollsAndZoomFollowsThePopup() {
        Viewer v;
        TempDir dir;
        writer::ArchiveBuilder builder;
        builder.AddBlock({SolidFrame(400, 300, 0x20), SolidFrame(10, 6, 0x21)});
        v.Open(WriteArchive(dir, builder));
        v.SelectBlock(0);
        v.SelectRow(0);
        TFrameView* picture = Image1(v.form);
        const QSize area = picture->viewport()->size();
        // The 400 x 300 frame must not fit the pane, so scroll bars appear.
        QVERIFY(area.width() < 400);
        QVERIFY(picture->horizontalScrollBar()->maximum() > 0);
        const QRect shown = picture->PictureRect();
        QCOMPARE(shown.size(), QSize(400, 300));
        // left + right equals the pane width when the picture's middle is at the pane's middle; a
        // scroll bar's width, twice over, is allowed as slack.
        QVERIFY2(std::abs(shown.left() + shown.right() - area.width()) <= 2 * picture->verticalScrollBar()->width(),  // its middle in view
                 qPrintable(QString("%1 %2 %3").arg(shown.left()).arg(shown.right()).arg(area.width())));

        v.SelectRow(1);
        // Fitted, the picture needs no scroll bars: the whole view is the pane.
        const int fit = std::max(1, std::min(picture->width() / 10, picture->height() / 6));
        const struct {
            QAction* item;
            QSize size;
        } zooms[] = {
            {x8size(v.form), {80, 48}}, {x4szie(v.form), {40, 24}}, {x2size(v.form), {20, 12}},
            {N12size(v.form), {5, 3}},  {Fullsize(v.form), QSize(10 * fit, 6 * fit)},
            {Autosize(v.form), {10, 6}},
        };
        for (const auto& zoom : zooms) {
            zoom.item->trigger();
            QVERIFY(zoom.item->isChecked());
            int checked = 0;
            // The popup's scale items are exclusive: after each trigger exactly one of them is
            // checked.
            for (QAction* a : PopupMenu1(v.form)->actions()) checked += a->isChecked();
            QCOMPARE(checked, 1);
            QCOMPARE(picture->PictureRect().size(), zoom.size);
        }
    }

    void keyboardShowsEveryFramePassed() {
        Viewer v;
        TempDir dir;
        v.Open(WriteArchive(dir, ColouredFrames()));
        v.SelectBlock(0);
        v.SelectRow(0);
        QCOMPARE(Image1(v.form)->Picture().size(), QSize(5, 4));
        ListView1(v.form)->setFocus();
        QTest::keyClick(ListView1(v.form), Qt::Key_Down);
        QCOMPARE(v.form.SelectedRow(), 1);
        QCOMPARE(Image1(v.form)->Picture().size(), QSize(6, 3));
        // The colour check confirms the picture is frame 1 itself, not just some frame of its
        // size.
        QCOMPARE(Image1(v.form)->Picture().pixel(0, 0), PaletteColour(0x28));
        QTest::keyClick(ListView1(v.form), Qt::Key_Down);
        QCOMPARE(Image1(v.form)->Picture().size(), QSize(7, 2));
        QTest::keyClick(ListView1(v.form), Qt::Key_Up);
        QCOMPARE(Image1(v.form)->Picture().size(), QSize(6, 3));
    }

    // The frame list is a list: Home and End (with Ctrl or without) select
    // its first and last row and show that frame, as the arrow keys do.
    void homeAndEndGoToTheFirstAndLastRow() {
        Viewer v;
        TempDir dir;
        v.Open(WriteArchive(dir, ColouredFrames()));
        v.SelectBlock(0);
        v.SelectRow(1);
        ListView1(v.form)->setFocus();
        const struct {
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            int row;
            QSize picture;
        } presses[] = {
            {Qt::Key_End, Qt::NoModifier, 2, {7, 2}},       {Qt::Key_Home, Qt::NoModifier, 0, {5, 4}},
            {Qt::Key_End, Qt::ControlModifier, 2, {7, 2}},  {Qt::Key_Home, Qt::ControlModifier, 0, {5, 4}},
            {Qt::Key_Home, Qt::NoModifier, 0, {5, 4}},
        };
        for (const auto& press : presses) {
            QTest::keyClick(ListView1(v.form), press.key, press.modifiers);
            QCOMPARE(v.form.SelectedRow(), press.row);
            QCOMPARE(ListView1(v.form)->currentIndex().row(), press.row);
            QCOMPARE(Image1(v.form)->Picture().size(), press.picture);
        }
    }

    void deselectingKeepsThePicture() {
        Viewer v;
        TempDir dir;
        v.Open(WriteArchive(dir, ColouredFrames()));
        v.SelectBlock(0);
        v.SelectRow(2);
        ListView1(v.form)->selectionModel()->clearSelection();
        // Clearing the selection leaves no selected row, yet the last frame stays pictured.
        QCOMPARE(v.form.SelectedRow(), -1);
        QCOMPARE(Image1(v.form)->Picture().size(), QSize(7, 2));
    }

    // Each block chosen shows its first frame.
    void switchingBlocksShowsTheirFirstFrames() {
        Viewer v;
        TempDir dir;
        v.Open(WriteArchive(dir, ColouredFrames()));
        v.SelectBlock(0);
        v.SelectRow(1);
        // Row 1 was chosen in block 0; on return to block 0 below, row 0 is chosen again rather
        // than the old row.
        v.SelectBlock(1);
        QCOMPARE(v.Rows(), 1);
        QCOMPARE(v.Status(1), QString("1 sprite(s)"));
        QCOMPARE(v.form.SelectedRow(), 0);
        QVERIFY(v.Pictured());
        v.SelectBlock(0);
        QCOMPARE(v.Rows(), 3);
        QCOMPARE(v.form.SelectedRow(), 0);
        QCOMPARE(Image1(v.form)->Picture().size(), QSize(5, 4));
    }

    void unreadableFramesAreNotDrawnAndSayWhy_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("record past the end of the file") << 0;
        QTest::newRow("record too short for its line table") << 1;
    }
    void unreadableFramesAreNotDrawnAndSayWhy() {
        QFETCH(int, kind);
        Viewer v;
        TempDir dir;
        writer::FrameRecord bad;
        if (kind == 0) {
            bad = writer::FrameRecord(SolidFrame(2, 2, 7));
            // The stored size reaches past the end of the file, so the record cannot be read.
            bad.StoredSize = 1'000'000;
        } else {
            // A header claiming 1000 rows in a 60-byte record.
            bad.Bytes.assign(60, 0);
            bad.Bytes[12] = 10;
            bad.Bytes[16] = 0xE8;
            // Bytes 16 and 17 read as little-endian give 0x03E8 = 1000, the row count the comment
            // describes, far more than 60 bytes can hold.
            bad.Bytes[17] = 0x03;
        }
        writer::ArchiveBuilder builder;
        builder.AddBlock({SolidFrame(3, 3, 9), bad});
        v.Open(WriteArchive(dir, builder));
        v.SelectBlock(0);
        v.SelectRow(0);
        QVERIFY(v.Pictured());
        v.SelectRow(1);
        QVERIFY(!v.Pictured());
        // The status message names the unreadable frame, and no dialog opens beyond the one for
        // opening the archive.
        QVERIFY(StatusMessage(v.form)->FullText().contains("000-001"));
        QCOMPARE(TestDialogs().AskedFor().size(), size_t(1));  // the open dialog only
        // Returning to a readable frame clears the message's full text, its shown text and its
        // tooltip.
        v.SelectRow(0);
        QVERIFY(v.Pictured());
        QVERIFY(StatusMessage(v.form)->FullText().isEmpty());
        QVERIFY(StatusMessage(v.form)->text().isEmpty());
        QVERIFY(StatusMessage(v.form)->toolTip().isEmpty());
    }

    // The message about a frame never changes the window's size: it is cut
    // to the room beside the panels, ending in "...", and reads whole in its
    // tooltip; the panels keep their whole texts.
    void frameMessageIsCutToTheRoomThereIs() {
        Viewer v;
        TempDir dir;
        writer::FrameRecord past(SolidFrame(2, 2, 7));
        past.StoredSize = 1'000'000;
        writer::ArchiveBuilder builder;
        std::vector<writer::FrameRecord> frames(7, writer::FrameRecord(SolidFrame(3, 3, 9)));
        frames.push_back(past);
        // 0xABC empty entries come first, so the block is entry ABC, and the unreadable record at
        // row 7 is named ABC-007.
        builder.AddEmpty(0xABC).AddBlock(frames);
        v.Open(WriteArchive(dir, builder));
        // The outer size is taken before the message appears, so any growth the message causes
        // would show.
        const QSize outer = v.form.frameGeometry().size();
        v.SelectBlock(0);
        v.SelectRow(7);
        // Pending layout events run before the size is compared.
        QCoreApplication::processEvents();
        QCOMPARE(v.form.frameGeometry().size(), outer);

        const TElidedLabel* message = StatusMessage(v.form);
        const QString full = message->FullText();
        QVERIFY(full.startsWith("Frame ABC-007 cannot be read"));
        QCOMPARE(message->toolTip(), full);
        // U+2026 is the single-character ellipsis the cut text ends in.
        QVERIFY2(message->text().endsWith(QChar(0x2026)), qPrintable(message->text()));
        QVERIFY(message->fontMetrics().horizontalAdvance(message->text()) <= message->contentsRect().width());
        for (const QLabel* panel : {StatusPanel0(v.form), StatusPanel1(v.form)})
            QVERIFY2(panel->fontMetrics().horizontalAdvance(panel->text()) <= panel->contentsRect().width(),
                     qPrintable(panel->text()));
        QCOMPARE(v.Status(1), QString("8 sprite(s)"));

        // Room enough: the whole text; less room again: cut again.
        v.form.resize(1600, v.form.height());
        QTRY_COMPARE(message->text(), full);
        // resize takes the client size, so the frame decorations are subtracted from the saved
        // outer size.
        v.form.resize(outer - (v.form.frameGeometry().size() - v.form.size()));
        QTRY_VERIFY(message->text().endsWith(QChar(0x2026)));
        QCOMPARE(v.form.frameGeometry().size(), outer);
    }

    // 65,535 frames list at once; only the rows on screen are asked for.
    void hugeBlockListsVirtually() {
        Viewer v;
        TempDir dir;
        std::vector<writer::FrameRecord> frames(65535);
        frames[0] = writer::FrameRecord(SolidFrame(4, 4, 0x30));
        const uint32_t firstOffset = 6 + 8 * 65535;
        for (size_t f = 1; f < frames.size(); ++f) {
            frames[f].StoredOffset = firstOffset;
            frames[f].StoredSize = uint32_t(frames[0].Bytes.size());
        }
        writer::ArchiveBuilder builder;
        builder.AddBlock(frames);
        v.Open(WriteArchive(dir, builder));
        // The shared record is larger than 51 bytes, so none of the 65,535 frames is left out as
        // tiny.
        QVERIFY(frames[0].Bytes.size() > 51);
        v.SelectBlock(0);
        QCOMPARE(v.Rows(), 65535);
        QCOMPARE(v.Status(1), QString("65535 sprite(s)"));
        ListView1(v.form)->repaint();
        const int asked = ListModel(v.form)->RowDataRequests();
        // After one repaint only the rows on screen have been asked for, far fewer than 200.
        QVERIFY2(asked > 0 && asked < 200, qPrintable(QString::number(asked)));
        ListView1(v.form)->scrollToBottom();
        ListView1(v.form)->repaint();
        // Scrolling to the bottom adds requests only for the newly visible rows.
        QVERIFY(ListModel(v.form)->RowDataRequests() - asked < 200);
    }

    // A fault in a row-data request reaches the event loop's report, and the
    // program carries on.
    void rangeErrorIsReportedByTheEventLoop() {
        Viewer v;
        TempDir dir;
        v.Open(WriteArchive(dir, ColouredFrames()));
        v.SelectBlock(0);
        // With three frames listed, rows 3 and 4 reach past the end of the listed frames.
        ListModel(v.form)->SetRowCount(5);  // rows 3 and 4 point outside the listed frames
        ListView1(v.form)->viewport()->repaint();
        // The fault is not reported during painting; it reaches a dialog only once the event loop
        // runs.
        QVERIFY(TestDialogs().Messages().empty());  // not while painting
        QCoreApplication::processEvents();
        const std::vector<QString> messages = TestDialogs().Messages();
        QVERIFY(!messages.empty());
        QVERIFY(messages[0].contains("Range check error"));
        // Clearing the messages lets cleanup's check that no message remains pass.
        TestDialogs().Clear();
        // Listing block 1 afterwards shows that the program still works after the reported fault.
        v.SelectBlock(1);
        QCOMPARE(v.Rows(), 1);
    }
};

TESSARON_GUI_TEST_MAIN(BrowsingTest)
#include "tst_browsing.moc"
