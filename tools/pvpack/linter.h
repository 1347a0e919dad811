// The Linter: lint's state as it reads one package, shared by the files that hold its checks:
// lint.cpp the order of the checks, lint_package.cpp the folder as a whole, lint_encoding.cpp
// the bytes of the manifest and the encoding of names, lint_lines.cpp each line of the
// manifest. Private to lint: other files include lint.h.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "contract/package_files.h"
#include "platform/sim/machine.h"
#include "pvpack/lint.h"
#include "pvpack/manifest_lines.h"
#include "pvpack/package_folder.h"

namespace pvpack {

class Linter {
  public:
    Linter(const PackageFolder& folder, std::string root)
        : folder_(folder), root_(std::move(root)), machine_(sim::Machine::Active()),
          codePage_(machine_.codePage) {}

    LintReport Run();

  private:
    using Kind = LineKind;
    static constexpr const char* kManifest = contract::kInstallLogName;
    static constexpr const char* kProduct = contract::kProductExecutableName;
    // Relative folders are compared by their canonical form under this made-up root.
    static constexpr char kFolderRoot[] = "C:\\pvpack-folder";

    struct Install {
        int line;
        Kind kind;
        std::string target; // relative, as the line names it
    };

    void Add(const std::string& file, int line, Severity severity, const char* code,
             const std::string& message, const std::string& text = "") {
        report_.findings.push_back({file, line, severity, code, message, text});
    }
    void AddLine(const ManifestLine& line, Severity severity, const char* code,
                 const std::string& message) {
        Add(kManifest, line.number, severity, code, message, line.text);
    }

    std::string FolderKey(const std::string& relative) const {
        auto resolved = machine_.Resolve(std::string(kFolderRoot) + "\\" + relative);
        return resolved ? machine_.Lower(resolved->Text()) : machine_.Lower(relative);
    }
    std::string RootKey() const { return FolderKey(""); }
    std::string CodePageName() const { return "code page " + std::to_string(codePage_); }
    static std::string Quoted(const std::string& text);
    // The characters of a text in the active code page: what Windows counts against a path's
    // limit.
    static std::size_t CharacterCount(const std::string& text);

    // The package's files as a whole (lint_package.cpp).
    void CheckPackageFiles();
    void CheckShortcutTargets();
    void CheckUnusedFiles();
    void CheckUnpackPaths();

    // Encodings: the manifest's bytes and the names' code page (lint_encoding.cpp).
    bool CheckManifestBytes();
    bool CheckLineBytes(const ManifestLine& line);
    std::string NameEncodingProblem(const std::string& name, const char** code) const;
    void CheckNameEncoding(const ManifestLine& line, const std::string& name);
    void CheckMatchedNames(const ManifestLine& line, const std::vector<std::string>& names);

    // The manifest line by line (lint_lines.cpp).
    void CheckManifest();
    void CheckLine(const ManifestLine& line);
    bool CheckRemovalSlashes(const ManifestLine& line, const std::string& entry);
    void CheckCopy(const ManifestLine& line, Kind kind, const std::string& entry);
    void CheckDestinationFolder(const ManifestLine& line, const std::string& folder, Kind kind,
                                bool copiesMatches);
    void ReportNoInstallFolder(const ManifestLine& line, bool makesFolder);
    void CheckMakeDir(const ManifestLine& line, const std::string& folder);
    void RecordInstall(const ManifestLine& line, Kind kind, const std::string& target);
    void CheckDeletions();

    const PackageFolder& folder_;
    const std::string root_;
    sim::Machine& machine_;
    const unsigned codePage_;
    LintReport report_;

    std::vector<ManifestLine> lines_;
    std::map<std::string, int> madeFolders_; // folder key -> first "Make Dir: " line so far
    std::map<std::string, int> allMade_;     // the same over the whole manifest
    int installFolderMadeAt_ = 0;            // the first line that surely makes it
    int installFolderMadeOn64At_ = 0;        // the first that makes it on 64-bit Windows
    // Some lines do not reach the setup as they were written (line ends, a Ctrl-Z): what the
    // package as a whole lacks then follows from that, and waits until it is mended.
    bool linesSwallowed_ = false;
    std::map<std::string, int> usedSources_; // folded relative names -> the first line
    std::map<std::string, std::vector<Install>> installs_; // target key -> lines
    std::vector<std::pair<const ManifestLine*, std::string>> deletions_;
};

} // namespace pvpack
