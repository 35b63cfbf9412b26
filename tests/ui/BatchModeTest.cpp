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
