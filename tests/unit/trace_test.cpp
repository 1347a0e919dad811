// The trace of a run on the simulated machine: a line for every call the program makes, taken
// at the machine's gate; the uninstaller's temporary copy continuing the same file; and a run
// that does exactly the same with or without it, whether or not the trace can be written.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/sweep/places.h"
#include "platform/sim/processes.h"
#include "platform/sim/snapshot.h"

namespace {

using Strings = std::vector<std::string>;

constexpr char kLogs[] = "C:\\Logs";
constexpr char kTrace[] = "C:\\Logs\\setup trace.txt";

std::string SetupProgram() {
    return std::string(sweep::kPackage) + "\\setup.exe";
}

// The trace's lines without their process, and the processes that wrote them.
Strings Lines(const sim::Machine& machine, const std::string& path,
              std::vector<std::string>* processes = nullptr) {
    Strings lines;
    const std::string text = machine.FileText(path);
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find("\r\n", start);
        const std::string line = text.substr(start, end - start);
        const std::size_t close = line.find("] ");
        lines.push_back(line.substr(close + 2));
        if (processes != nullptr)
            processes->push_back(line.substr(1, close - 1));
        start = end == std::string::npos ? text.size() : end + 2;
    }
    return lines;
}

bool Has(const Strings& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

} // namespace

TEST(Trace, AnUnattendedInstallNamesEveryCallWithItsArguments) {
    // The files copied, the values written, the shortcuts saved, a call the machine failed;
    // not the code page's character tests, nor the trace's own writing. It ends with the
    // run's status (a file not installed: 7) and the count of failed calls.
    sweep::World world;
    sweep::BaseMachine(world);
    world.machine.AddFolder(kLogs);
    const std::string readme = std::string(sweep::kInstall) + "\\readme.txt";
    world.machine.FailCalls("CopyFileTo", std::string(sweep::kInstall) + "\\agreement.txt");
    const sweep::RunEnd end = world.RunProgram(SetupProgram(), {"-install", "-s", "-log", kTrace});
    EXPECT_EQ(end.status, 7) << end.Describe();

    const Strings lines = Lines(world.machine, kTrace);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "trace of " + SetupProgram());
    EXPECT_EQ(lines.back(), "end of run: status 7, 1 failed call");
    const std::string group =
        "C:\\Documents and Settings\\All Users\\Start Menu\\Programs\\Pictorva 6";
    for (const std::string& line :
         {"CopyFileTo(\"C:\\Package\\readme.txt\", \"" + readme + "\")",
          "CopyFileTo(\"C:\\Package\\Filters\\Blur.pvf\", \"" + std::string(sweep::kInstall) +
              "\\Filters\\Blur.pvf\")",
          std::string("SetValue(\"Path\")"), std::string("SetValue(\"DisplayVersion\")"),
          "ShellLink::Save(\"" + group + "\\Pictorva 6.lnk\")",
          "ShellLink::Save(\"" + group + "\\Uninstall Pictorva 6.lnk\")"})
        EXPECT_TRUE(Has(lines, line)) << line;
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("agreement.txt\") fails") != std::string::npos;
    }));
    for (const std::string& line : lines) {
        EXPECT_EQ(line.find("IsLeadByte("), std::string::npos) << line;
        EXPECT_EQ(line.find(kTrace), std::string::npos) << line;
    }
}

TEST(Trace, TheRunIsTheSameWithOrWithoutItsTrace) {
    // A traced install ends on exactly the machine an untraced one does but for the trace
    // file; so does one whose trace cannot be opened or written. Without "-log" nothing of a
    // trace is written.
    const auto prepare = [](sweep::World& world) {
        sweep::BaseMachine(world);
        world.machine.AddFolder(kLogs);
        world.machine.AddFile(std::string(kLogs) + "\\held.txt", "");
        world.machine.Find(std::string(kLogs) + "\\held.txt")->hold = sim::Hold::Exclusive;
    };
    const auto finalPicture = [&](const Strings& arguments,
                                  const std::function<void(sim::Machine&)>& shape) {
        sweep::World world;
        prepare(world);
        shape(world.machine);
        const sim::Snapshot before = sim::Snapshot::Of(world.machine);
        const sweep::RunEnd end = world.RunProgram(SetupProgram(), arguments);
        EXPECT_TRUE(end.EndedWell()) << end.Describe();
        sim::Snapshot picture = sim::Snapshot::Of(world.machine);
        if (arguments.size() == 2) {
            // Untraced, the run changes nothing beyond the product's own places.
            for (const sim::Change& change :
                 sweep::ProductFootprint(world).Outside(sim::Compare(before, picture)))
                ADD_FAILURE() << "untraced: " << change.Describe();
        }
        picture.files.erase(world.machine.Lower(kTrace));
        return picture;
    };
    const sim::Snapshot untraced = finalPicture({"-install", "-s"}, [](sim::Machine&) {});

    const struct {
        const char* name;
        Strings arguments;
        std::function<void(sim::Machine&)> shape;
    } kCases[] = {
        {"traced", {"-install", "-s", "-log", kTrace}, [](sim::Machine&) {}},
        {"-log first", {"-log", kTrace, "-install", "-s"}, [](sim::Machine&) {}},
        {"into a folder that is not there",
         {"-install", "-s", "-log", "C:\\No folder\\trace.txt"},
         [](sim::Machine&) {}},
        {"into a file held open",
         {"-install", "-s", "-log", "C:\\Logs\\held.txt"},
         [](sim::Machine&) {}},
        {"every write of the trace failing",
         {"-install", "-s", "-log", kTrace},
         [](sim::Machine& machine) { machine.FailCalls("StreamFile::Write", kTrace); }},
    };
    for (const auto& c : kCases) {
        const std::vector<sim::Change> changes =
            sim::Compare(untraced, finalPicture(c.arguments, c.shape));
        for (const sim::Change& change : changes)
            ADD_FAILURE() << c.name << ": " << change.Describe();
    }
}

TEST(Trace, TheUninstallersCopyContinuesTheSameFile) {
    // The uninstaller passes "-log" and the file on to its temporary copy, which writes on
    // in the same file as a process of its own.
    sweep::World world;
    sweep::BaseMachine(world);
    world.machine.AddFolder(kLogs);
    ASSERT_TRUE(world.RunProgram(SetupProgram(), {"-install", "-s"}).EndedWell());

    const sweep::RunEnd handOver = world.RunProgram(sweep::kUninstaller, {"-s", "-log", kTrace});
    EXPECT_TRUE(handOver.replaced) << handOver.Describe();
    ASSERT_FALSE(world.machine.runs.started.empty());
    const std::string commandLine = world.machine.runs.started.back().commandLine;
    const std::string passedOn = " -s -log \"C:\\Logs\\setup trace.txt\"";
    EXPECT_EQ(commandLine.compare(commandLine.size() - passedOn.size(), passedOn.size(), passedOn),
              0)
        << commandLine;
    const sweep::RunEnd copy = world.RunOverlaidProgram();
    EXPECT_TRUE(copy.EndedWell()) << copy.Describe();

    std::vector<std::string> processes;
    const Strings lines = Lines(world.machine, kTrace, &processes);
    const auto copyStart = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.rfind("trace of C:\\Windows\\Temp\\uni", 0) == 0;
    });
    ASSERT_NE(copyStart, lines.end());
    EXPECT_EQ(lines[0], std::string("trace of ") + sweep::kUninstaller);
    const std::size_t copyAt = static_cast<std::size_t>(copyStart - lines.begin());
    EXPECT_NE(processes[copyAt], processes[0]);
    const auto deletesUninstaller = std::find(
        lines.begin(), lines.end(), std::string("RemoveFile(\"") + sweep::kUninstaller + "\")");
    ASSERT_NE(deletesUninstaller, lines.end());
    EXPECT_EQ(processes[static_cast<std::size_t>(deletesUninstaller - lines.begin())],
              processes[copyAt]);
    // The uninstaller's trace ends as it hands over, with the status it ends with; the
    // copy's end is the run's.
    EXPECT_EQ(lines[copyAt - 1], "end of run: status 0, 0 failed calls");
    EXPECT_EQ(processes[copyAt - 1], processes[0]);
    EXPECT_EQ(lines.back(), "end of run: status 0, 0 failed calls");
    EXPECT_EQ(processes.back(), processes[copyAt]);
}
