// A reporter that words each problem of an export run in the one line every
// front end shows for it (the command line on stderr, the page in its list).
#pragma once

#include <string>

#include "core/export/engine.h"

namespace tessaron::exports {

class ProblemLineReporter : public Reporter {
public:
    // One line about something that went wrong or is worth knowing.
    virtual void Problem(const std::string& line) = 0;

    bool WantsTotal() const override { return true; }
    void FrameSkipped(const FrameJob& job, const std::string& file, const Fault& why) override;
    void BlockSkipped(uint32_t entry, const Fault& why) override;
    void FrameWithoutPixels(const FrameJob& job, const std::string& file, uint32_t width, uint32_t height,
                            bool written) override;
    void BlockWithoutFiles(uint32_t entry, const std::string& file, const std::string& why) override;
    void WriteFailed(const Fault& why) override;
};

}  // namespace tessaron::exports
