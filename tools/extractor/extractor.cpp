// The bundle's extractor, a Windows program of its own (this file holds Win32 code only).
// Run as Pictorva6Setup.exe, it checks its whole file before anything else, unpacks what
// setup.exe reads before it copies anything (bundle::IsStartFile) into a new folder under the
// temporary folder (each file with the date it had in the package folder), runs that setup.exe
// with its own arguments unchanged and "sfxname" and the bundle's variable naming itself, so
// that the setup reads every other file straight from the bundle, waits, holding its file
// open so that no one changes it after the check, removes the folder whatever the result, and
// ends with the setup's exit status, or with a status of its own when it could not get that
// far. A run that ends on a failure of its own leaves what setup.exe would leave: the lines of
// "-log" and the object of "-result", in the setup's formats; once the setup has run, the
// setup's are the run's. It calls only what Windows 95, 98 and Me have, as setup.exe does.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bundle/bundle_format.h"
#include "contract/exit_status.h"
#include "contract/switches.h"
#include "platform/call_recorder.h"
#include "platform/trace_file.h"
#include "platform/win32/scoped_win32.h"
#include "platform/win32/system_library.h"
#include "platform/win32/windows_api.h"
#include "run_report/result_file.h"
#include "run_report/switches.h"
#include "run_report/trace_lines.h"

namespace {

constexpr char kCaption[] = "Pictorva Setup";
constexpr char kDamagedText[] =
    "This setup file is damaged or incomplete: Pictorva 6 cannot be installed from it.\n\n"
    "Please download it again and re-run the setup.";
// Its own statuses, apart from the setup's 0 to 4 which it passes on: the file is damaged
// (as the setup's 1, a damaged package); the temporary folder cannot take the files (as the
// uninstaller's 3); the unpacked setup.exe could not be started.
constexpr int kDamagedStatus = contract::StatusCode(contract::ExitStatus::DamagedPackage);
constexpr int kTemporaryFolderStatus = contract::StatusCode(contract::ExitStatus::NoTemporaryCopy);
// Above every status the setup itself ends with, which the bundle passes on.
constexpr int kSetupNotStartedStatus = contract::StatusCode(contract::ExitStatus::SetupNotStarted);
// The progress window shows only when unpacking takes longer than this.
constexpr DWORD kProgressDelay = 500;
// A program that has just ended may keep its files for a moment.
constexpr int kRemovalTries = 50;
constexpr DWORD kRemovalPause = 100;

// What the command line asks of the run's end: a box or none, and the files for the
// administrator's tools. "-log" and "-result" take their file as setup.exe takes it, which is
// then never read as a switch.
struct RunOptions {
    bool silent = false;
    std::string traceFile;
    std::string resultFile;
};

RunOptions ReadOptions() {
    std::vector<std::string> arguments;
    for (int i = 1; i < __argc; ++i)
        arguments.emplace_back(__argv[i] != nullptr ? __argv[i] : "");
    RunOptions options;
    options.traceFile = run_report::TakeTraceFile(arguments);
    options.resultFile = run_report::TakeResultFile(arguments);
    for (const std::string& argument : arguments) {
        if (lstrcmpiA(argument.c_str(), contract::kSilentSwitch) == 0 ||
            lstrcmpiA(argument.c_str(), contract::kSilentSlashSwitch) == 0)
            options.silent = true;
    }
    return options;
}

// How a run ends: its status, what a person is told when the run is not silent, and, for a
// failure of its own, the trace's line naming it.
struct Ending {
    int status = 0;
    std::string message; // empty: the setup ran and spoke for itself
    std::string failure;
    unsigned long failedCalls = 0; // 1 when the line is a Windows call's failure
};

std::string Quoted(const std::string& text) {
    return platform::QuotedText(text.c_str(), SIZE_MAX);
}

// A Windows call's failure as the setup's trace shows one.
std::string FailedCall(const char* name, const std::string& arguments, const char* result,
                       DWORD error) {
    return run_report::CallLine(name, arguments, result, platform::CallEnd::Failed, error);
}

Ending Damaged(const std::string& bundle) {
    return {kDamagedStatus, kDamagedText, "bundle damaged, FAILED: " + bundle};
}

std::string SystemErrorText(DWORD error) {
    char text[512] = "";
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                   text, sizeof text, nullptr);
    std::string result = text;
    while (!result.empty() && (result.back() == '\n' || result.back() == '\r'))
        result.pop_back();
    if (result.empty())
        result = "Windows error " + std::to_string(error) + ".";
    return result;
}

Ending TemporaryFolderProblem(const std::string& folder, const std::string& why,
                              const std::string& failure, unsigned long failedCalls) {
    return {kTemporaryFolderStatus,
            "Pictorva Setup could not unpack its files into the temporary folder\n" + folder +
                "\n\n" + why +
                "\n\nFree some space there, or set the TEMP variable to a folder you can write "
                "to, and run the setup again.",
            failure, failedCalls};
}

using platform::win32::ScopedWin32Handle;

// Windows 95, 98 and Me have neither SetFilePointerEx nor GetFileSizeEx: offsets and sizes
// go in two 32-bit halves, and all bits set in the low half is an error only with an error
// code.
bool ReadAt(HANDLE file, std::uint64_t offset, void* buffer, DWORD size) {
    LONG high = static_cast<LONG>(offset >> 32);
    SetLastError(NO_ERROR);
    const DWORD low =
        SetFilePointer(file, static_cast<LONG>(offset & 0xFFFFFFFFu), &high, FILE_BEGIN);
    if (low == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR)
        return false;
    DWORD read = 0;
    return ReadFile(file, buffer, size, &read, nullptr) && read == size;
}

bool FileSize(HANDLE file, std::uint64_t* size) {
    DWORD high = 0;
    SetLastError(NO_ERROR);
    const DWORD low = GetFileSize(file, &high);
    if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR)
        return false;
    *size = std::uint64_t{high} << 32 | low;
    return true;
}

// This program's own file, checked whole before anything is unpacked, and its index.
bool CheckOwnFile(HANDLE file, bundle::Trailer* trailer, std::vector<bundle::IndexEntry>* index) {
    std::uint64_t size = 0;
    const bundle::ReadAt read = [file](std::uint64_t offset, void* buffer, std::size_t bytes) {
        return ReadAt(file, offset, buffer, static_cast<DWORD>(bytes));
    };
    return FileSize(file, &size) &&
           bundle::CheckBundle(size, read, trailer) == bundle::CheckResult::Valid &&
           bundle::ReadIndex(read, *trailer, index);
}

// The free space for the caller on the temporary folder's drive; false when Windows cannot
// tell (the call came with Windows 95 OSR2: looked up, not imported).
bool FreeSpace(const std::string& folder, std::uint64_t* bytes) {
    using GetDiskFreeSpaceExFunction =
        BOOL(WINAPI*)(LPCSTR, PULARGE_INTEGER, PULARGE_INTEGER, PULARGE_INTEGER);
    const auto getDiskFreeSpaceEx = platform::win32::LibraryFunction<GetDiskFreeSpaceExFunction>(
        GetModuleHandleA("kernel32.dll"), "GetDiskFreeSpaceExA");
    ULARGE_INTEGER available;
    if (getDiskFreeSpaceEx == nullptr ||
        !getDiskFreeSpaceEx((folder + "\\").c_str(), &available, nullptr, nullptr))
        return false;
    *bytes = available.QuadPart;
    return true;
}

// ---- The progress window ----

class ProgressWindow {
  public:
    ProgressWindow(bool allowed, std::uint64_t total)
        : allowed_(allowed), total_(total), started_(GetTickCount()) {}
    ~ProgressWindow() {
        if (window_ != nullptr)
            DestroyWindow(window_);
    }

    void Update(std::uint64_t done) {
        done_ = done;
        if (window_ == nullptr && allowed_ && GetTickCount() - started_ >= kProgressDelay)
            Open();
        if (window_ == nullptr)
            return;
        InvalidateRect(window_, nullptr, FALSE);
        for (MSG message; PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE);) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }

  private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<ProgressWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
        if (message == WM_PAINT && self != nullptr) {
            self->Paint(window);
            return 0;
        }
        if (message == WM_CLOSE)
            return 0; // unpacking cannot be cancelled half-way
        return DefWindowProcA(window, message, wParam, lParam);
    }

    void Open() {
        allowed_ = false;
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = Procedure;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_WAIT));
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        windowClass.lpszClassName = "PictorvaSetupUnpacking";
        RegisterClassA(&windowClass);
        const int width = 380;
        const int height = 120;
        window_ = CreateWindowExA(WS_EX_TOPMOST, windowClass.lpszClassName, kCaption,
                                  WS_POPUP | WS_CAPTION | WS_BORDER,
                                  (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                                  (GetSystemMetrics(SM_CYSCREEN) - height) / 2, width, height,
                                  nullptr, nullptr, windowClass.hInstance, nullptr);
        if (window_ == nullptr)
            return;
        SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        ShowWindow(window_, SW_SHOWNORMAL);
        UpdateWindow(window_);
    }

    void Paint(HWND window) {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        RECT client;
        GetClientRect(window, &client);
        FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
        SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        SetBkMode(dc, TRANSPARENT);
        RECT text = {16, 14, client.right - 16, 34};
        DrawTextA(dc, "Unpacking the Pictorva 6 setup files...", -1, &text,
                  DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
        RECT bar = {16, 44, client.right - 16, 64};
        FrameRect(dc, &bar, GetSysColorBrush(COLOR_WINDOWFRAME));
        InflateRect(&bar, -2, -2);
        const std::uint64_t total = total_ == 0 ? 1 : total_;
        const std::uint64_t done = done_ > total ? total : done_;
        bar.right = bar.left + static_cast<LONG>((bar.right - bar.left) * done / total);
        FillRect(dc, &bar, GetSysColorBrush(COLOR_HIGHLIGHT));
        EndPaint(window, &paint);
    }

    bool allowed_;
    std::uint64_t total_;
    std::uint64_t done_ = 0;
    DWORD started_;
    HWND window_ = nullptr;
};

// ---- Unpacking ----

enum class UnpackResult { Done, Damaged, WriteFailed };

// A write into the temporary folder that failed: its Windows error, and the call as the
// trace shows it.
struct WriteFailure {
    DWORD error = 0;
    std::string call;
};

// Writes one file of the index into the folder, with its date and marks from the package;
// the first failure is kept.
UnpackResult UnpackFile(HANDLE bundleFile, const bundle::IndexEntry& entry,
                        const std::string& folder, ProgressWindow& progress, std::uint64_t* written,
                        WriteFailure* failure) {
    const std::string path = folder + "\\" + entry.name;
    ScopedWin32Handle out(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    const auto failed = [failure, &path](const char* call, const char* result) {
        failure->error = GetLastError();
        if (failure->error == 0)
            failure->error = ERROR_WRITE_FAULT;
        failure->call = FailedCall(call, Quoted(path), result, failure->error);
        return UnpackResult::WriteFailed;
    };
    if (!out)
        return failed("CreateFileA", "INVALID_HANDLE_VALUE");
    const bundle::FileResult result = bundle::ReadFileBytes(
        [bundleFile](std::uint64_t offset, void* buffer, std::size_t bytes) {
            return ReadAt(bundleFile, offset, buffer, static_cast<DWORD>(bytes));
        },
        entry,
        [&](const char* data, std::size_t size) {
            DWORD done = 0;
            if (!WriteFile(out.get(), data, static_cast<DWORD>(size), &done, nullptr) ||
                done != size)
                return false;
            *written += size;
            progress.Update(*written);
            return true;
        });
    if (result == bundle::FileResult::OutFailed)
        return failed("WriteFile", "FALSE");
    if (result == bundle::FileResult::Damaged)
        return UnpackResult::Damaged;
    // After the last write, so that the write does not date the file again. A time that
    // cannot be set leaves the file dated now: the file itself is whole.
    if (entry.lastWriteTime != 0) {
        FILETIME time;
        time.dwLowDateTime = static_cast<DWORD>(entry.lastWriteTime & 0xFFFFFFFFu);
        time.dwHighDateTime = static_cast<DWORD>(entry.lastWriteTime >> 32);
        SetFileTime(out.get(), nullptr, nullptr, &time);
    }
    if (!CloseHandle(out.Release()))
        return failed("CloseHandle", "FALSE");
    if (entry.attributes != 0)
        SetFileAttributesA(path.c_str(), entry.attributes);
    return UnpackResult::Done;
}

// The files setup.exe needs to start, of the index.
std::vector<const bundle::IndexEntry*> StartFiles(const std::vector<bundle::IndexEntry>& index,
                                                  std::uint64_t* bytes) {
    std::vector<const bundle::IndexEntry*> files;
    *bytes = 0;
    for (const bundle::IndexEntry& entry : index) {
        if (!entry.folder && bundle::IsStartFile(entry.name)) {
            files.push_back(&entry);
            *bytes += entry.size;
        }
    }
    return files;
}

UnpackResult Unpack(HANDLE file, const std::vector<const bundle::IndexEntry*>& files,
                    std::uint64_t total, const std::string& folder, bool silent,
                    WriteFailure* failure) {
    ProgressWindow progress(!silent, total);
    std::uint64_t written = 0;
    for (const bundle::IndexEntry* entry : files) {
        const UnpackResult result = UnpackFile(file, *entry, folder, progress, &written, failure);
        if (result != UnpackResult::Done)
            return result;
    }
    return UnpackResult::Done;
}

// ---- The folder of its own ----

// The temporary folder without its last backslash; empty text, and the failed call in failure,
// when Windows names none that fits.
std::string TemporaryFolder(WriteFailure* failure) {
    char path[MAX_PATH + 1];
    const DWORD length = GetTempPathA(sizeof path, path);
    if (length == 0 || length >= sizeof path) {
        failure->error = length == 0 ? GetLastError() : ERROR_FILENAME_EXCED_RANGE;
        failure->call = FailedCall("GetTempPathA", std::to_string(sizeof path),
                                   std::to_string(length).c_str(), failure->error);
        return std::string();
    }
    std::string folder(path, length);
    if (!folder.empty() && folder.back() == '\\')
        folder.pop_back();
    return folder;
}

// A new folder under the temporary folder that no one else has: created, never reused.
bool MakeOwnFolder(const std::string& temporary, std::string* folder, WriteFailure* failure) {
    for (unsigned attempt = 0; attempt < 1000; ++attempt) {
        char name[64];
        std::snprintf(name, sizeof name, "\\PictorvaSetup.%lx.%u",
                      static_cast<unsigned long>(GetCurrentProcessId()), attempt);
        *folder = temporary + name;
        if (CreateDirectoryA(folder->c_str(), nullptr))
            return true;
        failure->error = GetLastError();
        failure->call =
            FailedCall("CreateDirectoryA", Quoted(*folder) + ", NULL", "FALSE", failure->error);
        if (failure->error != ERROR_ALREADY_EXISTS)
            return false;
    }
    return false;
}

// Deletes a folder and everything in it; true when it is gone.
bool RemoveTree(const std::string& folder) {
    WIN32_FIND_DATAA entry;
    platform::win32::ScopedFind search(FindFirstFileA((folder + "\\*").c_str(), &entry));
    if (search) {
        do {
            const std::string name = entry.cFileName;
            if (name == "." || name == "..")
                continue;
            const std::string path = folder + "\\" + name;
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(path);
            } else {
                // Only what was made read-only needs its mark cleared: a call per file counts.
                if (entry.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
                    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA(path.c_str());
            }
        } while (FindNextFileA(search.get(), &entry));
    }
    return RemoveDirectoryA(folder.c_str()) ||
           GetFileAttributesA(folder.c_str()) == INVALID_FILE_ATTRIBUTES;
}

void RemoveOwnFolder(const std::string& folder) {
    for (int attempt = 0; attempt < kRemovalTries && !RemoveTree(folder); ++attempt)
        Sleep(kRemovalPause);
}

std::string OwnPath() {
    std::vector<char> path(MAX_PATH);
    for (;;) {
        const DWORD length =
            GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return std::string();
        if (length < path.size())
            return std::string(path.data(), length);
        path.resize(path.size() * 2);
    }
}

struct SetupRun {
    bool created = false; // the setup ran: its trace and result are the run's
    bool ended = false;   // and its exit status is known
    DWORD status = 0;     // the setup's exit status
    DWORD error = 0;      // why it could not be started or its status read
    std::string failure;  // the failed call, as the trace shows it
};

// Runs setup.exe from the folder with this program's own arguments, passed on as they came,
// and waits for it to end.
SetupRun RunSetup(const std::string& folder) {
    SetupRun run;
    const std::string program = folder + "\\setup.exe";
    const std::string arguments = bundle::ArgumentsAfterProgram(GetCommandLineA());
    std::string commandLine = "\"" + program + "\"";
    if (!arguments.empty())
        commandLine += " " + arguments;
    std::vector<char> buffer(commandLine.begin(), commandLine.end());
    buffer.push_back('\0');
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    // The package's folder is the setup's current folder, as when it is started from there:
    // the wizard reads its agreement from the current folder.
    if (!CreateProcessA(program.c_str(), buffer.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder.c_str(), &startup, &process)) {
        run.error = GetLastError();
        run.failure = FailedCall("CreateProcessA",
                                 Quoted(program) + ", " + Quoted(commandLine) +
                                     ", NULL, NULL, FALSE, 0, NULL, " + Quoted(folder),
                                 "FALSE", run.error);
        return run;
    }
    run.created = true;
    ScopedWin32Handle processHandle(process.hProcess);
    ScopedWin32Handle threadHandle(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    run.ended = GetExitCodeProcess(process.hProcess, &run.status) != 0;
    if (!run.ended)
        run.error = GetLastError();
    return run;
}

// Everything from the check of its own file to the setup's end.
Ending RunBundle(bool silent) {
    const std::string self = OwnPath();
    if (self.empty()) {
        const DWORD error = GetLastError();
        return {kDamagedStatus, kDamagedText, FailedCall("GetModuleFileNameA", "NULL", "0", error),
                1};
    }
    // Held open until the setup has ended: others may read the bundle meanwhile, and no one
    // may change it after its check, since the setup reads the package's files from it.
    ScopedWin32Handle file(CreateFileA(self.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        const DWORD error = GetLastError();
        return {kDamagedStatus, kDamagedText,
                FailedCall("CreateFileA",
                           Quoted(self) + ", GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING",
                           "INVALID_HANDLE_VALUE", error),
                1};
    }
    bundle::Trailer trailer;
    std::vector<bundle::IndexEntry> index;
    if (!CheckOwnFile(file.get(), &trailer, &index))
        return Damaged(self);
    std::uint64_t startBytes = 0;
    const std::vector<const bundle::IndexEntry*> startFiles = StartFiles(index, &startBytes);

    WriteFailure failure;
    const std::string temporary = TemporaryFolder(&failure);
    std::uint64_t available = 0;
    if (!temporary.empty() && FreeSpace(temporary, &available) && available < startBytes) {
        const std::string room = std::to_string(available / 1024) + " KB free, and the setup " +
                                 "files need " + std::to_string(startBytes / 1024 + 1) + " KB";
        return TemporaryFolderProblem(temporary, "It has " + room + ".",
                                      "too little room (" + room + "), FAILED: " + temporary, 0);
    }
    std::string folder;
    if (temporary.empty() || !MakeOwnFolder(temporary, &folder, &failure))
        return TemporaryFolderProblem(temporary.empty() ? "(none)" : temporary,
                                      SystemErrorText(failure.error), failure.call, 1);

    const UnpackResult unpacked =
        Unpack(file.get(), startFiles, startBytes, folder, silent, &failure);
    if (unpacked != UnpackResult::Done) {
        RemoveOwnFolder(folder);
        return unpacked == UnpackResult::Damaged
                   ? Damaged(self)
                   : TemporaryFolderProblem(temporary, SystemErrorText(failure.error), failure.call,
                                            1);
    }

    // Settings files placed beside the bundle are found through this name, and the package's
    // files through the other.
    SetEnvironmentVariableA("sfxname", self.c_str());
    SetEnvironmentVariableA(bundle::kBundleVariable, self.c_str());
    const SetupRun run = RunSetup(folder);
    file.Reset();
    RemoveOwnFolder(folder);
    if (!run.ended)
        return {kSetupNotStartedStatus,
                "Pictorva Setup could not run the setup program it unpacked:\n" +
                    SystemErrorText(run.error),
                run.created ? std::string() : run.failure, run.created ? 0ul : 1ul};
    return {static_cast<int>(run.status), std::string(), std::string(), 0};
}

// ---- What the run leaves for the administrator's tools ----

// The result of a run that ended before the setup ran, as setup.exe writes one: the box
// shown with its answer, nothing installed; passed over when it cannot be written.
void WriteOwnResult(const std::string& path, const Ending& ending, bool shown, int answer) {
    char full[MAX_PATH] = {};
    char* name = nullptr;
    const DWORD length = GetFullPathNameA(path.c_str(), sizeof full, full, &name);
    if (length == 0 || length >= sizeof full || name == nullptr)
        return;
    run_report::RunResult result;
    result.run = "install";
    result.status = ending.status;
    if (shown)
        result.messages.push_back({ending.message, answer});
    run_report::WriteResultFile(std::string(full, name), full, result);
}

// The one place where a run ends. Under -s nothing is shown, whatever the outcome: the
// status tells. A failure of its own (one with its trace line) is traced and told in the
// result file, its lines before the box, so that a run waiting at the box has them on disk, as
// the setup's do; once the setup has run, its trace and result are the run's.
int Finish(const Ending& ending, const RunOptions& options) {
    const bool own = !ending.failure.empty();
    platform::TraceFile trace;
    if (own && !options.traceFile.empty())
        trace = platform::TraceFile::Open(options.traceFile,
                                          run_report::TraceHeader(GetCommandLineA()));
    if (trace)
        trace.WriteLine(ending.failure);
    const bool shown = !options.silent && !ending.message.empty();
    const int answer = shown ? MessageBoxA(nullptr, ending.message.c_str(), kCaption,
                                           MB_OK | MB_ICONHAND | MB_SETFOREGROUND)
                             : 0;
    if (own && !options.resultFile.empty())
        WriteOwnResult(options.resultFile, ending, shown, answer);
    if (trace)
        trace.WriteLine(run_report::EndOfRunLine(ending.status, ending.failedCalls));
    return ending.status;
}

} // namespace

// The process starts at WindowsProgramStart, which has restricted the library search: it runs
// from download folders, and no library is looked for beside it.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    const RunOptions options = ReadOptions();
    return Finish(RunBundle(options.silent), options);
}
