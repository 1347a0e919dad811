// Packages on the Linux file system for pvpack's tests: a small folder of its own for each
// test (removed afterwards), and the sample package assembled from package/files with
// simulated programs standing in for the Windows build's.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace pvpack_test {

class PackageDir {
  public:
    PackageDir();
    ~PackageDir();
    PackageDir(const PackageDir&) = delete;
    PackageDir& operator=(const PackageDir&) = delete;

    const std::string& Path() const { return path_; }
    // Writes a file (folders made as needed); name with '/' between its parts.
    void Write(const std::string& name, const std::string& contents) const;
    void Remove(const std::string& name) const;
    // The manifest, lines ended with CR LF.
    void WriteManifest(const std::vector<std::string>& lines) const;
    // The sample package: package/files with CR LF line ends, and simulated programs.
    void WriteSamplePackage(unsigned major = 6, unsigned minor = 20, unsigned build = 0,
                            unsigned revision = 0) const;
    std::string Read(const std::string& name) const;

  private:
    std::string path_;
};

} // namespace pvpack_test
