// The program from its command line: the run it chooses, what it asks, the running copies it
// ends, where it hands over, how it ends, and that one run at a time is at work.
#include "tests/unit/engine_fixture.h"
#include "tests/unit/program_fixture.h"

#include <functional>

#include "common/folder_names.h"
#include "common/maker.h"
#include "common/work_lock.h"
#include "contract/package_files.h"
#include "contract/registry.h"
#include "platform/kernel_objects.h"
#include "platform/message_box.h"
#include "platform/sim/processes.h"
#include "platform/sim/program_image.h"
#include "platform/sim/snapshot.h"
#include "platform/sim/ui_model.h"
#include "simrun/package.h"
#include "simrun/program_run.h"
#include "ui/wnd.h"

namespace {

const char kConfirmUninstall[] =
    "This will completely uninstall Pictorva 6.\nDo you want to continue?";

// Ann's machine with the small package in the source folder, from which setup.exe runs.
class SetupApp : public EngineTest {
  protected:
    // Where a new installation goes on these machines, and its uninstaller.
    static constexpr char kInstalled[] = "C:\\Program Files\\Pictorva 6";
    static constexpr char kInstalledUninstaller[] =
        "C:\\Program Files\\Pictorva 6\\PictrvUnInst.exe";
    // Where the earlier installations that the tests place lie, when not in kInstalled.
    static constexpr char kEarlier[] = "C:\\Apps\\P6";

    sim::ProcessTable& processes = machine.Processes();
    std::vector<std::uint32_t> copyIds;

    SetupApp() { PlaceSmallPackage(machine); }

    static std::string Installed(const std::string& name) {
        return std::string(kInstalled) + "\\" + name;
    }

    // An installation as the install leaves it in folder, recorded there: its uninstaller
    // (whose bytes the uninstall does not read) and its install log of one manifest line.
    static EarlierInstallation WithUninstaller(const std::string& folder,
                                               const std::string& manifestLine) {
        return EarlierInstallation(folder)
            .File(contract::kUninstallerName, "uninstaller")
            .InstallLog({manifestLine}, std::string(kUserPrograms) + "\\Pictorva 6");
    }

    // An installation made by the program itself, unattended from the package, with the
    // uninstaller in its folder that a real package would have put there.
    void Install() {
        const Outcome outcome = RunOn(machine, Src("setup.exe"), {"-install", "-s"});
        ASSERT_EQ(outcome.exitStatus, 0);
        machine.AddFile(kInstalledUninstaller, simrun::SetupProgramImage());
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

    // Another process that holds the work, as a run at work does; it ends with End.
    std::uint32_t HoldTheWork() {
        const std::uint32_t holder = processes.Start();
        sim::ProcessTable::As as(processes, holder);
        const platform::KernelHandle work = platform::CreateNamedMutex(common::kWorkMutexName);
        EXPECT_NE(platform::WaitForObject(work, 0), platform::kWaitTimeout);
        return holder;
    }

    // The program of machine.programPath run with these arguments.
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
            if (post.message == platform::kWmClose && post.wParam == 1001 && post.lParam == 0)
                return true;
        }
        return false;
    }

    std::vector<std::string> ChangesSince(const sim::Snapshot& before) const {
        std::vector<std::string> changes;
        for (const sim::Change& change : sim::Compare(before, sim::Snapshot::Of(machine)))
            changes.push_back(change.Describe());
        return changes;
    }
};

} // namespace

// ---- Which run it is, and what the uninstaller asks before it hands over.

TEST_F(SetupApp, TheRunIsChosenByTheFirstArgumentOrTheProgramsName) {
    // Install with "-install" first or "setup.exe" anywhere in the program's path; else uninstall.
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
        SCOPED_TRACE(std::string(c.program) + " " + (c.arguments.empty() ? "" : c.arguments[0]));
        sim::Machine fresh;
        fresh.AddFile(c.program, simrun::SetupProgramImage());
        // An install log beside it, so that the uninstaller has an installation to ask about.
        EarlierInstallation(common::DriveAndFolder(c.program))
            .InstallLog({"File Copy: Pictrv6.exe"}, "C:\\Menu\\Pictorva 6")
            .Unrecorded()
            .PlaceOn(fresh);
        fresh.system.messageBoxAnswers.push_back(platform::kIdNo);
        RunOn(fresh, c.program, c.arguments);
        // Uninstall mode asks its confirmation first; install mode here stops as damaged.
        ASSERT_FALSE(fresh.system.messageBoxes.empty());
        EXPECT_EQ(fresh.system.messageBoxes[0].text == kConfirmUninstall, !c.install);
    }
}

TEST_F(SetupApp, AnUninstallAnsweredNoEndsWithTwoHavingStartedNothing) {
    // The uninstaller asks first, No its default; No ends the run with 2 before any hand-over.
    WithUninstaller(kInstalled, "File Copy: Pictrv6.exe").PlaceOn(machine);
    machine.programPath = kInstalledUninstaller;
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

TEST_F(SetupApp, AConfirmedUninstallEndsTheCopiesWithoutAskingAndHandsOver) {
    // Confirmed, the copies are asked to close and ended unasked, and a temporary copy takes over.
    WithUninstaller(kInstalled, "File Copy: Pictrv6.exe").PlaceOn(machine);
    machine.programPath = kInstalledUninstaller;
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

TEST_F(SetupApp, ADelselfRunUninstallsTheFolderOfTheUninstallerItIsGiven) {
    // The temporary copy uninstalls the folder of the uninstaller after -delself and ends with 0.
    WithUninstaller(kEarlier, "File Copy: PictrvUnInst.exe").PlaceOn(machine);
    machine.programPath = "C:\\Windows\\Temp\\uni1.tmp";
    machine.AddFile(machine.programPath, "copy");
    const Outcome outcome = Run({"-delself", "C:\\Apps\\P6\\PictrvUnInst.exe", "-s"});
    EXPECT_TRUE(outcome.endedItself);
    EXPECT_FALSE(outcome.replaced);
    EXPECT_EQ(outcome.exitStatus, 0);
    EXPECT_FALSE(machine.IsFolder(kEarlier));
    EXPECT_TRUE(machine.system.messageBoxes.empty());
}

// ---- Running copies of the product.

TEST_F(SetupApp, ASetupAsksBeforeEndingRunningCopiesUnlessALaterArgumentSilencesIt) {
    // Running copies are asked about unless "-s" or "/s" follows the first argument; No ends it.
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
        std::string label = std::to_string(c.copies);
        for (const auto& a : c.arguments)
            label += " " + a;
        SCOPED_TRACE(label);
        machine.system.messageBoxes.clear();
        machine.system.messageBoxAnswers.clear();
        machine.runs.terminated.clear();
        EndCopies();
        for (int i = 0; i < c.copies; ++i)
            StartProductCopy();
        Answer({platform::kIdNo});
        const Outcome outcome = Run(c.arguments);
        if (c.question == nullptr) {
            for (const auto& text : Texts())
                EXPECT_EQ(text.find("currently opened"), std::string::npos);
            EXPECT_EQ(machine.runs.terminated, copyIds);
            EXPECT_EQ(outcome.wizardShown, c.wizard);
            if (!c.wizard) {
                EXPECT_EQ(outcome.initResult, 0);
            }
            continue;
        }
        // Asked and answered No: "Setup of Pictorva aborted.", status 2, the copies left alone.
        ASSERT_EQ(machine.system.messageBoxes.size(), 2u);
        EXPECT_EQ(machine.system.messageBoxes[0].text.rfind(c.question, 0), 0u);
        EXPECT_EQ(machine.system.messageBoxes[0].type, 0x34u);
        EXPECT_EQ(machine.system.messageBoxes[1].text.rfind("Setup of Pictorva aborted.", 0), 0u);
        EXPECT_EQ(machine.system.messageBoxes[1].type, 0x40u);
        EXPECT_EQ(outcome.initResult, 1);
        EXPECT_EQ(outcome.exitStatus, 2);
        EXPECT_TRUE(machine.runs.terminated.empty());
    }
}

TEST_F(SetupApp, OnlyListedProcessesThatRunTheProductAreCountedAndEnded) {
    // Only listed processes that run Pictrv6.exe are counted, asked to close and ended, each once.
    //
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
    EXPECT_TRUE(machine.IsFile(Installed("Pictrv6.exe")));
}

TEST_F(SetupApp, AListWhoseMutexIsKeptDelaysTheSetupOnlyByItsBound) {
    // The setup waits once for a list's mutex that another process keeps, then installs as if no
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
    EXPECT_TRUE(machine.IsFile(Installed("Pictrv6.exe")));
}

// ---- A new installation.

TEST_F(SetupApp, AnUnattendedNewInstallationIsForAllUsersUnlessTheCurrentUserIsAsked) {
    // Unattended and new: for all users ("B"), or with "-currentuser" in any case the user's ("A").
    //
    // Either way no box is shown and no web page opened; -nodeskico spares the desktop shortcut.
    const struct {
        std::vector<std::string> arguments;
        bool allUsers;
        bool desktopShortcut;
    } kCases[] = {
        {{"-install", "-s", "-nodeskico"}, true, false},
        {{"-install", "-s", "-CurrentUser"}, false, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.arguments.back());
        const std::string programs = c.allUsers ? kCommonPrograms : kUserPrograms;
        const std::string otherPrograms = c.allUsers ? kUserPrograms : kCommonPrograms;
        const std::string desktop =
            c.allUsers ? "C:\\Users\\Public\\Desktop" : "C:\\Users\\Ann\\Desktop";
        sim::Machine fresh;
        simrun::ShapeWindows(fresh, Windows());
        PlaceSmallPackage(fresh);
        const Outcome outcome = RunOn(fresh, Src("setup.exe"), c.arguments);
        EXPECT_EQ(outcome.initResult, 0);
        EXPECT_EQ(outcome.exitStatus, 0);
        EXPECT_TRUE(fresh.system.messageBoxes.empty());
        EXPECT_TRUE(fresh.IsFile(Installed("Pictrv6.exe")));
        EXPECT_EQ(common::theSetupState.allUsers, c.allUsers ? 1 : 0);
        EXPECT_EQ(fresh.GetRegString(platform::kLocalMachine, contract::kProductKey,
                                     contract::kAllUsersValue),
                  c.allUsers ? "B" : "A");
        EXPECT_TRUE(fresh.IsFile(programs + "\\Pictorva 6\\Pictorva 6.lnk"));
        EXPECT_FALSE(fresh.IsFolder(otherPrograms + "\\Pictorva 6"));
        EXPECT_EQ(fresh.IsFile(desktop + "\\Pictorva 6.lnk"), c.desktopShortcut);
        EXPECT_TRUE(fresh.runs.opened.empty()); // no web page unattended
        EXPECT_EQ(fresh.currentDirectory, kInstalled);
    }
}

TEST_F(SetupApp, AnInteractiveNewInstallationOpensTheInstallScriptPage) {
    // After Finish the page opened carries HomePage.url's query; the product is not started.
    machine.AddFile(Src("HomePage.url"),
                    "[InternetShortcut]\r\nURL=http://www.quillmark.example/p6?from=cd\r\n");
    WriteManifest({"File Copy: Pictrv6.exe", "File Copy: readme.txt", "File Copy: HomePage.url"});
    WalkTheWizardToFinish(sim::Ui());
    const Outcome outcome = Run({});
    EXPECT_EQ(outcome.initResult, 0);
    EXPECT_EQ(outcome.exitStatus, 0);
    EXPECT_TRUE(machine.IsFile(Installed("Pictrv6.exe")));
    EXPECT_EQ(machine.runs.opened,
              std::vector<std::string>{std::string(common::kMakerInstallScriptPage) + "?from=cd"});
    EXPECT_TRUE(machine.runs.started.empty()); // "Run Pictorva" was left unchecked
}

TEST_F(SetupApp, ACancelledWizardEndsWithoutTheAfterInstallationSteps) {
    // Cancelled: status 2, nothing installed, opened or started, the current folder left as it was.
    Answer({platform::kIdYes}); // "Do you really want to cancel Pictorva setup?"
    sim::Ui().Press(IDCANCEL);
    const Outcome outcome = Run({"-runafter"});
    EXPECT_EQ(outcome.initResult, 1);
    EXPECT_EQ(outcome.exitStatus, 2);
    EXPECT_FALSE(machine.IsFolder(kInstalled));
    EXPECT_TRUE(machine.runs.opened.empty());
    EXPECT_TRUE(machine.runs.started.empty());
    EXPECT_EQ(machine.currentDirectory, "C:\\");
}

TEST_F(SetupApp, EachProcessStartsComForItsBrowserAndItsShortcuts) {
    // Each setup process starts COM once for its browser and once for its shortcuts, whatever the
    // process before it did: two interactive installations on one machine, each browsing.
    for (int process = 1; process <= 2; ++process) {
        SCOPED_TRACE(process);
        for (const char* key : {contract::kProductKey, contract::kAppPathsKey}) {
            if (auto node = machine.FindKey(platform::kLocalMachine, key))
                node->deleted = true; // a new installation each time
        }
        WalkTheWizardToFinish(sim::Ui(), AtTheFolderPage::BrowseAndCancel);
        const Outcome outcome = Run({});
        EXPECT_EQ(outcome.exitStatus, 0);
        EXPECT_EQ(machine.system.comInitializeCalls, 2 * process);
    }
}

// ---- How an installation ends: in part, without rights, damaged, and the result file.

TEST_F(SetupApp, APackageFileNotInstalledEndsWithStatusSeven) {
    // A package file missing or not to be written ends the run with 7, the rest installed.
    //
    // In a folder where nothing can be made, nothing is, and nothing names an installation.
    struct Case {
        const char* name;
        std::function<void(sim::Machine&)> shape;
        bool productInPlace;
    };
    const Case cases[] = {
        {"missing from the package",
         [](sim::Machine& m) { m.Find("C:\\Source")->children.erase("readme.txt"); }, true},
        {"a folder in its place", [](sim::Machine& m) { m.AddFolder(Installed("readme.txt")); },
         true},
        {"a manifest line that cannot be read",
         [](sim::Machine& m) {
             m.FailCalls("StreamFile::GetLine", "C:\\Source\\PictrvUnInst.log", 1);
         },
         true},
        {"the install folder unchangeable",
         [](sim::Machine& m) { m.AddFolder(kInstalled).writers = sim::Writers::Nobody; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::Machine fresh;
        PlaceSmallPackage(fresh);
        c.shape(fresh);
        const Outcome outcome = RunOn(fresh, Src("setup.exe"), {"-install", "-s"});
        EXPECT_EQ(outcome.initResult, 0);
        EXPECT_EQ(outcome.exitStatus, 7);
        EXPECT_EQ(fresh.IsFile(Installed("Pictrv6.exe")), c.productInPlace);
        EXPECT_EQ(fresh.FindKey(platform::kLocalMachine, contract::kProductKey) != nullptr,
                  c.productInPlace);
    }
}

TEST_F(SetupApp, AUserWithoutAdministratorRightsGetsNoAllUsersShortcutsAndIsToldSo) {
    // A user without rights gets his files (0) but no all-users shortcuts, each FAILED and listed.
    //
    // Unattended and new, the installation is for all users, whose Programs folder and desktop
    // such a user may read but not change: each shortcut not made is FAILED in the trace and
    // listed in the result. With -currentuser the group and shortcuts are the user's own.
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
        SCOPED_TRACE(c.currentUser ? "-currentuser" : "for all users");
        sim::Machine fresh;
        simrun::WindowsPreset windows = Windows();
        windows.administrator = false;
        simrun::ShapeWindows(fresh, windows);
        // The administrator made the install folder the users' own; the logs' folder is theirs.
        fresh.AddFolder(kInstalled).writers = sim::Writers::Everyone;
        fresh.AddFolder("C:\\Logs");
        PlaceSmallPackage(fresh);
        const Outcome outcome = RunOn(fresh, Src("setup.exe"), c.arguments);
        EXPECT_EQ(outcome.exitStatus, 0);
        EXPECT_TRUE(fresh.IsFile(Installed("Pictrv6.exe")));
        // Nothing machine-wide is his to write.
        EXPECT_EQ(fresh.FindKey(platform::kLocalMachine, contract::kProductKey), nullptr);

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

TEST_F(SetupApp, ADamagedPackageStopsWithStatusOneEvenUnattended) {
    // Without Pictrv6.exe or its manifest: a box, the maker's home page, and an end with status 1.
    for (const char* missing : {"Pictrv6.exe", "PictrvUnInst.log"}) {
        SCOPED_TRACE(missing);
        simrun::Package package = SmallPackage();
        package.files.erase(missing);
        sim::Machine fresh;
        PlaceSmallPackage(fresh, package);
        const Outcome outcome = RunOn(fresh, Src("setup.exe"), {"-install", "-s"});
        EXPECT_TRUE(outcome.endedItself) << "the program must end itself";
        EXPECT_EQ(outcome.exitStatus, 1);
        ASSERT_EQ(fresh.system.messageBoxes.size(), 1u);
        EXPECT_EQ(fresh.system.messageBoxes[0].type, 0x10u);
        EXPECT_EQ(fresh.system.messageBoxes[0].text,
                  std::string("This setup files are damaged, installation aborted.\n\nPlease "
                              "download the product again from ") +
                      common::kMakerHomePage + " and re-try the setup.");
        EXPECT_EQ(fresh.runs.opened, std::vector<std::string>{common::kMakerHomePage});
    }
}

TEST_F(SetupApp, TheResultFileTellsHowTheRunEnded) {
    // One JSON object, whole, however the run ends: installed, in part, refused as damaged.
    //
    // Its file may come before the other switches. (These machines name no all-users Programs
    // folder: the installation is the current user's.)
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
         [](sim::Machine& m) { m.AddFolder(Installed("readme.txt")); },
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
        SCOPED_TRACE(c.name);
        sim::Machine fresh;
        fresh.AddFolder("C:\\Logs");
        PlaceSmallPackage(fresh);
        c.shape(fresh);
        RunOn(fresh, Src("setup.exe"), c.arguments);
        EXPECT_EQ(fresh.FileText("C:\\Logs\\result.json"), c.json);
        // Nothing but the result is left beside it.
        EXPECT_EQ(fresh.List("C:\\Logs"), std::vector<std::string>{"result.json"});
    }
}

TEST_F(SetupApp, AResultFileNamedLikeASwitchIsStillTheResults) {
    // The argument after -result is its file, never a switch: "-nodeskico" there spares nothing.
    machine.AddFolder("C:\\Logs");
    machine.currentDirectory = "C:\\Logs";
    Run({"-install", "-s", "-result", "-nodeskico"});
    EXPECT_TRUE(machine.IsFile("C:\\Logs\\-nodeskico"));
    EXPECT_TRUE(machine.IsFile("C:\\Users\\Public\\Desktop\\Pictorva 6.lnk"));
}

TEST_F(SetupApp, TheUninstallsResultIsWrittenByItsCopyWhenDone) {
    // The uninstaller passes the result's file on; its copy writes the result when it is done.
    //
    // The uninstaller ends before anything is removed; the copy's result tells what the
    // installation was and the box it showed.
    Install();
    machine.AddFolder("C:\\Logs");
    machine.programPath = kInstalledUninstaller;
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

// ---- Over an earlier installation.

TEST_F(SetupApp, AnUpgradeOverAnOlderVersionRunsTheWizardWithoutAQuestion) {
    // An older installed version is upgraded in its folder through the wizard, without a question.
    const struct {
        const char* label;
        EarlierInstallation earlier;
    } kCases[] = {
        {"6.10.00.05 installed", EarlierInstallation(kEarlier).Product(6, 10, 0, 5)},
        // The recorded folder no longer holds Pictrv6.exe: the installed version reads as
        // 0.0.0.0, older than any, and the setup upgrades that folder without a question.
        {"the recorded folder without Pictrv6.exe", EarlierInstallation(kEarlier)},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        sim::Machine fresh;
        PlaceSmallPackage(fresh);
        c.earlier.PlaceOn(fresh);
        fresh.system.messageBoxAnswers.push_back(platform::kIdNo);
        WalkTheWizardToFinish(sim::Ui());
        const int result = RunOn(fresh, Src("setup.exe"), {}).initResult;
        EXPECT_EQ(result, 0);
        EXPECT_EQ(common::theSetupState.newInstall, 0);
        EXPECT_EQ(common::theSetupState.upgradeInstall, 1);
        EXPECT_TRUE(fresh.system.messageBoxes.empty());
        EXPECT_EQ(fresh.runs.opened, std::vector<std::string>{common::kMakerInstalledPage});
        EXPECT_EQ(fresh.FileText("C:\\Apps\\P6\\Pictrv6.exe"), fresh.FileText(Src("Pictrv6.exe")));
    }
}

TEST_F(SetupApp, AnInstallationOverTheSameOrANewerVersionAsksFirst) {
    // Over the same or a newer version the setup asks first, and No ends it with nothing installed.
    const struct {
        const char* label;
        std::uint16_t ours[4];
        const char* question;
    } kCases[] = {
        {"the same version",
         {6, 20, 0, 0},
         "Pictorva ver. 6.20.00.00 is already installed on this machine.\n\nWould you like to run "
         "this setup again to select different options or repair the files?"},
        {"an older version over a newer one",
         {6, 10, 0, 5},
         "Pictorva v. 6.20.00.00 is already installed on this machine. You are trying to install "
         "an older version 6.10.00.05 .\n\nDo you still want to continue?"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        sim::Machine fresh;
        PlaceSmallPackage(fresh, SmallPackage(c.ours[0], c.ours[1], c.ours[2], c.ours[3]));
        EarlierInstallation(kEarlier).Product(6, 20, 0, 0).PlaceOn(fresh);
        fresh.system.messageBoxAnswers.push_back(platform::kIdNo);
        const int result = RunOn(fresh, Src("setup.exe"), {}).initResult;
        ASSERT_FALSE(fresh.system.messageBoxes.empty());
        EXPECT_EQ(fresh.system.messageBoxes[0].text, c.question);
        EXPECT_EQ(fresh.system.messageBoxes[0].type, 0x24u);
        EXPECT_EQ(result, 1);
        EXPECT_EQ(common::theSetupState.upgradeInstall, 0);
    }
}

TEST_F(SetupApp, TheSameVersionAnsweredYesRunsTheWizardAndOpensNoPage) {
    // Yes over the same version: the wizard installs there, as stored for all users; no page opens.
    EarlierInstallation(kEarlier).Product(6, 20, 0, 0).AllUsers("B").PlaceOn(machine);
    Answer({platform::kIdYes});
    WalkTheWizardToFinish(sim::Ui());
    const Outcome outcome = Run({"-allusers"});
    EXPECT_EQ(outcome.initResult, 0);
    ASSERT_FALSE(machine.system.messageBoxes.empty());
    EXPECT_EQ(machine.system.messageBoxes[0].text.rfind("Pictorva ver. 6.20.00.00 is already", 0),
              0u);
    EXPECT_EQ(common::theSetupState.upgradeInstall, 0);
    EXPECT_EQ(common::theSetupState.allUsers, 1); // the earlier installation's stored choice
    EXPECT_TRUE(machine.IsFile("C:\\Apps\\P6\\readme.txt"));
    EXPECT_TRUE(machine.runs.opened.empty());
    EXPECT_EQ(machine.currentDirectory, kEarlier);
}

TEST_F(SetupApp, OverAnEarlierInstallationItsStoredTypeOverridesAllUsers) {
    // Only a stored "B", exactly, means all users; "-allusers" and "-currentuser" change nothing.
    EarlierInstallation(kEarlier).Product(6, 10, 0, 5).PlaceOn(machine);
    const struct {
        const char* stored; // nullptr: no value
        int allUsers;
    } kCases[] = {{"B", 1}, {"A", 0}, {"b", 0}, {nullptr, 0}};
    for (const auto& c : kCases) {
        const std::string label = c.stored ? c.stored : "none";
        if (c.stored)
            machine.SetRegString(platform::kLocalMachine, contract::kProductKey,
                                 contract::kAllUsersValue, c.stored);
        else
            machine.FindKey(platform::kLocalMachine, contract::kProductKey)
                ->values.erase("allusers");
        for (const char* choice : {"-allusers", "-currentuser"}) {
            SCOPED_TRACE(label + " " + choice);
            const Outcome outcome = Run({"-s", choice});
            EXPECT_EQ(outcome.initResult, 0);
            EXPECT_EQ(common::theSetupState.newInstall, 0);
            EXPECT_EQ(common::theSetupState.allUsers, c.allUsers);
            EXPECT_EQ(machine.GetRegString(platform::kLocalMachine, contract::kProductKey,
                                           contract::kAllUsersValue),
                      c.allUsers ? "B" : "A");
        }
    }
}

TEST_F(SetupApp, InstdirElsewhereOverAnEarlierInstallationLooksThere) {
    // With -instdir elsewhere, the folder named gives the version compared and the earlier group.
    //
    // The recorded installation's folder gives way to the one named, and the run stays one over an
    // earlier installation.
    const std::string otherPrograms = std::string(kUserPrograms) + "\\Tools\\Other";
    EarlierInstallation(kEarlier)
        .Product(6, 10, 0, 5)
        .LogLines({"Shell Link: " + std::string(kUserPrograms) + "\\Apps Group\\Pictorva 6.lnk"})
        .AllUsers("A")
        .PlaceOn(machine);
    EarlierInstallation("C:\\Other")
        .Product(6, 20, 0, 0)
        .LogLines({"Shell Link: " + otherPrograms + "\\Pictorva 6.lnk"})
        .Unrecorded()
        .PlaceOn(machine);
    Answer({platform::kIdYes});
    WalkTheWizardToFinish(sim::Ui());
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

TEST_F(SetupApp, ARunThatFindsTheWorkTakenForTenMinutesEndsWithFiveHavingChangedNothing) {
    // A run that finds the work taken waits 10 minutes silently, then ends with 5 changing nothing.
    //
    // So does each kind of run, silent or not; once the holder has died (its mutex abandoned), the
    // same run goes to its end.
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

TEST_F(SetupApp, NoRunSlipsInBetweenTheUninstallerAndItsTemporaryCopy) {
    // A setup started between the uninstaller and its copy does not take the work; the copy does.
    //
    // "Uninstall, then install" as one job: the uninstaller has ended, its copy not yet begun; the
    // setup after the copy installs.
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
    EXPECT_TRUE(machine.IsFile(Installed("Pictrv6.exe")));
}

TEST_F(SetupApp, ATemporaryCopyThatDiesBeforeItsWorkHoldsNobodyBack) {
    // The hand-over goes with the copy's process: the next setup takes the work at once.
    Install();
    ASSERT_TRUE(RunOn(machine, kInstalledUninstaller, {"-s"}).replaced);
    processes.End(machine.runs.started.back().processId);
    machine.runs.millisecondsWaited = 0;
    EXPECT_EQ(RunOn(machine, Src("setup.exe"), {"-install", "-s"}).exitStatus, 0);
    EXPECT_EQ(machine.runs.millisecondsWaited, 0u);
}

TEST_F(SetupApp, WaitReturnsWithTheTemporaryCopysStatusOnceItHasEnded) {
    // With -wait the uninstaller ends with its copy's status, once the copy has uninstalled.
    //
    // The uninstaller still runs while its copy works: its file is moved aside and goes at the
    // next start of Windows, and the folder goes now.
    Install();
    const Outcome outcome = RunOn(machine, kInstalledUninstaller, {"-s", "-wait"});
    EXPECT_FALSE(outcome.replaced);
    EXPECT_EQ(outcome.exitStatus, 0);
    ASSERT_EQ(machine.runs.started.size(), 1u);
    EXPECT_EQ(machine.runs.started[0].commandLine, "C:\\Windows\\Temp\\uni1A2B.tmp -delself \"" +
                                                       std::string(kInstalledUninstaller) +
                                                       "\" -s -wait");
    EXPECT_FALSE(machine.IsFolder(kInstalled));
    EXPECT_FALSE(machine.KeyExists(platform::kLocalMachine, contract::kMakerKey));
    EXPECT_EQ(machine.runs.millisecondsWaited, 0u); // no wait for an uninstaller that stays
    EXPECT_EQ(PendingOperations(),
              (std::vector<std::string>{"\\??\\C:\\Windows\\Temp\\uni1A2B.tmp", "",
                                        "\\??\\C:\\Windows\\Temp\\uni1A2C.tmp", ""}));
    EXPECT_EQ(machine.FileText("C:\\Windows\\Temp\\uni1A2C.tmp"), simrun::SetupProgramImage());
}

TEST_F(SetupApp, AWaitingUninstallerEndsWithItsCopysRefusal) {
    // A waiting uninstaller whose copy refuses ends with the copy's 6, the installation kept.
    //
    // The registry's record is changed to another folder between the uninstaller's check and
    // its copy's.
    Install();
    int status = -1;
    machine.runs.runToItsEnd = [&](const sim::StartedProcess& started) {
        machine.SetRegString(platform::kLocalMachine, contract::kProductKey, contract::kPathValue,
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
    EXPECT_TRUE(machine.IsFile(Installed("Pictrv6.exe")));
    EXPECT_TRUE(machine.IsFile(kInstalledUninstaller));
}

// ---- The uninstall removes only an installation.

TEST_F(SetupApp, UninstallOfAFolderThatIsNoInstallationIsRefusedWithSixChangingNothing) {
    // Uninstalling a folder that is no installation is refused with 6, changing nothing.
    //
    // The installation lies in kInstalled, recorded in the registry. Every start that is not
    // the setup's is the uninstaller, a renamed setup in its package too.
    Install();
    machine.AddFile(Src("pictorva-6.20.exe"), simrun::SetupProgramImage());
    // A copy of the installation's uninstaller and install log where the registry does not
    // record it.
    EarlierInstallation("C:\\Old")
        .File(contract::kUninstallerName, simrun::SetupProgramImage())
        .File("PictrvUnInst.log", machine.FileText(Installed("PictrvUnInst.log")))
        .Unrecorded()
        .PlaceOn(machine);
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

TEST_F(SetupApp, AnInstallationIsKnownByWhatItsFolderIsOrByItsInstallLog) {
    // An installation is uninstalled when the record names its folder in any spelling, or is lost.
    //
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
        machine.SetRegString(platform::kLocalMachine, contract::kProductKey, contract::kPathValue,
                             c.recorded);
        const Outcome outcome = RunOn(machine, kInstalledUninstaller, {"-s"});
        ASSERT_TRUE(outcome.replaced);
        EXPECT_TRUE(simrun::RunOverlaidProgram(machine).EndedWell());
        EXPECT_FALSE(machine.IsFolder(kInstalled));
    }
}
