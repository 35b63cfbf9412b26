// Run dates as the store keeps them: every form the program's files give, in ISO 8601; what is
// no date is kept as it is.
#include "store/RunDate.h"

#include <gtest/gtest.h>

namespace casewright::store {
namespace {

TEST(RunDate, TheFilesFormsBecomeIso8601) {
    const struct {
        const char* Given;
        const char* Stored;
    } cases[] = {
        // A result file's header in the C locale, and in other users' formats.
        {"10/15/26 07:42:10", "2026-10-15T07:42:10"},
        {"1/5/27 7:02:03", "2027-01-05T07:02:03"},
        {"12/31/99 23:59:59", "1999-12-31T23:59:59"},
        {"01/01/68 00:00:00", "2068-01-01T00:00:00"},
        {"10/15/2026 07:42:10 PM", "2026-10-15T19:42:10"},
        {"10/15/2026 12:00:00 AM", "2026-10-15T00:00:00"},
        {"15/10/26 07:42:10", "2026-10-15T07:42:10"},
        {"15.10.2026 07:42:10", "2026-10-15T07:42:10"},
        {"2026-10-15 07:42:10", "2026-10-15T07:42:10"},
        // A JSON context's date, already ISO 8601, with its offset.
        {"2026-12-24T12:00:00+01:00", "2026-12-24T12:00:00+01:00"},
        {"2026-12-24T12:00:00-05:30", "2026-12-24T12:00:00-05:30"},
        {"2026-12-24T12:00:00Z", "2026-12-24T12:00:00Z"},
        {"02/29/24 10:00:00", "2024-02-29T10:00:00"},
        // No date: kept.
        {"", ""},
        {"yesterday", "yesterday"},
        {"13/13/26 07:42:10", "13/13/26 07:42:10"},
        {"02/29/25 10:00:00", "02/29/25 10:00:00"},
        {"10/15/26 25:00:00", "10/15/26 25:00:00"},
        {"10/15/26 07:42:10 and more", "10/15/26 07:42:10 and more"},
        {"10/15/26", "10/15/26"},
        {"2026-12-24T12:00:00+1", "2026-12-24T12:00:00+1"},
    };
    for (const auto& c : cases) EXPECT_EQ(NormalisedRunDate(c.Given), c.Stored) << c.Given;
}

}  // namespace
}  // namespace casewright::store
