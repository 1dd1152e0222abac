#include "faults/scenarios.h"

#include <filesystem>
#include <random>
#include <stdexcept>

#include "support/child_process.h"

namespace tessaron::testing {

namespace fs = std::filesystem;

Workspace::Workspace() {
    fs::create_directories(In());
    fs::create_directories(Out());
}

namespace {

using Args = std::vector<std::string>;

// A picture of noise: its record is well above the tiny-frame size in
// either coding.
std::vector<uint8_t> NoiseRecord(uint32_t seed, uint32_t width, uint32_t height) {
    std::mt19937 rng(seed);
    FrameImage picture(width, height, 0x44);
    FillRandomly(rng, picture);
    return writer::EncodeFrame(picture, seed % 2 ? writer::Coding::Runs : writer::Coding::Plain);
}

// Entry 0 empty, entry 1 three frames, entry 2 two.  `edit` changes frame 1
// of entry 1 and frame 0 of entry 2 (a different edit for each value).
std::vector<uint8_t> ShapesArchive(uint32_t edit = 0) {
    auto frame = [&](uint32_t number, bool edited) {
        return NoiseRecord(edited ? 1000 * edit + number : number, 10 + number % 3, 8 + number % 4);
    };
    return writer::ArchiveBuilder()
        .AddEmpty()
        .AddBlock({frame(1, false), frame(2, edit != 0), frame(3, false)})
        .AddBlock({frame(4, edit != 0), frame(5, false)})
        .Bytes();
}

void Must(const std::string& program, const Args& args) {
    const ProgramRun run = RunProgram(program, args);
    if (run.Status != 0) throw std::runtime_error(program + " failed while preparing: " + run.Err);
}

void Export(const Args& args) { Must(TESSARON_EXPORT_PROGRAM, args); }

void WriteShapes(const Workspace& w) {
    WriteFile(w.Dir(), "in/shapes.flx", ShapesArchive());
    WriteFile(w.Dir(), "in/edited.flx", ShapesArchive(1));
}

// An export of every format into a folder holding the files an export of
// the unedited archive wrote, and a file of the user's.
Scenario ExportInto(const std::string& name, const Args& format) {
    Scenario s;
    s.Name = "export_" + name;
    s.Program = TESSARON_EXPORT_PROGRAM;
    s.Policy = Keeps::EachFile;
    s.Prepare = [format](const Workspace& w) {
        WriteShapes(w);
        Args args = format;
        args.insert(args.end(), {w.In("shapes.flx"), w.Out()});
        Export(args);
        WriteFile(w.Dir(), "out/notes.txt", std::vector<uint8_t>{'k', 'e', 'e', 'p'});
    };
    s.Arguments = [format](const Workspace& w) {
        Args args = format;
        args.insert(args.end(), {"--jobs", "1", w.In("edited.flx"), w.Out()});
        return args;
    };
    return s;
}

// The edited archive's frames exported as `format` into in/edits.
void ExportEdits(const Workspace& w, const Args& format) {
    Args args = format;
    args.insert(args.end(), {w.In("edited.flx"), w.In("edits")});
    Export(args);
}

// An archive imported into itself from the frames exported as `format`
// asks (PNG frames, sheets).
Scenario ImportInPlace(const std::string& name, const Args& format) {
    Scenario s;
    s.Name = name;
    s.Program = TESSARON_IMPORT_PROGRAM;
    s.Prepare = [format](const Workspace& w) {
        WriteShapes(w);
        ExportEdits(w, format);
        fs::copy_file(w.In("shapes.flx"), w.Out("shapes.flx"));
    };
    // --allow-unchanged: a second run over a finished import writes the
    // same archive again.
    s.Arguments = [](const Workspace& w) {
        return Args{"--allow-unchanged", w.Out("shapes.flx"), w.In("edits"), w.Out("shapes.flx")};
    };
    return s;
}

Scenario ImportToNewFile() {
    Scenario s;
    s.Name = "import_new_out";
    s.Program = TESSARON_IMPORT_PROGRAM;
    s.Prepare = [](const Workspace& w) {
        WriteShapes(w);
        ExportEdits(w, {});
    };
    s.Arguments = [](const Workspace& w) { return Args{w.In("shapes.flx"), w.In("edits"), w.Out("modded.flx")}; };
    return s;
}

// A mod pack made into the folder of an older pack.  A failed run leaves
// each frame file old or new and pack.json as it was or marked unfinished;
// an import then either refuses the folder or puts in one of the two mods
// whole: in/older.flx and in/edited.flx are what the two packs make.
Scenario PackExport() {
    Scenario s;
    s.Name = "pack_export";
    s.Program = TESSARON_EXPORT_PROGRAM;
    s.Policy = Keeps::EachFile;
    s.Interim = {"pack.json"};
    s.Prepare = [](const Workspace& w) {
        WriteShapes(w);
        WriteFile(w.Dir(), "in/older.flx", ShapesArchive(2));
        Export({"--raw", "--changed-from", w.In("shapes.flx"), w.In("older.flx"), w.Out()});
        for (const std::string mod : {"older", "edited"}) {
            Export({"--raw", "--changed-from", w.In("shapes.flx"), w.In(mod + ".flx"), w.In(mod + "-pack")});
            Must(TESSARON_IMPORT_PROGRAM, {w.In("shapes.flx"), w.In(mod + "-pack"), w.In(mod + "-made.flx")});
        }
    };
    s.Arguments = [](const Workspace& w) {
        return Args{"--raw", "--jobs", "1", "--changed-from", w.In("shapes.flx"), w.In("edited.flx"), w.Out()};
    };
    s.CheckLater = [](const Workspace& w) -> std::string {
        const ProgramRun run = RunProgram(TESSARON_IMPORT_PROGRAM, {w.In("shapes.flx"), w.Out(), w.In("later.flx")});
        if (run.Status != 0) return "";
        const std::vector<uint8_t> made = ReadFileBytes(w.In("later.flx"));
        if (made == ReadFileBytes(w.In("older-made.flx")) || made == ReadFileBytes(w.In("edited-made.flx"))) return "";
        return "an import took the pack left in out/ and made an archive of neither mod";
    };
    return s;
}

// A mod pack put into a copy that replaces an older copy.
Scenario PackImport() {
    Scenario s;
    s.Name = "pack_import";
    s.Program = TESSARON_IMPORT_PROGRAM;
    s.Prepare = [](const Workspace& w) {
        WriteShapes(w);
        Export({"--raw", "--changed-from", w.In("shapes.flx"), w.In("edited.flx"), w.In("pack")});
        fs::copy_file(w.In("shapes.flx"), w.Out("modded.flx"));
    };
    s.Arguments = [](const Workspace& w) { return Args{w.In("shapes.flx"), w.In("pack"), w.Out("modded.flx")}; };
    return s;
}

Scenario MakeDemo() {
    Scenario s;
    s.Name = "make_demo";
    s.Program = TESSARON_MAKE_DEMO_PROGRAM;
    s.Prepare = [](const Workspace& w) { WriteFile(w.Dir(), "out/demo.flx", ShapesArchive()); };
    s.Arguments = [](const Workspace& w) { return Args{w.Out("demo.flx")}; };
    return s;
}

Scenario WritePalette() {
    Scenario s;
    s.Name = "write_palette";
    s.Program = TESSARON_EXPORT_PROGRAM;
    s.Prepare = [](const Workspace& w) { WriteFile(w.Dir(), "out/game.gpl", std::vector<uint8_t>(100, 'x')); };
    s.Arguments = [](const Workspace& w) { return Args{"--write-palette", w.Out("game.gpl")}; };
    return s;
}

}  // namespace

std::vector<Scenario> Scenarios() {
    return {ImportInPlace("import_in_place", {"--format", "png"}),
            ImportToNewFile(),
            ExportInto("bmp", {}),
            ExportInto("png", {"--format", "png"}),
            ExportInto("gif", {"--format", "gif"}),
            ExportInto("sheet", {"--sheet"}),
            ExportInto("raw", {"--raw"}),
            PackExport(),
            PackImport(),
            ImportInPlace("sheet_import", {"--sheet"}),
            MakeDemo(),
            WritePalette()};
}

}  // namespace tessaron::testing
