// The rows that the candidate tests walk, as test parameters: the 121 rows of the candidate
// table and the rows of the extra table, each with whether this processor runs it. A row it
// does not run is skipped with the reason NotRunHere, never passed.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "candidates/CandidateTable.h"
#include "candidates/ExtraCandidateTable.h"
#include "candidates/UpperCaseRTLUnit.h"
#include "candidates/UpperCaseRUKUnit.h"
#include "candidates/UpperCaseVAMUnit.h"
#include "harness/ExtraAvailability.h"

namespace casewright::testing {

inline constexpr char NotRunHere[] = "not run on this processor";

struct TableRow {
    const CandidateRow* Row;
    int Index;      // the row's index in the candidate table; -1 for an extra row
    bool RunsHere;  // the processor and the operating system support what it needs
};

inline void PrintTo(const TableRow& row, std::ostream* out) { *out << row.Row->Name; }

inline std::vector<TableRow> CandidateTableRows() {
    std::vector<TableRow> rows;
    for (int i = 0; i < CandidateCount; ++i) rows.push_back({&CandidateTable()[i], i, true});
    return rows;
}

inline std::vector<TableRow> ExtraTableRows() {
    std::vector<TableRow> rows;
    for (const ExtraCandidateRow& extra : ExtraCandidateTable())
        rows.push_back({&extra.Row, -1, RunsHere(extra)});
    return rows;
}

inline std::string TableRowName(const ::testing::TestParamInfo<TableRow>& info) {
    return info.param.Row->Name;
}

// A test over table rows: a row this processor does not run is skipped.
class TableRowTest : public ::testing::TestWithParam<TableRow> {
protected:
    void SetUp() override {
        if (!GetParam().RunsHere) GTEST_SKIP() << NotRunHere;
    }
    const CandidateRow& Row() const { return *GetParam().Row; }
};

// The same with the candidate modules started (their tables built) before the suite.
class StartedTableRowTest : public TableRowTest {
protected:
    static void SetUpTestSuite() {
        InitializeUpperCaseRTLUnit();
        InitializeUpperCaseVAMUnit();
        InitializeUpperCaseRUKUnit();
    }
};

}  // namespace casewright::testing
