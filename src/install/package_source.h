// Where the bytes of the package's files come from: the source folder, and for a setup that a
// bundle started, the bundle itself for every file its extractor did not unpack. Without a
// bundle, each call here is the platform call it stands for.
#pragma once

#include <string>
#include <vector>

namespace install {

// Opens the bundle that the extractor names in its environment variable while the object
// lives, when the bundle's manifest is the source folder's own (a bundle named by a variable
// left over from another run is not), and reads the package's files from it from then on.
class PackageBundle {
  public:
    explicit PackageBundle(const std::string& sourceFolder);
    ~PackageBundle();
    PackageBundle(const PackageBundle&) = delete;
    PackageBundle& operator=(const PackageBundle&) = delete;

    bool IsOpen() const;

    struct Impl;

  private:
    Impl* impl_;
};

// PathExists for a source file: true too for a file the bundle holds.
bool SourceFileExists(const std::string& path);

// CopyFileTo from a source file. A file the bundle holds is written anew at the destination
// with its date and its read-only and hidden marks, and refused where a copy is (a read-only,
// hidden or running destination); a write that fails leaves no part of it there. Bytes that
// do not unpack as the bundle's index gives them make the setup damaged: it says so, opens the
// maker's page and ends with status 1, as for a damaged package.
bool CopySourceFile(const std::string& source, const std::string& destination);

// The names of the bundle's files (not unpacked) that a search of searchPath finds, in the
// order of their names; none without a bundle.
std::vector<std::string> BundleFilesMatching(const std::string& searchPath);

} // namespace install
