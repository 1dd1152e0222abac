// Viewer figures on Qt's offscreen platform, with the real main window:
//
//  - Open: open and index an archive of 10,000 blocks, until the tree holds
//    every node (the Open command returns once indexing is done);
//  - List: select a block of 65,535 frames until the list holds every row;
//  - Export All: the viewer's "Export &All" of a 12,000-frame archive
//    against tessaron-export --jobs 1 on the same archive, interleaved
//    rounds, medians and the ratio;
//  - Scale: archives of 10,000, 100,000 and 1,000,000 blocks (almost all
//    index: MakeScaleArchive), opened in the viewer until the tree shows
//    every block and the window is drawn, and listed by
//    tessaron-export --list; seconds and time per block, which should stay
//    flat as the archive grows;
//  - Thumbnails: a 1280 x 800 thumbnail grid (box 96) shown alone, for a
//    block of 6,000 frames and for the overview of a 1,000,000-block archive
//    (one tile per block): the time from setting the rows until the first
//    screen has every picture drawn, the longest time the GUI thread went
//    without returning to its event loop while scrolling from end to end,
//    and the peak memory of scrolling the overview above what the process
//    held once the archive was indexed.
//
//   gui_bench --exporter PATH --work DIR --out DIR [--rounds 5] [--scale-only | --thumbnails-only]
//
// Results go to DIR of --out as gui.md, also printed.
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <utility>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <QAbstractEventDispatcher>
#include <QAbstractItemModel>
#include <QScrollBar>
#include <QTableView>

#include "bench_archive.h"
#include "core/wording/naming.h"
#include "gui/mainwindow/mainwindow.h"
#include "gui/mainwindow/thumbnail_view.h"
#include "gui/mainwindow/viewer.h"
#include "gui/platform/application.h"
#include "gui/platform/dialogs.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Answers the open dialog with a given file; every other dialog is
// cancelled and its text kept (a message would mean something went wrong).
class BenchDialogs : public tessaron::Dialogs {
public:
    QString NextFile;
    QString NextFolder;
    std::vector<QString> Messages;

    std::optional<QString> OpenFile(QWidget*, const tessaron::FileDialogRequest&) override { return NextFile; }
    std::optional<QString> SaveFile(QWidget*, const tessaron::FileDialogRequest&) override { return std::nullopt; }
    std::optional<QString> SelectFolder(QWidget*, const QString&, const QString&) override { return NextFolder; }
    bool Ask(QWidget*, const QString& question) override {
        Messages.push_back(question);
        return false;
    }
    void ShowMessage(QWidget*, tessaron::MessageKind, const QString& text) override { Messages.push_back(text); }
    std::optional<unsigned> ChooseColour(QWidget*, const QString&, unsigned) override { return std::nullopt; }
};

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string Fixed(double v, int digits) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", digits, v);
    return text;
}

// Wall time of a program run to its end, its output thrown away; throws
// when it fails.
double RunProgram(const std::vector<std::string>& args) {
    const auto start = Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        if (FILE* devNull = std::fopen("/dev/null", "w")) ::dup2(fileno(devNull), STDOUT_FILENO);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    const double seconds = Seconds(start);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(args[0] + " failed");
    return seconds;
}

size_t FilesIn(const fs::path& folder) {
    return size_t(std::distance(fs::directory_iterator(folder), fs::directory_iterator{}));
}

struct Settings {
    std::string Exporter, Work, Out;
    int Rounds = 5;
    bool ScaleOnly = false;       // only the scale figures
    bool ThumbnailsOnly = false;  // only the thumbnail figures
};

Settings ParseArgs(int argc, char** argv) {
    Settings s;
    for (int i = 1; i < argc; i += 2) {
        const std::string key = argv[i];
        if (key == "--scale-only" || key == "--thumbnails-only") {
            (key == "--scale-only" ? s.ScaleOnly : s.ThumbnailsOnly) = true;
            --i;
            continue;
        }
        if (i + 1 >= argc) throw std::runtime_error("no value for " + key);
        const std::string value = argv[i + 1];
        if (key == "--exporter") s.Exporter = fs::absolute(value).string();
        else if (key == "--work") s.Work = value;
        else if (key == "--out") s.Out = value;
        else if (key == "--rounds") s.Rounds = std::max(1, std::stoi(value));
        else throw std::runtime_error("unknown option " + key);
    }
    if (s.Exporter.empty() || s.Work.empty() || s.Out.empty())
        throw std::runtime_error(
            "usage: gui_bench --exporter PATH --work DIR --out DIR [--rounds N] [--scale-only | --thumbnails-only]");
    return s;
}

// The best of the rounds of the viewer opening `path` until the tree shows
// its `blocks` blocks, and of tessaron-export --list of it, in seconds.
// On a machine shared with other work, the slower rounds measure the others.
std::pair<double, double> OpenAndList(const Settings& s, tessaron::TForm1& form, BenchDialogs& dialogs,
                                      const std::string& path, uint32_t blocks) {
    std::vector<double> openSeconds, listSeconds;
    for (int round = 0; round < s.Rounds; ++round) {
        std::cerr << ", scale " << blocks << " " << round + 1 << std::flush;
        form.mmFileCloseClick();
        QCoreApplication::processEvents();
        dialogs.NextFile = QString::fromStdString(path);
        const auto start = Clock::now();
        form.mmFileOpenClick();
        form.repaint();  // the window drawn with the tree as it ends
        QCoreApplication::processEvents();
        openSeconds.push_back(Seconds(start));
        const auto* tree = form.findChild<tessaron::TBlockTreeModel*>(QStringLiteral("TreeModel"));
        if (tree->rowCount(tree->RootIndex()) != int(blocks))
            throw std::runtime_error("the tree does not show every block");
        listSeconds.push_back(RunProgram({s.Exporter, "--list", path}));
    }
    return {*std::min_element(openSeconds.begin(), openSeconds.end()),
            *std::min_element(listSeconds.begin(), listSeconds.end())};
}

// The viewer opening archives of 10,000 to 1,000,000 blocks until the tree
// shows them all, and tessaron-export --list of the same archives, as a
// table with the time per block: as measured, and after taking away what
// an archive of one block costs (the program's start, the first drawing),
// which is most of the smallest figures.
std::string ScaleFigures(const Settings& s, tessaron::TForm1& form, BenchDialogs& dialogs) {
    const std::string onePath = s.Work + "/scale-1.flx";
    tessaron::bench::WriteArchive(onePath, tessaron::bench::MakeScaleArchive(1));
    const auto [openOne, listOne] = OpenAndList(s, form, dialogs, onePath, 1);
    std::filesystem::remove(onePath);

    const uint32_t sizes[] = {10000, 100000, 1000000};
    std::ostringstream md;
    md << "| blocks | viewer: open until every block shows (s, best of " << s.Rounds
       << ") | per block (us) | net of one block (us) | tessaron-export --list (s, best of " << s.Rounds
       << ") | per block (us) | net of one block (us) |\n|---:|---:|---:|---:|---:|---:|---:|\n";
    md << "| 1 | " << Fixed(openOne, 4) << " | | | " << Fixed(listOne, 4) << " | | |\n";
    std::vector<double> viewerPerBlock, listPerBlock, viewerNet, listNet;
    for (uint32_t blocks : sizes) {
        const std::string path = s.Work + "/scale-" + std::to_string(blocks) + ".flx";
        tessaron::bench::WriteArchive(path, tessaron::bench::MakeScaleArchive(blocks));
        const auto [open, list] = OpenAndList(s, form, dialogs, path, blocks);
        viewerPerBlock.push_back(open / blocks);
        listPerBlock.push_back(list / blocks);
        viewerNet.push_back(std::max(open - openOne, 0.0) / blocks);
        listNet.push_back(std::max(list - listOne, 0.0) / blocks);
        md << "| " << blocks << " | " << Fixed(open, 3) << " | " << Fixed(open / blocks * 1e6, 2) << " | "
           << Fixed(viewerNet.back() * 1e6, 2) << " | " << Fixed(list, 3) << " | "
           << Fixed(list / blocks * 1e6, 2) << " | " << Fixed(listNet.back() * 1e6, 2) << " |\n";
        std::filesystem::remove(path);
    }
    auto spread = [](const std::vector<double>& v) {
        return *std::max_element(v.begin(), v.end()) / *std::min_element(v.begin(), v.end());
    };
    md << "\n- time per block, largest over smallest: viewer **" << Fixed(spread(viewerPerBlock), 2)
       << "** (net of one block **" << Fixed(spread(viewerNet), 2) << "**), --list **"
       << Fixed(spread(listPerBlock), 2) << "** (net **" << Fixed(spread(listNet), 2)
       << "**); target within 2\n";
    return md.str();
}


// --- Thumbnails -------------------------------------------------------------

// A line of /proc/self/status in KiB ("VmRSS", "VmHWM").
double StatusMiB(const std::string& key) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(key + ":", 0) == 0) return std::stod(line.substr(key.size() + 1)) / 1024;
    throw std::runtime_error("no " + key + " in /proc/self/status");
}

// The GUI thread's own processor time, in seconds.
double ThreadCpuSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// The longest time the GUI thread spent between waking and waiting again,
// watched through the event dispatcher; a span also starts where Begin()
// is called (a scroll step's own work counts).  Besides the wall time, the
// longest span of the thread's own processor time: on a machine shared
// with other work the two differ by the time the thread waited for a core.
class StallWatch {
public:
    StallWatch() {
        auto* dispatcher = QAbstractEventDispatcher::instance();
        QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, &context_, [this] { Begin(); });
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, &context_, [this] { End(); });
    }
    void Begin() {
        if (!busy_) {
            since_ = Clock::now();
            cpuSince_ = ThreadCpuSeconds();
        }
        busy_ = true;
    }
    void End() {
        if (busy_) {
            longest_ = std::max(longest_, Seconds(since_));
            longestCpu_ = std::max(longestCpu_, ThreadCpuSeconds() - cpuSince_);
        }
        busy_ = false;
    }
    double Longest() const { return longest_; }
    double LongestCpu() const { return longestCpu_; }

private:
    QObject context_;
    Clock::time_point since_ = Clock::now();
    double cpuSince_ = 0;
    bool busy_ = false;
    double longest_ = 0, longestCpu_ = 0;
};

// Every tile shown has its picture and no picture waits to be drawn.
bool ScreenDone(tessaron::ThumbnailView& view) {
    const auto [first, last] = view.ShownRows();
    for (int row = first; row <= last; ++row)
        if (view.Thumbnails().TileAt(row).State == tessaron::TileState::Waiting) return false;
    return view.Thumbnails().PendingDecodes() == 0;
}

// Runs the event loop (sleeping while there is nothing to do) until the
// screen is done, then once more for the last pictures to be drawn.
void DrawScreen(tessaron::ThumbnailView& view) {
    const auto start = Clock::now();
    while (!ScreenDone(view)) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (Seconds(start) > 60) throw std::runtime_error("the thumbnails of a screen did not come");
    }
    QCoreApplication::processEvents();
}

struct ThumbnailFigures {
    double FirstScreen = 0;  // seconds, median of the rounds
    double LongestStall = 0;
    double LongestCpuStall = 0;
    int Steps = 0;
    int Tiles = 0;  // on a screen
};

// Sets the rows `rounds` times, timing the first screen each time, then
// scrolls from the first row to the last in `steps` equal steps (0: a
// page at a time), drawing each screen whole.
ThumbnailFigures MeasureThumbnails(tessaron::ThumbnailView& view, const tessaron::TArchive& archive, int rows,
                                   const tessaron::ThumbnailModel::RowSource& source, int rounds, int steps) {
    ThumbnailFigures figures;
    std::vector<double> firstScreens;
    for (int round = 0; round < rounds; ++round) {
        view.Thumbnails().Clear();
        QCoreApplication::processEvents();
        const auto start = Clock::now();
        view.SetRows(archive.File(), rows, source);
        DrawScreen(view);
        firstScreens.push_back(Seconds(start));
    }
    figures.FirstScreen = Median(firstScreens);
    figures.Tiles = view.ShownRows().second - view.ShownRows().first + 1;
    QScrollBar* bar = view.verticalScrollBar();
    const int step = steps > 0 ? std::max(1, bar->maximum() / steps) : bar->pageStep();
    StallWatch watch;
    for (int value = 0;; value = std::min(value + step, bar->maximum())) {
        watch.Begin();
        bar->setValue(value);
        DrawScreen(view);
        ++figures.Steps;
        if (value == bar->maximum()) break;
    }
    watch.End();
    figures.LongestStall = watch.Longest();
    figures.LongestCpuStall = watch.LongestCpu();
    if (view.ShownRows().second != rows - 1) throw std::runtime_error("the scroll did not reach the last row");
    return figures;
}

// The thumbnail figures of a block of 6,000 frames and of the overview of
// 1,000,000 blocks, with the overview's peak memory.
std::string ThumbnailFiguresText(const Settings& s) {
    using namespace tessaron;
    constexpr uint32_t kBox = 96, kFrames = 6000, kBlocks = 1000000;
    ThumbnailView view;
    view.resize(1280, 800);
    view.SetBox(kBox);
    view.show();
    QCoreApplication::processEvents();

    const std::string overviewPath = s.Work + "/scale-1000000-thumbnails.flx";
    bench::WriteArchive(overviewPath, bench::MakeScaleArchive(kBlocks));
    TArchive overview;
    if (!overview.OpenArchive(overviewPath)) throw std::runtime_error("the 1,000,000-block archive does not open");
    // The peak from here on (first, before any picture was made): what the
    // thumbnails cost above the index.
    std::ofstream("/proc/self/clear_refs") << "5";
    const double indexed = StatusMiB("VmRSS");
    if (StatusMiB("VmHWM") > indexed + 1) throw std::runtime_error("the peak memory cannot be reset here");
    const ThumbnailModel::RowSource blocks = [&overview](int row) {
        return ThumbnailRow{QString::fromStdString(BlockItemText(overview.BlockEntry(uint32_t(row)))),
                            overview.Locate(uint32_t(row), 0)};
    };
    std::cerr << ", thumbnails of the overview" << std::flush;
    const ThumbnailFigures ofOverview = MeasureThumbnails(view, overview, int(kBlocks), blocks, s.Rounds, 1000);
    const double peak = StatusMiB("VmHWM") - indexed;
    const double cached = double(view.Thumbnails().CacheCost()) / (1 << 20);
    view.Thumbnails().Clear();
    overview.CloseArchive();
    const std::string blockPath = s.Work + "/block-6000.flx";
    bench::WriteArchive(blockPath, bench::MakeBigBlockArchive(kFrames));
    TArchive block;
    if (!block.OpenArchive(blockPath)) throw std::runtime_error("the 6,000-frame archive does not open");
    const ThumbnailModel::RowSource frames = [&block](int row) {
        return ThumbnailRow{QString::fromStdString(FrameRowName(block.BlockEntry(0), uint32_t(row))),
                            block.Locate(0, uint32_t(row))};
    };
    std::cerr << ", thumbnails of a block" << std::flush;
    const ThumbnailFigures ofBlock = MeasureThumbnails(view, block, int(kFrames), frames, s.Rounds, 0);
    view.Thumbnails().Clear();
    block.CloseArchive();

    fs::remove(overviewPath);
    fs::remove(blockPath);

    std::ostringstream md;
    md << "| thumbnails (1280 x 800, box " << kBox << ", offscreen) | tiles on a screen | first screen drawn (ms, median of "
       << s.Rounds << ") | scroll end to end | longest GUI-thread stall (ms) | longest GUI-thread busy span, its own CPU time (ms) |\n|---|---:|---:|---|---:|---:|\n"
       << "| block of 6,000 frames | " << ofBlock.Tiles << " | **" << Fixed(ofBlock.FirstScreen * 1e3, 1) << "** | "
       << ofBlock.Steps << " pages, each drawn whole | **" << Fixed(ofBlock.LongestStall * 1e3, 1) << "** | "
       << Fixed(ofBlock.LongestCpuStall * 1e3, 1) << " |\n"
       << "| overview of 1,000,000 blocks | " << ofOverview.Tiles << " | **" << Fixed(ofOverview.FirstScreen * 1e3, 1)
       << "** | " << ofOverview.Steps << " steps, each drawn whole | **" << Fixed(ofOverview.LongestStall * 1e3, 1)
       << "** | " << Fixed(ofOverview.LongestCpuStall * 1e3, 1) << " |\n"
       << "\n- peak memory of the overview's thumbnails and scroll, above the indexed archive (VmHWM): **"
       << Fixed(peak, 1) << " MiB** (cache holding " << Fixed(cached, 1) << " MiB at the end; budget "
       << view.Thumbnails().CacheBudget() / (1 << 20) << " MiB)\n"
       << "- targets: first screen within 150 ms, no stall over 30 ms, peak within 64 MiB above the index\n";
    return md.str();
}

}  // namespace

int main(int argc, char** argv) try {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const Settings s = ParseArgs(argc, argv);
    fs::create_directories(s.Work);
    fs::create_directories(s.Out);
    int qtArgc = 1;
    BenchDialogs dialogs;
    tessaron::TApplication app(qtArgc, argv, dialogs);
    tessaron::ViewerSettings remembered;  // nothing: every run starts as the first
    tessaron::TViewerWindows windows = tessaron::CreateViewerWindows(dialogs, remembered);
    tessaron::TForm1& form = *windows.Form1;
    form.show();
    QCoreApplication::processEvents();

    if (s.ThumbnailsOnly) {
        std::cerr << "gui_bench: thumbnails" << std::flush;
        const std::string md = ThumbnailFiguresText(s);
        std::cerr << '\n';
        std::ofstream(s.Out + "/gui-thumbnails.md") << md;
        std::cout << md;
        return 0;
    }

    const std::string manyBlocks = s.Work + "/blocks-10000.flx";
    const std::string bigBlock = s.Work + "/block-65535.flx";
    const std::string exportArchive = s.Work + "/archive-12000.flx";
    std::cerr << "gui_bench: making archives" << std::flush;
    tessaron::bench::WriteArchive(manyBlocks, tessaron::bench::MakeManyBlocksArchive(10000));
    tessaron::bench::WriteArchive(bigBlock, tessaron::bench::MakeBigBlockArchive(65535));
    tessaron::bench::WriteArchive(exportArchive, tessaron::bench::MakeExportArchive(12000));

    if (s.ScaleOnly) {
        const std::string md = ScaleFigures(s, form, dialogs);
        std::cerr << '\n';
        std::ofstream(s.Out + "/gui-scale.md") << md;
        std::cout << md;
        return 0;
    }

    auto open = [&](const std::string& path) {
        dialogs.NextFile = QString::fromStdString(path);
        form.mmFileOpenClick();
        QCoreApplication::processEvents();
    };
    auto* tree = form.findChild<tessaron::TBlockTreeModel*>(QStringLiteral("TreeModel"));
    auto* treeView = form.findChild<tessaron::TBlockTreeView*>(QStringLiteral("TreeView1"));
    auto* list = form.findChild<QAbstractItemModel*>(QStringLiteral("ListModel"));

    // Open and index 10,000 blocks.
    std::vector<double> openSeconds;
    for (int round = 0; round < s.Rounds; ++round) {
        std::cerr << ", open " << round + 1 << std::flush;
        form.mmFileCloseClick();
        QCoreApplication::processEvents();
        const auto start = Clock::now();
        open(manyBlocks);
        const double seconds = Seconds(start);
        if (tree->rowCount(tree->RootIndex()) != 10000)
            throw std::runtime_error("the tree does not hold the 10,000 blocks");
        openSeconds.push_back(seconds);
    }

    // List a block of 65,535 frames.
    std::vector<double> listSeconds;
    open(bigBlock);
    for (int round = 0; round < s.Rounds; ++round) {
        std::cerr << ", list " << round + 1 << std::flush;
        treeView->setCurrentIndex(tree->RootIndex());  // the root: an empty list
        QCoreApplication::processEvents();
        const auto start = Clock::now();
        treeView->setCurrentIndex(tree->BlockIndex(0));
        QCoreApplication::processEvents();  // the list draws its rows
        const double seconds = Seconds(start);
        if (list->rowCount() != 65535) throw std::runtime_error("the list does not hold 65,535 rows");
        listSeconds.push_back(seconds);
    }

    // Export All against tessaron-export --jobs 1, interleaved.
    open(exportArchive);
    const std::string viewerOut = s.Work + "/viewer-out";
    const std::string cliOut = s.Work + "/cli-out";
    std::vector<double> viewerSeconds, cliSeconds;
    size_t viewerFiles = 0, cliFiles = 0;
    for (int round = 0; round < s.Rounds; ++round) {
        std::cerr << ", export " << round + 1 << std::flush;
        for (int side = 0; side < 2; ++side) {
            const bool viewerSide = (side + round) % 2 == 0;
            const std::string out = viewerSide ? viewerOut : cliOut;
            fs::remove_all(out);
            fs::create_directories(out);
            ::sync();
            if (viewerSide) {
                dialogs.NextFolder = QString::fromStdString(out);
                form.ExportPath1Click();
                const auto start = Clock::now();
                form.mmFileExportAllClick();
                viewerSeconds.push_back(Seconds(start));
                QCoreApplication::processEvents();
                viewerFiles = FilesIn(out);
            } else {
                cliSeconds.push_back(RunProgram({s.Exporter, "--jobs", "1", exportArchive, out}));
                cliFiles = FilesIn(out);
            }
        }
    }
    fs::remove_all(viewerOut);
    fs::remove_all(cliOut);
    const std::string scale = ScaleFigures(s, form, dialogs);
    const std::string thumbnails = ThumbnailFiguresText(s);
    std::cerr << '\n';
    if (viewerFiles != cliFiles) throw std::runtime_error("the viewer and tessaron-export wrote different numbers of files");
    if (!dialogs.Messages.empty()) throw std::runtime_error("a dialog was shown: " + dialogs.Messages.front().toStdString());

    std::ostringstream md;
    md << "| viewer figure (offscreen, median of " << s.Rounds << ") | seconds |\n|---|---:|\n"
       << "| open and index 10,000 blocks (tree holds every node) | **" << Fixed(Median(openSeconds), 3) << "** |\n"
       << "| list a block of 65,535 frames | " << Fixed(Median(listSeconds), 3) << " |\n"
       << "| \"Export &All\" of the 12,000-frame archive (" << viewerFiles << " files) | "
       << Fixed(Median(viewerSeconds), 3) << " |\n"
       << "| tessaron-export --jobs 1, same archive | " << Fixed(Median(cliSeconds), 3) << " |\n"
       << "\n- Export All / tessaron-export --jobs 1: **" << Fixed(Median(viewerSeconds) / Median(cliSeconds), 2)
       << "** (target at most 1.5)\n"
       << "- open and index 10,000 blocks: **" << Fixed(Median(openSeconds), 3) << " s** (target under 1 s)\n"
       << "\n" << scale << "\n" << thumbnails;
    std::ofstream(s.Out + "/gui.md") << md.str();
    std::cout << md.str();
    return 0;
} catch (const std::exception& e) {
    std::cerr << "gui_bench: " << e.what() << '\n';
    return 1;
}
