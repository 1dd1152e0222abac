// The command line as the programs take it, in the manner of GNU tools:
// long options (--block 1A or --block=1A), short ones (-j4, -j 4, -qh),
// "--" to end the options, --help and --version on every program, help
// text wrapped to 80 columns, and usage errors in the program's own words,
// prefixed with its name, with exit status 2.
#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/shell/program_shell.h"

namespace tessaron::program {

// The width help text is wrapped to.
constexpr size_t kHelpWidth = 80;

class CommandLine {
public:
    // Checks and keeps an option's value: empty when the value is taken,
    // otherwise why it is not (e.g. "not a whole number from 1 to 64").
    using Taker = std::function<std::string(const std::string& value)>;

    // `usages`: what follows the program's name on each "Usage:" line.
    CommandLine(std::string program, std::vector<std::string> usages, std::string description);

    // An option without a value; sets `target` when given.  `shortName` 0
    // for none.
    void Flag(const std::string& longName, char shortName, const std::string& help, bool& target);
    // An option with a value named `valueName` in the help.
    void Option(const std::string& longName, char shortName, const std::string& valueName,
                const std::string& help, Taker take);
    // An operand, for the help only; Parse hands operands back in order.
    void Operand(const std::string& name, const std::string& help);
    // A titled paragraph after the options ("Examples", "Exit status"); its
    // lines are kept as written.
    void Section(const std::string& title, const std::string& text);

    struct Result {
        std::optional<int> Exit;            // set when the program ends here
        std::vector<std::string> Operands;  // the arguments that are not options
    };
    // Parses the arguments after argv[0].  --help and --version are answered
    // on `out` (exit 0), a wrong argument on `err` (exit kExitUsage).
    Result Parse(int argc, const char* const* argv, std::ostream& out, std::ostream& err) const;

    // Answers --help or --version wherever they stand before "--", without
    // looking at the other arguments (which may be meant for someone else,
    // such as Qt's own options).  Set when one was answered.
    std::optional<int> AnswerHelpOrVersion(int argc, const char* const* argv, std::ostream& out) const;

    // Reports a usage error the program finds itself; returns kExitUsage.
    int UsageError(std::ostream& err, const std::string& message) const;

    std::string Help() const;
    const std::string& Program() const { return program_; }

private:
    struct OptionRule {
        std::string Long;
        char Short = 0;
        std::string Value;  // empty for a flag
        std::string Help;
        Taker Take;
    };
    const OptionRule* FindLong(const std::string& name) const;
    const OptionRule* FindShort(char name) const;
    // Takes one option with its value (if it has one); empty or a message.
    std::string Apply(const OptionRule& rule, const std::string& shownName, const std::optional<std::string>& value) const;

    std::string program_;
    std::vector<std::string> usages_;
    std::string description_;
    std::vector<OptionRule> options_;
    std::vector<std::pair<std::string, std::string>> operands_;
    std::vector<std::pair<std::string, std::string>> sections_;
};

// Breaks `text` into lines of at most `width` columns at spaces, the first
// starting after `firstIndent` columns already used and the others indented
// by `indent` spaces.  A word longer than a line stands alone on its line.
std::string WrapText(const std::string& text, size_t width, size_t indent, size_t firstIndent);

// Parses a whole decimal number from `low` to `high`.
std::optional<unsigned> ParseWholeNumber(const std::string& text, unsigned low, unsigned high);

// Takes a file name option's value into `target`: any name but an empty one.
CommandLine::Taker FileTaker(std::string& target);

}  // namespace tessaron::program
