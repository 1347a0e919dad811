// pvcheck on the simulated machine: a real installation made by the install driver, then
// damaged, replaced at restart, uninstalled; what pvcheck finds, and that it never changes
// anything on the machine.
#include "tests/unit/engine_fixture.h"

#include <functional>
#include <sstream>
#include <tuple>

#include "install/install_driver.h"
#include "install/install_file.h"
#include "platform/file_ops.h"
#include "platform/files.h"
#include "platform/sim/processes.h"
#include "platform/sim/program_image.h"
#include "platform/sim/snapshot.h"
#include "pvcheck/pvcheck.h"
#include "records/deferred_operations.h"
#include "simrun/restart.h"
#include "uninstall/uninstall_driver.h"

using platform::kClassesRoot;
using platform::kCurrentUser;
using platform::kLocalMachine;

namespace {

using Strings = std::vector<std::string>;

// Registry paths the install writes under HKLM, which the damage and leftover cases change or make
// again. kTempCopy is the file the residue checks report as the uninstaller's temporary copy.
constexpr char kUninstallEntry[] =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Pictorva 6";
constexpr char kProductKeyPath[] = "SOFTWARE\\Quillmark\\Pictorva 6";
constexpr char kAppPath[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Pictrv6.exe";
constexpr char kTempCopy[] = "C:\\Windows\\Temp\\uni1A2B.tmp";

// ---- What the machine's picture (sim::Snapshot) leaves out, as text: how files are held and
// opened, what Windows keeps for the user, the processes' messages and kernel objects.

void DescribeOpenFiles(const sim::FsNode& node, const std::string& path, std::ostringstream& out) {
    // Only a node that is held, has open streams or is undeletable is written, so an idle tree
    // adds nothing to the text. Every child is still walked, with its path built from the parent's
    // path and its name.
    if (node.hold != sim::Hold::None || node.openStreams != 0 || node.undeletable)
        out << path << " hold=" << static_cast<int>(node.hold) << " streams=" << node.openStreams
            << " undeletable=" << node.undeletable << "\n";
    for (const auto& [key, child] : node.children)
        DescribeOpenFiles(*child, path + "\\" + child->name, out);
}

std::string OutsideThePicture(sim::Machine& machine) {
    std::ostringstream out;
    // Every drive letter is tried; a drive the machine lacks gives a null node and is skipped.
    for (char drive = 'A'; drive <= 'Z'; ++drive) {
        if (const sim::FsNode* node = machine.Find(std::string(1, drive) + ":\\"))
            DescribeOpenFiles(*node, std::string(1, drive) + ":", out);
    }
    out << "current folder " << machine.currentDirectory << "\n";
    out << "association notices " << machine.associationChangeNotices << "\n";
    // Collections are written as sizes only. Adding or removing an entry changes the text;
    // changing an entry in place does not. Mutexes and mappings are the exception: each is written
    // with its owner or its bytes.
    out << "started " << machine.runs.started.size() << " terminated "
        << machine.runs.terminated.size() << " opened " << machine.runs.opened.size() << " waited "
        << machine.runs.millisecondsWaited << "\n";
    out << "shortcuts saved " << machine.system.shortcuts.size() << " boxes shown "
        << machine.system.messageBoxes.size() << " modules loaded "
        << machine.system.loadedModules.size() << "\n";
    sim::ProcessTable& processes = machine.Processes();
    out << "posted " << processes.posted.size() << " handles " << processes.handles.size()
        << " views " << processes.views.size() << "\n";
    for (const auto& [name, mutex] : processes.mutexes)
        out << "mutex " << name << " owner=" << mutex->owner << "\n";
    for (const auto& [name, mapping] : processes.mappings)
        out << "mapping " << name << " "
            << std::string(mapping->bytes.begin(), mapping->bytes.end()) << "\n";
    return out.str();
}

// ---- An installation of a package that uses every kind of line, for all users, with the
// desktop and start-up shortcuts, on 64-bit Windows.
class PvcheckTest : public EngineTest {
  protected:
    // The group lies under the common programs folder because the constructor installs for all
    // users.
    static std::string Group() { return std::string(kCommonPrograms) + "\\Pictorva 6"; }
    static std::string DesktopLink() { return "C:\\Users\\Public\\Desktop\\Pictorva 6.lnk"; }

    // Every test starts from a real installation. The constructor fills the source folder and
    // writes a manifest with each kind of line. It then sets an all-users new install with the
    // desktop and start-up shortcuts and runs the install driver.
    PvcheckTest() {
        machine.system.is64Bit = true;
        machine.AddFile(Src("Pictrv6.exe"), sim::ProgramImage(6, 20, 3, 0));
        machine.AddFile(Src("PictrvUnInst.exe"), sim::ProgramImageWithoutVersion());
        for (const char* name :
             {"readme.txt", "Pictrv6Man.chm", "Help\\intro.chm", "Help\\tools.chm", "classic.pal",
              "PvThumb.dll", "PvThumb64.dll", "PvShell64.dll", "PvCodec.dll", "MSVCRT.DLL"})
            machine.AddFile(Src(name), std::string("new ") + name);
        WriteManifest({"; the sample's manifest", "File Copy: Pictrv6.exe",
                       "File Copy: PictrvUnInst.exe", "File Copy: readme.txt",
                       "File Copy: Pictrv6Man.chm", "Make Dir: Help", "File Copy: Help\\*.chm",
                       "File Copy: classic.pal > Default.pal", "File Copy: PvThumb.dll",
                       "File Copy x64: PvThumb64.dll > PvThumb.dll", "File Copy x64: PvShell64.dll",
                       "File Copy ind: PvCodec.dll", "File Copy ind: MSVCRT.DLL",
                       "File Overwrite: settings.dat", "File Del: retired.dll",
                       "File Copy: ..\\outside.txt"});
        // msvcrt.dll is both loadable and present in System32 and SysWOW64. The "File Copy ind"
        // line for MSVCRT.DLL therefore finds a module Windows already has, and the install leaves
        // it out. PvCodec.dll has no such entries and is copied.
        machine.system.loadableModules.insert("msvcrt.dll");
        for (const char* folder : {"System32", "SysWOW64"})
            machine.AddFile(machine.system.windowsFolder + "\\" + folder + "\\msvcrt.dll",
                            "system");
        common::theSetupState.newInstall = 1;
        common::theSetupState.allUsers = 1;
        common::theSetupState.desktopIcon = 1;
        common::theSetupState.autoStart = 1;
        common::theSetupState.productVersion = {0, 3, 20, 6};
        install::PerformInstall();
        // pvcheck runs from a folder of its own, not from the package.
        machine.programPath = "C:\\Tools\\pvcheck.exe";
    }

    static pvcheck::CommandResult Check(const Strings& arguments = {}) {
        return pvcheck::RunPvcheck(arguments);
    }

    // The problems pvcheck names, as "subject: kind".
    static Strings Problems(const Strings& arguments = {}) {
        Strings problems;
        std::istringstream lines(Check(arguments).output);
        std::string line;
        std::getline(lines, line); // the heading
        // Reading stops at the "checked " summary line. Lines naming a file put in place at the
        // next start are dropped, so the list holds only problems.
        while (std::getline(lines, line) && line.compare(0, 8, "checked ") != 0) {
            if (line.find(": put in place at ") == std::string::npos)
                problems.push_back(line);
        }
        return problems;
    }

    // The uninstall driver is given the install folder with a trailing backslash.
    void UninstallProduct() { uninstall::PerformUninstall(std::string(kInstall) + "\\"); }
};

} // namespace

TEST_F(PvcheckTest, AFreshInstallationIsHealthy) {
    // Every file, folder, shortcut and value the install made is found, in every form of
    // the command.
    for (const Strings& arguments : {Strings{}, Strings{kInstall}, Strings{Dst("")}}) {
        const pvcheck::CommandResult result = Check(arguments);
        EXPECT_EQ(result.status, pvcheck::kStatusHealthy) << result.output;
        // The counts follow from the constructor's manifest and options. A manifest line or
        // shortcut added there changes them here and in JsonMirrorsTheFindings.
        EXPECT_EQ(result.output,
                  "Pictorva 6 in " + std::string(kInstall) +
                      ": healthy\nchecked 12 files, 6 shortcuts, 15 registry values\n");
    }
}

// One damage at a time, each on an installation of its own.
struct DamageCase {
    const char* name;
    std::function<void(sim::Machine&)> damage;
    // The list is compared whole with EXPECT_EQ, so it must follow pvcheck's own order of output.
    Strings problems; // as pvcheck names them, "subject: kind[: detail]"
};

class PvcheckDamage : public PvcheckTest, public ::testing::WithParamInterface<int> {
  public:
    // Cases is called once to size the instantiation and again inside each test, so it must build
    // the same list every time. The lambdas capture the local strings by value, so they outlive
    // this call.
    static std::vector<DamageCase> Cases() {
        const std::string group = Group();
        const std::string desktopLink = DesktopLink();
        const std::string uninstallEntry = std::string("HKLM\\") + kUninstallEntry;
        const std::string otherTarget = "C:\\Elsewhere\\Pictrv6.exe";
        return {
            {"a file deleted",
             [=](sim::Machine&) { platform::RemoveFile(Dst("readme.txt")); },
             {Dst("readme.txt") + ": missing file"}},
            {"a file installed under its target name",
             [=](sim::Machine&) { platform::RemoveFile(Dst("Default.pal")); },
             {Dst("Default.pal") + ": missing file"}},
            {"every match of a wildcard",
             [=](sim::Machine&) {
                 // Both matches of Help\*.chm are removed, so the wildcard line itself is reported
                 // rather than each file.
                 platform::RemoveFile(Dst("Help\\intro.chm"));
                 platform::RemoveFile(Dst("Help\\tools.chm"));
             },
             {Dst("Help\\*.chm") + ": no installed file matches"}},
            {"a made folder",
             [=](sim::Machine&) {
                 platform::RemoveFile(Dst("Help\\intro.chm"));
                 platform::RemoveFile(Dst("Help\\tools.chm"));
                 // With the folder gone too, the Make Dir line and the wildcard line are both
                 // reported, the folder first.
                 platform::RemoveFolder(Dst("Help"));
             },
             {Dst("Help") + ": missing folder",
              Dst("Help\\*.chm") + ": no installed file matches"}},
            {"a module that Windows lacks",
             [=](sim::Machine&) { platform::RemoveFile(Dst("PvCodec.dll")); },
             {Dst("PvCodec.dll") + ": missing file: and Windows has no module of its name"}},
            {"a module that Windows lacks, with libraries of its name where pvcheck runs",
             [=](sim::Machine& m) {
                 // Libraries of the same name beside pvcheck's own folder and in the new current
                 // folder must not count as Windows having the module. The expected line is the
                 // same as in the case before.
                 platform::RemoveFile(Dst("PvCodec.dll"));
                 m.AddFile("C:\\Tools\\PvCodec.dll", "planted");
                 m.AddFile("C:\\Users\\Ann\\PvCodec.dll", "planted");
                 m.currentDirectory = "C:\\Users\\Ann";
             },
             {Dst("PvCodec.dll") + ": missing file: and Windows has no module of its name"}},
            {"a shortcut deleted",
             [=](sim::Machine&) { platform::RemoveFile(desktopLink); },
             {desktopLink + ": missing shortcut"}},
            {"a shortcut pointing elsewhere",
             [=](sim::Machine& m) {
                 // The simulator's shortcut is text with a target= line. Rewriting it with a
                 // target outside the install folder gives the "points outside" problem, with the
                 // target quoted as the detail.
                 m.AddFile(desktopLink, "[shortcut]\r\ntarget=" + otherTarget + "\r\n");
             },
             {desktopLink + ": shortcut points outside the install folder: to \"" + otherTarget +
              "\""}},
            {"a shortcut that is no shortcut",
             [=](sim::Machine& m) { m.AddFile(desktopLink, "garbage"); },
             {desktopLink + ": unreadable shortcut"}},
            {"the program group",
             [=](sim::Machine& m) {
                 // The group's shortcuts are removed before the folder. pvcheck then names the
                 // missing group and each of its four shortcuts.
                 for (const std::string& name : m.List(group))
                     platform::RemoveFile(group + "\\" + name);
                 platform::RemoveFolder(group);
             },
             {group + ": missing program group", group + "\\Pictorva 6.lnk: missing shortcut",
              group + "\\Pictorva 6 Help.lnk: missing shortcut",
              group + "\\Read about Pictorva 6.lnk: missing shortcut",
              group + "\\Uninstall Pictorva 6.lnk: missing shortcut"}},
            {"the uninstaller",
             [=](sim::Machine&) { platform::RemoveFile(Dst("PictrvUnInst.exe")); },
             {Dst("PictrvUnInst.exe") + ": missing file",
              uninstallEntry + "\\UninstallString: uninstaller missing: names \"" +
                  Dst("PictrvUnInst.exe") + "\", which does not exist"}},
            {"Path naming another folder",
             [=](sim::Machine& m) {
                 // Path must name the install folder; the detail quotes the found value and the
                 // expected one.
                 m.SetRegString(kLocalMachine, kProductKeyPath, "Path", "C:\\Elsewhere");
             },
             {std::string("HKLM\\") + kProductKeyPath + "\\Path: registry value disagrees: " +
              "\"C:\\Elsewhere\", expected \"" + kInstall + "\""}},
            {"AllUsers neither A nor B",
             [=](sim::Machine& m) {
                 // Only "A" and "B" are accepted for AllUsers, so "C" disagrees with both.
                 m.SetRegString(kLocalMachine, kProductKeyPath, "AllUsers", "C");
             },
             {std::string("HKLM\\") + kProductKeyPath +
              "\\AllUsers: registry value disagrees: \"C\", expected \"A\" or \"B\""}},
            {"App Paths naming another program",
             [=](sim::Machine& m) {
                 m.SetRegString(kLocalMachine, kAppPath, nullptr, otherTarget);
             },
             {std::string("HKLM\\") + kAppPath + "\\(default): registry value disagrees: \"" +
              otherTarget + "\", expected \"" + Dst("Pictrv6.exe") + "\""}},
            {"DisplayVersion of another version",
             [=](sim::Machine& m) {
                 // Only the registry value changes here; the installed file still carries version
                 // 6.20.3, so "6.20.03" is expected.
                 m.SetRegString(kLocalMachine, kUninstallEntry, "DisplayVersion", "6.10.00");
             },
             {uninstallEntry +
              "\\DisplayVersion: registry value disagrees: \"6.10.00\", expected " +
              "\"6.20.03\""}},
            {"the installed product replaced by another version",
             [=](sim::Machine& m) {
                 m.AddFile(Dst("Pictrv6.exe"), sim::ProgramImage(6, 30, 0, 1));
             },
             {uninstallEntry +
              "\\DisplayVersion: registry value disagrees: \"6.20.03\", expected " +
              "\"6.30.00\""}},
            {"the uninstall entry gone",
             [=](sim::Machine& m) { m.FindKey(kLocalMachine, kUninstallEntry)->values.clear(); },
             {uninstallEntry + "\\Contact: missing registry value",
              uninstallEntry + "\\DisplayName: missing registry value",
              uninstallEntry + "\\DisplayVersion: missing registry value",
              uninstallEntry + "\\Publisher: missing registry value",
              uninstallEntry + "\\UninstallString: missing registry value",
              uninstallEntry + "\\URLInfoAbout: missing registry value",
              uninstallEntry + "\\QuietUninstallString: missing registry value",
              uninstallEntry + "\\InstallLocation: missing registry value",
              uninstallEntry + "\\DisplayIcon: missing registry value",
              uninstallEntry + "\\EstimatedSize: missing registry value",
              uninstallEntry + "\\NoModify: missing registry value",
              uninstallEntry + "\\NoRepair: missing registry value"}},
            {"the silent uninstall without -s, repair allowed, a size as text",
             [=](sim::Machine& m) {
                 // Three faults in one entry. QuietUninstallString lacks the quotes and -s,
                 // NoRepair is a DWORD of 0, and EstimatedSize is a string. They were made in one
                 // order and are expected in pvcheck's order: QuietUninstallString, EstimatedSize,
                 // NoRepair.
                 m.SetRegString(kLocalMachine, kUninstallEntry, "QuietUninstallString",
                                Dst("PictrvUnInst.exe"));
                 // The DWORD is passed as its four raw bytes in the host's byte order.
                 const std::uint32_t zero = 0;
                 m.SetRegValue(kLocalMachine, kUninstallEntry, "NoRepair", platform::kRegDword,
                               std::string(reinterpret_cast<const char*>(&zero), sizeof zero));
                 m.SetRegString(kLocalMachine, kUninstallEntry, "EstimatedSize", "12");
             },
             {uninstallEntry + "\\QuietUninstallString: registry value disagrees: \"" +
                  Dst("PictrvUnInst.exe") + "\", expected \"\"" + Dst("PictrvUnInst.exe") +
                  "\" -s\"",
              uninstallEntry + "\\EstimatedSize: registry value disagrees: not a REG_DWORD",
              uninstallEntry + "\\NoRepair: registry value disagrees: 0, expected 1"}},
            {"the install log",
             [=](sim::Machine&) { platform::RemoveFile(Dst("PictrvUnInst.log")); },
             {Dst("PictrvUnInst.log") + ": missing install log"}},
            {"a file deleted at the next start",
             [=](sim::Machine&) { records::DeleteFileAtRestart(Dst("readme.txt")); },
             {Dst("readme.txt") + ": deleted at the next start of Windows"}},
        };
    }
};

TEST_P(PvcheckDamage, EachDamageIsNamed) {
    // Status 1, and the problems named are exactly those of the damage; no module is loaded
    // to tell whether Windows has it.
    const DamageCase damage = Cases()[GetParam()];
    SCOPED_TRACE(damage.name);
    damage.damage(machine);
    // loadHistory is cleared after the damage, so only loads pvcheck makes are counted. The final
    // check shows pvcheck decides that Windows lacks a module without loading any.
    machine.system.loadHistory.clear();
    // Check runs pvcheck once for the status, and Problems runs it again for the text.
    EXPECT_EQ(Check({kInstall}).status, pvcheck::kStatusProblems);
    EXPECT_EQ(Problems({kInstall}), damage.problems);
    EXPECT_EQ(machine.system.loadHistory, Strings{});
}

// The range is sized from Cases, so the case index becomes the test's parameter.
INSTANTIATE_TEST_SUITE_P(EveryDamage, PvcheckDamage,
                         ::testing::Range(0, static_cast<int>(PvcheckDamage::Cases().size())));

TEST_F(PvcheckTest, FilesReplacedAtTheNextStartAreNamedAsSuch) {
    // A file held open is staged beside itself; one moved aside goes at the next start. Both
    // are healthy, and the operations are listed; a file put in place only at the next
    // start is named as such.
    machine.Find(Dst("readme.txt"))->hold = sim::Hold::Exclusive;
    machine.Find(Dst("Pictrv6.exe"))->hold = sim::Hold::RunningImage;
    machine.AddFile(Src("readme.txt"), "newer readme");
    install::InstallFile("readme.txt", kSource, kInstall);
    install::InstallFile("Pictrv6.exe", kSource, kInstall);

    pvcheck::CommandResult result = Check();
    EXPECT_EQ(result.status, pvcheck::kStatusAfterRestart) << result.output;
    // The pending operations must appear in this order: readme's rename, then Pictrv6.exe's rename
    // and the deletion of its old copy.
    EXPECT_NE(result.output.find(
                  "pending at the next start of Windows:\n  rename " + Dst("readme.txt.new") +
                  " -> " + Dst("readme.txt") + "\n  rename " + Dst("Pictrv6.exe.new") + " -> " +
                  Dst("Pictrv6.exe") + "\n  delete " + Dst("Pictrv6.exe.old") + "\n"),
              std::string::npos)
        << result.output;

    // Once readme.txt is released and deleted, only its pending rename remains. It is then named
    // as put in place at the next start, and the status stays after-restart.
    machine.Find(Dst("readme.txt"))->hold = sim::Hold::None;
    platform::RemoveFile(Dst("readme.txt"));
    result = Check();
    EXPECT_EQ(result.status, pvcheck::kStatusAfterRestart) << result.output;
    EXPECT_NE(
        result.output.find(Dst("readme.txt") + ": put in place at the next start of Windows\n"),
        std::string::npos)
        << result.output;
}

TEST_F(PvcheckTest, AFileInUseThatNothingReplacesIsNamed) {
    // Without the right to schedule the replacement, its new version waits beside the file in
    // use and the old one stays: pvcheck names the file, and it is healthy again once a later
    // run has put the new one in place.
    machine.userIsAdministrator = false;
    machine.Find(kInstall)->writers = sim::Writers::Everyone; // the administrator made it his
    machine.Find(Dst("readme.txt"))->hold = sim::Hold::Exclusive;
    machine.AddFile(Src("readme.txt"), "newer readme");
    install::InstallFile("readme.txt", kSource, kInstall);
    ASSERT_TRUE(machine.IsFile(Dst("readme.txt.new")));
    // That single problem is the whole list; the staged Pictrv6.exe work of other tests is absent
    // here.
    EXPECT_EQ(Problems(),
              Strings{Dst("readme.txt") + ": not replaced: its new version waits beside it as "
                                          ".new, and nothing puts it in place"});
    EXPECT_EQ(Check().status, pvcheck::kStatusProblems);

    // Released, a second InstallFile puts the new version in place. The .new left beside it is
    // removed by hand, and the status is then 0.
    machine.Find(Dst("readme.txt"))->hold = sim::Hold::None;
    install::InstallFile("readme.txt", kSource, kInstall);
    platform::RemoveFile(Dst("readme.txt.new"));
    EXPECT_EQ(Check().status, 0) << Check().output;
}

TEST_F(PvcheckTest, HealthyOnceWindowsRestartsOnlyWhileFilesWaitAndNothingElseIsWrong) {
    // A product staged in a new version: the uninstall entry shows the staged version, and
    // the verdict waits for the restart; a file only moved aside needs none; the restart
    // done, all is healthy. A problem beside a staged file is a problem.
    struct Case {
        const char* name;
        bool stageProduct;
        bool breakSomething;
        bool restart;
        int status;
    };
    const Case cases[] = {
        {"moved aside only", false, false, false, pvcheck::kStatusHealthy},
        {"product staged", true, false, false, pvcheck::kStatusAfterRestart},
        {"product staged, restarted", true, false, true, pvcheck::kStatusHealthy},
        {"product staged, a file missing", true, true, false, pvcheck::kStatusProblems},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case runs on a machine of its own, shaped like the fixture's Windows, with the
        // process state started afresh. No case sees the fixture's installation or another case's.
        sim::Machine nested;
        simrun::ShapeWindows(nested, Windows());
        app::StartProcessState();
        nested.programPath = Src("setup.exe");
        const common::ProductVersion installed = {0, 3, 20, 6};
        // The source copy differs from the installed file only when staging, so only then does the
        // install replace it.
        const common::ProductVersion ours =
            c.stageProduct ? common::ProductVersion{0, 0, 30, 6} : installed;
        // The installed Pictrv6.exe is held exclusively when the product is staged, and otherwise
        // is the running image, which is only moved aside. The "moved aside only" case expects
        // healthy.
        nested.AddFile(Dst("Pictrv6.exe"), sim::ProgramImage(6, 20, 3, 0)).hold =
            c.stageProduct ? sim::Hold::Exclusive : sim::Hold::RunningImage;
        nested.AddFile(Src("Pictrv6.exe"),
                       sim::ProgramImage(ours.major, ours.minor, ours.build, 0));
        nested.AddFile(Src("PictrvUnInst.exe"), sim::ProgramImageWithoutVersion());
        nested.AddFile(Src("readme.txt"), "read me");
        nested.AddFile(Src("PictrvUnInst.log"), "File Copy: Pictrv6.exe\r\nFile Copy: "
                                                "PictrvUnInst.exe\r\nFile Copy: readme.txt\r\n");
        common::theSetupState.sourceDir = kSource;
        common::theSetupState.installDir = kInstall;
        common::theSetupState.groupName = "Pictorva 6";
        common::theSetupState.newInstall = 1;
        common::theSetupState.productVersion = ours;
        install::PerformInstall();
        nested.programPath = "C:\\Tools\\pvcheck.exe";
        if (c.breakSomething)
            platform::RemoveFile(Dst("readme.txt"));
        if (c.restart) {
            // The holds end before the simulated restart, so the pending operations can be carried
            // out.
            nested.EndHolds(0);
            simrun::RestartWindows(nested);
        }
        const pvcheck::CommandResult result = pvcheck::RunPvcheck({});
        EXPECT_EQ(result.status, c.status) << result.output;
    }
}

TEST_F(PvcheckTest, WindowsNinetyFiveKeepsItsOperationsInWininit) {
    // On the Win9x family the staged rename is read from wininit; only its presence in the output
    // is checked.
    machine.system.family = sim::WindowsFamily::Win9x;
    machine.Find(Dst("readme.txt"))->hold = sim::Hold::Exclusive;
    install::InstallFile("readme.txt", kSource, kInstall);
    platform::RemoveFile(Dst("readme.txt")); // as if the holder let go and deleted it

    const pvcheck::CommandResult result = Check();
    EXPECT_NE(result.output.find("  rename " + Dst("readme.txt.new") + " -> " + Dst("readme.txt")),
              std::string::npos)
        << result.output;
}

TEST_F(PvcheckTest, LinesTheInstallPassesOverAreNotExpected) {
    // A module Windows has is not copied, and a line leaving the folder is passed over; on
    // 32-bit Windows the 64-bit lines are not installed either. None of them is missed.
    EXPECT_FALSE(machine.IsFile(Dst("MSVCRT.DLL")));
    EXPECT_FALSE(machine.IsFile("C:\\Program Files\\Quillmark\\outside.txt"));
    machine.system.is64Bit = false;
    platform::RemoveFile(Dst("PvShell64.dll"));
    const pvcheck::CommandResult result = Check();
    EXPECT_EQ(result.status, pvcheck::kStatusHealthy) << result.output;
}

// With no folder named in the registry and none given, pvcheck reports that there is nothing to
// check.
TEST(PvcheckNotInstalled, NothingToCheckIsStatusTwo) {
    sim::Machine machine;
    pvcheck::CommandResult result = pvcheck::RunPvcheck({});
    EXPECT_EQ(result.status, pvcheck::kStatusNotInstalled);
    EXPECT_EQ(result.output,
              "Pictorva 6 is not installed: the registry names no install folder.\n");

    // An existing folder given on the command line still counts as not installed when it holds no
    // install log.
    machine.AddFolder("C:\\Pictorva 6");
    result = pvcheck::RunPvcheck({"C:\\Pictorva 6"});
    EXPECT_EQ(result.status, pvcheck::kStatusNotInstalled);
    EXPECT_EQ(result.output,
              "Pictorva 6 is not installed in C:\\Pictorva 6: it holds no install log.\n");
}

TEST(PvcheckCommandLine, UnknownArgumentsAreUsageErrors) {
    sim::Machine machine;
    // An unknown option and a second folder are each usage errors, and their message starts with
    // the same prefix. --help alone returns the healthy status.
    for (const Strings& arguments : {Strings{"--frobnicate"}, Strings{"C:\\A", "C:\\B"}}) {
        const pvcheck::CommandResult result = pvcheck::RunPvcheck(arguments);
        EXPECT_EQ(result.status, pvcheck::kStatusUsage);
        EXPECT_EQ(result.errors.rfind("pvcheck: unexpected argument", 0), 0u) << result.errors;
    }
    EXPECT_EQ(pvcheck::RunPvcheck({"--help"}).status, pvcheck::kStatusHealthy);
}

TEST_F(PvcheckTest, JsonMirrorsTheFindings) {
    platform::RemoveFile(Dst("readme.txt"));
    // A missing file and a wrong Publisher give two problems. The JSON counts are the same as in
    // the text form.
    machine.SetRegString(kLocalMachine, kUninstallEntry, "Publisher", "Quill \"mark\"");
    const pvcheck::CommandResult result = Check({"--json"});
    EXPECT_EQ(result.status, pvcheck::kStatusProblems);
    EXPECT_EQ(result.output, R"({
  "status": "problems",
  "folder": "C:\\Program Files\\Quillmark\\Pictorva 6",
  "checked": {"files": 12, "shortcuts": 6, "registryValues": 15},
  "problems": [
    {"kind": "missing file", "subject": "C:\\Program Files\\Quillmark\\Pictorva 6\\readme.txt", "detail": ""},
    {"kind": "registry value disagrees", "subject": "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Pictorva 6\\Publisher", "detail": "\"Quill \"mark\"\", expected \"Quillmark Technology LLC\""}
  ],
  "pendingReplacements": [],
  "staged": [],
  "pendingOperations": []
}
)");
}

// ---- After an uninstall.

TEST_F(PvcheckTest, AnUninstallLeavesOnlyItsCopyForTheNextStart) {
    // The uninstaller's copy, scheduled for deletion, is all that is left: status 0.
    machine.AddFile(kTempCopy, sim::ProgramImageWithoutVersion());
    // The deletion is scheduled before the uninstall, so the residue check finds this copy as
    // going at the restart, and the status is 0.
    records::DeleteFileAtRestart(kTempCopy);
    UninstallProduct();

    pvcheck::CommandResult result = Check({"--residue"});
    EXPECT_EQ(result.status, pvcheck::kStatusHealthy);
    EXPECT_EQ(result.output, std::string("Left of Pictorva 6:\n"
                                         "  uninstaller's temporary copy: ") +
                                 kTempCopy +
                                 " (deleted at the next start of Windows)\n"
                                 "Nothing is left but what the next start of Windows removes.\n");
    result = Check({"--residue", "--json"});
    EXPECT_EQ(result.output, std::string("{\n  \"clean\": true,\n  \"folder\": \"") +
                                 "C:\\\\Program Files\\\\Pictorva 6\",\n"
                                 "  \"items\": [\n    {\"kind\": \"uninstaller's temporary copy\", "
                                 "\"subject\": \"C:\\\\Windows\\\\Temp\\\\uni1A2B.tmp\", "
                                 "\"goesAtRestart\": true}\n  ]\n}\n");

    // Without its deletion scheduled, the copy stays: status 1.
    simrun::RestartWindows(machine);
    machine.AddFile(kTempCopy, sim::ProgramImageWithoutVersion());
    result = Check({"--residue"});
    EXPECT_EQ(result.status, pvcheck::kStatusProblems);
    EXPECT_NE(result.output.find("1 item stays after the next start of Windows.\n"),
              std::string::npos)
        << result.output;

    // With the copy gone, nothing at all is reported, and the status is healthy again.
    platform::RemoveFile(kTempCopy);
    result = Check({"--residue"});
    EXPECT_EQ(result.status, pvcheck::kStatusHealthy);
    EXPECT_EQ(result.output, "Nothing of Pictorva 6 is left.\n");
}

// What an uninstall may leave behind, one thing at a time: each is named, with status 1.
struct LeftoverCase {
    const char* name;
    std::function<void(sim::Machine&)> leave;
    Strings items; // "kind: subject" as pvcheck names them
};

class PvcheckLeftover : public PvcheckTest, public ::testing::WithParamInterface<int> {
  public:
    static std::vector<LeftoverCase> Cases() {
        // user is the HKU path under which pvcheck names the current user's values. otherSid is a
        // second hive loaded for another user.
        const std::string otherSid = "S-1-5-21-1004336348-1177238915-682003330-1002";
        const std::string otherPrograms = "C:\\Users\\Bob\\Start Menu\\Programs";
        const std::string fileExts = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\"
                                     "FileExts";
        const std::string user = "HKU\\S-1-5-21-1004336348-1177238915-682003330-1001";
        // Two folder links point at "." and a file link points outside the folder. The expected
        // items are the same whether or not links are shown as Wine shows them.
        const auto leaveLinks = [](sim::Machine& m, bool asWine) {
            m.system.linksAsWine = asWine;
            m.AddFolderLink(Dst("a"), ".");
            m.AddFolderLink(Dst("b"), ".");
            m.AddFileLink(Dst("notes.txt"), "C:\\Users\\Ann\\notes.txt");
            m.AddFile("C:\\Users\\Ann\\notes.txt", "notes");
        };
        const Strings links = {std::string("install folder: ") + kInstall, "link: " + Dst("a"),
                               "link: " + Dst("b"), "link: " + Dst("notes.txt")};
        return {
            {"a file left in the install folder",
             [](sim::Machine& m) { m.AddFile(Dst("readme.txt"), "kept"); },
             {std::string("install folder: ") + kInstall, "file: " + Dst("readme.txt")}},
            {"a file moved aside, deleted at the next start",
             [](sim::Machine& m) {
                 m.AddFile(Dst("Pictrv6.exe.old"), "old");
                 records::DeleteFileAtRestart(Dst("Pictrv6.exe.old"));
             },
             {std::string("install folder: ") + kInstall,
              "file: " + Dst("Pictrv6.exe.old") + " (deleted at the next start of Windows)"}},
            {"links left in the install folder, two naming the folder itself",
             [=](sim::Machine& m) { leaveLinks(m, false); }, links},
            {"the same links as Wine shows them", [=](sim::Machine& m) { leaveLinks(m, true); },
             links},
            {"the product group of all users",
             [](sim::Machine& m) { m.AddFolder(std::string(kCommonPrograms) + "\\Pictorva 6"); },
             {std::string("program group: ") + kCommonPrograms + "\\Pictorva 6"}},
            {"a shortcut on another user's desktop",
             [=](sim::Machine& m) {
                 m.LoadUserHive(otherSid);
                 m.SetRegString(platform::kUsers, otherSid + "\\" + common::kShellFoldersKey,
                                "Desktop", "C:\\Users\\Bob\\Desktop");
                 m.SetRegString(platform::kUsers, otherSid + "\\" + common::kShellFoldersKey,
                                "Programs", otherPrograms);
                 m.AddFile("C:\\Users\\Bob\\Desktop\\Pictorva 6.lnk", "link");
             },
             {"shortcut: C:\\Users\\Bob\\Desktop\\Pictorva 6.lnk"}},
            {"the product key of the user",
             [](sim::Machine& m) {
                 // The key is written under HKCU and named under the user's HKU path.
                 m.SetRegString(kCurrentUser, "SOFTWARE\\Quillmark\\Pictorva 6", "Zoom", "1");
             },
             {"registry key: " + user + "\\SOFTWARE\\Quillmark\\Pictorva 6"}},
            {"the maker's key, empty",
             [](sim::Machine& m) { m.MakeKey(kLocalMachine, "SOFTWARE\\Quillmark"); },
             {"empty maker key: HKLM\\SOFTWARE\\Quillmark"}},
            {"the maker's key with another product is the maker's",
             [](sim::Machine& m) { m.MakeKey(kLocalMachine, "SOFTWARE\\Quillmark\\Inkwell"); },
             {}},
            {"the uninstall entry, App Paths and the document type",
             [](sim::Machine& m) {
                 m.MakeKey(kLocalMachine, kUninstallEntry);
                 m.MakeKey(kLocalMachine, kAppPath);
                 // Only a subkey of PV6.Document is made, yet the document type key itself is
                 // named.
                 m.MakeKey(kClassesRoot, "PV6.Document\\shell");
             },
             {std::string("registry key: HKLM\\") + kUninstallEntry,
              std::string("registry key: HKLM\\") + kAppPath, "registry key: HKCR\\PV6.Document"}},
            {"image types still handed to the product",
             [=](sim::Machine& m) {
                 // The .png entry names the installed program by its full path and .gif by its
                 // bare name; both are named. The .jpg entry is handed to another program and is
                 // not.
                 m.SetRegString(kCurrentUser, fileExts + "\\.png", "Application",
                                "C:\\Program Files\\Quillmark\\Pictorva 6\\Pictrv6.exe");
                 m.SetRegString(kCurrentUser, fileExts + "\\.jpg", "Application", "other.exe");
                 m.SetRegString(kClassesRoot, ".gif", nullptr, "Pictrv6.exe");
             },
             {"image type: " + user + "\\" + fileExts + "\\.png\\Application",
              "image type: HKCR\\.gif\\(default)"}},
        };
    }
};

TEST_P(PvcheckLeftover, EachLeftoverIsNamed) {
    const LeftoverCase leftover = Cases()[GetParam()];
    SCOPED_TRACE(leftover.name);
    UninstallProduct();
    // The leftover is added after the uninstall, so the uninstall cannot remove it.
    leftover.leave(machine);

    // The registry names the folder no more: it is given.
    const pvcheck::CommandResult result = Check({"--residue", kInstall});
    Strings items;
    std::istringstream lines(result.output);
    // Item lines are the ones indented by two spaces; heading and summary lines are skipped.
    for (std::string line; std::getline(lines, line);) {
        if (line.compare(0, 2, "  ") == 0)
            items.push_back(line.substr(2));
    }
    EXPECT_EQ(items, leftover.items) << result.output;
    // The status is healthy only when every item goes at the next start. all_of is true on an
    // empty list, so a case that leaves nothing also expects healthy.
    const bool clean = std::all_of(items.begin(), items.end(), [](const std::string& item) {
        return item.find("(deleted at the next start of Windows)") != std::string::npos;
    });
    EXPECT_EQ(result.status, clean ? pvcheck::kStatusHealthy : pvcheck::kStatusProblems)
        << result.output;
}

INSTANTIATE_TEST_SUITE_P(EveryLeftover, PvcheckLeftover,
                         ::testing::Range(0, static_cast<int>(PvcheckLeftover::Cases().size())));

// ---- Read only.

TEST_F(PvcheckTest, ChangesNothingOnTheMachineEver) {
    // Healthy, damaged, replaced at the next start, uninstalled with leftovers: every form of
    // the command leaves the whole machine exactly as it found it.
    const std::vector<Strings> commands = {
        {}, {"--json"}, {kInstall}, {"--residue"}, {"--residue", "--json"}, {"C:\\Nowhere"}};
    // The states are applied one after another on the same machine. The damage is still there when
    // files are staged, and the uninstall runs on all of it.
    const std::vector<std::function<void()>> states = {
        [] {},
        [&] {
            platform::RemoveFile(Dst("readme.txt"));
            platform::RemoveFile(DesktopLink());
            machine.SetRegString(kLocalMachine, kProductKeyPath, "Path", "C:\\Elsewhere");
        },
        [&] {
            // PvCodec.dll is held and installed twice, first on the fixture's family and then as
            // Win9x, so both records of pending operations have entries. The Win9x family stays
            // set for the last state.
            machine.Find(Dst("PvCodec.dll"))->hold = sim::Hold::Exclusive;
            install::InstallFile("PvCodec.dll", kSource, kInstall);
            machine.system.family = sim::WindowsFamily::Win9x;
            install::InstallFile("PvCodec.dll", kSource, kInstall);
        },
        [&] {
            machine.AddFile(kTempCopy, sim::ProgramImageWithoutVersion());
            records::DeleteFileAtRestart(kTempCopy);
            UninstallProduct();
        },
    };
    for (const auto& state : states) {
        state();
        for (const Strings& command : commands) {
            // The picture and the text outside it are taken again before each command, so one
            // command's effect cannot hide another's. Compare reports each change inside the
            // picture, and the OutsideThePicture text covers what the picture leaves out.
            const sim::Snapshot picture = sim::Snapshot::Of(machine);
            const std::string rest = OutsideThePicture(machine);
            Check(command);
            for (const sim::Change& change : sim::Compare(picture, sim::Snapshot::Of(machine)))
                ADD_FAILURE() << ::testing::PrintToString(command) << ": " << change.Describe();
            EXPECT_EQ(OutsideThePicture(machine), rest) << ::testing::PrintToString(command);
        }
    }
}
