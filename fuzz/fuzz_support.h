// What the fuzz targets share: a check that stops the run with its reason (libFuzzer then
// keeps the input), splitting an input into its parts, and paths compared as the simulated
// machine resolves them. Pictures of the machine before and after a run are sim::Snapshot's;
// the machine and the runs of the program are simrun's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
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

// The canonical lower-case form of a path on the machine, or empty when it resolves to none.
std::string Canonical(const sim::Machine& machine, const std::string& path);

// True when path (canonical) is folder (canonical) or lies below it.
bool IsAtOrBelow(const std::string& path, const std::string& folder);

} // namespace fuzz
