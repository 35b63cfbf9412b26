// The store's answers across machines, each a table of text cells (header and rows) that
// prints as aligned plain text or as CSV.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "store/MachineMatrix.h"
#include "store/StoreDatabase.h"

namespace casewright::store {

struct QueryTable {
    std::vector<std::string> Header;
    std::vector<std::vector<std::string>> Rows;
};

// Columns padded to their widest cell, two blanks apart; a header line, then a line per row.
std::string PlainText(const QueryTable& table);
// RFC 4180: fields joined by commas, quoted when they hold a comma, quote, CR or LF (quotes
// doubled), lines ended by CR LF.
std::string CsvText(const QueryTable& table);

// Every machine with its processor, logical CPUs, clock, the number of its runs of each kind and
// the date of its latest run.
QueryTable QueryMachines(Database& database);

struct BestRequest {
    std::optional<int> Workload;  // 1 or 2; both when absent
    std::string Machine;          // a machine's tag; every machine when empty
    int Top = 5;                  // candidates per machine and workload
};
// Per machine and workload the fastest candidates: by the best ns per call over the machine's
// runs where any of them has per-call figures of that workload, else by the lowest score, with
// the candidate's family (module) and instruction set. A Rank that did not resolve its members
// (short, stopped, its worker failed) gives a candidate's figure only where no other run does.
QueryTable QueryBest(Database& database, const BestRequest& request);

// Every failed validation or benchmark verdict: candidate, machine, run date, message.
QueryTable QueryFailures(Database& database);

// Per machine, algorithm and workload whether the algorithm's four copies differ beyond the
// noise the runs measured. With a Rank of all four copies that resolved its members (the
// machine's latest such Rank) they differ when the 95 % intervals of two copies do not overlap.
// Otherwise from the Benchmark JSON runs: each copy's best ns per call over the runs is
// uncertain by the larger of its err% and the runs' drift; the copies differ when the slowest
// is more than twice that uncertainty (in %) above the fastest. Otherwise the latest short,
// stopped or failed Rank of the four gives the spread and its intervals' width, and the answer
// is unknown ("short rank"), as it is with scores only.
QueryTable QueryAlignment(Database& database);

// Candidates against machines for workload 1 or 2: each machine's figure of each candidate (as
// QueryBest chooses it) over that machine's fastest. Machines by tag, candidates in table order.
MachineMatrix QueryMachineMatrix(Database& database, int workload);
// The matrix as a table: a row per candidate, a column per machine; empty where it has no figure.
QueryTable MatrixTable(const MachineMatrix& matrix);

}  // namespace casewright::store
