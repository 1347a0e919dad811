// What the extractor passes on of its own command line to the setup it starts: everything
// after its program's name, as it came.
#pragma once

#include <string>

namespace extractor {

// The part of a Windows command line after the program's name and the blanks that follow
// it, split off by the C runtime's rule for the program name (quoted up to the next quote,
// else up to the first blank or tab), so that the rest can be passed on unchanged.
inline std::string ArgumentsAfterProgram(const std::string& commandLine) {
    std::size_t pos = 0;
    if (!commandLine.empty() && commandLine[0] == '"') {
        const std::size_t close = commandLine.find('"', 1);
        pos = close == std::string::npos ? commandLine.size() : close + 1;
    } else {
        pos = commandLine.find_first_of(" \t");
        if (pos == std::string::npos)
            pos = commandLine.size();
    }
    pos = commandLine.find_first_not_of(" \t", pos);
    return pos == std::string::npos ? std::string() : commandLine.substr(pos);
}

} // namespace extractor
