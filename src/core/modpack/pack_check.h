// What an import checks of a folder holding pack.json: that the pack fits
// the archive it is put on, and that the folder brings exactly the frames
// the pack lists as added or changed.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/archive/archive.h"
#include "core/files/json_reader.h"
#include "core/modpack/pack.h"

namespace tessaron::modpack {

class PackCheck {
public:
    // Reads pack.json's `text` and checks the pack against `target`, which
    // must hold its frame tables.  Returns why the import must stop (a
    // damaged pack; frames that differ from the pack's base, unless
    // `force`), or an empty string; `notices` gets what the user should
    // know all the same (frames applied by force, frames it cannot remove).
    std::string Start(const JsonInput& text, const TArchive& target, bool force, std::vector<std::string>& notices);
    // A file of the folder brings frame `frame` of entry `entry`: true when
    // the pack lists it as added or changed (FaultKind::FrameNotInPack
    // words the other case).
    bool Brings(uint32_t entry, uint32_t frame);
    // Once every file is read: empty when every frame the pack lists as
    // added or changed was brought, otherwise which were not.
    std::string Finish() const;

    // Whether the pack lists its files' sizes and digests (packs made
    // before it did list none).
    bool Sealed() const { return sealed_; }
    // The size and SHA-256 the pack lists for its file `name`, or null when
    // the file is none of the pack's.
    const FileSeal* SealOf(const std::string& name) const;

private:
    bool sealed_ = false;
    std::map<std::string, FileSeal> files_;
    std::set<std::pair<uint32_t, uint32_t>> listed_;   // added or changed by the pack
    std::set<std::pair<uint32_t, uint32_t>> brought_;  // by the folder's files
};

// "001-002, 003-000, ...": the first kNamesShown names, as every message
// lists names.
std::string NameList(const std::vector<std::string>& names);

}  // namespace tessaron::modpack
