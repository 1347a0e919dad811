// pvpack plan: the fates it prints for each manifest line are what the simulated machine
// holds afterwards, on each kind of Windows, over an earlier version with files in use, and
// when something fails or is left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/tools/package_fixture.h"
#include "pvpack/plan.h"
#include "platform/sim/machine.h"

namespace {

using pvpack::WindowsKind;

constexpr char kInstall64[] = "C:\\Program Files (x86)\\Pictorva 6";
constexpr char kInstall32[] = "C:\\Program Files\\Pictorva 6";

class PlanRun {
  public:
    explicit PlanRun(const pvpack_test::PackageDir& dir, pvpack::PlanOptions options = {},
                     const pvpack_test::PackageDir* earlier = nullptr) {
        std::string error;
        EXPECT_TRUE(pvpack::ReadPackageFolder(dir.Path(), &package_, &error)) << error;
        if (earlier != nullptr) {
            EXPECT_TRUE(pvpack::ReadPackageFolder(earlier->Path(), &earlier_, &error)) << error;
        }
        plan_ = std::make_unique<pvpack::Plan>(machine, options, package_,
                                               earlier != nullptr ? &earlier_ : nullptr);
    }

    sim::Machine machine;
    pvpack::Plan& plan() { return *plan_; }
    const pvpack::PlanReport& report() { return plan_->Report(); }

    // The fate of the file installed as path, or "" when no line tells of it.
    std::string FateOf(const std::string& path) {
        std::string fate;
        for (const pvpack::LineOutcome& line : report().lines) {
            for (const pvpack::FileFate& file : line.files) {
                if (machine.Lower(file.path) == machine.Lower(path))
                    fate = file.fate;
            }
        }
        return fate;
    }
    const pvpack::LineOutcome* Line(const std::string& text) {
        for (const pvpack::LineOutcome& line : report().lines) {
            if (line.text == text)
                return &line;
        }
        return nullptr;
    }

    // Every file the lines say is in place holds the bytes it was last copied from; every
    // file they say failed is not there.
    void ExpectFatesMatchTheMachine() {
        std::map<std::string, const pvpack::FileFate*> last;
        for (const pvpack::LineOutcome& line : report().lines) {
            for (const pvpack::FileFate& file : line.files)
                last[machine.Lower(file.path)] = &file;
        }
        for (const auto& [key, file] : last) {
            if (file->fate == "copied" || file->fate == "replaced" || file->fate == "moved-aside") {
                EXPECT_TRUE(machine.IsFile(file->path)) << file->path;
                EXPECT_EQ(machine.FileText(file->path), machine.FileText(file->source))
                    << file->path;
            } else if (file->fate == "failed" || file->fate == "not-copied") {
                EXPECT_FALSE(machine.IsFile(file->path)) << file->path;
            } else if (file->fate == "made") {
                EXPECT_TRUE(machine.IsFolder(file->path)) << file->path;
            }
        }
    }

  private:
    pvpack::PackageFolder package_;
    pvpack::PackageFolder earlier_;
    std::unique_ptr<pvpack::Plan> plan_;
};

TEST(Plan, TheSamplePackageOnEachWindows) {
    pvpack_test::PackageDir sample;
    sample.WriteSamplePackage();
    const struct {
        WindowsKind windows;
        const char* folder;
        bool x64Copied;
    } kCases[] = {{WindowsKind::Bits64, kInstall64, true},
                  {WindowsKind::Bits32, kInstall32, false},
                  {WindowsKind::Win9x, kInstall32, false}};
    for (const auto& c : kCases) {
        pvpack::PlanOptions options;
        options.windows = c.windows;
        PlanRun run(sample, options);
        run.plan().Install();
        const std::string folder = c.folder;
        EXPECT_EQ(run.report().installFolder, folder);
        EXPECT_EQ(run.report().installRuns.at(0).status, 0);
        run.ExpectFatesMatchTheMachine();
        for (const char* name :
             {"Pictrv6.exe", "PictrvUnInst.exe", "readme.txt", "PvCodec.dll", "Filters\\Blur.pvf",
              "Filters\\Sepia.pvf", "Filters\\Sharpen.pvf", "Palettes\\Default.pal"})
            EXPECT_EQ(run.FateOf(folder + "\\" + name), "copied") << name;
        // The 64-bit thumbnail handler replaces the 32-bit one on 64-bit Windows only.
        const pvpack::LineOutcome* x64 = run.Line("File Copy x64: PvThumb64.dll > PvThumb.dll");
        ASSERT_NE(x64, nullptr);
        EXPECT_EQ(x64->passedOver, !c.x64Copied);
        EXPECT_EQ(run.FateOf(folder + "\\PvThumb.dll"), c.x64Copied ? "replaced" : "copied");
        EXPECT_EQ(run.machine.FileText(folder + "\\PvThumb.dll"),
                  pvpack::StandInFor(sample.Read(c.x64Copied ? "PvThumb64.dll" : "PvThumb.dll")));
        EXPECT_EQ(run.report().shortcuts.size(), 5u);
        EXPECT_TRUE(run.report().pending.empty());

        run.plan().Restart();
        run.plan().Uninstall();
        // Nothing is left but the uninstaller's copy, which goes at the next start.
        ASSERT_EQ(run.report().leftOvers.size(), 1u);
        const pvpack::LeftOver& left = run.report().leftOvers[0];
        EXPECT_TRUE(left.expected);
        EXPECT_TRUE(run.machine.IsFile(left.what)) << left.what;
        EXPECT_FALSE(run.machine.IsFolder(folder));
        EXPECT_FALSE(run.report().Failed());
    }
}

TEST(Plan, OverTheEarlierVersionWithAFileInUseAndTheProductRunning) {
    pvpack_test::PackageDir earlier;
    earlier.WriteSamplePackage(6, 10, 0, 5);
    earlier.Write("readme.txt", "Pictorva 6.10 read-me\r\n");
    earlier.Write("PvLegacy.dll", "legacy");
    earlier.Write("Filters/Emboss.pvf", "emboss");
    earlier.Write("PictrvUnInst.log",
                  earlier.Read("PictrvUnInst.log") + "File Copy: PvLegacy.dll\r\n");
    pvpack_test::PackageDir sample;
    sample.WriteSamplePackage();
    pvpack::PlanOptions options;
    options.inUse = {"readme.txt"};
    options.running = {"Pictrv6.exe"};
    PlanRun run(sample, options, &earlier);
    run.plan().InstallEarlier();
    run.plan().Install();
    const std::string folder = kInstall64;
    run.ExpectFatesMatchTheMachine();

    // What the new version no longer wants went before the copy.
    EXPECT_EQ(run.FateOf(folder + "\\PvLegacy.dll"), "deleted");
    EXPECT_EQ(run.FateOf(folder + "\\Filters\\Emboss.pvf"), "deleted");
    EXPECT_FALSE(run.machine.IsFile(folder + "\\PvLegacy.dll"));
    EXPECT_FALSE(run.machine.IsFile(folder + "\\Filters\\Emboss.pvf"));
    // The running product was ended, then replaced.
    EXPECT_EQ(run.report().installRuns.at(0).ended.size(), 1u);
    EXPECT_EQ(run.FateOf(folder + "\\Pictrv6.exe"), "replaced");
    // The held read-me keeps its old text; the new one waits beside it for the restart.
    EXPECT_EQ(run.FateOf(folder + "\\readme.txt"), "staged");
    EXPECT_EQ(run.machine.FileText(folder + "\\readme.txt"),
              pvpack::StandInFor("Pictorva 6.10 read-me\r\n"));
    EXPECT_EQ(run.machine.FileText(folder + "\\readme.txt.new"),
              pvpack::StandInFor(sample.Read("readme.txt")));
    EXPECT_EQ(run.report().pending,
              (std::vector<std::string>{"rename " + folder + "\\readme.txt.new to " + folder +
                                        "\\readme.txt"}));

    run.plan().Restart();
    EXPECT_EQ(run.report().afterRestart,
              std::vector<std::string>{folder + "\\readme.txt: in place"});
    EXPECT_EQ(run.machine.FileText(folder + "\\readme.txt"),
              pvpack::StandInFor(sample.Read("readme.txt")));
    run.plan().Uninstall();
    ASSERT_EQ(run.report().leftOvers.size(), 1u);
    EXPECT_TRUE(run.report().leftOvers[0].expected);
    EXPECT_FALSE(run.report().Failed());
}

TEST(Plan, AFileInUseAndMovableIsMovedAside) {
    pvpack_test::PackageDir sample;
    sample.WriteSamplePackage();
    pvpack::PlanOptions options;
    options.running = {"PvCodec.dll"};
    PlanRun run(sample, options, &sample);
    run.plan().InstallEarlier();
    run.plan().Install();
    const std::string codec = std::string(kInstall64) + "\\PvCodec.dll";
    EXPECT_EQ(run.FateOf(codec), "moved-aside");
    EXPECT_TRUE(run.machine.IsFile(codec + ".old"));
    EXPECT_EQ(run.report().pending,
              (std::vector<std::string>{"rename " + codec + ".new to " + codec,
                                        "delete " + codec + ".old"}));
    run.ExpectFatesMatchTheMachine();
}

TEST(Plan, AMissingFileFailsTheRun) {
    pvpack_test::PackageDir dir;
    dir.WriteSamplePackage();
    dir.Write("PictrvUnInst.log", dir.Read("PictrvUnInst.log") + "File Copy: Missing.dll\r\n");
    PlanRun run(dir);
    run.plan().Install();
    EXPECT_EQ(run.FateOf(std::string(kInstall64) + "\\Missing.dll"), "failed");
    run.ExpectFatesMatchTheMachine();
    run.plan().Restart();
    run.plan().Uninstall();
    EXPECT_TRUE(run.report().Failed());
}

TEST(Plan, LinesThatLeaveTheInstallFolderArePassedOver) {
    pvpack_test::PackageDir dir;
    dir.WriteSamplePackage();
    dir.Write("PictrvUnInst.log", dir.Read("PictrvUnInst.log") +
                                      "File Copy: readme.txt > ..\\readme.txt\r\n"
                                      "File Copy: readme.txt > C:\\Windows\\readme.txt\r\n");
    PlanRun run(dir);
    run.plan().Install();
    for (const char* text : {"File Copy: readme.txt > ..\\readme.txt",
                             "File Copy: readme.txt > C:\\Windows\\readme.txt"}) {
        const pvpack::LineOutcome* line = run.Line(text);
        ASSERT_NE(line, nullptr) << text;
        EXPECT_TRUE(line->passedOver) << text;
        EXPECT_TRUE(line->files.empty()) << text;
    }
    EXPECT_FALSE(run.machine.IsFile("C:\\Program Files (x86)\\readme.txt"));
    EXPECT_FALSE(run.machine.IsFile("C:\\Windows\\readme.txt"));
}

TEST(Plan, AFileTheNewVersionDropsWithoutDeletingItIsLeftBehind) {
    // The earlier version installed PvLegacy.dll; the new manifest neither installs nor
    // deletes it, so no log names it any more and the uninstall leaves it, and its folder.
    pvpack_test::PackageDir earlier;
    earlier.WriteSamplePackage(6, 10, 0, 5);
    earlier.Write("PvLegacy.dll", "legacy");
    earlier.Write("PictrvUnInst.log",
                  earlier.Read("PictrvUnInst.log") + "File Copy: PvLegacy.dll\r\n");
    pvpack_test::PackageDir dir;
    dir.WriteSamplePackage();
    std::string manifest = dir.Read("PictrvUnInst.log");
    manifest.erase(manifest.find("File Del: PvLegacy.dll\r\n"), 24);
    dir.Write("PictrvUnInst.log", manifest);
    PlanRun run(dir, {}, &earlier);
    run.plan().InstallEarlier();
    run.plan().Install();
    run.plan().Restart();
    run.plan().Uninstall();
    const std::string folder = kInstall64;
    std::vector<std::string> left;
    for (const pvpack::LeftOver& item : run.report().leftOvers) {
        if (!item.expected)
            left.push_back(item.what);
    }
    EXPECT_EQ(left, (std::vector<std::string>{folder + "\\", folder + "\\PvLegacy.dll"}));
    EXPECT_TRUE(run.machine.IsFile(folder + "\\PvLegacy.dll"));
    EXPECT_TRUE(run.report().Failed());
}

TEST(Plan, AUserWithoutAdministratorRightsInstallsNothing) {
    pvpack_test::PackageDir sample;
    sample.WriteSamplePackage();
    pvpack::PlanOptions options;
    options.userOnly = true;
    PlanRun run(sample, options);
    run.plan().Install();
    const std::string folder = kInstall64;
    EXPECT_EQ(run.FateOf(folder), "failed");
    EXPECT_EQ(run.FateOf(folder + "\\Pictrv6.exe"), "failed");
    EXPECT_FALSE(run.machine.IsFolder(folder));
    EXPECT_TRUE(run.report().registry.empty());
    EXPECT_TRUE(run.report().Failed());
}

TEST(Plan, AnInstallFolderGivenToTheSetupIsWhereTheLinesLand) {
    // The folder -instdir names is made for the run; every line's fate is told there, read
    // from the record of the install run after the manifest has been read again.
    pvpack_test::PackageDir sample;
    sample.WriteSamplePackage();
    pvpack::PlanOptions options;
    options.setupArguments = {"-instdir", "C:\\Apps"};
    PlanRun run(sample, options);
    EXPECT_EQ(run.plan().Problem(), "");
    run.plan().Install();
    EXPECT_EQ(run.report().installFolder, "C:\\Apps");
    for (const char* name : {"Pictrv6.exe", "readme.txt", "Filters\\Blur.pvf"})
        EXPECT_EQ(run.FateOf(std::string("C:\\Apps\\") + name), "copied") << name;
    run.ExpectFatesMatchTheMachine();
    // The uninstall takes the emptied install folder with it, as it does every install folder.
    run.plan().Restart();
    run.plan().Uninstall();
    EXPECT_FALSE(run.machine.IsFolder("C:\\Apps"));
    EXPECT_FALSE(run.report().Failed());
}

TEST(Plan, AnInstallFolderTheSimulatedWindowsCannotHoldIsAProblemBeforeAnyRun) {
    pvpack_test::PackageDir sample;
    sample.WriteSamplePackage();
    const struct {
        const char* path;
        const char* problem; // "" when the run can be made
        int status;          // the setup's, when the run is made
    } kCases[] = {
        {"D:\\Apps", "-instdir D:\\Apps: the simulated Windows has one drive, C:", 0},
        {"\\\\server\\share\\Apps",
         "-instdir \\\\server\\share\\Apps: not a path the simulated Windows can hold", 0},
        {"C:\\Package\\setup.exe\\Apps",
         "-instdir C:\\Package\\setup.exe\\Apps: a file or a link stands on its way", 0},
        // A file is there: the run is made, and the setup, which can put nothing in a file's
        // place, says it installed in part.
        {"C:\\Package\\readme.txt", "", 7},
        {"C:\\Package", "", 0},
    };
    for (const auto& c : kCases) {
        pvpack::PlanOptions options;
        options.setupArguments = {"-instdir", c.path};
        PlanRun run(sample, options);
        EXPECT_EQ(run.plan().Problem(), c.problem) << c.path;
        if (*c.problem != '\0')
            continue;
        run.plan().Install();
        run.plan().Restart();
        run.plan().Uninstall();
        EXPECT_EQ(run.report().installRuns.at(0).status, c.status) << c.path;
    }
}

} // namespace
