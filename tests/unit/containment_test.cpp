// A manifest or log that names things outside the product, as whoever can write to the
// install folder may make it: installing, upgrading and uninstalling pass over such lines,
// shell-link lines delete only shortcut files, and the climb of a made folder stops below
// the shell's own folders.
#include "tests/unit/engine_fixture.h"

#include <map>

#include "common/folder_names.h"
#include "contract/install_log.h"
#include "contract/package_files.h"
#include "install/copy_files.h"
#include "platform/current_folder.h"
#include "platform/file_ops.h"
#include "platform/files.h"
#include "records/log_format.h"
#include "records/remove_logged.h"

namespace {

using Strings = std::vector<std::string>;

// What a tampered line may aim at, outside the install folder.
constexpr char kWinIni[] = "C:\\Windows\\win.ini";
// Stored in capitals: renamed there and back by a line's spelling, its name would change.
constexpr char kSystemLibrary[] = "C:\\Windows\\System32\\VERSION.DLL";
constexpr char kThesis[] = "C:\\Users\\Ann\\Documents\\thesis.doc";
constexpr char kNeighbour[] = "C:\\Program Files\\Quillmark\\other.dll";
constexpr char kNeighbourFolder[] = "C:\\Program Files\\Quillmark\\Empty";
constexpr char kOtherSource[] = "C:\\Other\\evil.dll";
constexpr char kOtherDestination[] = "C:\\Program Files\\Quillmark\\Other";
constexpr char kEvil[] = "C:\\Program Files\\Quillmark\\Evil";

class Containment : public EngineTest {
  protected:
    const std::string log = Dst(contract::kInstallLogName);

    Containment() {
        machine.AddFile(Src("Pictrv6.exe"), "product");
        machine.AddFile(Src("evil.dll"), "evil");
    }

    // What the lines aim at, as it was before any case; "Evil" not made.
    void PlaceTargets() {
        machine.AddFile(kWinIni, "[windows]");
        machine.AddFile(kSystemLibrary, "system").name = "VERSION.DLL";
        machine.AddFile(kThesis, "thesis", platform::kAttrReadOnly | platform::kAttrHidden);
        machine.AddFile(kNeighbour, "other");
        machine.AddFolder(kNeighbourFolder);
        machine.AddFile(kOtherSource, "evil");
        RemoveTree(kOtherDestination);
        machine.AddFolder(kOtherDestination);
        platform::RemoveFolder(kEvil);
    }

    // Every file and folder of drive C: outside the install folder: its name as stored, its
    // attributes and its contents.
    std::map<std::string, std::string> Outside() const {
        std::map<std::string, std::string> paths;
        AddOutside("C:", &paths);
        return paths;
    }

    // Takes a folder and everything in it away, so that a case starts afresh.
    void RemoveTree(const std::string& folder) {
        for (const std::string& name : machine.List(folder)) {
            const std::string path = folder + "\\" + name;
            if (machine.IsFolder(path)) {
                RemoveTree(path);
            } else {
                platform::SetFileAttrs(path, platform::kAttrNormal);
                platform::RemoveFile(path);
            }
        }
        platform::RemoveFolder(folder);
    }

    void WriteLog(const std::vector<std::string>& lines) {
        std::string text;
        for (const auto& line : lines)
            text += line + "\r\n";
        machine.AddFile(log, text);
    }

  private:
    void AddOutside(const std::string& folder, std::map<std::string, std::string>* paths) const {
        for (const std::string& name : machine.List(folder + "\\")) {
            const std::string path = folder + "\\" + name;
            if (machine.Lower(path) == machine.Lower(kInstall))
                continue;
            (*paths)[path] =
                std::to_string(platform::GetFileAttrs(path)) + " " + machine.FileText(path);
            if (machine.IsFolder(path))
                AddOutside(path, paths);
        }
    }
};

struct TamperedLine {
    const char* line;
    const char* aimsAt; // outside the product, and must stay as it is
};

} // namespace

TEST_F(Containment, InstallingPassesOverLinesThatLeaveTheFolders) {
    // Each line would write, make or rename something outside the install folder, bring in a
    // file from outside the source folder, or load a module from elsewhere for its check:
    // nothing outside changes, nothing is copied or loaded for it, and the good line beside
    // it is still copied.
    machine.system.is64Bit = true;
    const TamperedLine kCases[] = {
        {"File Copy: evil.dll > ..\\..\\..\\Windows\\System32\\version.dll", kSystemLibrary},
        {"File Copy x64: evil.dll > Help\\..\\..\\..\\..\\Users\\Ann\\Documents\\thesis.doc",
         kThesis},
        {"File Copy: ..\\Users\\Ann\\Documents\\thesis.doc > thesis.doc", kThesis},
        {"File Copy: ..\\Other\\*.dll", kOtherDestination},
        {"File Copy ind: ..\\Windows\\System32\\version.dll", kSystemLibrary},
        {"File Copy ind: evil.dll > ..\\other.dll", kNeighbour},
        {"File Copy ind: C:\\Other\\evil.dll", kOtherSource},
        {"File Copy ind: \\Other\\evil.dll > evil.dll", kOtherSource},
        {"Make Dir: ..\\Evil", kEvil},
        {"Make Dir: Help\\..\\..\\Evil", kEvil},
    };
    for (const auto& c : kCases) {
        PlaceTargets();
        RemoveTree(kInstall);
        machine.system.loadHistory.clear();
        WriteManifest({"File Copy: Pictrv6.exe", c.line});
        const auto before = Outside();
        install::CopyManifestFiles(Src(contract::kInstallLogName));
        EXPECT_EQ(Outside(), before) << c.line << ": " << c.aimsAt;
        EXPECT_EQ(machine.List(kInstall), Strings{"Pictrv6.exe"}) << c.line;
        EXPECT_EQ(machine.system.loadHistory, Strings{}) << c.line;
    }
}

TEST_F(Containment, AnUpgradeDeletesNothingOutsideTheInstallFolder) {
    // The "File Del: " step of an upgrade, over a manifest whose lines step out of the install
    // folder; the file it rightly names still goes.
    const TamperedLine kCases[] = {
        {"File Del: ..\\other.dll", kNeighbour},
        {"File Del: Help\\..\\..\\*.dll", kNeighbour},
        {"File Del: ..\\..\\..\\Windows\\*.ini", kWinIni},
        {"File Del: readme.txt > ..\\other.dll", kNeighbour},
        {"Make Dir: ..\\Empty", kNeighbourFolder},
        {"Make Dir: Help\\..\\..\\Empty", kNeighbourFolder},
    };
    for (const auto& c : kCases) {
        PlaceTargets();
        machine.AddFile(Dst("PvLegacy.dll"), "old");
        WriteManifest({c.line, "File Del: PvLegacy.dll"});
        const auto before = Outside();
        records::RemoveListedFiles(Src(contract::kInstallLogName), kInstall,
                                   contract::kFileDelPrefix);
        EXPECT_EQ(Outside(), before) << c.line << ": " << c.aimsAt;
        EXPECT_FALSE(machine.IsFile(Dst("PvLegacy.dll"))) << c.line;
    }
}

TEST_F(Containment, UninstallingDeletesNothingOutsideTheInstallFolder) {
    // Every file prefix and "Make Dir: ", each stepping out of the install folder; the
    // product's file named beside it still goes, its line judged once its " | " note is cut.
    const TamperedLine kCases[] = {
        {"File Copy: ..\\..\\..\\Windows\\*.ini", kWinIni},
        {"File Copy x64: ..\\..\\..\\Windows\\System32\\version.dll", kSystemLibrary},
        {"File Copy ind: ..\\other.dll", kNeighbour},
        {"File Overwrite: readme.txt > ..\\..\\..\\Users\\Ann\\Documents\\thesis.doc", kThesis},
        {"File Del: ..\\*.dll | note", kNeighbour},
        {"File Copy: other.dll > ..\\other.dll", kNeighbour},
        {"Make Dir: ..\\Empty", kNeighbourFolder},
        {"Make Dir: Help\\..\\..\\Empty", kNeighbourFolder},
    };
    for (const auto& c : kCases) {
        PlaceTargets();
        machine.AddFile(Dst("Pictrv6.exe"), "product");
        WriteLog({c.line, "File Copy: Pictrv6.exe | see C:\\Notes\\..\\x"});
        const auto before = Outside();
        records::RemoveListedFiles(log, kInstall);
        EXPECT_EQ(Outside(), before) << c.line << ": " << c.aimsAt;
        EXPECT_FALSE(machine.IsFile(Dst("Pictrv6.exe"))) << c.line;
    }
}

TEST_F(Containment, ShellLinkLinesDeleteOnlyShortcutFiles) {
    // Shortcuts of each kind go from a program group; a document named by a shell-link line
    // stays.
    const std::string group = std::string(kUserPrograms) + "\\Pictorva 6\\";
    for (const char* name : {"Pictorva 6.lnk", "Old.PIF", "Home.Url", "report.lnk.doc"})
        machine.AddFile(group + name, "x");
    WriteLog({"Shell Link: " + group + "Pictorva 6.lnk", "Shell Link: " + group + "Old.PIF",
              "Shell Link: " + group + "Home.Url", "Shell Link: " + group + "report.lnk.doc",
              std::string("Shell Link: ") + kThesis, "Shell Link: " + Dst("Pictrv6.exe")});
    machine.AddFile(Dst("Pictrv6.exe"), "product");
    machine.AddFile(kThesis, "thesis");
    records::RemoveLinksAndMadeFolders(log);
    EXPECT_EQ(machine.List(group), Strings{"report.lnk.doc"});
    EXPECT_TRUE(machine.IsFile(kThesis));
    EXPECT_TRUE(machine.IsFile(Dst("Pictrv6.exe")));
}

TEST_F(Containment, TheClimbStopsBelowTheShellFolders) {
    // The user's Programs folder left empty (its Startup folder is missing) and every other
    // shell folder empty: a made folder and the parents it leaves empty go, but the climb
    // never takes a shell folder, however the line spells it, nor a folder above one.
    const std::string programs = kUserPrograms;
    machine.SetRegString(platform::kCurrentUser, common::kShellFoldersKey, "Start Menu",
                         "C:\\Users\\Ann\\Start Menu");
    machine.SetRegString(platform::kLocalMachine, common::kShellFoldersKey, "Common Start Menu",
                         "C:\\ProgramData\\Start Menu");
    platform::RemoveFolder(programs + "\\Startup");
    platform::RemoveFolder("C:\\Users\\Public\\Desktop");
    const struct {
        const char* made; // the "Made Dir: " folder, which exists and is empty
        std::string line;
        const char* goes; // the highest folder that goes, if any
        const char* stays;
    } kCases[] = {
        {"C:\\Users\\Ann\\Start Menu\\Programs\\Pictorva 6",
         "C:\\Users\\Ann\\Start Menu\\Programs\\Pictorva 6",
         "C:\\Users\\Ann\\Start Menu\\Programs\\Pictorva 6", kUserPrograms},
        {"C:\\Users\\Ann\\Start Menu\\Programs\\Tools\\Pictorva 6",
         "C:\\Users\\Ann\\Start Menu\\Programs\\Tools\\Pictorva 6",
         "C:\\Users\\Ann\\Start Menu\\Programs\\Tools", kUserPrograms},
        {kUserPrograms, kUserPrograms, nullptr, kUserPrograms},
        {kUserPrograms, "c:/users/ann/START MENU//programs/", nullptr, kUserPrograms},
        {kUserPrograms, programs + "\\Pictorva 6\\..", nullptr, kUserPrograms},
        {kUserPrograms, programs + ". \\.", nullptr, kUserPrograms},
        {kUserPrograms, "\\Users\\Ann\\Start Menu\\Programs", nullptr, kUserPrograms},
        {"C:\\Users\\Ann\\Desktop", "C:\\Users\\Ann\\Desktop", nullptr, "C:\\Users\\Ann\\Desktop"},
        {"C:\\ProgramData\\Start Menu\\Programs\\Startup\\Group",
         "C:\\ProgramData\\Start Menu\\Programs\\Startup\\Group",
         "C:\\ProgramData\\Start Menu\\Programs\\Startup\\Group",
         "C:\\ProgramData\\Start Menu\\Programs\\Startup"},
        // Neither in a program group nor in the install folder.
        {"C:\\Users\\Public\\Pictorva 6", "C:\\Users\\Public\\Pictorva 6", nullptr,
         "C:\\Users\\Public\\Pictorva 6"},
        // Taken against the current folder.
        {"C:\\Users\\Ann\\Start Menu\\Programs\\Group", "Programs\\Group",
         "C:\\Users\\Ann\\Start Menu\\Programs\\Group", kUserPrograms},
    };
    platform::SetCurrentFolder("C:\\Users\\Ann\\Start Menu");
    for (const auto& c : kCases) {
        machine.AddFolder(c.made);
        WriteLog({"Made Dir: " + c.line});
        records::RemoveLinksAndMadeFolders(log);
        if (c.goes != nullptr) {
            EXPECT_FALSE(machine.IsFolder(c.goes)) << c.line;
        }
        EXPECT_TRUE(machine.IsFolder(c.stays)) << c.line;
    }
    EXPECT_EQ(machine.List(programs), Strings{});
    EXPECT_EQ(machine.List("C:\\Users\\Ann\\Start Menu"), Strings{"Programs"});
}
