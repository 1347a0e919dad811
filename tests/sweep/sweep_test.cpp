// The fault sweep as the test command runs it: every scenario, with every kStride-th call
// failed in turn, transiently and persistently. scripts/sweep runs every k.
#include <gtest/gtest.h>

#include <iostream>

#include "sweep.h"

namespace {

constexpr std::uint64_t kStride = SWEEP_TEST_STRIDE;

class Sweep : public ::testing::TestWithParam<std::size_t> {};

TEST_P(Sweep, EachCallFailedInTurnLeavesTheMachineSound) {
    const sweep::Scenario& scenario = sweep::Scenarios()[GetParam()];
    const sweep::ScenarioResult result = sweep::Sweep(scenario, {kStride, nullptr});
    std::cout << scenario.name << ": N = " << result.calls << ", stride " << result.stride << ", "
              << result.runs << " faulted runs, " << result.violations.size() << " violations\n";
    for (const auto& [name, count] : result.documented)
        std::cout << "  documented, " << count << " times: " << name << "\n";
    EXPECT_GT(result.calls, 0u);
    for (const auto& v : result.violations)
        ADD_FAILURE() << "k = " << v.k << (v.persistent ? " persistent" : " transient") << ": "
                      << v.invariant << ": " << v.detail;
}

std::string ScenarioName(const ::testing::TestParamInfo<std::size_t>& info) {
    return sweep::Scenarios()[info.param].name + "_stride" + std::to_string(kStride);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, Sweep,
                         ::testing::Range<std::size_t>(0, sweep::Scenarios().size()), ScenarioName);

} // namespace
