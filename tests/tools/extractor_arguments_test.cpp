// The extractor passes its arguments on to the setup it starts as they came: everything after
// its program's name, split off by the C runtime's rule for that name.
#include <gtest/gtest.h>

#include "extractor/arguments_after_program.h"

namespace {

TEST(ExtractorArguments, TheArgumentsArePassedOnAsTheyCame) {
    const struct {
        const char* commandLine;
        const char* arguments;
    } kCases[] = {
        {"\"C:\\Users\\Ann\\Downloads\\Pictorva6Setup.exe\" -s -instdir \"C:\\My Apps\\P6\\\"",
         "-s -instdir \"C:\\My Apps\\P6\\\""},
        {"Pictorva6Setup.exe  -S\t-nodeskico", "-S\t-nodeskico"},
        {"\"C:\\a b\\Pictorva6Setup.exe\"-s", "-s"},
        {"Pictorva6Setup.exe", ""},
        {"\"C:\\a b\\Pictorva6Setup.exe\"   ", ""},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(extractor::ArgumentsAfterProgram(c.commandLine), c.arguments) << c.commandLine;
}

} // namespace
