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
#include "platform/sim/program_runs.h"
#include "platform/sim/system_model.h"

namespace sim {

// How another process holds a file open; the program's own streams are counted apart.
enum class Hold {
    None,
    // Opened without sharing: it can be neither written, deleted nor moved.
    Exclusive,
    // A running program's image: it can be read and moved, but not written or deleted.
    RunningImage,
};

// Who may change a folder's entries and the folder itself, as its access rights say.
enum class Writers {
    AsAbove,        // the rule of the folder that holds it
    Administrators, // machine-wide folders: Program Files, Windows, the all-users shell folders
    Everyone,
};

struct FsNode {
    std::string name; // as created (case preserved)
    bool folder = false;
    std::shared_ptr<std::string> data = std::make_shared<std::string>();
    std::uint32_t attributes = 0;
    Hold hold = Hold::None;
    std::uint32_t holder = 0; // the process that holds it, when the test names one
    int openStreams = 0;      // streams of the simulated program itself
    bool undeletable = false; // deletion (or removal) fails as with access denied
    Writers writers = Writers::AsAbove;
    // Children by folded name, so lookups ignore letter case while names keep theirs.
    std::map<std::string, std::unique_ptr<FsNode>> children;
};

struct RegValue {
    std::string name;
    std::uint32_t type = 0;
    std::string data; // bytes as the ANSI calls return them
};

struct RegNode {
    std::string name;                              // as created
    std::string folded;                            // lower case, for lookups
    std::map<std::string, RegValue> values;        // by folded name; "" is the default value
    std::vector<std::shared_ptr<RegNode>> subkeys; // in creation order
    bool deleted = false;
    bool denied = false;         // every open fails with access denied
    bool adminOnlyWrite = false; // set on machine-wide and other users' keys

    std::shared_ptr<RegNode> Find(const std::string& folded) const;
};

// A path resolved against the machine: drive letter and the components below its root.
struct ResolvedPath {
    char drive = 'C';
    std::vector<std::string> parts;
    std::string Text() const; // canonical form, "C:\A\B" or "C:\"
};

class ProcessTable;
class UiModel;

// Windows' error codes of the file calls, as GetLastError would give them.
inline constexpr std::uint32_t kErrorFileNotFound = 2;
inline constexpr std::uint32_t kErrorPathNotFound = 3;
inline constexpr std::uint32_t kErrorAccessDenied = 5;
inline constexpr std::uint32_t kErrorSharingViolation = 32;
inline constexpr std::uint32_t kErrorAlreadyExists = 183;

// One file call of the program, as recorded while Machine::recordFileCalls is set.
struct FileCall {
    std::string call;  // "CopyFileTo", "MoveFileTo", "RemoveFile", "CreateFolder",
                       // "RemoveFolder", "ScheduleDelayedMove", "WriteIniSection",
                       // "FileSearch::Start", "ScopedModule::Load", "GetLine"
    std::string path;  // as the program passed it
    std::string other; // the second path; for GetLine the bytes read, line feed included
    bool ok = false;
    std::uint32_t error = 0; // why a copy, move, deletion or folder call failed
    int stream = 0;          // GetLine: one number per open (and per rewind) of the file
    bool overwrote = false;  // CopyFileTo: a file of the destination's name was replaced
};

// The program went on making platform calls past the machine's call limit: it is taken as
// hung.
struct RunawayProgram : std::runtime_error {
    using std::runtime_error::runtime_error;
};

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
    // The running program's full path, and the Windows folder.
    std::string programPath = "C:\\Setup\\setup.exe";
    std::string windowsFolder = "C:\\Windows";

    std::optional<ResolvedPath> Resolve(const std::string& path) const;
    FsNode* Find(const std::string& path);
    const FsNode* Find(const std::string& path) const;
    FsNode* FindParentFolder(const ResolvedPath& path);
    FsNode* Node(const ResolvedPath& path);

    // Test set-up: folders and parents are made as needed.
    void AddDrive(char letter);
    FsNode& AddFolder(const std::string& path);
    FsNode& AddFile(const std::string& path, const std::string& contents,
                    std::uint32_t attributes = 0x20);
    // Whether the user may make, write, move or delete what path names: administrators
    // anywhere, other users where the nearest rule on the way down to it leaves that to
    // everyone (no rule at all: everyone).
    bool MayChange(const std::string& path) const;
    // Test inspection.
    bool IsFile(const std::string& path) const;
    bool IsFolder(const std::string& path) const;
    std::string FileText(const std::string& path) const;            // empty when missing
    std::vector<std::string> List(const std::string& folder) const; // names, as stored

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
    // or only those whose path equals the one given (resolved, letter case aside).
    void FailCalls(const std::string& call, const std::string& path = "");
    void StopFailing(const std::string& call);
    bool ShouldFail(const std::string& call, const std::string& path = "") const;

    // ---- The program's file calls in order, recorded while recordFileCalls is set, so that
    // a tool can tell afterwards what the program did to each file and why a call failed.
    bool recordFileCalls = false;
    std::vector<FileCall> fileCalls;
    void RecordFileCall(FileCall call);
    int nextStream = 1;

    // ---- The gate. Every platform call of the sim build enters it once, first thing, with
    // its name and main argument (a second one where the call has two paths). CallFails is
    // for the calls that Windows can fail and says whether this one must: a failure named
    // above for that call and either argument, or the countdown's turn. CallPasses is for
    // the calls that Windows never fails for a valid argument (closing a handle, the code
    // page, the process id); they are seen, and carry on.
    bool CallFails(const char* call, const std::string& argument = std::string(),
                   const std::string& second = std::string());
    void CallPasses(const char* call, const std::string& argument = std::string());

    // One platform call as the gate saw it.
    struct PlatformCall {
        std::uint64_t sequence = 0;  // every call the program made, from 1
        std::uint64_t countdown = 0; // the countdown's number; 0 for a call that never fails
        const char* name = "";
        const std::string* argument = nullptr;
        const std::string* second = nullptr;
        bool failed = false;
    };
    // Told of every call the program makes, as it enters, in order: the place for a trace.
    std::function<void(const PlatformCall&)> callObserver;

    // ---- The countdown over the calls that can fail, numbered from 1 when it is set: the
    // k-th fails (transient), or every one from the k-th on (persistent: a full disk, a
    // revoked right, a machine whose power goes). k = 0 only counts. A message box asked
    // while failing is answered with its default button.
    void SetCountdown(std::uint64_t k, bool persistent);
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
    };
    std::multimap<std::string, NamedFailure> failures_; // by call
    std::string FailureKey(const std::string& argument) const;
    bool Enter(const char* call, const std::string& argument, const std::string& second,
               bool mayFail);
    std::uint64_t sequence_ = 0;
    std::uint64_t sinceSet_ = 0;
    std::uint64_t counted_ = 0;
    std::uint64_t failAt_ = 0;
    bool persistent_ = false;
    int innerDepth_ = 0;
    Machine* previous_ = nullptr;
};

} // namespace sim
