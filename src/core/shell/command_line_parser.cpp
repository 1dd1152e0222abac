/*
 * Registers options and operands on a CommandLine, parses the arguments against those rules, and
 * builds the help text from the same rules. Parse walks argv once, in order: it collects operands,
 * finds each option by its long or short name, and hands the option with its value to Apply, which
 * checks whether a value is allowed and calls the rule's Taker. The first error ends parsing
 * through UsageError. Help lays out every entry in two columns with WrapText: the options in the
 * order they were registered, then --help and --version.
 */
#include "core/shell/command_line_parser.h"

#include <sstream>

#include "core/shell/version.h"

namespace tessaron::program {
namespace {

// Where the help of an option starts: "  -j, --jobs N" fits before it.
constexpr size_t kHelpColumn = 24;

std::string ShownName(char shortName) { return std::string("-") + shortName; }

// "  -j, --jobs N" or "      --block LIST".
std::string OptionColumn(const std::string& longName, char shortName, const std::string& value) {
    // Without a short name, six spaces put the long name where it would stand after "  -x, ".
    std::string text = shortName ? "  " + ShownName(shortName) + ", " : "      ";
    text += longName;
    if (!value.empty()) text += " " + value;
    return text;
}

// One entry of a two-column list: the name, then its help wrapped beside it
// (or below it when the name is too long to leave room).
std::string TwoColumns(const std::string& left, const std::string& help) {
    std::string text = left;
    // Example: "  -j, --jobs N" (14 characters) is padded to column 24. A left part of 23 or more
    // characters would leave fewer than two spaces, so its help starts on the next line at column
    // 24.
    if (text.size() + 2 > kHelpColumn)
        text += "\n" + std::string(kHelpColumn, ' ');
    else
        text += std::string(kHelpColumn - text.size(), ' ');
    return text + WrapText(help, kHelpWidth, kHelpColumn, kHelpColumn) + "\n";
}

// Paragraphs (separated by empty lines) each wrapped to the help width.
std::string WrapParagraphs(const std::string& text) {
    std::string wrapped;
    size_t start = 0;
    // The loop runs at least once, so an empty description still yields one newline. Each "\n\n"
    // ends a paragraph, single newlines inside a paragraph become spaces, and an empty line is put
    // back between wrapped paragraphs.
    while (start <= text.size()) {
        size_t end = text.find("\n\n", start);
        if (end == std::string::npos) end = text.size();
        std::string paragraph = text.substr(start, end - start);
        for (char& c : paragraph)
            if (c == '\n') c = ' ';
        wrapped += WrapText(paragraph, kHelpWidth, 0, 0) + "\n";
        if (end == text.size()) break;
        wrapped += "\n";
        start = end + 2;
    }
    return wrapped;
}

}  // namespace

std::string WrapText(const std::string& text, size_t width, size_t indent, size_t firstIndent) {
    std::istringstream words(text);
    std::string result, word;
    size_t column = firstIndent;
    bool lineEmpty = true;
    while (words >> word) {
        // A word moves to a new line only when the line already holds a word and the word plus its
        // space would pass `width`; a first word is placed whatever its length. Example: at column
        // 75 with width 80, a five-letter word needs 81, so it starts a fresh line after `indent`
        // spaces.
        if (!lineEmpty && column + 1 + word.size() > width) {
            result += "\n" + std::string(indent, ' ');
            column = indent;
            lineEmpty = true;
        }
        if (!lineEmpty) {
            result += ' ';
            ++column;
        }
        result += word;
        column += word.size();
        lineEmpty = false;
    }
    // The result has no indent before the first word and no trailing newline; callers add both.
    return result;
}

std::optional<unsigned> ParseWholeNumber(const std::string& text, unsigned low, unsigned high) {
    // At most nine digits keeps the value below 1,000,000,000, so the sum cannot overflow a 32-bit
    // unsigned before the range check. Signs, blanks and empty text are refused.
    if (text.empty() || text.size() > 9) return std::nullopt;
    unsigned value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + unsigned(c - '0');
    }
    if (value < low || value > high) return std::nullopt;
    return value;
}

CommandLine::CommandLine(std::string program, std::vector<std::string> usages, std::string description)
    : program_(std::move(program)), usages_(std::move(usages)), description_(std::move(description)) {}

void CommandLine::Flag(const std::string& longName, char shortName, const std::string& help, bool& target) {
    // `target` is captured by reference, so it must outlive every Parse call; a flag's taker never
    // refuses.
    options_.push_back({longName, shortName, "", help, [&target](const std::string&) {
                            target = true;
                            return std::string();
                        }});
}

void CommandLine::Option(const std::string& longName, char shortName, const std::string& valueName,
                         const std::string& help, Taker take) {
    options_.push_back({longName, shortName, valueName, help, std::move(take)});
}

void CommandLine::Operand(const std::string& name, const std::string& help) { operands_.emplace_back(name, help); }

void CommandLine::Section(const std::string& title, const std::string& text) { sections_.emplace_back(title, text); }

const CommandLine::OptionRule* CommandLine::FindLong(const std::string& name) const {
    // Names are compared with their dashes, because Parse passes the text before any '=', e.g.
    // "--block". The first matching rule wins.
    for (const OptionRule& rule : options_)
        if (rule.Long == name) return &rule;
    return nullptr;
}

const CommandLine::OptionRule* CommandLine::FindShort(char name) const {
    for (const OptionRule& rule : options_)
        if (rule.Short == name) return &rule;
    return nullptr;
}

std::string CommandLine::Apply(const OptionRule& rule, const std::string& shownName,
                               const std::optional<std::string>& value) const {
    // A flag refuses any value, even an empty one given as "--quiet="; only for a value-less use
    // does its Taker decide.
    if (rule.Value.empty()) {
        if (value) return shownName + " takes no value";
        return rule.Take("");
    }
    if (!value) return shownName + " needs a value (" + rule.Value + ")";
    // A refusal is prefixed with the option and its value, e.g. "-j 99: not a whole number from 1
    // to 64".
    if (std::string why = rule.Take(*value); !why.empty()) return shownName + " " + *value + ": " + why;
    return {};
}

CommandLine::Result CommandLine::Parse(int argc, const char* const* argv, std::ostream& out,
                                       std::ostream& err) const {
    Result result;
    // Stores UsageError's exit status and returns the result as it stands, so the operands
    // gathered so far go back too.
    auto fail = [&](const std::string& message) {
        result.Exit = UsageError(err, message);
        return result;
    };
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // After "--", a lone "-" and anything that does not start with '-' are operands.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            result.Operands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "--help" || arg == "-h" || arg == "--version") {
            // Only this argument goes to AnswerHelpOrVersion, so it is answered at once: options
            // before it have already been taken, and options after it are never looked at.
            const char* const one[] = {argv[0], argv[i]};
            result.Exit = AnswerHelpOrVersion(2, one, out);
            return result;
        }
        if (arg.starts_with("--")) {
            const size_t equals = arg.find('=');
            const std::string name = arg.substr(0, equals);
            const OptionRule* rule = FindLong(name);
            if (!rule) return fail("unknown option " + name);
            std::optional<std::string> value;
            // The next argument becomes the value only for an option that needs one, whatever it
            // looks like, so "--block -x" gives "-x". With no next argument the value stays empty
            // and Apply reports it.
            if (equals != std::string::npos)
                value = arg.substr(equals + 1);
            else if (!rule->Value.empty() && i + 1 < argc)
                value = argv[++i];
            if (std::string why = Apply(*rule, name, value); !why.empty()) return fail(why);
            continue;
        }
        // A cluster of short options; one with a value takes the rest of
        // the cluster or the next argument.
        for (size_t k = 1; k < arg.size(); ++k) {
            // An 'h' inside a cluster is answered here, after the options before it in the cluster
            // have been applied.
            if (arg[k] == 'h') {
                out << Help();
                result.Exit = 0;
                return result;
            }
            const OptionRule* rule = FindShort(arg[k]);
            if (!rule) return fail("unknown option " + ShownName(arg[k]));
            std::optional<std::string> value;
            if (!rule->Value.empty()) {
                if (k + 1 < arg.size())
                    value = arg.substr(k + 1);
                else if (i + 1 < argc)
                    value = argv[++i];
                // An option with a value ends the cluster, so "-j4q" gives -j the value "4q".
                k = arg.size();
            }
            if (std::string why = Apply(*rule, ShownName(rule->Short), value); !why.empty()) return fail(why);
        }
    }
    return result;
}

std::optional<int> CommandLine::AnswerHelpOrVersion(int argc, const char* const* argv, std::ostream& out) const {
    // Stops at "--" so that a "--help" meant as an operand is left alone; the first of --help, -h
    // or --version wins. Clusters such as "-qh" are not recognised here.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") break;
        if (arg == "--help" || arg == "-h") {
            out << Help();
            return 0;
        }
        if (arg == "--version") {
            out << program_ << ' ' << kVersion << '\n';
            return 0;
        }
    }
    return std::nullopt;
}

int CommandLine::UsageError(std::ostream& err, const std::string& message) const {
    err << program_ << ": " << message << "\nTry '" << program_ << " --help' for more information.\n";
    return kExitUsage;
}

std::string CommandLine::Help() const {
    std::string text;
    for (size_t i = 0; i < usages_.size(); ++i)
        text += std::string(i == 0 ? "Usage: " : "  or:  ") + program_ + " " + usages_[i] + "\n";
    text += "\n" + WrapParagraphs(description_);
    if (!operands_.empty()) {
        text += "\nArguments:\n";
        for (const auto& [name, help] : operands_) text += TwoColumns("  " + name, help);
    }
    text += "\nOptions:\n";
    for (const OptionRule& rule : options_) text += TwoColumns(OptionColumn(rule.Long, rule.Short, rule.Value), rule.Help);
    text += TwoColumns(OptionColumn("--help", 'h', ""), "Show this help and exit");
    text += TwoColumns(OptionColumn("--version", 0, ""), "Show the version number and exit");
    // A section body is printed as written, with a newline added only when it lacks one.
    for (const auto& [title, body] : sections_) text += "\n" + title + ":\n" + body + (body.ends_with('\n') ? "" : "\n");
    return text;
}

CommandLine::Taker FileTaker(std::string& target) {
    return [&target](const std::string& value) {
        // The value is stored before the check, so after a refusal `target` holds the empty name.
        target = value;
        return value.empty() ? std::string("an empty file name") : std::string();
    };
}

}  // namespace tessaron::program
