#include "package_fixture.h"

#include <fstream>
#include <iterator>
#include <random>

#include "platform/sim/program_image.h"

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
    const fs::path files = SAMPLE_PACKAGE_FILES;
    for (const auto& entry : fs::recursive_directory_iterator(files)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::string text, windows;
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        for (char c : text) {
            if (c == '\n' && (windows.empty() || windows.back() != '\r'))
                windows += '\r';
            windows += c;
        }
        Write(entry.path().lexically_relative(files).string(), windows);
    }
    const std::string setup = sim::ProgramImageWithoutVersion() + "setup";
    Write("setup.exe", setup);
    Write("PictrvUnInst.exe", setup);
    Write("Pictrv6.exe",
          sim::ProgramImage(static_cast<std::uint16_t>(major), static_cast<std::uint16_t>(minor),
                            static_cast<std::uint16_t>(build),
                            static_cast<std::uint16_t>(revision)));
    Write("PvCodec.dll", sim::ProgramImageWithoutVersion() + "codec");
}

} // namespace pvpack_test
