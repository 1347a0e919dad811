// The fault sweep as the test command runs it: every scenario, with every k-th call failed in
// turn, transiently and persistently, k from the environment (SWEEP_TEST_STRIDE, every call
// when unset). scripts/sweep runs every k.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>

#include "tests/sweep/sweep.h"

namespace {

// SWEEP_TEST_STRIDE: 1 when unset or empty; nothing when it is not a whole number from 1 on.
std::optional<std::uint64_t> StrideFromEnvironment() {
    const char* text = std::getenv("SWEEP_TEST_STRIDE");
    if (text == nullptr || *text == '\0')
        return 1;
    std::uint64_t stride = 0;
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9' || stride > 1000000)
            return std::nullopt;
        stride = stride * 10 + static_cast<std::uint64_t>(*c - '0');
    }
    if (stride == 0)
        return std::nullopt;
    return stride;
}

class Sweep : public ::testing::TestWithParam<std::size_t> {};

TEST_P(Sweep, EachCallFailedInTurnLeavesTheMachineSound) {
    const sweep::Scenario& scenario = sweep::Scenarios()[GetParam()];
    const std::optional<std::uint64_t> stride = StrideFromEnvironment();
    ASSERT_TRUE(stride) << "SWEEP_TEST_STRIDE=" << std::getenv("SWEEP_TEST_STRIDE")
                        << " is not a whole number from 1 on";
    sweep::SweepOptions options;
    options.stride = *stride;
    const sweep::ScenarioResult result = sweep::Sweep(scenario, options);
    std::cout << scenario.name << ": N = " << result.calls << ", stride " << result.stride << ", "
              << result.runs << " faulted runs (" << result.halfWrittenRuns << " half-written), "
              << result.violations.size() << " violations\n";
    for (const auto& [name, count] : result.documented)
        std::cout << "  documented, " << count << " times: " << name << "\n";
    EXPECT_GT(result.calls, 0u);
    for (const auto& v : result.violations)
        ADD_FAILURE() << "k = " << v.k << " " << sweep::FaultName(v) << ": " << v.invariant << ": "
                      << v.detail;
}

std::string ScenarioName(const ::testing::TestParamInfo<std::size_t>& info) {
    return sweep::Scenarios()[info.param].name;
}

INSTANTIATE_TEST_SUITE_P(Scenarios, Sweep,
                         ::testing::Range<std::size_t>(0, sweep::Scenarios().size()), ScenarioName);

} // namespace

// Each deliberate fault is caught by the sweep alone, even one that every run makes, the
// fault-free one too: its own judge names what was lost.
TEST(SweepOracle, CatchesEachDeliberateFault) {
    struct Case {
        sweep::Sabotage sabotage;
        const char* scenario;
        const char* invariant;
    };
    const Case cases[] = {
        {sweep::Sabotage::ImageTypeNotGivenBack, "uninstall",
         "the uninstall gives each image type back"},
        {sweep::Sabotage::WinInitEntriesDropped, "upgrade_win98",
         "other programs' WININIT.INI entries stay"},
        {sweep::Sabotage::WinInitEntriesDropped, "restart_after_upgrade_win98",
         "other programs' pending operations are carried out"},
        {sweep::Sabotage::UserFilesDeleted, "uninstall",
         "the user's and other programs' files stay"},
        {sweep::Sabotage::UserFilesDeleted, "uninstall_win98",
         "the user's and other programs' files stay"},
    };
    for (const Case& c : cases) {
        const sweep::Scenario* scenario = nullptr;
        for (const auto& known : sweep::Scenarios())
            scenario = known.name == c.scenario ? &known : scenario;
        ASSERT_NE(scenario, nullptr) << c.scenario;
        sweep::SweepOptions options;
        options.stride = 97; // the fault-free run and a few faulted ones suffice
        options.sabotage = c.sabotage;
        const sweep::ScenarioResult result = sweep::Sweep(*scenario, options);
        bool named = false;
        for (const auto& v : result.violations)
            named = named || v.invariant == c.invariant;
        EXPECT_TRUE(named) << c.scenario << ": no violation \"" << c.invariant << "\" among "
                           << result.violations.size();
    }
}
