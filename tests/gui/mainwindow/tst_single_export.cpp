// "Export" (F5) and "Export Raw" (F8): the selected frame as a BMP image or
// as its stored record, named after the entry and frame numbers.
#include <filesystem>
#include <random>

#include <QApplication>

#include "core/archive/frame.h"
#include "core/picture/palette.h"
#include "core/wording/naming.h"
#include "export_fixture.h"
#include "gui/mainwindow/frame_view.h"
#include "support/reference_bmp.h"

using namespace tessaron;
using namespace tessaron::testing;
namespace fs = std::filesystem;

namespace {

// Copies the frame's stored record out of the built archive image, using the position and size the
// builder recorded for it; Export Raw and the command-line raw export must both reproduce these
// bytes exactly.
std::vector<uint8_t> Stored(const writer::BuiltArchive& built, int block, int frame) {
    const writer::BuiltFrame& f = built.Blocks[block].Frames[frame];
    return {built.Bytes.begin() + f.Position, built.Bytes.begin() + f.Position + f.Size};
}

// A record whose header asks for 1000 rows but that holds no line table:
// it is read whole but cannot be decoded.
std::vector<uint8_t> UndecodableRecord() {
    // Sixty zero bytes with only width and height set, as little-endian 32-bit values at offsets
    // 12 and 16; a height of 1000 needs far more than 60 bytes, so the read succeeds but decoding
    // fails.
    std::vector<uint8_t> bytes(60, 0);
    writer::PutLE32(bytes, 12, 4);     // width
    writer::PutLE32(bytes, 16, 1000);  // height
    return bytes;
}

// A frame whose table entry claims more bytes than the archive holds.
writer::FrameRecord UnreadableRecord() {
    writer::FrameRecord record(SolidFrame(8, 8, 0x30));
    // The size in the table entry is far beyond the archive's length, so even reading the whole
    // record fails, before any decoding.
    record.StoredSize = 1'000'000;
    return record;
}

std::vector<writer::FrameRecord> SolidFrames(int count, uint32_t side) {
    std::vector<writer::FrameRecord> frames;
    // The colour index cycles through 0x20 to 0x51, so neighbouring frames differ; for example,
    // frame 0 and frame 50 both get 0x20.
    for (int i = 0; i < count; ++i) frames.push_back(SolidFrame(side, side, uint8_t(0x20 + i % 50)));
    return frames;
}

}  // namespace

class SingleExportTest : public QObject {
    Q_OBJECT

    TempDir dir_;
    // Built once in initTestCase and shared by the naming and error tests; its file lives in dir_,
    // which lasts as long as the test object.
    std::string namesArchive_;

private slots:
    void initTestCase() {
        // Blocks at entries whose numbers have one to five hex digits; the
        // block at 0x2C starts with two tiny frames.
        writer::ArchiveBuilder builder;
        builder.AddBlock(SolidFrames(1, 8));                                          // entry 0
        // Empty entries pad the gap, so the next block lands exactly at 0x2C: entry 0 is taken,
        // which leaves 0x2C - 1 entries to fill.
        builder.AddEmpty(0x2C - 1);
        // The two tiny frames at the front make the listed rows start at frame 2 when tiny frames
        // are hidden.
        std::vector<writer::FrameRecord> block2c = {FrameOfSize(40), FrameOfSize(51)};
        for (auto& f : SolidFrames(6, 8)) block2c.push_back(f);
        builder.AddBlock(block2c);                                                    // entry 0x2C
        // The block at 0x2C occupies that entry, so padding starts at 0x2D.
        builder.AddEmpty(0x123 - 0x2D);
        // 0x20 frames let row 0x1F show a three-digit frame number beside a three-digit entry.
        builder.AddBlock(SolidFrames(0x20, 1));                                       // entry 0x123
        builder.AddEmpty(0x1000 - 0x124);
        builder.AddBlock(SolidFrames(1, 8));                                          // entry 0x1000
        builder.AddEmpty(0x10000 - 0x1001);
        // 0x1001 frames make row 0x1000 exist, which gives a four-digit frame number under a
        // five-digit entry.
        builder.AddBlock(SolidFrames(0x1001, 1));                                     // entry 0x10000
        namesArchive_ = WriteArchive(dir_, builder, "names.flx");
    }

    // Clears the scripted dialogs, so each test's checks on messages and dialog requests see only
    // what that test caused.
    void init() { TestDialogs().Clear(); }

    void namesCarryEntryAndFrameNumbers_data() {
        QTest::addColumn<int>("block");
        QTest::addColumn<bool>("showTiny");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("name");
        // Names are the entry number in hex and the frame number in hex, each padded to at least
        // three digits and joined by an underscore.
        QTest::newRow("entry 0") << 0 << false << 0 << "000_000";
        QTest::newRow("first listed frame of 0x2C is frame 2") << 1 << false << 0 << "02c_002";
        // With tiny frames hidden, row 5 is frame 5 + 2 = 7.
        QTest::newRow("frame 7 of 0x2C") << 1 << false << 5 << "02c_007";
        QTest::newRow("tiny frames shown") << 1 << true << 0 << "02c_000";
        QTest::newRow("three digits each") << 2 << true << 0x1F << "123_01f";
        QTest::newRow("four-digit entry") << 3 << false << 0 << "1000_000";
        QTest::newRow("five-digit entry, four-digit frame") << 4 << true << 0x1000 << "10000_1000";
    }
    void namesCarryEntryAndFrameNumbers() {
        QFETCH(int, block);
        QFETCH(bool, showTiny);
        QFETCH(int, row);
        QFETCH(QString, name);
        TempDir out;
        ExportViewer v;
        ChooseExportFolder(v.form, out.Folder());
        v.Open(namesArchive_);
        v.SetShowTiny(showTiny);
        v.SelectBlock(block);
        v.SelectRow(row);
        // Both keys act on the same selection, so one .bmp and one .res file must appear with the
        // same stem.
        v.Press(Qt::Key_F5);
        v.Press(Qt::Key_F8);
        const std::string n = name.toStdString();
        QCOMPARE(ListFiles(out.Path()), (std::vector<std::string>{n + ".bmp", n + ".res"}));
        QVERIFY(TestDialogs().Messages().empty());
    }

    // The BMP equals what tessaron-export writes for the frame and what the
    // file layout alone says; the raw record equals the archive's bytes.
    void filesMatchTheToolAndTheArchive() {
        // A fixed seed keeps the random pixels, and so any failure, reproducible.
        std::mt19937 rng(4242);
        writer::ArchiveBuilder builder;
        std::vector<FrameImage> pictures;
        std::vector<writer::FrameRecord> frames;
        // Long strips too: only a frame's pixel count is limited, not its sides.
        const std::pair<uint32_t, uint32_t> sizes[] = {{1, 1},  {3, 7},       {13, 5},      {64, 40},
                                                       {200, 3}, {5, 90}, {20000, 2}, {1, 100000}};
        for (size_t i = 0; i < std::size(sizes); ++i) {
            FrameImage p(sizes[i].first, sizes[i].second, BackgroundIndex);
            FillRandomly(rng, p);
            pictures.push_back(p);
            // Odd indices use run coding and even ones plain coding, so each decoder is compared
            // against the tool and the reference.
            frames.push_back(writer::EncodeFrame(p, i % 2 ? writer::Coding::Runs : writer::Coding::Plain));
        }
        // Three empty entries put the block at entry 3, which is why the names below come from
        // ExportFileName with entry 3.
        builder.AddEmpty(3).AddBlock(frames);
        const writer::BuiltArchive built = builder.Build();
        const std::string path = WriteFile(dir_, "random.flx", built.Bytes);

        TempDir out, cliBmp, cliRaw;
        QVERIFY(CliExport(path, cliBmp.Folder(), true, false).Complete());
        // The last argument selects raw records, so cliRaw holds .res files while cliBmp holds
        // images.
        QVERIFY(CliExport(path, cliRaw.Folder(), true, true).Complete());

        ExportViewer v;
        ChooseExportFolder(v.form, out.Folder());
        v.Open(path);
        // Tiny frames are shown, so each row equals its frame index, including the 1x1 frame.
        v.SetShowTiny(true);
        v.SelectBlock(0);
        for (int row = 0; row < int(pictures.size()); ++row) {
            v.SelectRow(row);
            // Checking the displayed size first confirms that the row maps to the expected frame
            // before its files are compared.
            QCOMPARE(Image1(v.form)->Picture().size(), QSize(int(pictures[row].Width()), int(pictures[row].Height())));
            v.Press(Qt::Key_F5);
            v.Press(Qt::Key_F8);
            const std::string name = ExportFileName("", 3, row, "");
            const auto bmp = ReadFileBytes(out.File(name + ".bmp"));
            QCOMPARE(bmp, ReadFileBytes(cliBmp.File(name + ".bmp")));
            // ReferenceBmp is built from the file layout alone, so the viewer and the tool cannot
            // agree on a shared mistake unnoticed.
            QCOMPARE(bmp, ReferenceBmp(pictures[row]));
            const auto res = ReadFileBytes(out.File(name + ".res"));
            QCOMPARE(res, Stored(built, 0, row));
            QCOMPARE(res, ReadFileBytes(cliRaw.File(name + ".res")));
        }
        // Export Block writes the same BMPs.
        TempDir block;
        ChooseExportFolder(v.form, block.Folder());
        // F6 exports the whole block into a fresh folder, so SameFiles compares exactly the
        // block's BMPs with the tool's.
        v.Press(Qt::Key_F6);
        QVERIFY(SameFiles(block, cliBmp));
        QVERIFY(TestDialogs().Messages().empty());
    }

    void exportingAgainReplacesTheFile() {
        TempDir out;
        // The junk files are larger than the real ones, so any stale tail left behind by an
        // overwrite without truncation would make the comparisons below fail.
        const std::vector<uint8_t> junk(5000, 0xEE);
        WriteFile(out, "000_000.bmp", junk);
        WriteFile(out, "000_000.res", junk);
        writer::ArchiveBuilder builder;
        builder.AddBlock({SolidFrame(4, 4, 0x22)});
        const writer::BuiltArchive built = builder.Build();
        ExportViewer v;
        ChooseExportFolder(v.form, out.Folder());
        v.Open(WriteFile(dir_, "replace.flx", built.Bytes));
        v.SelectBlock(0);
        v.SelectRow(0);
        v.Press(Qt::Key_F5);
        v.Press(Qt::Key_F8);
        QCOMPARE(ReadFileBytes(out.File("000_000.bmp")), ReferenceBmp(FrameImage(4, 4, 0x22)));
        QCOMPARE(ReadFileBytes(out.File("000_000.res")), Stored(built, 0, 0));
        QCOMPARE(ListFiles(out.Path()).size(), size_t(2));  // no temporary files left
    }

    void nothingHappensWithoutASelectedRow() {
        ExportViewer v;
        v.Open(namesArchive_);
        // Right after Open no block is selected, so both keys must do nothing.
        v.Press(Qt::Key_F5);  // no block listed
        v.Press(Qt::Key_F8);
        v.SelectBlock(0);
        // The block stays listed but no row is current, which is the second case in which the keys
        // must be ignored.
        ListView1(v.form)->clearSelection();
        v.Press(Qt::Key_F5);  // listed, no row chosen
        v.Press(Qt::Key_F8);
        QVERIFY(TestDialogs().AskedFor(ScriptedDialogs::Kind::SelectFolder).empty());  // not even the folder dialog
        QVERIFY(TestDialogs().Messages().empty());
    }

    // A frame that cannot be read whole, or not decoded, is named in a
    // message and no file is written for it; its raw record is written as
    // long as it can be read.
    void damagedFramesAreReportedByName_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("written");
        // Row 0 holds the unreadable record; the expected text gives its claimed size, its offset
        // and the archive's real length.
        const QString unreadable = "Frame 000-000 cannot be read: its record of 1000000 bytes at offset 0x9E runs "
                                   "past the end of the archive (358 bytes). No file was written.";
        const QString undecodable = "Frame 000-001 cannot be decoded: its record of 60 bytes is shorter than its "
                                    "header and line table (height 1000). No file was written.";
        QTest::newRow("F5 unreadable") << int(Qt::Key_F5) << 0 << unreadable << "";
        QTest::newRow("F8 unreadable") << int(Qt::Key_F8) << 0 << unreadable << "";
        QTest::newRow("F5 undecodable") << int(Qt::Key_F5) << 1 << undecodable << "";
        // The undecodable record can still be read whole, so Export Raw writes it without a
        // message, while F5 refuses it.
        QTest::newRow("F8 undecodable") << int(Qt::Key_F8) << 1 << "" << "000_001.res";
    }
    void damagedFramesAreReportedByName() {
        QFETCH(int, key);
        QFETCH(int, row);
        QFETCH(QString, message);
        QFETCH(QString, written);
        writer::ArchiveBuilder builder;
        builder.AddBlock({UnreadableRecord(), UndecodableRecord()});
        const writer::BuiltArchive built = builder.Build();
        TempDir out;
        ExportViewer v;
        ChooseExportFolder(v.form, out.Folder());
        v.Open(WriteFile(dir_, "damaged.flx", built.Bytes));
        v.SelectBlock(0);
        v.SelectRow(row);
        v.Press(Qt::Key(key));
        // An empty expected message stands for no message at all.
        QCOMPARE(TestDialogs().Messages(), message.isEmpty() ? std::vector<QString>{} : std::vector<QString>{message});
        QCOMPARE(ListFiles(out.Path()),
                 written.isEmpty() ? std::vector<std::string>{} : std::vector<std::string>{written.toStdString()});
        // The written raw record must match the archive's stored bytes for that row.
        if (!written.isEmpty()) QCOMPARE(ReadFileBytes(out.File(written.toStdString())), Stored(built, 0, row));
        // The window stays usable after an error report.
        QVERIFY(v.form.isEnabled());
    }

    void fileThatCannotBeCreatedIsReported_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("extension");
        QTest::newRow("F5") << int(Qt::Key_F5) << ".bmp";
        QTest::newRow("F8") << int(Qt::Key_F8) << ".res";
    }
    void fileThatCannotBeCreatedIsReported() {
        QFETCH(int, key);
        QFETCH(QString, extension);
        TempDir out;
        // A folder below a plain file cannot exist, whoever runs the test.
        WriteFile(out, "plain", std::vector<uint8_t>{1});
        // Creating a folder under a plain file fails with "Not a directory" whatever the
        // permissions, so the test does not depend on the user running it.
        const std::string folder = out.File("plain") + "/export/";
        ExportViewer v;
        ChooseExportFolder(v.form, folder);
        v.Open(namesArchive_);
        v.SelectBlock(0);
        v.SelectRow(0);
        v.Press(Qt::Key(key));
        // The expected report is "Cannot create file", the full target path with its extension, a
        // colon, and the system's error text.
        QCOMPARE(TestDialogs().Messages(),
                 std::vector<QString>{QString::fromStdString("Cannot create file " + folder + "000_000") + extension +
                                      ": Not a directory"});
        QVERIFY(v.form.isEnabled());
        // Only the plain file remains; no folder or partial file was created.
        QCOMPARE(ListFiles(out.Path()), std::vector<std::string>{"plain"});
    }
};

TESSARON_GUI_TEST_MAIN(SingleExportTest)
#include "tst_single_export.moc"
