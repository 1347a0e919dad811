// pvpack's command line: the statuses its commands end with, how a wrong command line is told,
// and the parser each command declares its options to. The parser reads the arguments in
// order and stops at the first problem, which it tells as "COMMAND: ..." with status 2.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace pvpack {

// Each status means one thing, whichever command ends with it.
inline constexpr int kStatusOk = 0;
inline constexpr int kStatusFailed = 1;   // lint errors, a plan not as expected, a bundle refused
inline constexpr int kStatusUnusable = 2; // a wrong command line, or a folder or file unusable
inline constexpr int kStatusNoSigningTool = 3;
inline constexpr int kStatusSigningFailed = 4;

// Tells a wrong command line on stderr, with the way to the help: kStatusUnusable.
int Usage(const std::string& problem);

// Says why a command failed on stderr, and ends it with the status.
int Failure(int status, const std::string& message);

class OptionParser {
  public:
    // Takes an option's value: stores it, and answers whether the option takes that value.
    using Take = std::function<bool(const std::string&)>;

    // How an option with a value is told when none follows it.
    enum class Missing {
        Unknown, // as an unknown option: "plan: unknown option or missing value: --over"
        Refused, // as a value the option does not take: "lint: --codepage takes 1252 or 932"
        Needed,  // "sign: --cert needs a value"; an empty value is missing too
    };

    // command opens every problem told; operand receives the one argument that is no option
    // (the folder, the file), and tooMany is told for a second one.
    OptionParser(std::string command, std::string* operand, std::string tooMany);

    // An option without a value: it sets *flag to value.
    OptionParser& Flag(const std::string& name, bool* flag, bool value = true);
    // An option with a value, any value: the last one given counts.
    OptionParser& Value(const std::string& name, std::string* value,
                        Missing missing = Missing::Unknown);
    // An option with a value that take checks: refused is told for one it does not take.
    OptionParser& Value(const std::string& name, Take take, std::string refused,
                        Missing missing = Missing::Unknown);
    // An option given any number of times: each value joins values.
    OptionParser& Repeated(const std::string& name, std::vector<std::string>* values);
    // Every argument after "--", as it is (the program's own switches).
    OptionParser& Rest(std::vector<std::string>* rest);

    // Reads the arguments into what the options declared: the first problem, without the
    // "pvpack: " of its message, or "" when every argument was taken.
    std::string Problem(const std::vector<std::string>& args) const;
    // The same, the problem told by Usage: kStatusOk, or the status of a wrong command line.
    int Parse(const std::vector<std::string>& args) const;

  private:
    struct Option {
        std::string name;
        bool* flag = nullptr; // set for a flag; a value's option has take instead
        bool flagValue = true;
        Take take;
        std::string refused;
        Missing missing = Missing::Unknown;
    };
    const Option* Find(const std::string& name) const;

    std::string command_;
    std::string* operand_;
    std::string tooMany_;
    std::vector<Option> options_;
    std::vector<std::string>* rest_ = nullptr;
};

} // namespace pvpack
