#include "install/install_file.h"

#include "common/ansi_text.h"
#include "common/folder_names.h"
#include "platform/delayed_move.h"
#include "platform/file_ops.h"
#include "platform/files.h"
#include "records/deferred_operations.h"
#include "records/log_format.h"

namespace {

bool Fits(const std::string& path) {
    return path.size() <= kMaxPathLength;
}

} // namespace

bool InstallFile(const std::string& name, const std::string& sourceFolder,
                 const std::string& destinationFolder, const std::optional<std::string>& target) {
    std::string source = sourceFolder;
    std::string destination = destinationFolder;
    AppendSeparator(source);
    AppendSeparator(destination);
    const bool sameFolder = EqualsIgnoringCase(source, destination);
    if (sameFolder && !target)
        return true;

    const std::string sourceFile = source + name;
    if (!Fits(sourceFile) || !platform::PathExists(sourceFile))
        return false;
    const std::string destinationFile = destination + (target ? *target : name);
    if (!Fits(destinationFile))
        return false;
    // One look at the destination tells whether it exists and whether it is a folder, which
    // is never moved aside or scheduled for deletion. (Every look is a path lookup, under
    // Wine often a folder read too, and this runs once per installed file.)
    const std::uint32_t attributes = platform::GetFileAttrs(destinationFile);
    const bool destinationExists = attributes != platform::kInvalidAttributes;
    if (destinationExists && (attributes & platform::kAttrDirectory))
        return false;

    // A file that an earlier run staged to take the destination's place at the next start
    // would bring that version back then: once the file is in place it gets this one too.
    const auto placed = [&] {
        const std::string staged = destinationFile + ".new";
        if (Fits(staged) && platform::PathExists(staged))
            platform::CopyFileTo(sourceFile, staged);
        return true;
    };

    if (sameFolder && destinationExists && !platform::RemoveFile(destinationFile))
        return true;
    if (sameFolder)
        return platform::CopyFileTo(sourceFile, destinationFile);
    if (!destinationExists)
        return platform::CopyFileTo(sourceFile, destinationFile) && placed();

    // The copy goes over the old file, which stays as it was where the copy fails: a file
    // deleted first would be lost to a copy that then fails.
    platform::SetFileAttrs(destinationFile,
                           attributes & ~(platform::kAttrReadOnly | platform::kAttrHidden));
    if (platform::CopyFileTo(sourceFile, destinationFile))
        return placed();

    // In use. Without room for the aside and staging names nothing is touched.
    std::string aside = destinationFile + ".old";
    const std::string staging = destinationFile + ".new";
    if (!Fits(aside + "2") || !Fits(staging))
        return false;
    if (platform::PathExists(aside) && !platform::RemoveFile(aside)) {
        DeleteFileAtRestart(aside);
        aside += "2";
        platform::RemoveFile(aside);
    }
    // The new file is staged beside it first, to take its place at the next start: without a
    // staged copy the destination is left alone.
    platform::RemoveFile(staging);
    if (!platform::CopyFileTo(sourceFile, staging))
        return platform::CopyFileTo(sourceFile, destinationFile);
    // On NT the replacement is one rename that does nothing once the staged file has gone into
    // place: a running file is then moved aside and the staged one takes its name now, and
    // whatever fails after the move the next start puts the new file in place.
    if (platform::ScheduleDelayedMove(staging, destinationFile.c_str(), true)) {
        if (platform::MoveFileTo(destinationFile, aside)) {
            DeleteFileAtRestart(aside);
            if (platform::MoveFileTo(staging, destinationFile))
                return placed();
        }
        return platform::CopyFileTo(sourceFile, destinationFile);
    }
    // Elsewhere it is staged only: the deletion and the rename, made whole or not at all.
    ReplaceFileAtRestart(staging, destinationFile);
    return platform::CopyFileTo(sourceFile, destinationFile);
}
