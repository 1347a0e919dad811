// The whole fault sweep, for long runs: every k of every scenario (or of those named), with
// progress on stderr and a summary on stdout. Exit status 0 without violations, 1 with, 2
// for a wrong command line.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "tests/sweep/sweep.h"

namespace {

// The text ends with "Scenarios: " because Usage follows it with every scenario's name.
constexpr char kUsage[] =
    "usage: sweep_all [--stride J] [--details] [--trace] [SCENARIO...]\n"
    "Runs each scenario once without faults to count its calls N, then fails its k-th call\n"
    "(transient) and every call from the k-th on (persistent) for k = 1, 1 + J, ... N, and\n"
    "for each such k that writes a file, both again with the writes failing half-written.\n"
    "--details also lists every outcome that a documented behaviour explains; --trace lists\n"
    "the platform calls of each fault-free run instead, with their countdown numbers.\n"
    "Scenarios: ";

// Prints the help and the names of all scenarios, then returns 2, the status for a wrong command
// line, which main returns as it stands.
int Usage() {
    std::cerr << kUsage;
    for (const auto& scenario : sweep::Scenarios())
        std::cerr << scenario.name << " ";
    std::cerr << "\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::uint64_t stride = 1;
    bool details = false;
    bool trace = false;
    std::vector<std::string> names;
    for (int i = 1; i < argc; ++i) {
        // "--stride" takes the next argument only when one follows; as the last argument it falls
        // through to the '-' branch and ends in Usage. A J that strtoull reads as 0 (for example
        // "--stride x") is refused, since a stride of 0 would never advance k.
        if (std::strcmp(argv[i], "--stride") == 0 && i + 1 < argc) {
            stride = std::strtoull(argv[++i], nullptr, 10);
            if (stride == 0)
                return Usage();
        } else if (std::strcmp(argv[i], "--details") == 0) {
            details = true;
        } else if (std::strcmp(argv[i], "--trace") == 0) {
            trace = true;
        } else if (argv[i][0] == '-') {
            return Usage();
        } else {
            names.push_back(argv[i]);
        }
    }
    // Scenarios are chosen in the order Scenarios() gives, not the order named; with no names, all
    // of them are chosen.
    std::vector<const sweep::Scenario*> chosen;
    for (const auto& scenario : sweep::Scenarios()) {
        bool wanted = names.empty();
        for (const auto& name : names)
            wanted |= name == scenario.name;
        if (wanted)
            chosen.push_back(&scenario);
    }
    // A name that matches no scenario leaves chosen short and ends in Usage. So does a repeated
    // name: "uninstall uninstall" gives names.size() 2 but chosen 1.
    if (chosen.size() != (names.empty() ? sweep::Scenarios().size() : names.size()))
        return Usage();

    // Trace mode runs each chosen scenario only once, without faults, and exits 0 without
    // sweeping.
    if (trace) {
        for (const auto* scenario : chosen) {
            sweep::Trace(*scenario, [&](const sim::Machine::PlatformCall& call) {
                std::cout << scenario->name << " " << call.sequence << " ";
                // A call whose countdown is 0 is printed without a "k=" number.
                if (call.countdown != 0)
                    std::cout << "k=" << call.countdown << " ";
                std::cout << call.name << " " << *call.argument;
                if (!call.second->empty())
                    std::cout << " | " << *call.second;
                std::cout << "\n";
            });
        }
        return 0;
    }

    std::size_t violations = 0;
    std::vector<sweep::ScenarioResult> results;
    for (const auto* scenario : chosen) {
        sweep::SweepOptions options;
        options.stride = stride;
        // Each progress line ends in '\r', so the next one overwrites it on the terminal. The
        // newline after each scenario keeps that scenario's last progress line visible.
        options.progress = [](const std::string& line) { std::cerr << line << "\r" << std::flush; };
        results.push_back(sweep::Sweep(*scenario, options));
        std::cerr << "\n";
        const auto& result = results.back();
        // The total over all chosen scenarios decides the exit status at the end.
        violations += result.violations.size();
        for (const auto& v : result.violations)
            std::cout << result.name << ": k = " << v.k << " " << sweep::FaultName(v) << ": "
                      << v.invariant << ": " << v.detail << "\n";
        // The documented outcomes are listed only with --details, and ": detail" is left off when
        // the detail is empty.
        if (details) {
            for (const auto& v : result.documentedDetails)
                std::cout << result.name << ": k = " << v.k << " " << sweep::FaultName(v)
                          << ": documented: " << v.invariant
                          << (v.detail.empty() ? "" : ": " + v.detail) << "\n";
        }
    }
    // The two "half-written" columns differ: the first is the faulted runs made with a write
    // failing part way, the second is the violations found in that mode.
    std::printf("\n%-24s %8s %7s %12s %13s %11s %13s\n", "scenario", "N", "stride", "runs made",
                "half-written", "violations", "half-written");
    for (const auto& r : results) {
        // ScenarioResult keeps no count of half-written violations, so it is counted here from
        // each violation's mode.
        std::size_t halfWritten = 0;
        for (const auto& v : r.violations)
            halfWritten += v.mode == sim::FailureMode::HalfWritten ? 1 : 0;
        std::printf(
            "%-24s %8llu %7llu %12llu %13llu %11zu %13zu\n", r.name.c_str(),
            static_cast<unsigned long long>(r.calls), static_cast<unsigned long long>(r.stride),
            static_cast<unsigned long long>(r.runs),
            static_cast<unsigned long long>(r.halfWrittenRuns), r.violations.size(), halfWritten);
    }
    std::printf("\nHow the faulted runs ended:\n");
    for (const auto& r : results) {
        // The ends map is ordered by the name of the end, so each scenario's lines come out
        // sorted.
        for (const auto& [end, count] : r.ends)
            std::printf("%-24s %6llu  %s\n", r.name.c_str(), static_cast<unsigned long long>(count),
                        end.c_str());
    }
    std::printf("\nRuns whose outcome a documented behaviour explains:\n");
    for (const auto& r : results) {
        for (const auto& [name, count] : r.documented)
            std::printf("%-24s %6llu  %s\n", r.name.c_str(), static_cast<unsigned long long>(count),
                        name.c_str());
    }
    return violations == 0 ? 0 : 1;
}
