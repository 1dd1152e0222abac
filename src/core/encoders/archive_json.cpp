#include "core/encoders/archive_json.h"

#include "core/archive/records.h"
#include "core/wording/naming.h"

namespace tessaron {

namespace {

nlohmann::ordered_json FrameJson(const TArchive& archive, uint32_t b, uint32_t f, bool showTiny,
                                 const IndexChoice& choice) {
    const uint32_t entry = archive.BlockEntry(b);
    const FrameLocation where = archive.Locate(b, f);
    nlohmann::ordered_json frame = {{"frame", f},
                                    {"name", ExportFileName("", entry, f, "")},
                                    {"file", ExportFileName("", entry, f, ".bmp")},
                                    {"offset", where.Position},
                                    {"size", where.Size},
                                    {"visible", IsVisibleFrame(where.Size, showTiny)}};
    if (!choice.Read) return frame;
    const FrameReading reading = choice.Read(b, f);
    frame["readable"] = reading.Error.empty();
    if (!reading.Error.empty()) {
        frame["error"] = reading.Error;
        return frame;
    }
    frame["width"] = reading.Width;
    frame["height"] = reading.Height;
    frame["compression"] = reading.Compression;
    frame["coding"] = reading.Compression == 0 ? "plain" : "runs";
    return frame;
}

nlohmann::ordered_json BlockJson(const TArchive& archive, uint32_t b, bool showTiny, const IndexChoice& choice) {
    nlohmann::ordered_json frames = nlohmann::ordered_json::array();
    for (uint32_t f = 0; f < archive.FrameCount(b); ++f)
        if (choice.TakesFrame(f)) frames.push_back(FrameJson(archive, b, f, showTiny, choice));
    const uint32_t entry = archive.BlockEntry(b);
    return {{"entry", entry},
            {"name", BlockFileName(entry)},
            {"offset", archive.Block(b).Offset},
            {"size", archive.Block(b).Size},
            {"frameCount", archive.FrameCount(b)},
            {"frames", std::move(frames)}};
}

}  // namespace

nlohmann::ordered_json ArchiveIndexJson(const TArchive& archive, bool showTiny, const IndexChoice& choice) {
    nlohmann::ordered_json blocks = nlohmann::ordered_json::array();
    for (uint32_t b = 0; b < archive.BlockCount(); ++b)
        if (choice.TakesBlock(archive.BlockEntry(b))) blocks.push_back(BlockJson(archive, b, showTiny, choice));
    return {{"entryCount", archive.EntryCount()}, {"blocks", std::move(blocks)}};
}

}  // namespace tessaron
