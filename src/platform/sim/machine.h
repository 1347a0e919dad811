// The simulated Windows computer behind the sim implementation of the platform layer.
//
// A test builds a Machine, shapes it (files, registry, user rights, code page, failures),
// runs the routine under test, and inspects the Machine afterwards. While a Machine lives it
// is the active one: every platform call of the sim build acts on it. Machines nest (the
// newest is active); the platform layer never creates one by itself.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "platform/sim/call_gate.h"
#include "platform/sim/file_system.h"
#include "platform/sim/program_runs.h"
#include "platform/sim/registry_keys.h"
#include "platform/sim/system_model.h"

namespace sim {

class ProcessTable;
class UiModel;

class Machine {
  public:
    Machine();
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // The machine that platform calls act on; there must be one.
    static Machine& Active();
    static bool HasActive();

    // ---- The ANSI code page: 1252 (Western) or 932 (Japanese, two-byte characters whose
    // second byte may be a backslash).
    unsigned codePage = 1252;
    bool IsLeadByte(unsigned char c) const;
    std::string Lower(const std::string& text) const;

    // ---- Files and folders. Paths take '\' and '/' alike, ignore letter case and doubled
    // separators, and resolve relative forms against currentDirectory.
    std::string currentDirectory = "C:\\";
    // The running program's full path; its folder is where Windows looks first for a module
    // asked for by name (a program that cannot restrict its library search).
    std::string programPath = "C:\\Setup\\setup.exe";

    // The path's full name as GetFullPathName forms it, spelled as given: "." and ".."
    // taken, the current folder applied, trailing dots and blanks dropped. "\\.\C:\..." is
    // parsed so too; "\\?\C:\..." is taken verbatim, as Windows passes it on: "/" is no
    // separator and ".", ".." or an empty component make it invalid. Nothing is looked up:
    // links and short names stay as written. Null for an invalid path, a server's share or a
    // device.
    std::optional<ResolvedPath> Resolve(const std::string& path) const;
    // Where the path leads (see Reached), the last component followed when it is a link
    // and followLast is set. An 8.3 alias reaches its entry as its long name does.
    Reached Reach(const ResolvedPath& path, bool followLast);
    Reached Reach(const std::string& path, bool followLast);
    // The entry a path reaches, links followed all the way: what opening it opens.
    FsNode* Find(const std::string& path);
    const FsNode* Find(const std::string& path) const;
    // The entry itself, a link at the end not followed: what GetFileAttributes describes.
    FsNode* FindEntry(const std::string& path);
    const FsNode* FindEntry(const std::string& path) const;
    FsNode* FindParentFolder(const ResolvedPath& path);
    FsNode* Node(const ResolvedPath& path);
    // What GetFileAttributesA gives for the path, kInvalidAttributes when nothing is there: a
    // link shows itself, or with system.linksAsWine what Wine 8 shows of it.
    std::uint32_t ShownAttributes(const std::string& path);
    // The same of an entry already found at path (the path is looked at only for a link).
    std::uint32_t ShownAttributes(const FsNode& entry, const std::string& path);
    // Makes node the folder's entry of that name, with the 8.3 alias Windows would give it
    // there (a name that is no valid 8.3 name gets "first six characters~n.ext").
    FsNode& PutEntry(FsNode& folder, const std::string& name, std::unique_ptr<FsNode> node);

    // Test set-up: folders and parents are made as needed.
    void AddDrive(char letter);
    FsNode& AddFolder(const std::string& path);
    FsNode& AddFile(const std::string& path, const std::string& contents,
                    std::uint32_t attributes = 0x20);
    // A folder link (a junction or a directory symbolic link, attributes 0x410) or a file
    // link (a file symbolic link, 0x420) at path, naming target: absolute, or relative to the
    // link's folder. The target need not exist; the link's parents are made as needed.
    FsNode& AddFolderLink(const std::string& path, const std::string& target);
    FsNode& AddFileLink(const std::string& path, const std::string& target);
    // Whether the user may make, write, move or delete what path names: administrators
    // anywhere, other users where the nearest rule on the way down to it leaves that to
    // everyone (no rule at all: everyone).
    // Rights are judged where the entry really is: links on the way are followed.
    bool MayChange(const std::string& path) const;
    bool MayChange(const ResolvedPath& real) const;
    // Test inspection.
    bool IsFile(const std::string& path) const;
    bool IsFolder(const std::string& path) const;
    std::string FileText(const std::string& path) const;            // empty when missing
    std::vector<std::string> List(const std::string& folder) const; // names, as stored
    // The entry itself, not followed: whether it is a link, what it names ("" when it is
    // none), and its 8.3 alias (its own name when that is a valid 8.3 name; "" when missing).
    bool IsLink(const std::string& path) const;
    std::string LinkTarget(const std::string& path) const;
    std::string ShortName(const std::string& path) const;

    // ---- Registry. HKEY_CURRENT_USER is the loaded hive of currentUserSid under
    // HKEY_USERS; HKEY_CLASSES_ROOT is HKEY_LOCAL_MACHINE\SOFTWARE\Classes.
    std::string currentUserSid = "S-1-5-21-1004336348-1177238915-682003330-1001";
    // Without administrator rights, machine keys and other users' hives open for reading
    // only; creating keys or writing values there fails with access denied, and so does
    // changing what the machine-wide folders hold (FsNode::writers).
    bool userIsAdministrator = true;

    std::shared_ptr<RegNode> RootNode(platform::RegKey root) const;
    std::shared_ptr<RegNode> FindKey(platform::RegKey root, const std::string& path) const;
    std::shared_ptr<RegNode> MakeKey(platform::RegKey root, const std::string& path);
    void LoadUserHive(const std::string& sid); // another user logged on

    // Test set-up and inspection of values.
    void SetRegString(platform::RegKey root, const std::string& path, const char* name,
                      const std::string& text);
    void SetRegValue(platform::RegKey root, const std::string& path, const char* name,
                     std::uint32_t type, const std::string& bytes);
    std::optional<RegValue> GetRegValue(platform::RegKey root, const std::string& path,
                                        const char* name) const;
    // Text of a string value (REG_SZ) without its terminating zero; nullopt when absent or
    // of another type.
    std::optional<std::string> GetRegString(platform::RegKey root, const std::string& path,
                                            const char* name) const;
    bool KeyExists(platform::RegKey root, const std::string& path) const;
    // Every open of that key fails with access denied.
    void DenyKey(platform::RegKey root, const std::string& path);

    // Open key handles of the registry calls.
    struct OpenKey {
        std::shared_ptr<RegNode> node;
        std::uint32_t access = 0;
    };
    std::map<platform::RegKey, OpenKey> openKeys;
    platform::RegKey nextKeyHandle = 0x1000;

    // Times the shell was told that file associations changed.
    int associationChangeNotices = 0;

    // Processes started, waited for and terminated by the program.
    ProgramRuns runs;

    // ---- Windows itself: family, width, modules, environment, shortcuts, message boxes.
    SystemModel system;

    // Other processes' holds on files end: those of one process (when it ends), or all (0, as
    // at the next start of Windows, which simrun/restart.h carries out).
    void EndHolds(std::uint32_t processId);

    // ---- Failures injected by a test: every call of the named platform function fails,
    // or only those whose path equals the one given (resolved, letter case aside); the first
    // passFirst calls that match pass still.
    void FailCalls(const std::string& call, const std::string& path = "", int passFirst = 0,
                   FailureMode mode = FailureMode::Clean);
    void StopFailing(const std::string& call);
    bool ShouldFail(const std::string& call, const std::string& path = "") const;

    // ---- The gate. Every platform call of the sim build enters it once, first thing, with
    // its name and main argument (a second one where the call has two paths). CallFails is
    // for the calls that Windows can fail and says whether this one must: a failure named
    // above for that call and either argument, or the countdown's turn. CallPasses is for
    // the calls that Windows never fails for a valid argument (closing a handle, the code
    // page, the process id); they are seen, and carry on.
    bool CallFails(const char* call, const std::string& argument = std::string(),
                   const std::string& second = std::string());
    void CallPasses(const char* call, const std::string& argument = std::string());
    // Whether the call CallFails has just failed fails part way (FailureMode::HalfWritten):
    // a call that writes then leaves the first part of its bytes, with the disk-full error.
    bool FailingHalfWritten() const { return halfWritten_; }

    // One platform call as the gate saw it.
    struct PlatformCall {
        std::uint64_t sequence = 0;  // every call the program made, from 1
        std::uint64_t countdown = 0; // the countdown's number; 0 for a call that never fails
        const char* name = "";
        const std::string* argument = nullptr;
        const std::string* second = nullptr;
        bool failed = false;
    };
    // Told of the program's calls in order: every call as it enters the gate (the place for a
    // trace), and what each file call did as it returns (the place for a tool's record of what
    // the program did to each file and why a call failed). The machine's inner calls (below)
    // are told neither way.
    struct CallObserver {
        std::function<void(const PlatformCall&)> entered;
        std::function<void(const FileCall&)> returned;
    };
    CallObserver callObserver;
    // A file call tells the observer what it did, as it returns.
    void FileCallReturned(const FileCall& call);
    // Numbers the program's streams for FileCall::stream: one per open, and per rewind.
    int nextStream = 1;

    // ---- The countdown over the calls that can fail, numbered from 1 when it is set: the
    // k-th fails (transient), or every one from the k-th on (persistent: a full disk, a
    // revoked right, a machine whose power goes). k = 0 only counts. A message box asked
    // while failing is answered with its default button. The mode says how a failed write
    // leaves its file; the numbering is the same in both.
    void SetCountdown(std::uint64_t k, bool persistent, FailureMode mode = FailureMode::Clean);
    void StopCountdown(); // counting goes on; nothing fails any more
    std::uint64_t CountedCalls() const { return counted_; }
    // Every call of either kind since the countdown was set.
    std::uint64_t CallsSinceSet() const { return sinceSet_; }
    // The program counts as hung once it has made this many calls (of either kind) since the
    // countdown was set: the gate throws RunawayProgram. 0: no limit.
    std::uint64_t callLimit = 0;

    // While one lives, the platform calls come from the machine itself (a profile section
    // written through a stream, the moves of a restart): the gate neither numbers nor shows
    // them, and only failures named above apply.
    class InnerCalls {
      public:
        explicit InnerCalls(Machine& machine) : machine_(machine) { ++machine_.innerDepth_; }
        ~InnerCalls() { --machine_.innerDepth_; }
        InnerCalls(const InnerCalls&) = delete;
        InnerCalls& operator=(const InnerCalls&) = delete;

      private:
        Machine& machine_;
    };

    // Splits a registry path at backslashes, by characters of the code page.
    std::vector<std::string> SplitKeyPath(const std::string& path) const;

    // ---- Processes, their windows and posted messages, shared kernel objects
    // (platform/sim/processes.h).
    ProcessTable& Processes();

    // ---- The user interface: windows, controls and the scripted user (platform/sim/ui_model.h).
    std::shared_ptr<UiModel> ui;

  private:
    friend struct Snapshot;
    std::shared_ptr<ProcessTable> processes_;
    std::map<char, std::unique_ptr<FsNode>> drives_;
    std::shared_ptr<RegNode> hklm_;
    std::shared_ptr<RegNode> hku_;
    struct NamedFailure {
        std::string key;  // the argument resolved as a path, folded; "" for every call
        std::string text; // the argument as given, folded
        int passesLeft = 0;
        FailureMode mode = FailureMode::Clean;
    };
    mutable std::multimap<std::string, NamedFailure> failures_; // by call
    std::string FailureKey(const std::string& argument) const;
    // The named failure that fails this call, if any: its mode; nullopt when none does.
    std::optional<FailureMode> FailureOf(const std::string& call, const std::string& path) const;
    FsNode* ChildOf(const FsNode& folder, const std::string& part, std::string* key) const;
    FsNode& AddLink(const std::string& path, const std::string& target, bool folder);
    bool Enter(const char* call, const std::string& argument, const std::string& second,
               bool mayFail);
    std::uint64_t sequence_ = 0;
    std::uint64_t sinceSet_ = 0;
    std::uint64_t counted_ = 0;
    std::uint64_t failAt_ = 0;
    bool persistent_ = false;
    FailureMode mode_ = FailureMode::Clean;
    bool halfWritten_ = false;
    int innerDepth_ = 0;
    Machine* previous_ = nullptr;
};

} // namespace sim
