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

}  // namespace
}  // namespace casewright
