// pack.json, which a mod pack carries beside its frame files: the archive
// the pack was made from (its size and SHA-256) and every frame the mod
// added, changed or removed, with the SHA-256 of the base record of each
// changed or removed one and the size and SHA-256 of the files that bring
// each added or changed one.  An import reads it to check that the archive
// it is given is one the pack fits, and that the folder's files are the
// pack's own, whole.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/archive/archive.h"
#include "core/files/json_reader.h"
#include "core/modpack/changes.h"
#include "core/limits.h"

namespace tessaron::modpack {

inline constexpr const char* kPackFileName = "pack.json";

// A file of the pack as it was written.
struct FileSeal {
    uint64_t Size = 0;
    std::string Sha256;
    bool operator==(const FileSeal&) const = default;
};

struct Pack {
    // An export writes pack.json unfinished before the pack's first file
    // and finished after its last, so that a pack whose export was stopped
    // is never taken for a whole one.
    bool Finished = true;
    // Whether it lists the size and SHA-256 of its files (version 2, as an
    // export writes it); packs made before, and the listing of changes,
    // list none (version 1).
    bool Sealed = false;
    uint64_t BaseSize = 0;
    std::string BaseSha256;
    std::vector<FrameChange> Frames;  // ordered by entry and frame; Size is not kept
    // The files that bring each added or changed frame (one, or a sheet's
    // picture and description), by frame; each file's seal by name.
    std::map<std::pair<uint32_t, uint32_t>, std::vector<std::string>> FilesOfFrame;
    std::map<std::string, FileSeal> Files;
};

// The archive `base`'s size and digest; false when it cannot be read.
bool DescribeBase(const TArchive& base, Pack& pack);

// pack.json's text, indented.  An unfinished pack lists its base only.
std::string PackJsonText(const Pack& pack);

// The pack pack.json's text describes, or nothing with `problem` saying
// what is wrong with it.  Its frames are taken as they are read, so the
// text is never held whole, in memory or as a document.
std::optional<Pack> ReadPack(const JsonInput& input, std::string& problem);

// How a pack fits an archive.
struct PackFit {
    bool IsBase = false;  // the archive is the pack's base, by size and digest
    // The frames the pack puts in that differ from the pack's base here,
    // each with why ("001-002: changed by the pack, but its record here is
    // not the base's").
    std::vector<std::string> Conflicts;
};

// Checks every frame the pack adds or changes against `target` (which
// must hold its frame tables): a changed frame must have the base's record
// there, an added one must not be there yet.  False, with `problem`, when
// the archive cannot be read.
bool CheckPackFits(const Pack& pack, const TArchive& target, PackFit& fit, std::string& problem);

}  // namespace tessaron::modpack
