// Putting one file in place, even over a read-only, hidden or running file; what cannot be
// done now is deferred to the next start of Windows (records/deferred_operations.h).
#pragma once

#include <optional>
#include <string>

namespace install {

// What became of one file: in place under its final name (or nothing to do), staged to
// replace the one in use at the next start of Windows, not there in the source, or failed.
enum class FileOutcome { InPlace, Staged, SourceMissing, Failed };

// InstallFile's work, telling what became of the file.
FileOutcome PlaceFile(const std::string& name, const std::string& sourceFolder,
                      const std::string& destinationFolder,
                      const std::optional<std::string>& target = std::nullopt);

// Copies sourceFolder\name to destinationFolder\target (or \name). True when the new file is
// in place under its final name, or when it would be copied onto itself. A destination in
// use is moved aside to ".old" (deleted at the next start) or, when it cannot be moved, the
// new file is staged as ".new" to replace it at the next start; that counts as false. A
// destination that is a file link is replaced by the new file, never written through.
bool InstallFile(const std::string& name, const std::string& sourceFolder,
                 const std::string& destinationFolder,
                 const std::optional<std::string>& target = std::nullopt);

} // namespace install
