// What the fuzz targets share: a check that stops the run with its reason (libFuzzer then
// keeps the input), splitting an input into its parts, and snapshots of the simulated
// machine's files and registry to compare before and after a run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "platform/sim/machine.h"

namespace fuzz {

// For LLVMFuzzerInitialize: puts libFuzzer flags of the target's own before the command
// line's, so that a flag given there still wins.
void AddDefaultFlags(int* argc, char*** argv, std::initializer_list<const char*> flags);

// Stops the run when holds is false, naming what was violated.
void Require(bool holds, const std::string& what);

// The input's bytes as text, and split at every occurrence of separator.
std::string Text(const std::uint8_t* data, std::size_t size);
std::vector<std::string> Split(const std::string& text, char separator);

// One file or folder of the machine, by its full path in lower case.
struct FileState {
    std::string path; // as stored, "C:\A\B"
    bool folder = false;
    std::string data;
    std::uint32_t attributes = 0;
};
using FileSnapshot = std::map<std::string, FileState>;
FileSnapshot SnapshotFiles(const sim::Machine& machine);

// Every key and value of the machine's registry: "HKLM\path" for a key, "HKLM\path\:name"
// for a value (type and bytes), all in lower case.
using RegistrySnapshot = std::map<std::string, std::string>;
RegistrySnapshot SnapshotRegistry(const sim::Machine& machine);

// The canonical lower-case form of a path on the machine, or empty when it resolves to none.
std::string Canonical(const sim::Machine& machine, const std::string& path);

// True when path (canonical) is folder (canonical) or lies below it.
bool IsAtOrBelow(const std::string& path, const std::string& folder);

} // namespace fuzz
