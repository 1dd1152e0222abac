// Playing a block in the frame picture, driven by a hand-turned clock: the
// frames it draws after each tick, on the block's canvas and at the chosen
// zoom; the frames it leaves out; and every event that stops it.
#include <functional>

#include <QMenu>

#include "core/archive/frame.h"
#include "core/archive/records.h"
#include "core/picture/palette.h"

#include "viewer_fixture.h"

using namespace tessaron;
using namespace tessaron::testing;

namespace {

// A clock that ticks only when the test says so.
class ManualTicks : public TickSource {
public:
    void Start(int intervalMs, std::function<void()> tick) override {
        interval = intervalMs;
        tick_ = std::move(tick);
        active = true;
    }
    void Stop() override { active = false; }
    bool IsActive() const override { return active; }
    void Tick(int times = 1) {
        for (int i = 0; i < times && active; ++i) tick_();
    }
    int interval = 0;
    bool active = false;

private:
    std::function<void()> tick_;
};

// A record whose header promises 100 rows but holds no line table: it
// loads, but cannot be decoded.
std::vector<uint8_t> UndecodableRecord() {
    std::vector<uint8_t> r(60, 0);
    WriteLE32(&r[12], 4);
    WriteLE32(&r[16], 100);
    return r;
}

// Block 0: frames of 5 x 4, 6 x 3, a tiny one (hidden), 7 x 2, each of one
// colour: the canvas is 7 x 4.  Block 1: one frame.
writer::ArchiveBuilder PlayArchive() {
    writer::ArchiveBuilder builder;
    builder.AddBlock({SolidFrame(5, 4, 0x10), SolidFrame(6, 3, 0x28),
                      writer::EncodeFrame(FrameImage(1, 1, 0x01), writer::Coding::Plain), SolidFrame(7, 2, 0xE4)});
    builder.AddBlock({SolidFrame(2, 2, 0x01)});
    return builder;
}

struct Shown {
    int width, height;  // of the frame
    uint8_t index;      // its colour
};
const Shown kListed[] = {{5, 4, 0x10}, {6, 3, 0x28}, {7, 2, 0xE4}};

struct Player : Viewer {
    ManualTicks* ticks = new ManualTicks;
    TempDir dir;

    Player() {
        form.SetPlayerTicks(std::unique_ptr<TickSource>(ticks));
        Open(WriteArchive(dir, PlayArchive()));
        SelectBlock(0);
    }
    bool Playing() const { return form.IsPlaying() && ticks->active; }

    // The picture is the 7 x 4 canvas with `s` centred across and standing
    // on the bottom edge, the rest background.
    void ExpectCanvasWith(const Shown& s) const {
        const QImage& p = Image1(form)->Picture();
        QCOMPARE(p.size(), QSize(7, 4));
        const int left = (7 - s.width) / 2, top = 4 - s.height;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 7; ++x) {
                const bool inside = x >= left && x < left + s.width && y >= top;
                QCOMPARE(p.pixelIndex(x, y), int(inside ? s.index : BackgroundIndex));
            }
        QCOMPARE(p.pixel(0, 0), qRgb(0x00, 0xB4, 0x0C));
    }
};

}  // namespace

Q_DECLARE_METATYPE(std::function<void(Player&)>)

class PlayingTest : public QObject {
    Q_OBJECT

private slots:
    void init() { TestDialogs().Clear(); }

    // Stop leaves the frame on the screen selected, so that F5 exports it.
    void stopSelectsTheFrameShown() {
        Player v;
        v.SelectRow(0);
        Play1(v.form)->trigger();
        v.ticks->Tick(2);
        v.ExpectCanvasWith(kListed[2]);
        Play1(v.form)->trigger();  // Stop
        QVERIFY(!v.Playing());
        QCOMPARE(v.form.SelectedRow(), 2);
        QCOMPARE(Image1(v.form)->Picture().size(), QSize(7, 2));  // the frame itself
        TempDir out;
        ChooseExportFolder(v.form, out.Folder());
        Play1(v.form)->trigger();  // from row 2
        v.ticks->Tick(2);          // row 1 shown
        v.Key(Qt::Key_F5);
        QVERIFY(!v.Playing());
        QCOMPARE(v.form.SelectedRow(), 1);
        QCOMPARE(ListFiles(out.Path()), std::vector<std::string>{"000_001.bmp"});
    }

    void drawsTheFrameItShouldAfterEachTick() {
        Player v;
        v.SelectRow(1);
        Play1(v.form)->trigger();
        QVERIFY(v.Playing());
        QCOMPARE(Play1(v.form)->text(), QString("&Stop"));
        QCOMPARE(v.ticks->interval, 100);  // 10 frames per second
        // From the selected row, through the listed frames and around.
        for (int tick = 0; tick < 7; ++tick) {
            v.ExpectCanvasWith(kListed[(1 + tick) % 3]);
            v.ticks->Tick();
        }
        QCOMPARE(StatusMessage(v.form)->FullText(), QString());
        // Without a selected row it starts with the first frame.
        Play1(v.form)->trigger();
        QVERIFY(!v.Playing());
        QCOMPARE(Play1(v.form)->text(), QString("&Play"));
        ListView1(v.form)->clearSelection();
        Play1(v.form)->trigger();
        v.ExpectCanvasWith(kListed[0]);
        v.ticks->Tick(4);
        v.ExpectCanvasWith(kListed[1]);
    }

    void speedAndZoom() {
        Player v;
        v.form.findChild<QAction*>("Speed15")->trigger();
        Play1(v.form)->trigger();
        QCOMPARE(v.ticks->interval, 1000 / 15);
        v.form.findChild<QAction*>("Speed5")->trigger();
        QCOMPARE(v.ticks->interval, 200);
        QVERIFY(v.Playing());
        // Drawn as the picture draws a frame: at the chosen zoom.
        x4szie(v.form)->trigger();
        QCOMPARE(Image1(v.form)->PictureRect().size(), QSize(28, 16));
        v.ticks->Tick();
        QCOMPARE(Image1(v.form)->PictureRect().size(), QSize(28, 16));
    }

    void spaceTogglesWhileTheListHasTheFocus() {
        Player v;
        v.Activate();
        ListView1(v.form)->setFocus();
        QTest::keyClick(ListView1(v.form), Qt::Key_Space);
        QVERIFY(v.Playing());
        QTest::keyClick(ListView1(v.form), Qt::Key_Space);
        QVERIFY(!v.Playing());
        TreeView1(v.form)->setFocus();
        QTest::keyClick(TreeView1(v.form), Qt::Key_Space);
        QVERIFY(!v.Playing());
    }

    void nothingToPlayWithoutListedFrames() {
        Player v;
        v.SelectRoot();
        Play1(v.form)->trigger();
        QVERIFY(!v.Playing());
        QVERIFY(!Play1(v.form)->isEnabled());
    }

    void unreadableFramesAreLeftOutAndSaidOnce() {
        Viewer v;
        auto* ticks = new ManualTicks;
        v.form.SetPlayerTicks(std::unique_ptr<TickSource>(ticks));
        TempDir dir;
        writer::ArchiveBuilder builder;
        builder.AddBlock({SolidFrame(5, 4, 0x10), UndecodableRecord(), SolidFrame(7, 2, 0xE4)});
        v.Open(WriteArchive(dir, builder));
        v.SelectBlock(0);
        Play1(v.form)->trigger();
        QVERIFY(v.form.IsPlaying());
        const QString said = StatusMessage(v.form)->FullText();
        QCOMPARE(said, QString("Playing without 1 frame(s) that cannot be read or decoded: 000-001"));
        int first = 0, third = 0;
        for (int tick = 0; tick < 6; ++tick) {
            const int colour = Image1(v.form)->Picture().pixelIndex(3, 3);
            first += colour == 0x10;
            third += colour == 0xE4;
            QCOMPARE(Image1(v.form)->Picture().size(), QSize(7, 4));
            ticks->Tick();
        }
        QCOMPARE(first, 3);
        QCOMPARE(third, 3);
        QCOMPARE(StatusMessage(v.form)->FullText(), said);

        // A block none of whose frames can be read does not play.
        writer::ArchiveBuilder none;
        none.AddBlock({UndecodableRecord()});
        v.Open(WriteArchive(dir, none, "none.flx"));
        v.SelectBlock(0);
        Play1(v.form)->trigger();
        QVERIFY(!v.form.IsPlaying());
        QVERIFY(StatusMessage(v.form)->FullText().startsWith("Nothing to play"));
    }

    void stopsOnEachEvent_data() {
        QTest::addColumn<std::function<void(Player&)>>("event");
        QTest::newRow("another block") << std::function<void(Player&)>([](Player& v) { v.SelectBlock(1); });
        QTest::newRow("the root") << std::function<void(Player&)>([](Player& v) { v.SelectRoot(); });
        QTest::newRow("another row") << std::function<void(Player&)>([](Player& v) { v.SelectRow(2); });
        QTest::newRow("tiny sprites") << std::function<void(Player&)>([](Player& v) { Item(v.form, "mmOptionsShowTS")->trigger(); });
        QTest::newRow("close") << std::function<void(Player&)>([](Player& v) { Item(v.form, "mmFileClose")->trigger(); });
        QTest::newRow("another archive") << std::function<void(Player&)>([](Player& v) {
            v.Open(WriteArchive(v.dir, PlayArchive(), "other.flx"));
        });
        QTest::newRow("stop") << std::function<void(Player&)>([](Player& v) { Play1(v.form)->trigger(); });
        for (auto [name, key] : {std::pair{"F5", Qt::Key_F5}, {"F6", Qt::Key_F6}, {"F7", Qt::Key_F7}, {"F8", Qt::Key_F8}})
            QTest::newRow(name) << std::function<void(Player&)>([key](Player& v) { v.Key(key); });
    }
    void stopsOnEachEvent() {
        QFETCH(std::function<void(Player&)>, event);
        Player v;
        TempDir out;
        ChooseExportFolder(v.form, out.Folder());
        v.SelectRow(0);
        Play1(v.form)->trigger();
        v.ticks->Tick();
        QVERIFY(v.Playing());
        event(v);
        QVERIFY(!v.form.IsPlaying());
        QVERIFY(!v.ticks->active);
        QCOMPARE(Play1(v.form)->text(), QString("&Play"));
    }
};

TESSARON_GUI_TEST_MAIN(PlayingTest)
#include "tst_playing.moc"
