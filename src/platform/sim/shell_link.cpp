// The shell's link object on the simulated machine: every step can be made to fail
// ("InitializeCom", "ShellLink::Create", "ShellLink::QueryPersistFile", "ShellLink::SetPath",
// "ShellLink::SetDescription", "ShellLink::SetWorkingDirectory", "ShellLink::Save",
// "ShellLink::Load", "ShellLink::GetPath"), and every saved shortcut is written as a file,
// which Load reads back, and recorded for the test to read.
#include "platform/shell_link.h"

#include <cstring>

#include "platform/files.h"
#include "platform/sim/machine.h"

namespace platform {
namespace {

constexpr HResult kCoENotInitialized = static_cast<HResult>(0x800401F0u);
constexpr HResult kENoInterface = static_cast<HResult>(0x80004002u);
constexpr HResult kEPathNotFound = static_cast<HResult>(0x80070003u);
constexpr HResult kEAccessDenied = static_cast<HResult>(0x80070005u);
constexpr HResult kSFalse = 1;
constexpr HResult kEFileNotFound = static_cast<HResult>(0x80070002u);
constexpr HResult kESharingViolation = static_cast<HResult>(0x80070020u);
constexpr HResult kEDiskFull = static_cast<HResult>(0x80070070u);

// A shortcut file of the simulated shell: a section header and the target's line.
constexpr char kShortcutHeader[] = "[shortcut]\r\n";
constexpr char kTargetKey[] = "target=";

// The sim's UTF-16 stand-in: one unit per character of the code page, a two-byte character
// as lead * 256 + trail, so that the ANSI text can be had back exactly.
std::string WideToAnsi(const std::wstring& wide) {
    std::string text;
    for (wchar_t unit : wide) {
        if (unit == 0)
            break;
        if (unit > 0xFF)
            text += static_cast<char>((unit >> 8) & 0xFF);
        text += static_cast<char>(unit & 0xFF);
    }
    return text;
}

} // namespace

HResult InitializeCom() {
    auto& machine = sim::Machine::Active();
    if (machine.CallFails("InitializeCom"))
        return kEFail;
    ++machine.system.comInitializeCalls;
    if (machine.system.comInitialized)
        return kSFalse;
    machine.system.comInitialized = true;
    return kSOk;
}

struct ShellLink::Impl {
    bool persistFile = false;
    sim::SavedShortcut shortcut;
};

ShellLink::~ShellLink() {
    if (impl_ != nullptr && sim::Machine::HasActive())
        sim::Machine::Active().CallPasses("ShellLink::Release");
    delete impl_;
}

HResult ShellLink::Create() {
    auto& machine = sim::Machine::Active();
    const bool fails = machine.CallFails("ShellLink::Create");
    if (!machine.system.comInitialized)
        return kCoENotInitialized;
    if (fails)
        return kEFail;
    delete impl_;
    impl_ = new Impl;
    return kSOk;
}

HResult ShellLink::QueryPersistFile() {
    if (sim::Machine::Active().CallFails("ShellLink::QueryPersistFile") || impl_ == nullptr)
        return kENoInterface;
    impl_->persistFile = true;
    return kSOk;
}

HResult ShellLink::SetPath(const std::string& target) {
    if (sim::Machine::Active().CallFails("ShellLink::SetPath", target) || impl_ == nullptr)
        return kEFail;
    impl_->shortcut.target = target;
    return kSOk;
}

HResult ShellLink::SetDescription(const std::string& description) {
    if (sim::Machine::Active().CallFails("ShellLink::SetDescription", description) ||
        impl_ == nullptr)
        return kEFail;
    impl_->shortcut.description = description;
    return kSOk;
}

HResult ShellLink::SetWorkingDirectory(const std::string& folder) {
    if (sim::Machine::Active().CallFails("ShellLink::SetWorkingDirectory", folder) ||
        impl_ == nullptr)
        return kEFail;
    impl_->shortcut.workingDirectory = folder;
    return kSOk;
}

// IPersistFile::Save writes the shortcut file anew; one that runs out of disk part way leaves
// the file cut short, which Load then refuses, and fails with the disk-full error.
HResult ShellLink::Save(const std::wstring& path, bool /*remember*/) {
    auto& machine = sim::Machine::Active();
    const std::string ansi = WideToAnsi(path);
    const bool fails = machine.CallFails("ShellLink::Save", ansi);
    if (fails && !machine.FailingHalfWritten())
        return kEAccessDenied;
    if (impl_ == nullptr || !impl_->persistFile)
        return kEFail;
    auto resolved = machine.Resolve(ansi);
    if (!resolved || machine.FindParentFolder(*resolved) == nullptr)
        return kEPathNotFound;
    const sim::FsNode* existing = machine.Node(*resolved);
    if (existing != nullptr && existing->folder)
        return kEAccessDenied;
    sim::Machine::InnerCalls inner(machine);
    auto file = StreamFile::Open(ansi, "wb");
    if (!file)
        return kEAccessDenied;
    const std::string contents =
        kShortcutHeader + std::string(kTargetKey) + impl_->shortcut.target + "\r\n";
    if (fails) {
        file.Write(contents.data(), contents.size() / 2);
        return kEDiskFull;
    }
    file.Write(contents.data(), contents.size());
    impl_->shortcut.path = ansi;
    machine.system.shortcuts.push_back(impl_->shortcut);
    return kSOk;
}

HResult ShellLink::Load(const std::wstring& path) {
    auto& machine = sim::Machine::Active();
    const std::string ansi = WideToAnsi(path);
    if (machine.CallFails("ShellLink::Load", ansi))
        return kEAccessDenied;
    if (impl_ == nullptr || !impl_->persistFile)
        return kEFail;
    const sim::FsNode* node = machine.Find(ansi);
    if (node == nullptr || node->folder)
        return kEFileNotFound;
    if (node->hold == sim::Hold::Exclusive)
        return kESharingViolation;
    const std::string& contents = *node->data;
    if (contents.compare(0, std::strlen(kShortcutHeader), kShortcutHeader) != 0)
        return kEFail;
    const std::size_t start = contents.find(kTargetKey);
    if (start == std::string::npos)
        return kEFail;
    const std::size_t from = start + std::strlen(kTargetKey);
    impl_->shortcut.target = contents.substr(from, contents.find("\r\n", from) - from);
    return kSOk;
}

HResult ShellLink::GetPath(std::string* target) {
    if (sim::Machine::Active().CallFails("ShellLink::GetPath") || impl_ == nullptr)
        return kEFail;
    *target = impl_->shortcut.target;
    return kSOk;
}

} // namespace platform
