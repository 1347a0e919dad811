// pvpack's option parser: each kind of option takes what its command declared, and a wrong
// command line is told by its first problem, in the words the commands have always used.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pvpack/command_line.h"

namespace {

using Missing = pvpack::OptionParser::Missing;

// What a command read from its arguments, told as "folder=dir json over=b": only what differs
// from the defaults.
struct Read {
    std::string folder;
    bool json = false;
    bool lint = true;
    std::string codePage = "1252";
    std::string certificate = "(none)";
    std::string over;
    std::vector<std::string> inUse;
    std::vector<std::string> rest;

    std::string Told() const {
        std::string told;
        const auto add = [&](const std::string& part) { told += (told.empty() ? "" : " ") + part; };
        const auto list = [](const std::vector<std::string>& items) {
            std::string text;
            for (const std::string& item : items)
                text += (text.empty() ? "" : ",") + item;
            return text;
        };
        if (!folder.empty())
            add("folder=" + folder);
        if (json)
            add("json");
        if (!lint)
            add("no-lint");
        if (codePage != "1252")
            add("codepage=" + codePage);
        if (certificate != "(none)")
            add("cert=" + certificate);
        if (!over.empty())
            add("over=" + over);
        if (!inUse.empty())
            add("in-use=" + list(inUse));
        if (!rest.empty())
            add("rest=" + list(rest));
        return told;
    }
};

// A command with every kind of option: flags, values of each missing kind, a repeated one and
// the rest after "--".
pvpack::OptionParser Demo(Read* read) {
    pvpack::OptionParser parser("demo", &read->folder, "one folder only");
    parser.Flag("--json", &read->json)
        .Flag("--no-lint", &read->lint, false)
        .Value(
            "--codepage",
            [read](const std::string& text) {
                read->codePage = text;
                return text == "1252" || text == "932";
            },
            "--codepage takes 1252 or 932", Missing::Refused)
        .Value("--cert", &read->certificate, Missing::Needed)
        .Value("--over", &read->over)
        .Repeated("--in-use", &read->inUse)
        .Rest(&read->rest);
    return parser;
}

// The same without a value that is told as an unknown option when it is missing, and without
// a rest: as lint and sign declare theirs.
pvpack::OptionParser Plain(Read* read) {
    pvpack::OptionParser parser("plain", &read->folder, "one file only");
    parser.Flag("--json", &read->json).Value("--cert", &read->certificate, Missing::Needed);
    return parser;
}

// What the parser made of a command line: its first problem, or "read " and what it read.
std::string Outcome(const pvpack::OptionParser& parser, const Read& read,
                    const std::vector<std::string>& args) {
    const std::string problem = parser.Problem(args);
    return problem.empty() ? "read " + read.Told() : problem;
}

struct Case {
    std::vector<std::string> args;
    std::string outcome;
};

TEST(PvpackOptionParser, EachOptionTakesWhatItDeclaresAndTheFirstProblemIsTold) {
    const std::vector<Case> cases = {
        {{"--json", "dir", "--no-lint"}, "read folder=dir json no-lint"},
        {{"dir", "--codepage", "932"}, "read folder=dir codepage=932"},
        // The last value counts, and a value may look like an option.
        {{"--over", "a", "dir", "--over", "b"}, "read folder=dir over=b"},
        {{"--over", "--json"}, "read over=--json"},
        {{"--cert", "-x"}, "read cert=-x"},
        {{"--in-use", "a", "dir", "--in-use", "b"}, "read folder=dir in-use=a,b"},
        {{"dir", "--", "-instdir", "x", "--json"}, "read folder=dir rest=-instdir,x,--json"},
        {{"a", "b"}, "demo: one folder only"},
        {{"dir", "-x"}, "demo: unknown option or missing value: -x"},
        {{"-"}, "demo: unknown option or missing value: -"},
        {{"dir", "--over"}, "demo: unknown option or missing value: --over"},
        {{"dir", "--in-use"}, "demo: unknown option or missing value: --in-use"},
        {{"dir", "--codepage"}, "demo: --codepage takes 1252 or 932"},
        {{"--codepage", "850", "dir"}, "demo: --codepage takes 1252 or 932"},
        {{"dir", "--cert"}, "demo: --cert needs a value"},
        {{"--cert", "", "dir"}, "demo: --cert needs a value"},
        {{"-x", "--codepage", "850"}, "demo: unknown option or missing value: -x"},
    };
    for (const Case& c : cases) {
        Read read;
        EXPECT_EQ(Outcome(Demo(&read), read, c.args), c.outcome);
    }
    // Without a value told as an unknown option when missing, an unknown option is only that;
    // without a rest, "--" is one.
    const std::vector<Case> plainCases = {
        {{"dir", "--json"}, "read folder=dir json"},
        {{"dir", "-x"}, "plain: unknown option -x"},
        {{"dir", "--"}, "plain: unknown option --"},
        {{"a", "b"}, "plain: one file only"},
    };
    for (const Case& c : plainCases) {
        Read read;
        EXPECT_EQ(Outcome(Plain(&read), read, c.args), c.outcome);
    }
}

TEST(PvpackOptionParser, AWrongCommandLineEndsWithStatus2) {
    // The problem goes to stderr with the way to the help; a right one reads on.
    Read wrong, right;
    EXPECT_EQ(Demo(&wrong).Parse({"dir", "-x"}), pvpack::kStatusUnusable);
    EXPECT_EQ(Demo(&right).Parse({"dir"}), pvpack::kStatusOk);
}

} // namespace
