// What a platform contract test stands on: a fresh, empty place in the file system and in
// the registry, on the simulated machine or on the real Windows under Wine alike.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/registry.h"

class ContractTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // A folder that exists and is empty, without a trailing backslash.
    const std::string& Folder() const { return folder_; }
    std::string InFolder(const std::string& name) const { return folder_ + "\\" + name; }

    // A key path under HKEY_CURRENT_USER that does not exist yet.
    const std::string& KeyPath() const { return keyPath_; }

    // True on the simulated machine (to name a known difference of Wine in a skipped case).
    static bool OnSimulatedMachine();
    // True under Wine, where a case that Windows does otherwise checks what Wine does.
    static bool UnderWine();

    // From here on the test runs as a user without administrator rights; false where that
    // cannot be arranged (Wine runs every program with them).
    bool ActAsUserWithoutAdministratorRights();

    // Makes a link at InFolder(name) that names InFolder(target), which need not exist; false
    // when it cannot be made. On the simulated machine through its set-up; under Wine as a
    // Unix symbolic link inside the drive (Wine 8's CreateSymbolicLinkA reports success and
    // makes nothing); on Windows with CreateSymbolicLinkA.
    enum class LinkKind { Folder, File };
    struct Link {
        std::string name;
        std::string target;
        LinkKind kind;
    };
    bool MakeLinks(const std::vector<Link>& links);
    bool MakeLink(const std::string& name, const std::string& target, LinkKind kind) {
        return MakeLinks({{name, target, kind}});
    }

    // From here on links behave as Wine 8 treats them: the simulated machine's model of Wine
    // is switched on (sim::SystemModel::linksAsWine), Wine is itself; false on Windows.
    bool TreatLinksAsWine();

    // Writes bytes exactly as given (binary mode) and reads a whole file back.
    void WriteBytes(const std::string& path, const std::string& bytes);
    std::string ReadBytes(const std::string& path);

  private:
    struct World;
    std::shared_ptr<World> world_;
    std::string folder_;
    std::string keyPath_;
};
