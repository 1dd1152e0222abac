// The runs the fault suite breaks: each program's ways of writing files,
// from small archives built in code, with the files they replace already
// there.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "support/fixtures.h"

namespace tessaron::testing {

// A scenario's folder: in/ holds what the program only reads, out/ what it
// writes (and what was there before it), and out/ is what the checks see.
class Workspace {
public:
    Workspace();
    std::string In(const std::string& name = "") const { return dir_.File("in/" + name); }
    std::string Out(const std::string& name = "") const { return dir_.File("out/" + name); }
    const TempDir& Dir() const { return dir_; }

private:
    TempDir dir_;
};

// What a failed or killed run may leave in out/.
enum class Keeps {
    Whole,     // out/ as it was, or (killed after its last step) as a good run leaves it
    EachFile,  // each file its old bytes or its new ones, whole; files a good run adds may be there
};

struct Scenario {
    std::string Name;
    std::string Program;
    Keeps Policy = Keeps::Whole;
    std::function<void(const Workspace&)> Prepare;  // lays out in/ and out/, fault-free
    std::function<std::vector<std::string>(const Workspace&)> Arguments;
    // After a run that failed or was stopped: what a later program makes of
    // what it left; empty when that is sound, else what is wrong.
    std::function<std::string(const Workspace&)> CheckLater;
    // Files of out/ that a stopped run may leave in a state of their own
    // (pack.json marked unfinished), for CheckLater to judge.
    std::set<std::string> Interim;
};

std::vector<Scenario> Scenarios();

}  // namespace tessaron::testing
