// File > Compare With... and File > Export Changed...: the frames that
// differ from another archive marked in the frame list and counted in the
// status bar, the marks gone with the archive, and the mod pack written
// byte for byte as tessaron-export --changed-from writes it.
#include <filesystem>

#include "core/wording/fault.h"
#include "run_exporter.h"
#include "viewer_fixture.h"

using namespace tessaron;
using namespace tessaron::testing;

namespace {

// The archive a mod started from: three blocks.
writer::ArchiveBuilder BaseArchive() {
    writer::ArchiveBuilder builder;
    builder.AddBlock({SolidFrame(4, 3, 0x20), SolidFrame(4, 3, 0x21), SolidFrame(4, 3, 0x22)});
    builder.AddBlock({SolidFrame(2, 2, 0x30)});
    builder.AddBlock({SolidFrame(3, 3, 0x40), SolidFrame(3, 3, 0x41)});
    return builder;
}

// The modded copy: frame 1 of the first block changed and a frame added to
// it, the last frame of the third block removed, and a fourth block added.
writer::ArchiveBuilder ModdedArchive() {
    writer::ArchiveBuilder builder;
    builder.AddBlock({SolidFrame(4, 3, 0x20), SolidFrame(4, 3, 0x99), SolidFrame(4, 3, 0x22), SolidFrame(5, 5, 0x23)});
    builder.AddBlock({SolidFrame(2, 2, 0x30)});
    builder.AddBlock({SolidFrame(3, 3, 0x40)});
    builder.AddBlock({SolidFrame(6, 2, 0x50)});
    return builder;
}

const QString kModdedCounts = QStringLiteral("1 changed, 2 added and 1 removed frame");

QLabel* StatusChanges(const QWidget& form) { return PartOf<QLabel>(form, "StatusChanges"); }

// The "Change" column of the listed rows; empty while it is not shown.
QStringList ChangeMarks(const Viewer& v) {
    QStringList marks;
    if (ListModel(v.form)->columnCount() <= TFrameListModel::kChangeColumn) return marks;
    for (int r = 0; r < v.Rows(); ++r) marks << v.Cell(r, TFrameListModel::kChangeColumn);
    return marks;
}

void Compare(Viewer& v, const std::string& other) {
    TestDialogs().QueueOpenFile(QString::fromStdString(other));
    Item(v.form, "mmFileCompare")->trigger();
}

// Everything that shows a comparison is gone.
void ExpectNoComparison(const Viewer& v) {
    QVERIFY(!v.form.HasComparison());
    QCOMPARE(ListModel(v.form)->columnCount(), TFrameListModel::kChangeColumn);
    QVERIFY(StatusChanges(v.form)->isHidden());
    QVERIFY(!Item(v.form, "mmFileExportChanged")->isEnabled());
}

}  // namespace

class CompareTest : public QObject {
    Q_OBJECT

    TempDir dir_;
    std::string base_, modded_;

private slots:
    void initTestCase() {
        base_ = WriteArchive(dir_, BaseArchive(), "base.flx");
        modded_ = WriteArchive(dir_, ModdedArchive(), "modded.flx");
    }
    void init() { TestDialogs().Clear(); }

    void comparisonMarksTheChangedAndAddedRowsAndCountsEveryChange() {
        Viewer v;
        v.Open(modded_);
        v.SelectBlock(0);
        v.SelectRow(2);
        ExpectNoComparison(v);
        QCOMPARE(v.form.SelectedRow(), 2);

        Compare(v, base_);
        const auto asked = TestDialogs().AskedFor(ScriptedDialogs::Kind::OpenFile);
        QCOMPARE(asked.size(), size_t(2));
        QCOMPARE(asked.back().openRequest.Title, QString("Compare With Archive"));
        QCOMPARE(asked.back().openRequest.Directory, QString::fromStdString(dir_.Path().string()));

        QVERIFY(v.form.HasComparison());
        QCOMPARE(ListModel(v.form)->headerData(TFrameListModel::kChangeColumn, Qt::Horizontal, Qt::DisplayRole).toString(), QString("Change"));
        QCOMPARE(ChangeMarks(v), (QStringList{"", "changed", "", "added"}));
        QCOMPARE(v.form.SelectedRow(), 2);  // the selection stays
        QCOMPARE(StatusChanges(v.form)->text(), kModdedCounts);
        QVERIFY(StatusChanges(v.form)->isVisibleTo(&v.form));
        QCOMPARE(v.form.StatusLine(), "Compared with " + QString::fromStdString(base_) + ": " + kModdedCounts);
        QVERIFY(Item(v.form, "mmFileExportChanged")->isEnabled());

        const struct {
            int block;
            QStringList marks;
        } blocks[] = {{1, {""}}, {2, {""}}, {3, {"added"}}};
        for (const auto& block : blocks) {
            v.SelectBlock(block.block);
            QCOMPARE(ChangeMarks(v), block.marks);
        }
        // Selecting a frame clears the status line, not the count.
        v.SelectRow(0);
        QCOMPARE(StatusChanges(v.form)->text(), kModdedCounts);
    }

    void anotherComparisonReplacesTheMarks() {
        Viewer v;
        v.Open(modded_);
        v.SelectBlock(0);
        Compare(v, base_);
        Compare(v, modded_);
        QCOMPARE(ChangeMarks(v), (QStringList{"", "", "", ""}));
        QCOMPARE(StatusChanges(v.form)->text(), QString("No frame differs"));
        QCOMPARE(v.form.StatusLine(), "No frame differs from " + QString::fromStdString(modded_));
        QVERIFY(v.form.Changes().empty());
    }

    void openingOrClosingAnArchiveClearsTheComparison() {
        Viewer v;
        v.Open(modded_);
        Compare(v, base_);
        v.Open(base_);
        ExpectNoComparison(v);
        v.SelectBlock(0);
        QCOMPARE(v.Cell(1, 0), QString("000-001"));
        QCOMPARE(ChangeMarks(v), QStringList());

        Compare(v, modded_);
        QVERIFY(v.form.HasComparison());
        Item(v.form, "mmFileClose")->trigger();
        ExpectNoComparison(v);
        QVERIFY(!Item(v.form, "mmFileCompare")->isEnabled());
    }

    void cancelledDialogsChangeNothing() {
        Viewer v;
        v.Open(modded_);
        v.SelectBlock(0);
        TestDialogs().QueueOpenFile(std::nullopt);
        Item(v.form, "mmFileCompare")->trigger();
        ExpectNoComparison(v);

        Compare(v, base_);
        TestDialogs().QueueOpenFile(std::nullopt);
        Item(v.form, "mmFileCompare")->trigger();
        QCOMPARE(ChangeMarks(v), (QStringList{"", "changed", "", "added"}));

        // The pack's folder dialog cancelled, or writing into a folder that
        // holds files refused.
        TempDir out;
        const QString line = v.form.StatusLine();
        TestDialogs().QueueFolder(std::nullopt);
        Item(v.form, "mmFileExportChanged")->trigger();
        WriteFile(out, "mine.txt", std::vector<uint8_t>{'x'});
        TestDialogs().QueueFolder(QString::fromStdString(out.Path().string()));
        TestDialogs().QueueAnswer(false);
        Item(v.form, "mmFileExportChanged")->trigger();
        QCOMPARE(ListFiles(out.Path()), std::vector<std::string>{"mine.txt"});
        QCOMPARE(v.form.StatusLine(), line);
        QVERIFY(TestDialogs().Messages().empty());
        QVERIFY(TestDialogs().AllAnswersUsed());
    }

    // The other archive cannot be opened: the message says why in the words
    // of the exporter, and the comparison held before stays.
    void aBadOtherArchiveIsRefusedWithTheReason() {
        const std::string notArchive = WriteFile(dir_, "notes.flx", std::vector<uint8_t>(40, 'n'));
        const std::string missing = dir_.File("missing.flx");
        for (const std::string& bad : {notArchive, missing}) {
            TestDialogs().Clear();
            Viewer v;
            v.Open(modded_);
            v.SelectBlock(0);
            Compare(v, base_);
            Compare(v, bad);
            TArchive probe;
            QVERIFY(!probe.OpenArchive(bad));
            QCOMPARE(TestDialogs().Messages(), std::vector<QString>{MessageSentence(DescribeFault(probe.LastError()))});
            QCOMPARE(TestDialogs().AskedFor(ScriptedDialogs::Kind::Message).back().messageKind, MessageKind::Error);
            QVERIFY(TestDialogs().Messages().front().contains(QString::fromStdString(bad)));
            QCOMPARE(ChangeMarks(v), (QStringList{"", "changed", "", "added"}));
            QCOMPARE(StatusChanges(v.form)->text(), kModdedCounts);
        }
    }

    // The pack holds the files tessaron-export --changed-from writes for the
    // same pair, byte for byte, pack.json included.
    void exportChangedWritesThePackOfTheCommandLine() {
        TempDir viewerOut, cliOut;
        QCOMPARE(RunExporter(modded_, cliOut.Path().string(), {"--changed-from", base_}), 0);
        Viewer v;
        v.Open(modded_);
        Compare(v, base_);
        TestDialogs().QueueFolder(QString::fromStdString(viewerOut.Path().string()));
        Item(v.form, "mmFileExportChanged")->trigger();

        const std::vector<std::string> files = ListFiles(cliOut.Path());
        QCOMPARE(files, (std::vector<std::string>{"000_001.res", "000_003.res", "003_000.res", "pack.json"}));
        QCOMPARE(ListFiles(viewerOut.Path()), files);
        for (const std::string& name : files)
            QVERIFY2(ReadFileBytes(viewerOut.File(name)) == ReadFileBytes(cliOut.File(name)), name.c_str());
        QVERIFY2(v.form.StatusLine().startsWith("Mod pack of " + kModdedCounts + ": 4 files written to " +
                                                QString::fromStdString(viewerOut.Folder())),
                 qPrintable(v.form.StatusLine()));
        QVERIFY(TestDialogs().Messages().empty());
        QCOMPARE(TestDialogs().AskedFor(ScriptedDialogs::Kind::SelectFolder).back().openRequest.Title,
                 QString("Choose the Folder for the Mod Pack"));
    }

    // A folder that holds files is written into once the user agrees; a
    // missing one is made.
    void thePackFolderIsMadeOrTakenWhenTheUserAgrees() {
        TempDir out;
        WriteFile(out, "mine.txt", std::vector<uint8_t>{'x'});
        Viewer v;
        v.Open(modded_);
        Compare(v, base_);
        TestDialogs().QueueFolder(QString::fromStdString(out.Path().string()));
        TestDialogs().QueueAnswer(true);
        Item(v.form, "mmFileExportChanged")->trigger();
        QVERIFY(std::filesystem::exists(out.File("pack.json")));

        const std::string made = out.File("new/pack");
        TestDialogs().QueueFolder(QString::fromStdString(made));
        Item(v.form, "mmFileExportChanged")->trigger();
        QCOMPARE(ListFiles(made).size(), size_t(4));
        QVERIFY(TestDialogs().AllAnswersUsed());
    }

    // Compared with itself the archive has nothing to pack: nothing is
    // written and the message says so.
    void nothingChangedWritesNoPack() {
        TempDir out;
        Viewer v;
        v.Open(modded_);
        Compare(v, modded_);
        Item(v.form, "mmFileExportChanged")->trigger();
        QVERIFY(ListFiles(out.Path()).empty());
        QCOMPARE(TestDialogs().Messages(),
                 std::vector<QString>{"No frame differs from " + QString::fromStdString(modded_) +
                                      ": no pack written."});
    }
};

TESSARON_GUI_TEST_MAIN(CompareTest)
#include "tst_compare.moc"
