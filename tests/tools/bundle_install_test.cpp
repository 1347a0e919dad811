// setup.exe started by a bundle, on the simulated machine: with only the files its extractor
// unpacks beside it, it reads every other file straight from the bundle and installs the same
// files and log as from the package folder, each with its date from the package; a bundle
// named by a variable left from another run changes nothing; a file whose bytes changed after
// the bundle's check ends the setup as a damaged one, status 1, with no part of that file in
// the install folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <utime.h>

#include "bundle/bundle_format.h"
#include "contract/package_files.h"
#include "platform/files.h"
#include "platform/sim/machine.h"
#include "pvpack/bundle.h"
#include "simrun/package.h"
#include "simrun/program_run.h"
#include "simrun/windows_presets.h"
#include "tests/tools/package_fixture.h"
#include "tests/tools/test_program.h"

namespace {

constexpr char kDownloads[] = "C:\\Downloads";
constexpr char kBundlePath[] = "C:\\Downloads\\Pictorva6Setup.exe";
constexpr char kUnpacked[] = "C:\\Temp\\PictorvaSetup.1";
constexpr char kLoose[] = "C:\\Package";
// 2001-09-09 01:46:40 UTC, as Linux and Windows count it.
constexpr std::int64_t kUnixTime = 1000000000;
constexpr std::uint64_t kWindowsTime = (kUnixTime + 11644473600ull) * 10000000ull;

std::string ReadHostFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class BundleInstall : public ::testing::Test {
  protected:
    pvpack_test::PackageDir package;
    pvpack_test::PackageDir out;
    simrun::Package files; // the package folder's, as the machines hold them
    std::string bundleBytes;

    BundleInstall() {
        package.WriteSamplePackage();
        const std::string readme = package.Path() + "/readme.txt";
        const utimbuf times = {kUnixTime, kUnixTime};
        EXPECT_EQ(utime(readme.c_str(), &times), 0);
        for (const auto& item : std::filesystem::recursive_directory_iterator(package.Path())) {
            std::string name = item.path().lexically_relative(package.Path()).string();
            std::replace(name.begin(), name.end(), '/', '\\');
            if (item.is_directory())
                files.folders.push_back(name);
            else
                files.files[name] = ReadHostFile(item.path().string());
        }
        pvpack::PackageFolder folder;
        std::string error;
        EXPECT_TRUE(pvpack::ReadPackageFolder(package.Path(), &folder, &error)) << error;
        pvpack::BundleOptions options;
        pvpack::BundleSummary summary;
        const std::string path = out.Path() + "/bundle.exe";
        EXPECT_EQ(pvpack::WriteBundle(folder, pvpack_test::TestExtractor(bundle::kFormatVersion),
                                      path, options, &summary, &error),
                  pvpack::BundleResult::Written)
            << error;
        bundleBytes = ReadHostFile(path);
    }

    // Windows as the preset makes it; the default install folder.
    static std::string Shape(sim::Machine& machine) {
        simrun::WindowsPreset windows;
        windows.profiles = simrun::Profiles::Compact;
        return simrun::ShapeWindows(machine, windows).programFiles + "\\Pictorva 6";
    }

    // An unattended install by the setup in folder.
    static simrun::RunEnd Install(sim::Machine& machine, const std::string& folder) {
        return simrun::RunProgram(machine, {folder + "\\setup.exe", {"-s"}, folder, nullptr});
    }

    // A machine with the bundle in Downloads and what its extractor unpacks in a folder of its
    // own, named to the setup as the extractor names it.
    std::string PlaceBundle(sim::Machine& machine, const std::string& bytes) const {
        const std::string installFolder = Shape(machine);
        simrun::Package start;
        for (const auto& [name, data] : files.files) {
            if (bundle::NameIsAmong(name, contract::kSetupStartFiles))
                start.files[name] = data;
        }
        simrun::PlacePackage(machine, kUnpacked, start);
        machine.AddFolder(kDownloads);
        machine.AddFile(kBundlePath, bytes);
        machine.system.environment[contract::kBundleVariable] = kBundlePath;
        machine.system.environment["sfxname"] = kBundlePath;
        return installFolder;
    }

    std::string InstallFolder(const sim::Machine& machine) const {
        return machine
            .GetRegString(platform::kLocalMachine, "SOFTWARE\\Quillmark\\Pictorva 6", "Path")
            .value_or("<none>");
    }

    // Where a file of the index lies in the bundle.
    bundle::IndexEntry EntryOf(const std::string& name) const {
        bundle::Trailer trailer;
        std::vector<bundle::IndexEntry> index;
        const bundle::ReadAt read = [this](std::uint64_t offset, void* buffer, std::size_t size) {
            if (offset > bundleBytes.size() || size > bundleBytes.size() - offset)
                return false;
            bundleBytes.copy(static_cast<char*>(buffer), size, offset);
            return true;
        };
        EXPECT_EQ(bundle::CheckBundle(bundleBytes.size(), read, &trailer),
                  bundle::CheckResult::Valid);
        EXPECT_TRUE(bundle::ReadIndex(read, trailer, &index));
        for (const auto& entry : index) {
            if (entry.name == name)
                return entry;
        }
        ADD_FAILURE() << name << " is not in the bundle";
        return {};
    }
};

TEST_F(BundleInstall, TheSetupInstallsFromTheBundleWhatItInstallsFromThePackageFolder) {
    sim::Machine loose;
    Shape(loose);
    simrun::PlacePackage(loose, kLoose, files);
    ASSERT_TRUE(Install(loose, kLoose).EndedWell());

    sim::Machine fromBundle;
    PlaceBundle(fromBundle, bundleBytes);
    const simrun::RunEnd end = Install(fromBundle, kUnpacked);
    ASSERT_TRUE(end.EndedWell()) << end.Describe();
    const std::string folder = InstallFolder(fromBundle);
    ASSERT_EQ(folder, InstallFolder(loose));
    int installed = 0;
    for (const auto& [name, data] : files.files) {
        const std::string path = folder + "\\" + name;
        EXPECT_EQ(fromBundle.IsFile(path), loose.IsFile(path)) << name;
        if (!loose.IsFile(path))
            continue;
        ++installed;
        EXPECT_EQ(fromBundle.FileText(path), loose.FileText(path)) << name;
    }
    EXPECT_GE(installed, 10);
    const auto dated = [&fromBundle](const std::string& path) {
        const sim::FsNode* node = fromBundle.Reach(path, true).node;
        return node != nullptr ? node->lastWriteTime : 0;
    };
    EXPECT_EQ(dated(folder + "\\readme.txt"), kWindowsTime);
    EXPECT_NE(dated(folder + "\\Filters\\Blur.pvf"), 0u);
    // Nothing of the payload went to the unpacking folder on the way.
    for (const auto& [name, data] : files.files)
        EXPECT_EQ(fromBundle.IsFile(std::string(kUnpacked) + "\\" + name),
                  bundle::NameIsAmong(name, contract::kSetupStartFiles))
            << name;
}

TEST_F(BundleInstall, ABundleWhoseManifestIsNotTheSetupsOwnIsNotReadFrom) {
    // A variable left from another run names a bundle of another package.
    sim::Machine machine;
    Shape(machine);
    simrun::Package alone = files;
    alone.files.erase("readme.txt");
    simrun::PlacePackage(machine, kLoose, alone);
    machine.AddFolder(kDownloads);
    machine.AddFile(kBundlePath, bundleBytes);
    machine.system.environment[contract::kBundleVariable] = kBundlePath;
    machine.AddFile(std::string(kLoose) + "\\PictrvUnInst.log",
                    files.files["PictrvUnInst.log"] + "File Copy: extra.txt\r\n");
    // The loose package lacks readme.txt, which the bundle holds: installed in part.
    const simrun::RunEnd end = Install(machine, kLoose);
    ASSERT_EQ(end.kind, simrun::RunEnd::Kind::Returned) << end.Describe();
    EXPECT_EQ(end.status, 7);
    EXPECT_FALSE(machine.IsFile(InstallFolder(machine) + "\\readme.txt"));
    EXPECT_TRUE(machine.IsFile(InstallFolder(machine) + "\\Pictrv6.exe"));
}

TEST_F(BundleInstall, BytesChangedAfterTheCheckEndTheSetupAsDamagedWithNoPartOfTheFileLeft) {
    const bundle::IndexEntry readme = EntryOf("readme.txt");
    std::string damaged = bundleBytes;
    damaged[readme.dataStart + readme.dataSize / 2] ^= 0x10;
    sim::Machine machine;
    const std::string folder = PlaceBundle(machine, damaged);
    const simrun::RunEnd end = Install(machine, kUnpacked);
    EXPECT_EQ(end.kind, simrun::RunEnd::Kind::Exited) << end.Describe();
    EXPECT_EQ(end.status, 1);
    ASSERT_EQ(machine.system.messageBoxes.size(), 1u);
    EXPECT_NE(machine.system.messageBoxes[0].text.find("damaged"), std::string::npos);
    EXPECT_TRUE(machine.IsFile(folder + "\\Pictrv6.exe")); // copied before it
    EXPECT_FALSE(machine.IsFile(folder + "\\readme.txt"));
    EXPECT_FALSE(machine.IsFile(folder + "\\PictrvUnInst.log"));
}

} // namespace
