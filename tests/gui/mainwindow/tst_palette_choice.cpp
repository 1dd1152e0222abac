// Options > Palette...: the picture, the exports and the status bar follow
// the palette chosen, a palette file that cannot be used changes nothing,
// and the built-in palette comes back.
#include "core/archive/frame.h"
#include "core/picture/palette_file.h"

#include <QFileInfo>
#include "viewer_fixture.h"

using namespace tessaron;
using namespace tessaron::testing;

namespace {

// Starts from a copy of the built-in palette and reverses its 256 entries, so entry k holds
// built-in entry 255 - k. For example, index 0x28 (40) gets built-in entry 215, so a frame drawn
// in 0x28 shows a colour that tells the two palettes apart.
TLogPalette Reversed() {
    TLogPalette p = SpritePalette;
    for (int k = 0; k < 256; ++k) p.Entries[k] = SpritePalette.Entries[255 - k];
    return p;
}

// Gives the RGB colour that palette p maps an index to, in the same form as a pixel read back from
// the shown picture.
QRgb Colour(const TLogPalette& p, uint8_t index) {
    const TPaletteEntry& e = p.Entries[index];
    return qRgb(e.Red, e.Green, e.Blue);
}

// Opens an archive with one block holding a 4 x 3 frame of index 0x28 and a 2 x 2 frame of 0x10.
// It then selects that block's first row, so Shown() reads the 4 x 3 frame's top-left pixel.
struct PaletteViewer : Viewer {
    TempDir dir;
    PaletteViewer() {
        writer::ArchiveBuilder builder;
        builder.AddBlock({SolidFrame(4, 3, 0x28), SolidFrame(2, 2, 0x10)});
        Open(WriteArchive(dir, builder));
        SelectBlock(0);
        SelectRow(0);
    }
    QString PaletteStatus() const { return StatusPalette(form)->text(); }
    QRgb Shown() const { return Image1(form)->Picture().pixel(0, 0); }
    // The file path is queued as the open dialog's answer before the menu item fires, because the
    // scripted dialog takes its answer from that queue when it is asked.
    void Choose(const std::string& path) {
        TestDialogs().QueueOpenFile(QString::fromStdString(path));
        Item(form, "mmOptionsPalette")->trigger();
    }
};

}  // namespace

class PaletteChoiceTest : public QObject {
    Q_OBJECT

private slots:
    // Clears queued answers and recorded messages, so nothing left over from one test is seen by
    // the next.
    void init() { TestDialogs().Clear(); }

    void pictureExportsAndStatusFollowThePalette() {
        PaletteViewer v;
        {
            // The dialog opens in the open archive's folder, and says what it is for.
            TestDialogs().Clear();
            Item(v.form, "mmOptionsPalette")->trigger();
            const auto asked = TestDialogs().AskedFor(ScriptedDialogs::Kind::OpenFile);
            QCOMPARE(asked.size(), size_t(1));
            QCOMPARE(asked[0].openRequest.Title, QString("Open Palette"));
            QCOMPARE(asked[0].openRequest.Directory,
                     QFileInfo(QString::fromStdString(v.form.FileName())).absolutePath());
            TestDialogs().Clear();
        }
        QCOMPARE(v.PaletteStatus(), QString("Palette: built-in"));
        QVERIFY(!Item(v.form, "mmOptionsBuiltinPalette")->isEnabled());
        QCOMPARE(v.Shown(), Colour(SpritePalette, 0x28));

        const std::string file = v.dir.File("reversed.pal");
        WritePaletteFile(file, Reversed());
        v.Choose(file);
        QCOMPARE(v.PaletteStatus(), QString("Palette: reversed.pal"));
        QCOMPARE(v.Shown(), Colour(Reversed(), 0x28));  // redrawn at once
        QVERIFY(Item(v.form, "mmOptionsBuiltinPalette")->isEnabled());

        // The exports take it: the BMP's colour table holds its colours.
        TempDir out;
        ChooseExportFolder(v.form, out.Folder());
        v.Key(Qt::Key_F5);
        const std::vector<uint8_t> bmp = ReadFileBytes(out.File("000_000.bmp"));
        // 1078 bytes of headers and colour table (14 + 40 + 256 * 4), then 3 rows of 4 one-byte
        // pixels; 4 is already a multiple of 4, so there is no row padding.
        QCOMPARE(bmp.size(), size_t(1078 + 4 * 3));
        for (int k = 0; k < 256; ++k) {
            const TPaletteEntry& e = Reversed().Entries[k];
            // Each colour-table entry starts at offset 54 and is stored blue, green, red, then a
            // fourth byte.
            QVERIFY(bmp[54 + 4 * k] == e.Blue && bmp[55 + 4 * k] == e.Green && bmp[56 + 4 * k] == e.Red);
        }
        // So does playing.
        Play1(v.form)->trigger();
        QVERIFY(v.form.IsPlaying());
        QCOMPARE(v.Shown(), Colour(Reversed(), 0x28));  // the first frame fills the canvas
        Play1(v.form)->trigger();

        Item(v.form, "mmOptionsBuiltinPalette")->trigger();
        QCOMPARE(v.PaletteStatus(), QString("Palette: built-in"));
        // Selecting another row and then coming back makes the check read a picture drawn after
        // the switch to the built-in palette.
        v.SelectRow(1);
        v.SelectRow(0);
        QCOMPARE(v.Shown(), Colour(SpritePalette, 0x28));
        QCOMPARE(TestDialogs().Messages(), std::vector<QString>{});
    }

    void anUnusableFileChangesNothing() {
        PaletteViewer v;
        const std::string file = v.dir.File("good.gpl");
        WritePaletteFile(file, Reversed());
        v.Choose(file);
        // At 700 bytes, this file is neither a text palette nor the 768-byte raw table, so
        // choosing it must fail and keep good.gpl.
        const std::string bad = WriteFile(v.dir, "short.act", std::vector<uint8_t>(700, 1));
        v.Choose(bad);
        QCOMPARE(TestDialogs().Messages(),
                 std::vector<QString>{QString::fromStdString(
                     "Palette file " + bad +
                     " cannot be used: it is neither a GIMP nor a JASC palette, and at 700 bytes not a raw table of "
                     "768 bytes (256 colours of red, green and blue).")});
        QCOMPARE(v.PaletteStatus(), QString("Palette: good.gpl"));
        QCOMPARE(v.Shown(), Colour(Reversed(), 0x28));
        // Cancelling the dialog changes nothing either.
        TestDialogs().QueueOpenFile(std::nullopt);
        Item(v.form, "mmOptionsPalette")->trigger();
        QCOMPARE(v.PaletteStatus(), QString("Palette: good.gpl"));
    }
};

TESSARON_GUI_TEST_MAIN(PaletteChoiceTest)
#include "tst_palette_choice.moc"
