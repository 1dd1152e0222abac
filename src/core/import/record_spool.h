// The import's new records kept on disk until the new archive is written:
// an unnamed scratch file beside OUT (or in the system's temporary folder
// when OUT is a device, a pipe or standard output, or its folder takes no
// such file), which vanishes by itself when the run ends, however it ends.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "core/import/rebuild.h"

namespace tessaron::import {

class SpoolInFile : public RecordSpool {
public:
    // Makes the scratch file for an import writing to `out`; Failed() tells
    // whether that worked, Error() why not.
    explicit SpoolInFile(const std::string& out);
    ~SpoolInFile() override;
    SpoolInFile(const SpoolInFile&) = delete;
    SpoolInFile& operator=(const SpoolInFile&) = delete;

    bool Failed() const { return fd_ < 0; }
    int Error() const { return error_; }
    const std::string& Folder() const { return folder_; }
    int Handle() const { return fd_; }

    std::optional<uint64_t> Keep(std::span<const uint8_t> record) override;
    bool Read(uint64_t offset, std::span<uint8_t> out) const override;
    std::string Where() const override { return "a scratch file in " + folder_; }

private:
    int fd_ = -1;
    int error_ = 0;
    std::string folder_;
    uint64_t size_ = 0;
};

}  // namespace tessaron::import
