// A typical machine for the installation engine's tests (simrun's preset with short paths):
// 32-bit Windows whose user Ann is an administrator, shell folders for all users (which only
// administrators may change) and for Ann, a source folder with its manifest and files from
// which the setup runs, and the program's process-wide values at their start.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/program.h"
#include "common/registry_strings.h"
#include "common/setup_state.h"
#include "platform/delayed_move.h"
#include "platform/registry.h"
#include "platform/sim/machine.h"
#include "simrun/windows_presets.h"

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
        std::string text;
        for (const auto& line : lines)
            text += line + "\r\n";
        machine.AddFile(Src("PictrvUnInst.log"), text);
    }

    // What an install leaves in folder for the uninstaller to find: the install log, the
    // manifest's lines followed by the install's own (an empty line, the group's "Made Dir: "),
    // and the folder recorded in the registry.
    void RecordInstallation(const std::string& folder,
                            const std::vector<std::string>& manifest = {"File Copy: Pictrv6.exe"}) {
        std::string text;
        for (const auto& line : manifest)
            text += line + "\r\n";
        machine.AddFile(folder + "\\PictrvUnInst.log",
                        text + "\r\nMade Dir: " + kUserPrograms + "\\Pictorva 6\r\n");
        machine.SetRegString(platform::kLocalMachine, "SOFTWARE\\Quillmark\\Pictorva 6", "Path",
                             folder);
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
