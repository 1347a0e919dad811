// A typical machine for the installation engine's tests (simrun's preset with short paths):
// 32-bit Windows whose user Ann is an administrator, shell folders for all users (which only
// administrators may change) and for Ann, a source folder with its manifest and files from
// which the setup runs, and the program's process-wide values at their start. Beside it, an
// earlier installation of the product, put on any simulated machine as an install leaves it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/program.h"
#include "common/registry_strings.h"
#include "common/setup_state.h"
#include "platform/delayed_move.h"
#include "platform/registry.h"
#include "platform/sim/machine.h"
#include "simrun/windows_presets.h"

// Text of lines each ended by CR LF, as the package's manifest and the install log are written.
std::string WindowsText(const std::vector<std::string>& lines);

// An earlier installation of the product as a later run meets it: its folder with what an install
// left there, and the registry's record of it. Described step by step, then placed on a machine:
//   EarlierInstallation("C:\\Apps\\P6").Product(6, 10, 0, 5).AllUsers("B").PlaceOn(machine);
class EarlierInstallation {
  public:
    // Recorded in the registry as the product's folder unless Unrecorded says otherwise.
    explicit EarlierInstallation(std::string folder) : folder_(std::move(folder)) {}

    // Pictrv6.exe of version a.b.c.d in the folder. Without it the installed version reads as
    // 0.0.0.0.
    EarlierInstallation& Product(std::uint16_t a, std::uint16_t b, std::uint16_t c,
                                 std::uint16_t d);
    // Any other file of the folder, by its name there.
    EarlierInstallation& File(const std::string& name, const std::string& bytes);
    // The install log as an install writes it: the manifest's lines, an empty line, "Made Dir: "
    // with the program group's folder, then a "Shell Link: " line for each shortcut made.
    EarlierInstallation& InstallLog(const std::vector<std::string>& manifest,
                                    const std::string& groupFolder,
                                    const std::vector<std::string>& shortcuts = {});
    // An install log of exactly these lines.
    EarlierInstallation& LogLines(const std::vector<std::string>& lines);
    // No registry value names the folder: a folder given by -instdir, or a record lost.
    EarlierInstallation& Unrecorded();
    // The install type stored beside the record: "B" for all users, anything else for the
    // current user; without it none is stored.
    EarlierInstallation& AllUsers(const std::string& stored);

    // Makes the folder (and its parents), puts the files in it and writes the record.
    void PlaceOn(sim::Machine& machine) const;

  private:
    std::string folder_;
    std::map<std::string, std::string> files_;
    bool recorded_ = true;
    std::optional<std::string> allUsers_;
};

class EngineTest : public ::testing::Test {
  protected:
    static constexpr char kSource[] = "C:\\Source";
    static constexpr char kInstall[] = "C:\\Program Files\\Quillmark\\Pictorva 6";
    // Where the preset puts Ann's and all users' Programs folders.
    static constexpr char kUserPrograms[] = "C:\\Users\\Ann\\Start Menu\\Programs";
    static constexpr char kCommonPrograms[] = "C:\\ProgramData\\Start Menu\\Programs";

    static simrun::WindowsPreset Windows() {
        simrun::WindowsPreset windows;
        windows.profiles = simrun::Profiles::Compact;
        windows.userName = "Ann";
        return windows;
    }

    sim::Machine machine;
    const simrun::WindowsPlaces places = simrun::ShapeWindows(machine, Windows());

    EngineTest() {
        EXPECT_EQ(places.user.programs, kUserPrograms);
        EXPECT_EQ(places.allUsers.programs, kCommonPrograms);
        app::StartProcessState();
        machine.programPath = Src("setup.exe");
        common::theSetupState.sourceDir = kSource;
        common::theSetupState.installDir = kInstall;
        common::theSetupState.groupName = "Pictorva 6";
    }

    static std::string Src(const std::string& name) { return std::string(kSource) + "\\" + name; }
    static std::string Dst(const std::string& name) { return std::string(kInstall) + "\\" + name; }

    // The source folder's manifest, lines ended by CR LF.
    void WriteManifest(const std::vector<std::string>& lines) {
        machine.AddFile(Src("PictrvUnInst.log"), WindowsText(lines));
    }

    // What an install leaves in folder for the uninstaller to find: the install log, the
    // manifest's lines followed by the install's own (the group in Ann's Programs folder), and
    // the folder recorded in the registry.
    void RecordInstallation(const std::string& folder,
                            const std::vector<std::string>& manifest = {"File Copy: Pictrv6.exe"}) {
        EarlierInstallation(folder)
            .InstallLog(manifest, std::string(kUserPrograms) + "\\Pictorva 6")
            .PlaceOn(machine);
    }

    // A file's lines as the C runtime reads them in text mode (CR LF as one end).
    std::vector<std::string> Lines(const std::string& path) const {
        std::vector<std::string> lines;
        const std::string text = machine.FileText(path);
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find("\r\n", start);
            if (end == std::string::npos)
                end = text.size();
            lines.push_back(text.substr(start, end - start));
            start = end + 2;
        }
        return lines;
    }

    // The delayed-move list as strings, in order.
    std::vector<std::string> PendingOperations() const {
        std::vector<std::string> strings;
        auto value = machine.GetRegValue(platform::kLocalMachine,
                                         "SYSTEM\\CurrentControlSet\\Control\\Session Manager",
                                         "PendingFileRenameOperations");
        if (!value)
            return strings;
        strings = platform::SplitMultiString(value->data);
        // The list ends with one more zero byte.
        if (!strings.empty() && strings.back().empty())
            strings.pop_back();
        return strings;
    }
};
