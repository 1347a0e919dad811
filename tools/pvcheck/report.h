// pvcheck's findings for people (one finding a line, the path or value first) and as JSON
// (the same findings, UTF-8).
#pragma once

#include <string>

#include "pvcheck/health.h"
#include "pvcheck/residue.h"

namespace pvcheck {

std::string HealthText(const HealthReport& report);
std::string HealthJson(const HealthReport& report);
std::string ResidueText(const ResidueReport& report);
std::string ResidueJson(const ResidueReport& report);

} // namespace pvcheck
