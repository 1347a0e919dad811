/*
 * Gives each test its own folder under the system temporary folder, deleted with everything in it
 * when the PackageDir is destroyed. Write, Read and Remove take names relative to that folder.
 * WriteManifest joins its lines with CR LF into the manifest file. WriteSamplePackage asks simrun
 * for the sample package at the given version and writes each of its files there.
 */
#include "tests/tools/package_fixture.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>

#include "simrun/package.h"

namespace fs = std::filesystem;

namespace pvpack_test {

PackageDir::PackageDir() {
    std::random_device random;
    const fs::path path = fs::temp_directory_path() /
                          ("pvpack-test-" + std::to_string(random()) + std::to_string(random()));
    fs::create_directories(path);
    path_ = path.string();
}

PackageDir::~PackageDir() {
    // The error_code overload of remove_all does not throw, so a destructor running during stack
    // unwinding cannot end the program.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

void PackageDir::Write(const std::string& name, const std::string& contents) const {
    const fs::path path = fs::path(path_) / name;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << contents;
}

void PackageDir::Remove(const std::string& name) const {
    fs::remove(fs::path(path_) / name);
}

void PackageDir::WriteManifest(const std::vector<std::string>& lines) const {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    Write("PictrvUnInst.log", text);
}

std::string PackageDir::Read(const std::string& name) const {
    std::ifstream in(fs::path(path_) / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void PackageDir::WriteSamplePackage(unsigned major, unsigned minor, unsigned build,
                                    unsigned revision) const {
    const simrun::Package sample = simrun::SamplePackage(
        SAMPLE_PACKAGE_FILES, static_cast<std::uint16_t>(major), static_cast<std::uint16_t>(minor),
        static_cast<std::uint16_t>(build), static_cast<std::uint16_t>(revision));
    for (const auto& [name, bytes] : sample.files) {
        std::string path = name;
        // The sample package names its files with Windows backslashes. Write joins names with
        // fs::path, which on Linux splits only at '/', so each backslash becomes '/'.
        std::replace(path.begin(), path.end(), '\\', '/');
        Write(path, bytes);
    }
}

} // namespace pvpack_test
