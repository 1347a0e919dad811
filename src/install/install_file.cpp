#include "install/install_file.h"

#include "common/ansi_text.h"
#include "common/folder_names.h"
#include "contract/install_log.h"
#include "contract/package_files.h"
#include "install/package_source.h"
#include "platform/delayed_move.h"
#include "platform/file_ops.h"
#include "platform/files.h"
#include "platform/path_identity.h"
#include "platform/temp_folder.h"
#include "records/deferred_operations.h"
#include "records/log_format.h"

namespace install {

namespace {

bool Fits(const std::string& path) {
    return path.size() <= contract::kMaxPathLength;
}

FileOutcome Copied(const std::string& source, const std::string& destination) {
    return CopySourceFile(source, destination) ? FileOutcome::InPlace : FileOutcome::Failed;
}

// Copies to a name that holds nothing. A copy that runs out of disk part way leaves the first
// part of the file there, which must not pass for the product's file: it goes again.
bool CopiedAnew(const std::string& source, const std::string& destination) {
    if (CopySourceFile(source, destination))
        return true;
    platform::RemoveFile(destination);
    return false;
}

// Puts a real file in the place of a file link without writing through it: a copy made
// beside it under a temporary name takes the link's name, and what the link named stays.
bool ReplaceLink(const std::string& sourceFile, const std::string& link) {
    const std::string temporary = platform::CreateTempFile(common::DriveAndFolder(link), "pvi");
    if (temporary.empty())
        return false;
    if (CopySourceFile(sourceFile, temporary) && platform::MoveFileReplacing(temporary, link))
        return true;
    platform::RemoveFile(temporary);
    return false;
}

} // namespace

bool InstallFile(const std::string& name, const std::string& sourceFolder,
                 const std::string& destinationFolder, const std::optional<std::string>& target) {
    return PlaceFile(name, sourceFolder, destinationFolder, target) == FileOutcome::InPlace;
}

FileOutcome PlaceFile(const std::string& name, const std::string& sourceFolder,
                      const std::string& destinationFolder,
                      const std::optional<std::string>& target) {
    std::string source = sourceFolder;
    std::string destination = destinationFolder;
    common::AppendSeparator(source);
    common::AppendSeparator(destination);
    const bool sameFolder = common::EqualsIgnoringCase(source, destination);
    if (sameFolder && !target)
        return FileOutcome::InPlace;

    const std::string sourceFile = source + name;
    if (!Fits(sourceFile))
        return FileOutcome::Failed;
    if (!SourceFileExists(sourceFile))
        return FileOutcome::SourceMissing;
    const std::string destinationFile = destination + (target ? *target : name);
    if (!Fits(destinationFile))
        return FileOutcome::Failed;
    // One look at the destination tells whether it exists and whether it is a folder, which
    // is never moved aside or scheduled for deletion. (Every look is a path lookup, under
    // Wine often a folder read too, and this runs once per installed file.)
    const std::uint32_t attributes = platform::GetFileAttrs(destinationFile);
    const bool destinationExists = attributes != platform::kInvalidAttributes;
    if (destinationExists && (attributes & platform::kAttrDirectory))
        return FileOutcome::Failed;
    if (destinationExists &&
        ((attributes & platform::kAttrReparsePoint) || platform::IsLink(destinationFile)))
        return ReplaceLink(sourceFile, destinationFile) ? FileOutcome::InPlace
                                                        : FileOutcome::Failed;

    // A file that an earlier run staged to take the destination's place at the next start
    // would bring that version back then: once the file is in place it gets this one too.
    const auto placed = [&] {
        const std::string staged = destinationFile + contract::kStagedSuffix;
        if (Fits(staged) && platform::PathExists(staged) && !platform::IsLink(staged))
            CopySourceFile(sourceFile, staged);
        return FileOutcome::InPlace;
    };

    if (sameFolder && destinationExists && !platform::RemoveFile(destinationFile))
        return FileOutcome::InPlace;
    if (sameFolder)
        return CopiedAnew(sourceFile, destinationFile) ? FileOutcome::InPlace : FileOutcome::Failed;
    if (!destinationExists)
        return CopiedAnew(sourceFile, destinationFile) ? placed() : FileOutcome::Failed;

    // The copy goes over the old file, which stays as it was where the copy fails: a file
    // deleted first would be lost to a copy that then fails.
    platform::SetFileAttrs(destinationFile,
                           attributes & ~(platform::kAttrReadOnly | platform::kAttrHidden));
    if (CopySourceFile(sourceFile, destinationFile))
        return placed();

    // In use. Without room for the aside and staging names nothing is touched.
    std::string aside = destinationFile + contract::kAsideSuffix;
    const std::string secondAside = destinationFile + contract::kSecondAsideSuffix;
    const std::string staging = destinationFile + contract::kStagedSuffix;
    if (!Fits(secondAside) || !Fits(staging))
        return FileOutcome::Failed;
    // Names beside the file that are links are not the product's: nothing is written or
    // deleted through them, and the file is not replaced.
    if (platform::IsLink(staging) || platform::IsLink(aside) || platform::IsLink(secondAside))
        return FileOutcome::Failed;
    if (platform::PathExists(aside) && !platform::RemoveFile(aside)) {
        records::DeleteFileAtRestart(aside);
        aside = secondAside;
        platform::RemoveFile(aside);
    }
    // The new file is staged beside it first, to take its place at the next start: without a
    // staged copy the destination is left alone.
    platform::RemoveFile(staging);
    if (!CopiedAnew(sourceFile, staging))
        return Copied(sourceFile, destinationFile);
    // On NT the replacement is one rename that does nothing once the staged file has gone into
    // place: a running file is then moved aside and the staged one takes its name now, and
    // whatever fails after the move the next start puts the new file in place.
    if (platform::ScheduleDelayedMove(staging, destinationFile.c_str(), true)) {
        if (platform::MoveFileTo(destinationFile, aside)) {
            records::DeleteFileAtRestart(aside);
            if (platform::MoveFileTo(staging, destinationFile))
                return placed();
        }
        return CopySourceFile(sourceFile, destinationFile) ? FileOutcome::InPlace
                                                           : FileOutcome::Staged;
    }
    // Elsewhere it is staged only: the deletion and the rename, made whole or not at all.
    const bool staged = records::ReplaceFileAtRestart(staging, destinationFile);
    if (CopySourceFile(sourceFile, destinationFile))
        return FileOutcome::InPlace;
    return staged ? FileOutcome::Staged : FileOutcome::Failed;
}

} // namespace install
