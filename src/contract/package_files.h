// The files of a package's source folder and of an installation, by the names the setup, the
// uninstaller, the bundle and the tools all know them by; and the names the setup gives what
// it leaves beside a file for the next start of Windows.
#pragma once

namespace contract {

inline constexpr char kSetupProgramName[] = "setup.exe";
// A registry value that contains the executable's name (case-sensitive) belongs to the
// product.
inline constexpr char kProductExecutableName[] = "Pictrv6.exe";
inline constexpr char kUninstallerName[] = "PictrvUnInst.exe";
// The file manifest beside the setup, which the install copies into the install folder as
// its install log; an earlier version's install log.
inline constexpr char kInstallLogName[] = "PictrvUnInst.log";
inline constexpr char kEarlierLogName[] = "install.log";
// An earlier product's executable: the wizard refuses its folder as the install folder.
inline constexpr char kOldVersionExecutableName[] = "Pictrv5.exe";
// The wizard's licence page, read from the setup's current folder.
inline constexpr char kAgreementFileName[] = "agreement.txt";
// The files the program group's shortcuts point to, beside the product and the uninstaller.
inline constexpr char kHelpFileName[] = "Pictrv6Man.chm";
inline constexpr char kReadmeFileName[] = "readme.txt";

// The maker's home-page shortcut in the install folder: after a new installation the setup
// opens the install script with the query of its first line that begins with
// kHomePageUrlStart, reading lines through a buffer of kHomePageLineBufferSize bytes.
inline constexpr char kHomePageFileName[] = "HomePage.url";
inline constexpr char kHomePageUrlStart[] = "URL=http://";
inline constexpr int kHomePageLineBufferSize = 260;

// A file in use is replaced at the next start of Windows: the new version waits beside it as
// "X.new", or the file in use is moved aside to "X.old" (to "X.old2" when an "X.old" cannot
// go), which the next start deletes.
inline constexpr char kStagedSuffix[] = ".new";
inline constexpr char kAsideSuffix[] = ".old";
inline constexpr char kSecondAsideSuffix[] = ".old2";
// A module of the package hidden for a moment under this suffix, while the setup asks
// Windows whether it has a module of that name of its own.
inline constexpr char kHiddenModuleSuffix[] = ".toinst";

// The bundle unpacks what setup.exe starts with into "PictorvaSetup.<process id in
// hex>.<attempt>" in the user's temporary folder: these files, and no other.
inline constexpr char kUnpackFolderPrefix[] = "PictorvaSetup.";
inline constexpr const char* kSetupStartFiles[] = {kSetupProgramName, kProductExecutableName,
                                                   kInstallLogName, kAgreementFileName};
// The environment variable in which the bundle's extractor names its own file to the setup it
// starts, which then reads every other file straight from the bundle.
inline constexpr char kBundleVariable[] = "PictorvaSetupBundle";
// The environment variable in which a self-extracting package names its own file: the
// settings files beside that file are installed too.
inline constexpr char kSelfExtractorVariable[] = "sfxname";

} // namespace contract
