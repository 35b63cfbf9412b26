/*
 * Checks that module start-up and shutdown nest: the first start builds the upper-case tables and
 * identifies the processor, a repeated start allocates nothing, and the table is released only by
 * the finish that matches the first start.
 */
#include "app/Modules.h"

#include <gtest/gtest.h>

#include "candidates/UpperCaseRUKUnit.h"
#include "candidates/UpperCaseVAMUnit.h"
#include "strings/CountedString.h"
#include "support/RecordingMemoryManager.h"
#include "support/UpperCaseTable.h"
#include "sysinfo/VelotrixCPUID.h"

namespace casewright {
namespace {

TEST(Modules, StartUpBuildsEveryTableOnceAndShutdownReleasesThem) {
    StartModules();
    ASSERT_NE(RefUpCaseTable, nullptr);
    EXPECT_EQ(testing::UpperCaseTableErrors(RefUpCaseTable, "RefUpCaseTable"), "");
    EXPECT_EQ(testing::UpperCaseTableErrors(StaticUpCaseTable, "StaticUpCaseTable"), "");
    EXPECT_EQ(testing::UpperCaseTableErrors(UpCaseTable, "UpCaseTable"), "");
    EXPECT_NE(ProcessorInfo.Signature, 0u);  // the processor was identified

    // A second start-up is only bookkeeping: no table is built again.
    std::uint8_t* table = RefUpCaseTable;
    {
        // Scoped so that it records the second start alone.
        testing::RecordingMemoryManager recording;
        StartModules();
        EXPECT_TRUE(recording.Calls().empty());
    }
    EXPECT_EQ(RefUpCaseTable, table);
    FinishModules();
    EXPECT_EQ(RefUpCaseTable, table);  // still one start-up outstanding

    // Created after the first finish, so it sees only the last one, which must make exactly one
    // memory call, a Free.
    testing::RecordingMemoryManager recording;
    FinishModules();
    EXPECT_EQ(RefUpCaseTable, nullptr);
    EXPECT_EQ(recording.Calls(), (std::vector<testing::MemoryCall>{{testing::MemoryCall::Free, 0}}));
}

}  // namespace
}  // namespace casewright
