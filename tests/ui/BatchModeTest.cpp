#include "ui/BatchMode.h"

#include <gtest/gtest.h>

namespace casewright {
namespace {

TEST(BatchSwitches, EveryParameterIsTestedAgainstEachSwitch) {
    struct Case {
        std::vector<std::string> parameters;
        bool clean, benchmark, validate;
    } cases[] = {
        {{}, false, false, false},
        {{"-b"}, false, true, false},
        {{"/B"}, false, true, false},
        {{"-B"}, false, true, false},
        {{"-c", "-v"}, true, false, true},
        {{"/V", "/B"}, false, true, true},
        {{"file.txt", "/v"}, false, false, true},
        // Not switches: two letters, no prefix, a doubled prefix, an unknown letter, a bare prefix.
        {{"-CB"}, false, false, false},
        {{"B"}, false, false, false},
        {{"--B"}, false, false, false},
        {{"-x"}, false, false, false},
        {{"-"}, false, false, false},
        {{"/"}, false, false, false},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const auto& p : c.parameters) shown += p + " ";
        BatchSwitches s = ParseBatchSwitches(c.parameters);
        EXPECT_EQ(s.Clean, c.clean) << shown;
        EXPECT_EQ(s.Benchmark, c.benchmark) << shown;
        EXPECT_EQ(s.Validate, c.validate) << shown;
    }
}

TEST(HeadlessEnding, SaysWhyTheProgramEndsAndExitsWithZeroOnlyAfterClean) {
    const std::string switches =
        " and no display for the window; switches: -v runs Validate All, -b runs Benchmark All, "
        "-c deletes the result files first";
    const std::string cleaned = "; no run switch given and no display, so the program ends";
    struct Case {
        std::vector<std::string> parameters;
        std::vector<std::string> remaining;
        std::string message;
        int exitCode;
    } cases[] = {
        {{}, {}, "casewright: no run switch given" + switches, 2},
        {{"-x"}, {}, "casewright: no run switch given (-x is no switch)" + switches, 2},
        {{"--B", "-CB"}, {}, "casewright: no run switch given (--B -CB are no switches)" + switches, 2},
        {{"-c"}, {}, "casewright: the result files were deleted" + cleaned, 0},
        {{"notes.txt", "/C"}, {}, "casewright: the result files were deleted" + cleaned, 0},
        {{"-c"}, {"V.txt"}, "casewright: could not delete V.txt" + cleaned, 0},
        {{"-c"}, {"V.txt", "B.txt"}, "casewright: could not delete V.txt B.txt" + cleaned, 0},
    };
    for (const Case& c : cases) {
        const HeadlessEnding ending = EndingWithoutRun(c.parameters, c.remaining);
        EXPECT_EQ(ending.Message, c.message);
        EXPECT_EQ(ending.ExitCode, c.exitCode) << c.message;
    }
}

TEST(BatchSwitches, TheMemoryManagerOptionIsTakenOutOfTheParameters) {
    struct Case {
        std::vector<std::string> parameters;
        std::optional<std::string> name;
        std::vector<std::string> rest;
    } cases[] = {
        {{}, std::nullopt, {}},
        {{"-b"}, std::nullopt, {"-b"}},
        {{"--memory-manager=glibc"}, "glibc", {}},
        {{"-c", "--memory-manager=mimalloc", "-b"}, "mimalloc", {"-c", "-b"}},
        {{"--memory-manager=glibc", "--memory-manager=default"}, "default", {}},
        {{"--memory-manager="}, "", {}},
        // Not the option: another spelling stays a parameter.
        {{"--memory-manager", "-memory-manager=glibc"}, std::nullopt,
         {"--memory-manager", "-memory-manager=glibc"}},
    };
    for (Case& c : cases) {
        std::string shown;
        for (const auto& p : c.parameters) shown += p + " ";
        EXPECT_EQ(TakeMemoryManagerOption(c.parameters), c.name) << shown;
        EXPECT_EQ(c.parameters, c.rest) << shown;
    }
}

}  // namespace
}  // namespace casewright
