// The table of hostile archives: files cut short, bit-flipped or crafted to
// make a reader reserve, read or write what it must not.  Each case names
// what the whole road (index, load, decode, image) must come to.  Shared by
// the hostile-archive tests and the browser tests of the web edition.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "road.h"

namespace tessaron::testing {

struct HostileCase {
    const char* name;
    std::function<std::vector<uint8_t>()> archive;
    RoadOutcome expected;  // indexed, frames, skipped, refused, decoded
};

std::span<const HostileCase> HostileCases();

}  // namespace tessaron::testing
