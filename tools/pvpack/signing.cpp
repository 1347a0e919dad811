/*
 * Signs a file by running osslsigncode from PATH in a forked child and then putting the signed
 * copy in the original's place. SignFile looks up the tool and builds its arguments. It clears any
 * stale copy and runs the tool with stdout and stderr captured to a file. It reads and deletes
 * that output, then gives the copy the original's permission bits and renames it over the
 * original. Two scratch files beside the target, path + ".signed" and path + ".signing-output",
 * carry the work from step to step. SigningToolFound uses the same PATH search.
 */
#include "pvpack/signing.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace pvpack {
namespace {

constexpr char kTool[] = "osslsigncode";

// Splits PATH on ':' and treats an empty entry as the current folder. Because the loop runs while
// start <= size, a trailing colon yields one last empty entry. For example, "/usr/bin:" tries
// "/usr/bin/osslsigncode" and then "./osslsigncode", and an unset PATH tries only
// "./osslsigncode". Returns the first executable candidate, or an empty string.
std::string FindOnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string folders = path == nullptr ? "" : path;
    std::size_t start = 0;
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        const std::string folder = folders.substr(start, end - start);
        const std::string candidate = (folder.empty() ? "." : folder) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return std::string();
}

// Runs the program with the arguments, its output and errors into outputFile; its status,
// or -1 when it could not be started.
int Run(const std::string& program, const std::vector<std::string>& arguments,
        const std::string& outputFile) {
    // argv points into the strings held by all, so all must stay alive and unchanged until execv;
    // both are built before fork.
    std::vector<char*> argv;
    std::vector<std::string> all = {program};
    all.insert(all.end(), arguments.begin(), arguments.end());
    for (std::string& argument : all)
        argv.push_back(&argument[0]);
    argv.push_back(nullptr);
    // Flushing every stdio buffer before fork keeps output still buffered in the parent from being
    // written a second time by the child's copy.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        // If the output file cannot be opened, the child keeps the inherited stdout and stderr.
        FILE* out = std::fopen(outputFile.c_str(), "w");
        if (out != nullptr) {
            dup2(fileno(out), STDOUT_FILENO);
            dup2(fileno(out), STDERR_FILENO);
        }
        // execv uses the full path found on PATH, with no further search. _exit keeps the failed
        // child from running the parent's exit handlers, and 127 marks an exec that failed.
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
    }
    // A child ended by a signal is reported as -1, the same as one that could not be started.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// An unreadable file gives an empty text; trailing line ends are dropped so the text fits at the
// end of a message.
std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

} // namespace

bool SigningToolFound() {
    return !FindOnPath(kTool).empty();
}

SigningResult SignFile(const std::string& path, const SigningRequest& request,
                       std::string* message) {
    const std::string tool = FindOnPath(kTool);
    if (tool.empty()) {
        *message = "osslsigncode is not installed (or not on PATH): nothing was signed";
        return SigningResult::ToolMissing;
    }
    const std::string signedCopy = path + ".signed";
    const std::string output = path + ".signing-output";
    // Signs with a SHA-256 digest, reading from path and writing the signed result to signedCopy,
    // so the original is untouched while the tool runs.
    std::vector<std::string> arguments = {
        "sign", "-certs", request.certificate, "-key", request.key, "-h", "sha256", "-in",
        path,   "-out",   signedCopy};
    if (!request.timestampUrl.empty()) {
        arguments.push_back("-ts");
        arguments.push_back(request.timestampUrl);
    }
    std::remove(signedCopy.c_str());
    const int status = Run(tool, arguments, output);
    // The output is read and deleted whatever the status, but it only reaches the message on
    // failure.
    const std::string said = ReadText(output);
    std::remove(output.c_str());
    if (status != 0) {
        std::remove(signedCopy.c_str());
        *message =
            "osslsigncode could not sign " + path + (said.empty() ? std::string() : ":\n" + said);
        return SigningResult::Failed;
    }
    // The signed copy keeps the file's permissions.
    struct stat original;
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits. If stat fails, the
    // copy keeps the mode the tool gave it.
    if (stat(path.c_str(), &original) == 0)
        chmod(signedCopy.c_str(), original.st_mode & 07777);
    // The copy lies in the same folder as the original, so rename replaces the original in one
    // step.
    if (std::rename(signedCopy.c_str(), path.c_str()) != 0) {
        std::remove(signedCopy.c_str());
        *message = path + ": cannot be replaced by its signed copy";
        return SigningResult::Failed;
    }
    return SigningResult::Signed;
}

} // namespace pvpack
