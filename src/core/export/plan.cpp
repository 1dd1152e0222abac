/*
 * Turns a request into the blocks to export and, block by block on demand, the frame jobs to run.
 * The constructor fixes the block list once: the given positions or every block, less those whose
 * entry the selection refuses or, with OnlyFrames, that no pair names. Frames takes the block's
 * table from the index or a fresh read, filters it and gives each frame its position in the file;
 * FrameCount runs every block through it.
 */
#include "core/export/plan.h"

#include "core/wording/naming.h"

namespace tessaron::exports {

std::vector<uint32_t> VisibleFrames(std::span<const TFrameEntry> table, bool showTiny) {
    std::vector<uint32_t> visible;
    for (uint32_t f = 0; f < table.size(); ++f)
        if (IsVisibleFrame(table[f].Size, showTiny)) visible.push_back(f);
    return visible;
}

Fault WithFrame(Fault fault, const FrameJob& job) {
    fault.Entry = job.Entry;
    fault.Frame = job.Frame;
    return fault;
}

std::optional<uint32_t> FindBlockByEntry(const TArchive& archive, uint32_t entry) {
    for (uint32_t b = 0; b < archive.BlockCount(); ++b)
        if (archive.BlockEntry(b) == entry) return b;
    return std::nullopt;
}

ExportPlan::ExportPlan(const TArchive& archive, ExportRequest request)
    : archive_(archive), request_(std::move(request)) {
    const ExportRequest& chosen = request_;
    if (chosen.Blocks) {
        blocks_ = *chosen.Blocks;
    } else {
        for (uint32_t b = 0; b < archive.BlockCount(); ++b) blocks_.push_back(b);
    }
    std::erase_if(blocks_, [&](uint32_t b) { return !chosen.Choice.TakesBlock(archive.BlockEntry(b)); });
    if (chosen.OnlyFrames) {
        std::erase_if(blocks_, [&](uint32_t b) {
            const uint32_t entry = archive.BlockEntry(b);
            // Pairs sort by entry first, so the first pair not below (entry, 0) belongs to this
            // entry if any does: with pairs {(3,7),(5,2)}, entry 4 finds (5,2) and its block is
            // dropped.
            const auto first = chosen.OnlyFrames->lower_bound({entry, 0});
            return first == chosen.OnlyFrames->end() || first->first != entry;
        });
    }
}

std::vector<FrameJob> ExportPlan::Frames(size_t index) const {
    std::vector<FrameJob> jobs;
    Frames(index, jobs);
    return jobs;
}

Fault ExportPlan::Frames(size_t index, std::vector<FrameJob>& jobs) const {
    jobs.clear();
    const uint32_t block = blocks_[index];
    std::vector<TFrameEntry> read;
    std::span<const TFrameEntry> table = archive_.BlockInfo(block).Frames;
    if (!archive_.HoldsFrameTables()) {
        // The index does not hold the tables: read this one again.
        Fault why;
        if (!archive_.ReadFrameTable(block, read, &why)) return why;
        table = read;
    }
    const uint32_t entry = archive_.BlockEntry(block);
    const uint64_t base = archive_.Block(block).Offset;
    auto take = [&](uint32_t f) {
        // A requested frame number past the table's end is skipped without a word.
        if (f >= table.size() || !request_.Choice.TakesFrame(f)) return;
        if (request_.OnlyFrames && !request_.OnlyFrames->contains({entry, f})) return;
        // Table offsets count from the block's start: a block at 0x1000 with a frame at 0x20 gives
        // 0x1020.
        jobs.push_back(FrameJob{block, f, entry, FrameLocation{base + table[f].Offset, table[f].Size}});
    };
    if (request_.Frames) {
        for (uint32_t f : *request_.Frames) take(f);
    } else {
        // The visible frames, as VisibleFrames lists them, without the list.
        for (uint32_t f = 0; f < table.size(); ++f)
            if (IsVisibleFrame(table[f].Size, request_.ShowTiny)) take(f);
    }
    return {};
}

size_t ExportPlan::FrameCount(size_t* unreadable) const {
    size_t count = 0;
    std::vector<FrameJob> jobs;
    if (unreadable) *unreadable = 0;
    for (size_t i = 0; i < blocks_.size(); ++i) {
        // A block whose table fails leaves jobs empty, so it adds nothing to the count.
        if (Frames(i, jobs) && unreadable) ++*unreadable;
        count += jobs.size();
    }
    return count;
}

}  // namespace tessaron::exports
