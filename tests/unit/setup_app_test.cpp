// The program from its command line: the run it chooses, what it asks, the running copies it
// ends, and where it hands over.
#include "tests/unit/engine_fixture.h"

#include <functional>

#include "common/folder_names.h"
#include "common/maker.h"
#include "common/work_lock.h"
#include "contract/registry.h"
#include "platform/kernel_objects.h"
#include "platform/message_box.h"
#include "platform/sim/processes.h"
#include "platform/sim/program_image.h"
#include "platform/sim/snapshot.h"
#include "platform/sim/ui_model.h"
#include "simrun/package.h"
#include "simrun/program_run.h"

namespace {

constexpr std::uint32_t kCloseMessage = 0x0010;

struct Outcome {
    int initResult = -1; // -1: the program ended itself
    int exitStatus = -1;
    bool endedItself = false;
    bool replaced = false;    // the exec overlay ended it
    bool wizardShown = false; // reached the wizard, for which no user acts here
};

// Runs the program as a process on the machine; onceListed acts right after the setup has
// joined the list.
Outcome RunOn(sim::Machine& machine, const std::string& program, std::vector<std::string> arguments,
              const std::function<void()>& onceListed = nullptr) {
    const simrun::RunEnd end = simrun::RunProgram(
        machine, {program, std::move(arguments), machine.currentDirectory, onceListed});
    Outcome outcome;
    switch (end.kind) {
    case simrun::RunEnd::Kind::Returned:
        outcome.initResult = end.initResult;
        outcome.exitStatus = end.status;
        break;
    case simrun::RunEnd::Kind::Exited:
        outcome.endedItself = true;
        outcome.exitStatus = end.status;
        outcome.replaced = end.replaced;
        break;
    case simrun::RunEnd::Kind::UserLeft:
        outcome.wizardShown = true;
        break;
    default:
        ADD_FAILURE() << program << ": " << end.Describe();
    }
    return outcome;
}

class SetupProgram : public EngineTest {
  protected:
    sim::ProcessTable& processes = machine.Processes();
    std::vector<std::uint32_t> copyIds;

    SetupProgram() {
        machine.AddFile(Src("Pictrv6.exe"), sim::ProgramImage(6, 20, 0, 0));
        machine.AddFile(Src("readme.txt"), "read me");
        WriteManifest({"File Copy: Pictrv6.exe", "File Copy: readme.txt"});
        machine.AddFile(machine.programPath, simrun::SetupProgramImage());
    }

    // A running copy of the product, with its main window unless told otherwise, joined to
    // the list.
    void StartProductCopy(bool withWindow = true) {
        copyIds.push_back(simrun::StartProductCopy(machine, withWindow));
    }

    // The copies still running leave the list and end, as at their normal end.
    void EndCopies() {
        for (std::uint32_t id : copyIds) {
            if (processes.IsRunning(id))
                processes.Exit(id);
        }
        copyIds.clear();
    }

    Outcome Run(std::vector<std::string> arguments,
                const std::function<void()>& onceListed = nullptr) {
        return RunOn(machine, machine.programPath, std::move(arguments), onceListed);
    }

    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const auto& box : machine.system.messageBoxes)
            texts.push_back(box.text);
        return texts;
    }
    void Answer(std::initializer_list<int> answers) {
        for (int answer : answers)
            machine.system.messageBoxAnswers.push_back(answer);
    }
    // Whether the copy's main window was asked to close as the setup asks it.
    bool CloseAsked(std::uint32_t id) const {
        for (const auto& post : processes.PostsReceivedBy(id)) {
            if (post.message == kCloseMessage && post.wParam == 1001 && post.lParam == 0)
                return true;
        }
        return false;
    }
};

// A package of two files in C:\\Source, beside its setup.exe, on a machine of its own.
void PlaceSmallPackage(sim::Machine& machine) {
    machine.AddFile("C:\\Source\\setup.exe", simrun::SetupProgramImage());
    machine.AddFile("C:\\Source\\Pictrv6.exe", sim::ProgramImage(6, 20, 0, 0));
    machine.AddFile("C:\\Source\\readme.txt", "read me");
    machine.AddFile("C:\\Source\\PictrvUnInst.log",
                    "File Copy: Pictrv6.exe\r\nFile Copy: readme.txt\r\n");
}

const char kConfirmUninstall[] =
    "This will completely uninstall Pictorva 6.\nDo you want to continue?";

} // namespace

TEST_F(SetupProgram, UninstallerAsksFirstAndStopsOnNo) {
    machine.programPath = "C:\\Program Files\\Pictorva 6\\PictrvUnInst.exe";
    machine.AddFile(machine.programPath, "uninstaller");
    RecordInstallation("C:\\Program Files\\Pictorva 6");
    Answer({platform::kIdNo});
    const Outcome outcome = Run({});
    EXPECT_EQ(outcome.initResult, 0);
    EXPECT_EQ(outcome.exitStatus, 2);
    ASSERT_EQ(machine.system.messageBoxes.size(), 1u);
    EXPECT_EQ(machine.system.messageBoxes[0].text, kConfirmUninstall);
    EXPECT_EQ(machine.system.messageBoxes[0].caption, "Pictorva Setup");
    EXPECT_EQ(machine.system.messageBoxes[0].type, 0x134u);
    EXPECT_TRUE(machine.runs.started.empty());
}

TEST_F(SetupProgram, ConfirmedUninstallEndsTheCopiesWithoutAskingAndHandsOver) {
    machine.programPath = "C:\\Program Files\\Pictorva 6\\PictrvUnInst.exe";
    machine.AddFile(machine.programPath, "uninstaller");
    RecordInstallation("C:\\Program Files\\Pictorva 6");
    StartProductCopy();
    StartProductCopy();
    Answer({platform::kIdYes});
    const Outcome outcome = Run({});
    EXPECT_TRUE(outcome.replaced);
    EXPECT_EQ(Texts(), std::vector<std::string>{kConfirmUninstall});
    EXPECT_EQ(machine.runs.terminated, copyIds);
    for (std::uint32_t id : copyIds)
        EXPECT_TRUE(CloseAsked(id)) << id;
    EXPECT_EQ(machine.runs.millisecondsWaited, 20u);
    ASSERT_EQ(machine.runs.started.size(), 1u);
    EXPECT_EQ(machine.runs.started[0].commandLine,
              "C:\\Windows\\Temp\\uni1A2B.tmp -delself \"C:\\Program Files\\Pictorva "
              "6\\PictrvUnInst.exe\"");
}

TEST_F(SetupProgram, ModeComesFromTheFirstArgumentOrTheProgramsName) {
    const struct {
        const char* program;
        std::vector<std::string> arguments;
        bool install;
    } kCases[] = {
        {"C:\\Source\\setup.exe", {}, true},
        {"C:\\Source\\MySetup.EXE", {}, true},
        {"C:\\Setup.exe files\\run.exe", {}, true},
        {"C:\\Source\\PictrvUnInst.exe", {"-INSTALL"}, true},
        {"C:\\Source\\PictrvUnInst.exe", {}, false},
        {"C:\\Source\\PictrvUnInst.exe", {"-delself"}, false},
        // "-delself" is compared case-sensitively: this is no self-removal run.
        {"C:\\Source\\PictrvUnInst.exe", {"-DELSELF", "C:\\Apps\\P6\\PictrvUnInst.exe"}, false},
        {"C:\\Source\\PictrvUnInst.exe", {"x", "-install"}, false},
        // The trace's "-log" and its file are read first and taken out: what follows them is
        // first, and the file is never a switch; "-LOG" is no trace switch.
        {"C:\\Source\\PictrvUnInst.exe", {"-log", "C:\\trace.txt", "-install"}, true},
        {"C:\\Source\\PictrvUnInst.exe", {"-log", "-install"}, false},
        {"C:\\Source\\PictrvUnInst.exe", {"-LOG", "C:\\trace.txt", "-install"}, false},
    };
    for (const auto& c : kCases) {
        sim::Machine fresh;
        fresh.AddFile(c.program, simrun::SetupProgramImage());
        // An install log beside it, so that the uninstaller has an installation to ask about.
        fresh.AddFile(common::DriveAndFolder(c.program) + "PictrvUnInst.log",
                      "File Copy: Pictrv6.exe\r\n\r\nMade Dir: C:\\Menu\\Pictorva 6\r\n");
        fresh.system.messageBoxAnswers.push_back(platform::kIdNo);
        RunOn(fresh, c.program, c.arguments);
        // Uninstall mode asks its confirmation first; install mode here stops as damaged.
        ASSERT_FALSE(fresh.system.messageBoxes.empty()) << c.program;
        EXPECT_EQ(fresh.system.messageBoxes[0].text == kConfirmUninstall, !c.install)
            << c.program << " " << (c.arguments.empty() ? "" : c.arguments[0]);
    }
}

TEST_F(SetupProgram, RunningCopiesQuestionInInstallMode) {
    const struct {
        int copies;
        std::vector<std::string> arguments;
        const char* question; // nullptr: not asked
        bool wizard;          // not asked: the wizard follows, else the unattended install
    } kCases[] = {
        {1, {}, "1 instance of Pictorva is currently opened.", false},
        {2, {}, "2 instances of Pictorva are currently opened.", false},
        {1, {"-s"}, "1 instance of Pictorva is currently opened.", false},
        // "/s" spares the question but, unlike "-s", does not make the run unattended. (Before
        // the first installation below, whose version the wizard would ask about first.)
        {1, {"-install", "/S"}, nullptr, true},
        {1, {"-install", "-s"}, nullptr, false},
        {1, {"-x", "-S"}, nullptr, false},
        {0, {"-s"}, nullptr, false},
    };
    for (const auto& c : kCases) {
        machine.system.messageBoxes.clear();
        machine.system.messageBoxAnswers.clear();
        machine.runs.terminated.clear();
        EndCopies();
        for (int i = 0; i < c.copies; ++i)
            StartProductCopy();
        Answer({platform::kIdNo});
        const Outcome outcome = Run(c.arguments);
        std::string label = std::to_string(c.copies);
        for (const auto& a : c.arguments)
            label += " " + a;
        if (c.question == nullptr) {
            for (const auto& text : Texts())
                EXPECT_EQ(text.find("currently opened"), std::string::npos) << label;
            EXPECT_EQ(machine.runs.terminated, copyIds) << label;
            EXPECT_EQ(outcome.wizardShown, c.wizard) << label;
            if (!c.wizard) {
                EXPECT_EQ(outcome.initResult, 0) << label;
            }
            continue;
        }
        ASSERT_EQ(machine.system.messageBoxes.size(), 2u) << label;
        EXPECT_EQ(machine.system.messageBoxes[0].text.rfind(c.question, 0), 0u) << label;
        EXPECT_EQ(machine.system.messageBoxes[0].type, 0x34u) << label;
        EXPECT_EQ(machine.system.messageBoxes[1].text.rfind("Setup of Pictorva aborted.", 0), 0u);
        EXPECT_EQ(machine.system.messageBoxes[1].type, 0x40u);
        EXPECT_EQ(outcome.initResult, 1) << label;
        EXPECT_EQ(outcome.exitStatus, 2) << label;
        EXPECT_TRUE(machine.runs.terminated.empty()) << label;
    }
}

TEST_F(SetupProgram, UnattendedNewInstallation) {
    const Outcome outcome = Run({"-install", "-s", "-nodeskico"});
    EXPECT_EQ(outcome.initResult, 0);
    EXPECT_EQ(outcome.exitStatus, 0);
    EXPECT_TRUE(machine.system.messageBoxes.empty());
    EXPECT_TRUE(machine.IsFile("C:\\Program Files\\Pictorva 6\\Pictrv6.exe"));
    EXPECT_EQ(common::theSetupState.allUsers, 1); // an unattended new installation is for all users
    EXPECT_EQ(machine.GetRegString(platform::kLocalMachine, "SOFTWARE\\Quillmark\\Pictorva 6",
                                   "AllUsers"),
              "B");
    EXPECT_TRUE(machine.IsFile(std::string(kCommonPrograms) + "\\Pictorva 6\\Pictorva 6.lnk"));
    EXPECT_FALSE(machine.IsFile("C:\\Users\\Public\\Desktop\\Pictorva 6.lnk"));
    EXPECT_TRUE(machine.runs.opened.empty()); // no web page unattended
    EXPECT_EQ(machine.currentDirectory, "C:\\Program Files\\Pictorva 6");
}

TEST_F(SetupProgram, CurrentUserMakesAnUnattendedNewInstallationThatUsersOwn) {
    // The current user's group and desktop, and "A" stored; the switch in any letter case.
    const Outcome outcome = Run({"-install", "-s", "-CurrentUser"});
    EXPECT_EQ(outcome.exitStatus, 0);
    EXPECT_EQ(machine.GetRegString(platform::kLocalMachine, "SOFTWARE\\Quillmark\\Pictorva 6",
                                   "AllUsers"),
              "A");
    EXPECT_TRUE(machine.IsFile(std::string(kUserPrograms) + "\\Pictorva 6\\Pictorva 6.lnk"));
    EXPECT_TRUE(machine.IsFile("C:\\Users\\Ann\\Desktop\\Pictorva 6.lnk"));
    EXPECT_FALSE(machine.IsFolder(std::string(kCommonPrograms) + "\\Pictorva 6"));
}

TEST_F(SetupProgram, APackageFileNotInstalledEndsWithStatusSeven) {
    // Missing from the package, or not to be written: status 7; the rest is installed. In a
    // folder where nothing can be made, nothing is, and nothing names an installation.
    struct Case {
        const char* name;
        std::function<void(sim::Machine&)> shape;
        bool productInPlace;
    };
    const Case cases[] = {
        {"missing from the package",
         [](sim::Machine& m) { m.Find("C:\\Source")->children.erase("readme.txt"); }, true},
        {"a folder in its place",
         [](sim::Machine& m) { m.AddFolder("C:\\Program Files\\Pictorva 6\\readme.txt"); }, true},
        {"a manifest line that cannot be read",
         [](sim::Machine& m) {
             m.FailCalls("StreamFile::GetLine", "C:\\Source\\PictrvUnInst.log", 1);
         },
         true},
        {"the install folder unchangeable",
         [](sim::Machine& m) {
             m.AddFolder("C:\\Program Files\\Pictorva 6").writers = sim::Writers::Nobody;
         },
         false},
    };
    for (const Case& c : cases) {
        sim::Machine fresh;
        PlaceSmallPackage(fresh);
        c.shape(fresh);
        const Outcome outcome = RunOn(fresh, "C:\\Source\\setup.exe", {"-install", "-s"});
        EXPECT_EQ(outcome.initResult, 0) << c.name;
        EXPECT_EQ(outcome.exitStatus, 7) << c.name;
        EXPECT_EQ(fresh.IsFile("C:\\Program Files\\Pictorva 6\\Pictrv6.exe"), c.productInPlace)
            << c.name;
        EXPECT_EQ(fresh.FindKey(platform::kLocalMachine, "SOFTWARE\\Quillmark\\Pictorva 6") !=
                      nullptr,
                  c.productInPlace)
            << c.name;
    }
}

TEST_F(SetupProgram, AUserWithoutAdministratorRightsGetsNoAllUsersShortcutsAndIsToldSo) {
    // Unattended and new, the installation is for all users, whose Programs folder and desktop
    // such a user may read but not change: the files are installed (status 0), and each
    // shortcut not made is FAILED in the trace and listed in the result. With -currentuser the
    // group and shortcuts are the user's own.
    struct Case {
        std::vector<std::string> arguments;
        bool currentUser;
    };
    const Case cases[] = {
        {{"-install", "-s", "-log", "C:\\Logs\\trace.txt", "-result", "C:\\Logs\\result.json"},
         false},
        {{"-install", "-s", "-currentuser", "-log", "C:\\Logs\\trace.txt", "-result",
          "C:\\Logs\\result.json"},
         true},
    };
    for (const Case& c : cases) {
        sim::Machine fresh;
        simrun::WindowsPreset windows = Windows();
        windows.administrator = false;
        simrun::ShapeWindows(fresh, windows);
        // The administrator made the install folder the users' own; the logs' folder is theirs.
        fresh.AddFolder("C:\\Program Files\\Pictorva 6").writers = sim::Writers::Everyone;
        fresh.AddFolder("C:\\Logs");
        PlaceSmallPackage(fresh);
        const Outcome outcome = RunOn(fresh, "C:\\Source\\setup.exe", c.arguments);
        EXPECT_EQ(outcome.exitStatus, 0) << c.currentUser;
        EXPECT_TRUE(fresh.IsFile("C:\\Program Files\\Pictorva 6\\Pictrv6.exe"));
        // Nothing machine-wide is his to write.
        EXPECT_EQ(fresh.FindKey(platform::kLocalMachine, "SOFTWARE\\Quillmark\\Pictorva 6"),
                  nullptr);

        const std::string group =
            std::string(c.currentUser ? kUserPrograms : kCommonPrograms) + "\\Pictorva 6";
        const std::string desktop =
            c.currentUser ? "C:\\Users\\Ann\\Desktop" : "C:\\Users\\Public\\Desktop";
        // The shortcuts to the two files this package has.
        const std::vector<std::string> shortcuts = {group + "\\Pictorva 6.lnk",
                                                    group + "\\Read about Pictorva 6.lnk",
                                                    desktop + "\\Pictorva 6.lnk"};
        const std::string trace = fresh.FileText("C:\\Logs\\trace.txt");
        const std::string result = fresh.FileText("C:\\Logs\\result.json");
        for (const auto& shortcut : shortcuts) {
            EXPECT_EQ(fresh.IsFile(shortcut), c.currentUser) << shortcut;
            EXPECT_EQ(trace.find("shortcut not made, FAILED: " + shortcut) != std::string::npos,
                      !c.currentUser)
                << shortcut;
        }
        EXPECT_EQ(fresh.IsFolder(group), c.currentUser);
        EXPECT_EQ(trace.find("program group not made, FAILED: " + group + "\r\n") !=
                      std::string::npos,
                  !c.currentUser)
            << trace;
        std::string listed = "  \"shortcutsNotMade\": []";
        if (!c.currentUser) {
            listed = "  \"shortcutsNotMade\": [";
            for (std::size_t i = 0; i < shortcuts.size(); ++i) {
                std::string escaped;
                for (char ch : shortcuts[i])
                    escaped += ch == '\\' ? std::string("\\\\") : std::string(1, ch);
                listed += std::string(i == 0 ? "\n" : ",\n") + "    \"" + escaped + "\"";
            }
            listed += "\n  ]";
        }
        EXPECT_NE(result.find(listed + ",\n"), std::string::npos) << result;
        EXPECT_NE(result.find("\"allUsers\": " + std::string(c.currentUser ? "false" : "true")),
                  std::string::npos)
            << result;
    }
}

TEST_F(SetupProgram, TheResultFileTellsHowTheRunEnded) {
    // One JSON object, whole, however the run ends: installed, in part, refused as damaged.
    // Its file is never read as a switch, wherever it stands. (These machines name no
    // all-users Programs folder: the installation is the current user's.)
    machine.AddFolder("C:\\Logs");
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::function<void(sim::Machine&)> shape;
        std::string json;
    };
    const std::string installed = R"(  "installed": [
    "C:\\Program Files\\Pictorva 6\\Pictrv6.exe",
    "C:\\Program Files\\Pictorva 6\\readme.txt",
    "C:\\Program Files\\Pictorva 6\\PictrvUnInst.log"
  ],
)";
    const Case cases[] = {
        {"installed",
         {"-install", "-s", "-result", "C:\\Logs\\result.json"},
         [](sim::Machine&) {},
         R"({
  "run": "install",
  "status": 0,
  "version": "6.20.00",
  "folder": "C:\\Program Files\\Pictorva 6",
  "allUsers": false,
  "restartNeeded": false,
)" + installed +
             R"(  "staged": [],
  "failed": [],
  "shortcutsNotMade": [],
  "messages": []
}
)"},
        {"in part, the file given first",
         {"-result", "C:\\Logs\\result.json", "-install", "-s"},
         [](sim::Machine& m) { m.AddFolder("C:\\Program Files\\Pictorva 6\\readme.txt"); },
         R"({
  "run": "install",
  "status": 7,
  "version": "6.20.00",
  "folder": "C:\\Program Files\\Pictorva 6",
  "allUsers": false,
  "restartNeeded": false,
  "installed": [
    "C:\\Program Files\\Pictorva 6\\Pictrv6.exe",
    "C:\\Program Files\\Pictorva 6\\PictrvUnInst.log"
  ],
  "staged": [],
  "failed": [
    "C:\\Program Files\\Pictorva 6\\readme.txt"
  ],
  "shortcutsNotMade": [],
  "messages": []
}
)"},
        {"damaged",
         {"-install", "-s", "-result", "C:\\Logs\\result.json"},
         [](sim::Machine& m) { m.Find("C:\\Source")->children.erase("pictrvuninst.log"); },
         R"({
  "run": "install",
  "status": 1,
  "version": "6.20.00",
  "folder": "C:\\Program Files\\Pictorva 6",
  "allUsers": false,
  "restartNeeded": false,
  "installed": [],
  "staged": [],
  "failed": [],
  "shortcutsNotMade": [],
  "messages": [
    {"text": "This setup files are damaged, installation aborted.\n\nPlease download the product again from http://www.quillmark.example and re-try the setup.", "answer": "OK"}
  ]
}
)"},
    };
    for (const Case& c : cases) {
        sim::Machine fresh;
        fresh.AddFolder("C:\\Logs");
        PlaceSmallPackage(fresh);
        c.shape(fresh);
        RunOn(fresh, "C:\\Source\\setup.exe", c.arguments);
        EXPECT_EQ(fresh.FileText("C:\\Logs\\result.json"), c.json) << c.name;
        // Nothing but the result is left beside it.
        EXPECT_EQ(fresh.List("C:\\Logs"), std::vector<std::string>{"result.json"}) << c.name;
    }

    // A file named like a switch is still the result's: the desktop shortcut is made.
    machine.currentDirectory = "C:\\Logs";
    Run({"-install", "-s", "-result", "-nodeskico"});
    EXPECT_TRUE(machine.IsFile("C:\\Logs\\-nodeskico"));
    EXPECT_TRUE(machine.IsFile("C:\\Users\\Public\\Desktop\\Pictorva 6.lnk"));
}

TEST_F(SetupProgram, TheUninstallsResultIsWrittenByItsCopyWhenDone) {
    // The uninstaller passes the file on and ends before anything is removed; its copy writes
    // the result at its end, with what the installation was and the box it showed.
    ASSERT_EQ(Run({"-install", "-s"}).exitStatus, 0);
    machine.AddFolder("C:\\Logs");
    machine.programPath = "C:\\Program Files\\Pictorva 6\\PictrvUnInst.exe";
    machine.AddFile(machine.programPath, simrun::SetupProgramImage());
    machine.currentDirectory = "C:\\Logs";
    Answer({platform::kIdYes});
    const Outcome handOver = Run({"-result", "result.json"});
    EXPECT_TRUE(handOver.replaced);
    EXPECT_FALSE(machine.IsFile("C:\\Logs\\result.json"));
    ASSERT_EQ(machine.runs.started.size(), 1u);
    EXPECT_NE(machine.runs.started[0].commandLine.find(" -result C:\\Logs\\result.json"),
              std::string::npos)
        << machine.runs.started[0].commandLine;

    const simrun::RunEnd copy = simrun::RunOverlaidProgram(machine);
    EXPECT_EQ(copy.status, 0) << copy.Describe();
    EXPECT_EQ(machine.FileText("C:\\Logs\\result.json"), R"({
  "run": "uninstall",
  "status": 0,
  "version": "",
  "folder": "C:\\Program Files\\Pictorva 6",
  "allUsers": true,
  "restartNeeded": false,
  "installed": [],
  "staged": [],
  "failed": [],
  "shortcutsNotMade": [],
  "messages": [
    {"text": "Pictorva 6 has been completely uninstalled from this computer.", "answer": "OK"}
  ]
}
)");
}

TEST_F(SetupProgram, DamagedSetupStopsWithStatusOneEvenUnattended) {
    for (const char* missing : {"Pictrv6.exe", "PictrvUnInst.log"}) {
        sim::Machine fresh;
        fresh.AddFile("C:\\Source\\setup.exe", simrun::SetupProgramImage());
        fresh.AddFile("C:\\Source\\Pictrv6.exe", sim::ProgramImage(6, 20, 0, 0));
        fresh.AddFile("C:\\Source\\PictrvUnInst.log", "File Copy: Pictrv6.exe\r\n");
        fresh.Find("C:\\Source")->children.erase(fresh.Lower(missing));
        const Outcome outcome = RunOn(fresh, "C:\\Source\\setup.exe", {"-install", "-s"});
        EXPECT_TRUE(outcome.endedItself) << missing << ": the program must end itself";
        EXPECT_EQ(outcome.exitStatus, 1) << missing;
        ASSERT_EQ(fresh.system.messageBoxes.size(), 1u) << missing;
        EXPECT_EQ(fresh.system.messageBoxes[0].type, 0x10u);
        EXPECT_EQ(fresh.system.messageBoxes[0].text,
                  std::string("This setup files are damaged, installation aborted.\n\nPlease "
                              "download the product again from ") +
                      common::kMakerHomePage + " and re-try the setup.");
        EXPECT_EQ(fresh.runs.opened, std::vector<std::string>{common::kMakerHomePage});
    }
}

TEST_F(SetupProgram, VersionQuestionsOverAnEarlierInstallation) {
    const struct {
        std::uint16_t installed[4];
        std::uint16_t ours[4];
        const char* question; // nullptr: an upgrade without a question
    } kCases[] = {
        {{6, 10, 0, 5}, {6, 20, 0, 0}, nullptr},
        // The recorded folder no longer holds Pictrv6.exe: the installed version reads as
        // 0.0.0.0, older than any, and the setup upgrades that folder without a question.
        {{0, 0, 0, 0}, {6, 20, 0, 0}, nullptr},
        {{6, 20, 0, 0},
         {6, 20, 0, 0},
         "Pictorva ver. 6.20.00.00 is already installed on this machine.\n\nWould you like to run "
         "this setup again to select different options or repair the files?"},
        {{6, 20, 0, 0},
         {6, 10, 0, 5},
         "Pictorva v. 6.20.00.00 is already installed on this machine. You are trying to install "
         "an older version 6.10.00.05 .\n\nDo you still want to continue?"},
    };
    for (const auto& c : kCases) {
        sim::Machine fresh;
        fresh.AddFile("C:\\Source\\setup.exe", simrun::SetupProgramImage());
        fresh.AddFile("C:\\Source\\Pictrv6.exe",
                      sim::ProgramImage(c.ours[0], c.ours[1], c.ours[2], c.ours[3]));
        fresh.AddFile("C:\\Source\\PictrvUnInst.log", "File Copy: Pictrv6.exe\r\n");
        fresh.AddFolder("C:\\Apps\\P6");
        if (c.installed[0] != 0)
            fresh.AddFile(
                "C:\\Apps\\P6\\Pictrv6.exe",
                sim::ProgramImage(c.installed[0], c.installed[1], c.installed[2], c.installed[3]));
        fresh.SetRegString(platform::kLocalMachine, "SOFTWARE\\Quillmark\\Pictorva 6", "Path",
                           "C:\\Apps\\P6");
        fresh.system.messageBoxAnswers.push_back(platform::kIdNo);
        if (c.question == nullptr) {
            for (int page = 0; page < 6; ++page)
                sim::Ui().Press(1); // the upgrade runs through the wizard to Finish
        }
        const int result = RunOn(fresh, "C:\\Source\\setup.exe", {}).initResult;
        if (c.question == nullptr) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(common::theSetupState.newInstall, 0);
            EXPECT_EQ(common::theSetupState.upgradeInstall, 1);
            EXPECT_TRUE(fresh.system.messageBoxes.empty());
            EXPECT_EQ(fresh.runs.opened, std::vector<std::string>{common::kMakerInstalledPage});
            EXPECT_EQ(fresh.FileText("C:\\Apps\\P6\\Pictrv6.exe"),
                      fresh.FileText("C:\\Source\\Pictrv6.exe"));
            continue;
        }
        ASSERT_FALSE(fresh.system.messageBoxes.empty());
        EXPECT_EQ(fresh.system.messageBoxes[0].text, c.question);
        EXPECT_EQ(fresh.system.messageBoxes[0].type, 0x24u);
        EXPECT_EQ(result, 1);
        EXPECT_EQ(common::theSetupState.upgradeInstall, 0);
    }
}

TEST_F(SetupProgram, SelfRemovalRunTakesTheDelselfPathCaseSensitively) {
    machine.AddFile("C:\\Apps\\P6\\PictrvUnInst.exe", "uninstaller");
    RecordInstallation("C:\\Apps\\P6", {"File Copy: PictrvUnInst.exe"});
    machine.programPath = "C:\\Windows\\Temp\\uni1.tmp";
    machine.AddFile(machine.programPath, "copy");
    const Outcome outcome = Run({"-delself", "C:\\Apps\\P6\\PictrvUnInst.exe", "-s"});
    EXPECT_TRUE(outcome.endedItself);
    EXPECT_FALSE(outcome.replaced);
    EXPECT_EQ(outcome.exitStatus, 0);
    EXPECT_FALSE(machine.IsFolder("C:\\Apps\\P6"));
    EXPECT_TRUE(machine.system.messageBoxes.empty());
}

TEST_F(SetupProgram, InteractiveNewInstallationOpensTheInstallScriptPage) {
    machine.AddFile(Src("HomePage.url"),
                    "[InternetShortcut]\r\nURL=http://www.quillmark.example/p6?from=cd\r\n");
    WriteManifest({"File Copy: Pictrv6.exe", "File Copy: readme.txt", "File Copy: HomePage.url"});
    for (int page = 0; page < 6; ++page)
        sim::Ui().Press(1); // Next through every page, the installation, then Finish
    const Outcome outcome = Run({});
    EXPECT_EQ(outcome.initResult, 0);
    EXPECT_EQ(outcome.exitStatus, 0);
    EXPECT_TRUE(machine.IsFile("C:\\Program Files\\Pictorva 6\\Pictrv6.exe"));
    EXPECT_EQ(machine.runs.opened,
              std::vector<std::string>{std::string(common::kMakerInstallScriptPage) + "?from=cd"});
    EXPECT_TRUE(machine.runs.started.empty()); // "Run Pictorva" was left unchecked
}

TEST_F(SetupProgram, SameVersionAnsweredYesRunsTheWizardAndOpensNoPage) {
    machine.AddFile("C:\\Apps\\P6\\Pictrv6.exe", sim::ProgramImage(6, 20, 0, 0));
    machine.SetRegString(platform::kLocalMachine, "SOFTWARE\\Quillmark\\Pictorva 6", "Path",
                         "C:\\Apps\\P6");
    machine.SetRegString(platform::kLocalMachine, "SOFTWARE\\Quillmark\\Pictorva 6", "AllUsers",
                         "B");
    Answer({platform::kIdYes});
    for (int page = 0; page < 6; ++page)
        sim::Ui().Press(1);
    const Outcome outcome = Run({"-allusers"});
    EXPECT_EQ(outcome.initResult, 0);
    ASSERT_FALSE(machine.system.messageBoxes.empty());
    EXPECT_EQ(machine.system.messageBoxes[0].text.rfind("Pictorva ver. 6.20.00.00 is already", 0),
              0u);
    EXPECT_EQ(common::theSetupState.upgradeInstall, 0);
    EXPECT_EQ(common::theSetupState.allUsers, 1); // the earlier installation's stored choice
    EXPECT_TRUE(machine.IsFile("C:\\Apps\\P6\\readme.txt"));
    EXPECT_TRUE(machine.runs.opened.empty());
    EXPECT_EQ(machine.currentDirectory, "C:\\Apps\\P6");
}

TEST_F(SetupProgram, EachProcessStartsComForItsBrowserAndItsShortcuts) {
    // Two interactive installations on one machine, each a process of its own that browses
    // for a folder and makes shortcuts: each starts COM once for either, whatever the
    // process before it did.
    for (int process = 1; process <= 2; ++process) {
        for (const char* key : {contract::kProductKey, contract::kAppPathsKey}) {
            if (auto node = machine.FindKey(platform::kLocalMachine, key))
                node->deleted = true; // a new installation each time
        }
        sim::UiModel& ui = sim::Ui();
        ui.browserChoices.push_back(sim::BrowserChoice{{}, std::nullopt, false, false});
        ui.Press(1);    // welcome
        ui.Press(1);    // agreement
        ui.Press(1005); // Browse..., closed with Cancel
        for (int page = 0; page < 4; ++page)
            ui.Press(1); // folder, group, ready (the installation), Finish
        const Outcome outcome = Run({});
        EXPECT_EQ(outcome.exitStatus, 0) << process;
        EXPECT_EQ(machine.system.comInitializeCalls, 2 * process) << process;
    }
}

TEST_F(SetupProgram, CancelledWizardEndsWithoutTheAfterInstallationSteps) {
    Answer({platform::kIdYes}); // "Do you really want to cancel Pictorva setup?"
    sim::Ui().Press(2);
    const Outcome outcome = Run({"-runafter"});
    EXPECT_EQ(outcome.initResult, 1);
    EXPECT_EQ(outcome.exitStatus, 2);
    EXPECT_FALSE(machine.IsFolder("C:\\Program Files\\Pictorva 6"));
    EXPECT_TRUE(machine.runs.opened.empty());
    EXPECT_TRUE(machine.runs.started.empty());
    EXPECT_EQ(machine.currentDirectory, "C:\\");
}

TEST_F(SetupProgram, OnlyListedProcessesThatRunTheProductAreCountedAndEnded) {
    // The list reads A, the setup, B, N, T, C and C again. N runs another program and T is an
    // uninstaller's temporary copy, each listed with a window titled as the product's: neither
    // is counted, asked or ended. A, which this user may not end, is asked and stays; B has no
    // main window and is ended all the same; C is ended once. The question counts three.
    StartProductCopy();
    machine.runs.unterminable.insert(copyIds[0]);
    std::uint32_t other = 0, temporaryCopy = 0;
    Answer({platform::kIdYes});
    const Outcome outcome = Run({"-s"}, [&] {
        StartProductCopy(false);
        other = simrun::StartProductCopy(machine, true, "C:\\Windows\\notepad.exe");
        temporaryCopy = simrun::StartProductCopy(machine, true, "C:\\Windows\\Temp\\uni1.tmp");
        StartProductCopy();
        sim::ProcessTable::As as(processes, copyIds.back());
        processes.Keep(copyIds.back(), std::make_unique<instances::COXInstanceManager>());
    });
    const std::uint32_t a = copyIds[0], b = copyIds[1], c = copyIds[2];
    ASSERT_FALSE(machine.system.messageBoxes.empty());
    EXPECT_EQ(machine.system.messageBoxes[0].text.rfind("3 instances of Pictorva", 0), 0u);
    EXPECT_EQ(machine.runs.terminated, (std::vector<std::uint32_t>{b, c}));
    EXPECT_TRUE(CloseAsked(a));
    EXPECT_TRUE(CloseAsked(c));
    EXPECT_TRUE(processes.IsRunning(a));
    for (std::uint32_t untouched : {other, temporaryCopy}) {
        EXPECT_FALSE(CloseAsked(untouched)) << untouched;
        EXPECT_TRUE(processes.IsRunning(untouched)) << untouched;
    }
    EXPECT_EQ(outcome.initResult, 0);
    EXPECT_TRUE(machine.IsFile("C:\\Program Files\\Pictorva 6\\Pictrv6.exe"));
}

TEST_F(SetupProgram, OverAnEarlierInstallationItsStoredTypeOverridesAllUsers) {
    // Only a stored "B", exactly, means all users; "-allusers" and "-currentuser" change
    // nothing.
    machine.AddFile("C:\\Apps\\P6\\Pictrv6.exe", sim::ProgramImage(6, 10, 0, 5));
    machine.SetRegString(platform::kLocalMachine, "SOFTWARE\\Quillmark\\Pictorva 6", "Path",
                         "C:\\Apps\\P6");
    const struct {
        const char* stored; // nullptr: no value
        int allUsers;
    } kCases[] = {{"B", 1}, {"A", 0}, {"b", 0}, {nullptr, 0}};
    for (const auto& c : kCases) {
        const std::string label = c.stored ? c.stored : "none";
        if (c.stored)
            machine.SetRegString(platform::kLocalMachine, "SOFTWARE\\Quillmark\\Pictorva 6",
                                 "AllUsers", c.stored);
        else
            machine.FindKey(platform::kLocalMachine, "SOFTWARE\\Quillmark\\Pictorva 6")
                ->values.erase("allusers");
        for (const char* choice : {"-allusers", "-currentuser"}) {
            const Outcome outcome = Run({"-s", choice});
            EXPECT_EQ(outcome.initResult, 0) << label;
            EXPECT_EQ(common::theSetupState.newInstall, 0) << label;
            EXPECT_EQ(common::theSetupState.allUsers, c.allUsers) << label << choice;
            EXPECT_EQ(machine.GetRegString(platform::kLocalMachine,
                                           "SOFTWARE\\Quillmark\\Pictorva 6", "AllUsers"),
                      c.allUsers ? "B" : "A")
                << label << choice;
        }
    }
}

TEST_F(SetupProgram, InstdirElsewhereOverAnEarlierInstallationLooksThere) {
    // The earlier installation's folder gives way to the one named: its product's version is
    // compared and its log gives the group, and the run stays one over an earlier installation.
    const std::string otherPrograms = std::string(kUserPrograms) + "\\Tools\\Other";
    machine.AddFile("C:\\Apps\\P6\\Pictrv6.exe", sim::ProgramImage(6, 10, 0, 5));
    machine.AddFile("C:\\Apps\\P6\\PictrvUnInst.log", "Shell Link: " + std::string(kUserPrograms) +
                                                          "\\Apps Group\\Pictorva 6.lnk\r\n");
    machine.AddFile("C:\\Other\\Pictrv6.exe", sim::ProgramImage(6, 20, 0, 0));
    machine.AddFile("C:\\Other\\PictrvUnInst.log",
                    "Shell Link: " + otherPrograms + "\\Pictorva 6.lnk\r\n");
    machine.SetRegString(platform::kLocalMachine, "SOFTWARE\\Quillmark\\Pictorva 6", "Path",
                         "C:\\Apps\\P6");
    machine.SetRegString(platform::kLocalMachine, "SOFTWARE\\Quillmark\\Pictorva 6", "AllUsers",
                         "A");
    Answer({platform::kIdYes});
    for (int page = 0; page < 6; ++page)
        sim::Ui().Press(1);
    const Outcome outcome = Run({"-instdir", "C:\\Other"});
    EXPECT_EQ(outcome.initResult, 0);
    ASSERT_FALSE(machine.system.messageBoxes.empty());
    EXPECT_EQ(machine.system.messageBoxes[0].text.rfind("Pictorva ver. 6.20.00.00 is already", 0),
              0u);
    EXPECT_EQ(common::theSetupState.newInstall, 0);
    EXPECT_EQ(common::theSetupState.installDir, "C:\\Other");
    EXPECT_EQ(common::theSetupState.groupName, "Tools\\Other");
    EXPECT_TRUE(machine.IsFile(otherPrograms + "\\Pictorva 6.lnk"));
    EXPECT_EQ(machine.FileText("C:\\Other\\readme.txt"), "read me");
    EXPECT_EQ(machine.FileText("C:\\Apps\\P6\\Pictrv6.exe"), sim::ProgramImage(6, 10, 0, 5));
}

// ---- One setup, uninstaller or temporary copy at work at a time.

namespace {

const char kInstalled[] = "C:\\Program Files\\Pictorva 6";
const char kInstalledUninstaller[] = "C:\\Program Files\\Pictorva 6\\PictrvUnInst.exe";

class OneAtATime : public SetupProgram {
  protected:
    // An unattended installation from the package, with the uninstaller in its folder.
    void Install() {
        const Outcome outcome = RunOn(machine, Src("setup.exe"), {"-install", "-s"});
        ASSERT_EQ(outcome.exitStatus, 0);
        machine.AddFile(kInstalledUninstaller, simrun::SetupProgramImage());
    }

    // Another process that holds the work, as a run at work does; it ends with End.
    std::uint32_t HoldTheWork() {
        const std::uint32_t holder = processes.Start();
        sim::ProcessTable::As as(processes, holder);
        const platform::KernelHandle work = platform::CreateNamedMutex(common::kWorkMutexName);
        EXPECT_NE(platform::WaitForObject(work, 0), platform::kWaitTimeout);
        return holder;
    }

    std::vector<std::string> ChangesSince(const sim::Snapshot& before) const {
        std::vector<std::string> changes;
        for (const sim::Change& change : sim::Compare(before, sim::Snapshot::Of(machine)))
            changes.push_back(change.Describe());
        return changes;
    }
};

} // namespace

TEST_F(OneAtATime, ARunThatFindsTheWorkTakenForTenMinutesEndsWithFiveHavingChangedNothing) {
    // Each kind of run, silent or not, waits the whole bound without a word; once the holder
    // has died (its mutex abandoned), the same run goes to its end.
    Install();
    const struct {
        const char* label;
        std::string program;
        std::vector<std::string> arguments;
        bool wizard;
        bool installs;
    } kCases[] = {
        {"setup", Src("setup.exe"), {"-install", "-s"}, false, true},
        {"wizard", Src("setup.exe"), {}, true, true},
        {"uninstaller", kInstalledUninstaller, {"-s"}, false, false},
        {"temporary copy",
         "C:\\Windows\\Temp\\uni1.tmp",
         {"-delself", kInstalledUninstaller, "-s"},
         false,
         false},
    };
    machine.AddFile("C:\\Windows\\Temp\\uni1.tmp", simrun::SetupProgramImage());
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        const std::uint32_t holder = HoldTheWork();
        machine.runs = sim::ProgramRuns();
        machine.system.messageBoxes.clear();
        const sim::Snapshot before = sim::Snapshot::Of(machine);
        const Outcome outcome = RunOn(machine, c.program, c.arguments);
        EXPECT_EQ(outcome.exitStatus, 5);
        EXPECT_GE(machine.runs.millisecondsWaited, 600000u);
        EXPECT_LT(machine.runs.millisecondsWaited, 601000u);
        EXPECT_EQ(Texts(), std::vector<std::string>{});
        EXPECT_TRUE(machine.runs.started.empty());
        EXPECT_EQ(ChangesSince(before), std::vector<std::string>{});

        processes.End(holder);
        const Outcome again = RunOn(machine, c.program, c.arguments);
        if (c.wizard) {
            EXPECT_TRUE(again.wizardShown);
            continue;
        }
        EXPECT_EQ(again.exitStatus, 0);
        if (again.replaced) {
            EXPECT_TRUE(simrun::RunOverlaidProgram(machine).EndedWell());
        }
        EXPECT_EQ(machine.IsFolder(kInstalled), c.installs);
        Install();
    }
}

TEST_F(OneAtATime, NoRunSlipsInBetweenTheUninstallerAndItsTemporaryCopy) {
    // "Uninstall, then install" as one job: the uninstaller has ended, its copy not yet begun.
    // A setup started in between does not take the work; the copy does, and the setup after
    // it installs.
    Install();
    const Outcome uninstaller = RunOn(machine, kInstalledUninstaller, {"-s"});
    ASSERT_TRUE(uninstaller.replaced);
    const sim::Snapshot gap = sim::Snapshot::Of(machine);
    EXPECT_EQ(RunOn(machine, Src("setup.exe"), {"-install", "-s"}).exitStatus, 5);
    EXPECT_EQ(ChangesSince(gap), std::vector<std::string>{});

    const simrun::RunEnd copy = simrun::RunOverlaidProgram(machine);
    EXPECT_TRUE(copy.EndedWell()) << copy.Describe();
    EXPECT_FALSE(machine.IsFolder(kInstalled));

    EXPECT_EQ(RunOn(machine, Src("setup.exe"), {"-install", "-s"}).exitStatus, 0);
    EXPECT_TRUE(machine.IsFile(std::string(kInstalled) + "\\Pictrv6.exe"));
}

TEST_F(OneAtATime, ATemporaryCopyThatDiesBeforeItsWorkHoldsNobodyBack) {
    Install();
    ASSERT_TRUE(RunOn(machine, kInstalledUninstaller, {"-s"}).replaced);
    processes.End(machine.runs.started.back().processId);
    machine.runs.millisecondsWaited = 0;
    EXPECT_EQ(RunOn(machine, Src("setup.exe"), {"-install", "-s"}).exitStatus, 0);
    EXPECT_EQ(machine.runs.millisecondsWaited, 0u);
}

TEST_F(OneAtATime, WaitReturnsWithTheTemporaryCopysStatusOnceItHasEnded) {
    // The uninstaller still runs while its copy works: its file is moved aside and goes at
    // the next start of Windows, and the folder goes now.
    Install();
    const Outcome outcome = RunOn(machine, kInstalledUninstaller, {"-s", "-wait"});
    EXPECT_FALSE(outcome.replaced);
    EXPECT_EQ(outcome.exitStatus, 0);
    ASSERT_EQ(machine.runs.started.size(), 1u);
    EXPECT_EQ(machine.runs.started[0].commandLine, "C:\\Windows\\Temp\\uni1A2B.tmp -delself \"" +
                                                       std::string(kInstalledUninstaller) +
                                                       "\" -s -wait");
    EXPECT_FALSE(machine.IsFolder(kInstalled));
    EXPECT_FALSE(machine.KeyExists(platform::kLocalMachine, "SOFTWARE\\Quillmark"));
    EXPECT_EQ(machine.runs.millisecondsWaited, 0u); // no wait for an uninstaller that stays
    EXPECT_EQ(PendingOperations(),
              (std::vector<std::string>{"\\??\\C:\\Windows\\Temp\\uni1A2B.tmp", "",
                                        "\\??\\C:\\Windows\\Temp\\uni1A2C.tmp", ""}));
    EXPECT_EQ(machine.FileText("C:\\Windows\\Temp\\uni1A2C.tmp"), simrun::SetupProgramImage());
}

TEST_F(OneAtATime, WaitingUninstallerEndsWithItsCopysRefusal) {
    // The registry's record is changed to another folder between the uninstaller's check and
    // its copy's: the copy refuses, and the waiting uninstaller says so with its status.
    Install();
    int status = -1;
    machine.runs.runToItsEnd = [&](const sim::StartedProcess& started) {
        machine.SetRegString(platform::kLocalMachine, "SOFTWARE\\Quillmark\\Pictorva 6", "Path",
                             "C:\\Windows");
        std::vector<std::string> arguments = simrun::SplitCommandLine(started.commandLine);
        arguments.erase(arguments.begin());
        status = simrun::RunProgram(machine, {started.program, arguments, started.currentFolder,
                                              nullptr, started.processId})
                     .status;
        return std::optional<std::uint32_t>(status);
    };
    EXPECT_EQ(RunOn(machine, kInstalledUninstaller, {"-s", "-wait"}).exitStatus, 6);
    EXPECT_EQ(status, 6);
    EXPECT_TRUE(machine.IsFile(std::string(kInstalled) + "\\Pictrv6.exe"));
    EXPECT_TRUE(machine.IsFile(kInstalledUninstaller));
}

// ---- The uninstall removes only an installation.

TEST_F(OneAtATime, UninstallOfAFolderThatIsNoInstallationIsRefusedWithSixChangingNothing) {
    // The installation lies in kInstalled, recorded in the registry. Every start that is not
    // the setup's is the uninstaller, a renamed setup in its package too.
    Install();
    machine.AddFile(Src("pictorva-6.20.exe"), simrun::SetupProgramImage());
    machine.AddFile("C:\\Old\\PictrvUnInst.exe", simrun::SetupProgramImage());
    machine.AddFile("C:\\Old\\PictrvUnInst.log",
                    machine.FileText(std::string(kInstalled) + "\\PictrvUnInst.log"));
    machine.AddFile("C:\\Windows\\Temp\\uni9.tmp", simrun::SetupProgramImage());
    const struct {
        const char* label;
        std::string program;
        std::vector<std::string> arguments;
        const char* folderNamed; // in the box; nullptr: silent, no box
    } kCases[] = {
        {"renamed setup in its package", Src("pictorva-6.20.exe"), {"-s"}, nullptr},
        {"renamed setup, asked", Src("pictorva-6.20.exe"), {}, "C:\\Source\\"},
        {"an install log elsewhere than the recorded folder",
         "C:\\Old\\PictrvUnInst.exe",
         {"-s"},
         nullptr},
        {"temporary copy started by hand on the package",
         "C:\\Windows\\Temp\\uni9.tmp",
         {"-delself", Src("pictorva-6.20.exe")},
         "C:\\Source\\"},
        {"temporary copy with -wait",
         "C:\\Windows\\Temp\\uni9.tmp",
         {"-delself", Src("pictorva-6.20.exe"), "-s", "-wait"},
         nullptr},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        machine.system.messageBoxes.clear();
        machine.system.messageBoxAnswers.clear();
        Answer({platform::kIdOk});
        const sim::Snapshot before = sim::Snapshot::Of(machine);
        const Outcome outcome = RunOn(machine, c.program, c.arguments);
        EXPECT_EQ(outcome.exitStatus, 6);
        EXPECT_EQ(ChangesSince(before), std::vector<std::string>{});
        EXPECT_TRUE(machine.runs.started.empty());
        if (c.folderNamed == nullptr) {
            EXPECT_EQ(Texts(), std::vector<std::string>{});
        } else {
            EXPECT_EQ(Texts(), std::vector<std::string>{
                                   std::string(c.folderNamed) +
                                   " is not the folder of an installation of Pictorva 6. "
                                   "Nothing has been uninstalled."});
        }
    }
}

TEST_F(OneAtATime, AnInstallationIsKnownByWhatItsFolderIsOrByItsInstallLog) {
    // The registry's record in another spelling names the same folder; with the record gone,
    // the install log's own lines tell the installation apart from a package.
    const struct {
        const char* label;
        const char* recorded;
    } kCases[] = {
        {"recorded in another spelling", "c:\\PROGRA~1\\pictorva 6\\"},
        {"record gone", ""},
        {"recorded folder gone", "C:\\Program Files\\Pictorva 5"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        Install();
        machine.SetRegString(platform::kLocalMachine, "SOFTWARE\\Quillmark\\Pictorva 6", "Path",
                             c.recorded);
        const Outcome outcome = RunOn(machine, kInstalledUninstaller, {"-s"});
        ASSERT_TRUE(outcome.replaced);
        EXPECT_TRUE(simrun::RunOverlaidProgram(machine).EndedWell());
        EXPECT_FALSE(machine.IsFolder(kInstalled));
    }
}

TEST_F(SetupProgram, AListWhoseMutexIsKeptDelaysTheSetupOnlyByItsBound) {
    // Another process keeps the list's mutex: the setup waits once, then installs as if no
    // copy were listed, leaving the running copy alone.
    StartProductCopy();
    const std::uint32_t withholder = processes.Start();
    {
        sim::ProcessTable::As as(processes, withholder);
        const platform::KernelHandle mutex = platform::CreateNamedMutex(
            std::string(instances::COXInstanceManager::kListMutexPrefix) +
            instances::COXInstanceManager::kInstanceName);
        ASSERT_EQ(platform::WaitForObject(mutex, 0), platform::kWaitObject0);
    }
    const Outcome outcome = Run({"-s"});
    EXPECT_EQ(outcome.exitStatus, 0);
    EXPECT_EQ(Texts(), std::vector<std::string>{});
    EXPECT_TRUE(machine.runs.terminated.empty());
    EXPECT_EQ(machine.runs.millisecondsWaited, instances::COXInstanceManager::kListWait);
    EXPECT_TRUE(machine.IsFile("C:\\Program Files\\Pictorva 6\\Pictrv6.exe"));
}
