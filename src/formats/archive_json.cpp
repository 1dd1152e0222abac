/*
 * Builds a JSON index of an archive: its entry count and a list of blocks, each with entry,
 * offset, size, frame count and every frame's offset, size and visibility under the tiny-frame
 * rule. Ordered JSON keeps keys in the order written.
 */
#include "archive_json.h"

#include "naming.h"
#include "records.h"

namespace tessaron {

namespace {

// `b` is a block index, not an entry number; BlockEntry gives the entry it belongs to.
nlohmann::ordered_json BlockJson(const TArchive& archive, uint32_t b, bool showTiny) {
    nlohmann::ordered_json frames = nlohmann::ordered_json::array();
    for (uint32_t f = 0; f < archive.FrameCount(b); ++f) {
        const FrameLocation where = archive.Locate(b, f);
        frames.push_back({{"frame", f},
                          {"offset", where.Position},
                          {"size", where.Size},
                          {"visible", IsVisibleFrame(where.Size, showTiny)}});
    }
    return {{"entry", archive.BlockEntry(b)},
            {"offset", archive.Block(b).Offset},
            {"size", archive.Block(b).Size},
            {"frameCount", archive.FrameCount(b)},
            {"frames", std::move(frames)}};
}

}  // namespace

nlohmann::ordered_json ArchiveIndexJson(const TArchive& archive, bool showTiny,
                                        std::optional<uint32_t> onlyBlock) {
    nlohmann::ordered_json blocks = nlohmann::ordered_json::array();
    // onlyBlock is compared against the block index, not the entry number; an index past the last
    // block leaves "blocks" empty.
    for (uint32_t b = 0; b < archive.BlockCount(); ++b)
        if (!onlyBlock || *onlyBlock == b) blocks.push_back(BlockJson(archive, b, showTiny));
    return {{"entryCount", archive.EntryCount()}, {"blocks", std::move(blocks)}};
}

}  // namespace tessaron
