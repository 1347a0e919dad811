// The bundle's extractor, a Windows program of its own (this file holds Win32 code only).
// Run as Pictorva6Setup.exe, it checks its whole file before anything else, unpacks the
// package appended to it into a new folder under the temporary folder (each file with the
// date it had in the package folder), runs the package's setup.exe there with its own
// arguments unchanged and "sfxname" naming itself, waits, removes the folder whatever the
// result, and ends with the setup's exit status, or with a status of its own when it could
// not get that far. It calls only what Windows 95, 98 and Me have, as setup.exe does.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bundle_format.h"
#include "platform/win32/scoped_win32.h"
#include "platform/win32/system_library.h"
#include "platform/win32/windows_api.h"

namespace {

constexpr char kCaption[] = "Pictorva Setup";
constexpr char kDamagedText[] =
    "This setup file is damaged or incomplete: Pictorva 6 cannot be installed from it.\n\n"
    "Please download it again and re-run the setup.";
// Its own statuses, apart from the setup's 0 to 4 which it passes on: the file is damaged
// (as the setup's 1, a damaged package); the temporary folder cannot take the files (as the
// uninstaller's 3); the unpacked setup.exe could not be started.
constexpr int kDamagedStatus = 1;
constexpr int kTemporaryFolderStatus = 3;
constexpr int kSetupNotStartedStatus = 5;
// The progress window shows only when unpacking takes longer than this.
constexpr DWORD kProgressDelay = 500;
constexpr std::size_t kChunk = 64 * 1024;
// A program that has just ended may keep its files for a moment.
constexpr int kRemovalTries = 50;
constexpr DWORD kRemovalPause = 100;

bool IsSilent() {
    for (int i = 1; i < __argc; ++i) {
        if (lstrcmpiA(__argv[i], "-s") == 0 || lstrcmpiA(__argv[i], "/s") == 0)
            return true;
    }
    return false;
}

// How a run ends: its status, and what a person is told when the run is not silent.
struct Ending {
    int status = 0;
    std::string message; // empty: the setup spoke for itself
};

Ending Damaged() {
    return {kDamagedStatus, kDamagedText};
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

Ending TemporaryFolderProblem(const std::string& folder, const std::string& why) {
    return {kTemporaryFolderStatus,
            "Pictorva Setup could not unpack its files into the temporary folder\n" + folder +
                "\n\n" + why +
                "\n\nFree some space there, or set the TEMP variable to a folder you can write "
                "to, and run the setup again."};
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

// This program's own file, checked whole before anything is unpacked.
bool CheckOwnFile(HANDLE file, bundle::Trailer* trailer) {
    std::uint64_t size = 0;
    return FileSize(file, &size) &&
           bundle::CheckBundle(
               size,
               [file](std::uint64_t offset, void* buffer, std::size_t bytes) {
                   return ReadAt(file, offset, buffer, static_cast<DWORD>(bytes));
               },
               trailer) == bundle::CheckResult::Valid;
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

// Writes the entries into the folder, each file with its last-write time from the package;
// the first failure keeps its Windows error.
class FolderWriter : public bundle::EntrySink {
  public:
    // The files may hold no more bytes than the trailer said, for which room was checked.
    FolderWriter(std::string folder, std::uint64_t limit, ProgressWindow& progress)
        : folder_(std::move(folder)), limit_(limit), progress_(progress) {}

    bool Folder(const std::string& name) override {
        return CreateDirectoryA((folder_ + "\\" + name).c_str(), nullptr) || Failed();
    }
    bool BeginFile(const std::string& name, std::uint32_t size,
                   std::uint64_t lastWriteTime) override {
        if (size > limit_ - announced_)
            return false; // more than the trailer said: damaged, not a write failure
        announced_ += size;
        lastWriteTime_ = lastWriteTime;
        file_.Reset(CreateFileA((folder_ + "\\" + name).c_str(), GENERIC_WRITE, 0, nullptr,
                                CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        return static_cast<bool>(file_) || Failed();
    }
    bool FileData(const char* data, std::size_t size) override {
        DWORD written = 0;
        if (!WriteFile(file_.get(), data, static_cast<DWORD>(size), &written, nullptr) ||
            written != size)
            return Failed();
        written_ += size;
        progress_.Update(written_);
        return true;
    }
    bool EndFile() override {
        // After the last write, so that the write does not date the file again. A time that
        // cannot be set leaves the file dated now: the file itself is whole.
        if (lastWriteTime_ != 0) {
            FILETIME time;
            time.dwLowDateTime = static_cast<DWORD>(lastWriteTime_ & 0xFFFFFFFFu);
            time.dwHighDateTime = static_cast<DWORD>(lastWriteTime_ >> 32);
            SetFileTime(file_.get(), nullptr, nullptr, &time);
        }
        const bool closed = CloseHandle(file_.Release()) != 0;
        return closed || Failed();
    }

    void Finish() { file_.Reset(); }
    DWORD Error() const { return error_; }

  private:
    bool Failed() {
        error_ = GetLastError();
        if (error_ == 0)
            error_ = ERROR_WRITE_FAULT;
        return false;
    }

    std::string folder_;
    std::uint64_t limit_;
    std::uint64_t announced_ = 0;
    ProgressWindow& progress_;
    ScopedWin32Handle file_;
    std::uint64_t lastWriteTime_ = 0;
    std::uint64_t written_ = 0;
    DWORD error_ = 0;
};

enum class UnpackResult { Done, Damaged, WriteFailed };

UnpackResult Unpack(HANDLE file, const bundle::Trailer& trailer, const std::string& folder,
                    bool silent, DWORD* error) {
    ProgressWindow progress(!silent, trailer.unpackedSize);
    FolderWriter writer(folder, trailer.unpackedSize, progress);
    bundle::EntryReader reader(writer);
    const std::unique_ptr<bundle::Decoder> decoder = bundle::MakeDecoder(trailer.compression);
    if (!decoder)
        return UnpackResult::Damaged;
    const auto toReader = [&reader](const char* data, std::size_t size) {
        return reader.Feed(data, size);
    };
    std::vector<unsigned char> input(kChunk);
    std::uint64_t offset = trailer.payloadStart;
    for (std::uint64_t left = trailer.payloadSize; left > 0;) {
        const DWORD piece = left < kChunk ? static_cast<DWORD>(left) : static_cast<DWORD>(kChunk);
        if (!ReadAt(file, offset, input.data(), piece))
            return UnpackResult::Damaged;
        offset += piece;
        left -= piece;
        if (!decoder->Feed(input.data(), piece, toReader)) {
            writer.Finish();
            *error = writer.Error();
            return *error != 0 ? UnpackResult::WriteFailed : UnpackResult::Damaged;
        }
    }
    writer.Finish();
    if (!decoder->Finished() || !reader.Finished() || reader.EntriesRead() != trailer.entryCount)
        return UnpackResult::Damaged;
    return UnpackResult::Done;
}

// ---- The folder of its own ----

std::string TemporaryFolder() {
    char path[MAX_PATH + 1];
    const DWORD length = GetTempPathA(sizeof path, path);
    if (length == 0 || length >= sizeof path)
        return std::string();
    std::string folder(path, length);
    if (!folder.empty() && folder.back() == '\\')
        folder.pop_back();
    return folder;
}

// A new folder under the temporary folder that no one else has: created, never reused.
bool MakeOwnFolder(const std::string& temporary, std::string* folder, DWORD* error) {
    for (unsigned attempt = 0; attempt < 1000; ++attempt) {
        char name[64];
        std::snprintf(name, sizeof name, "\\PictorvaSetup.%lx.%u",
                      static_cast<unsigned long>(GetCurrentProcessId()), attempt);
        *folder = temporary + name;
        if (CreateDirectoryA(folder->c_str(), nullptr))
            return true;
        *error = GetLastError();
        if (*error != ERROR_ALREADY_EXISTS)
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
    bool started = false;
    DWORD status = 0; // the setup's exit status
    DWORD error = 0;  // why it could not be started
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
        return run;
    }
    ScopedWin32Handle processHandle(process.hProcess);
    ScopedWin32Handle threadHandle(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    run.started = GetExitCodeProcess(process.hProcess, &run.status) != 0;
    if (!run.started)
        run.error = GetLastError();
    return run;
}

// Everything from the check of its own file to the setup's end.
Ending RunBundle(bool silent) {
    const std::string self = OwnPath();
    ScopedWin32Handle file(CreateFileA(self.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    bundle::Trailer trailer;
    if (self.empty() || !file || !CheckOwnFile(file.get(), &trailer))
        return Damaged();

    const std::string temporary = TemporaryFolder();
    std::uint64_t available = 0;
    if (!temporary.empty() && FreeSpace(temporary, &available) && available < trailer.unpackedSize)
        return TemporaryFolderProblem(temporary,
                                      "It has " + std::to_string(available / 1024) +
                                          " KB free, and the setup files need " +
                                          std::to_string(trailer.unpackedSize / 1024 + 1) + " KB.");
    std::string folder;
    DWORD error = 0;
    if (temporary.empty() || !MakeOwnFolder(temporary, &folder, &error))
        return TemporaryFolderProblem(temporary.empty() ? "(none)" : temporary,
                                      SystemErrorText(error));

    const UnpackResult unpacked = Unpack(file.get(), trailer, folder, silent, &error);
    file.Reset();
    if (unpacked != UnpackResult::Done) {
        RemoveOwnFolder(folder);
        return unpacked == UnpackResult::Damaged
                   ? Damaged()
                   : TemporaryFolderProblem(temporary, SystemErrorText(error));
    }

    // Settings files placed beside the bundle are found through this name.
    SetEnvironmentVariableA("sfxname", self.c_str());
    const SetupRun run = RunSetup(folder);
    RemoveOwnFolder(folder);
    if (!run.started)
        return {kSetupNotStartedStatus,
                "Pictorva Setup could not run the setup program it unpacked:\n" +
                    SystemErrorText(run.error)};
    return {static_cast<int>(run.status), std::string()};
}

// The one place where a run ends. Under -s nothing is shown, whatever the outcome: the
// status tells. (A result file for the administrator's tools belongs here too.)
int Finish(const Ending& ending, bool silent) {
    if (!silent && !ending.message.empty())
        MessageBoxA(nullptr, ending.message.c_str(), kCaption,
                    MB_OK | MB_ICONHAND | MB_SETFOREGROUND);
    return ending.status;
}

} // namespace

// The process starts at WindowsProgramStart, which has restricted the library search: it runs
// from download folders, and no library is looked for beside it.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    const bool silent = IsSilent();
    return Finish(RunBundle(silent), silent);
}
