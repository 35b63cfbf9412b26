// The store's answers across machines, each a table of text cells (header and rows) that
// prints as aligned plain text or as CSV.
#pragma once

#include <cstddef>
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

// A plain table's cells hold at most MaxPlainCell bytes: a longer one is cut to a whole UTF-8
// character and ends in CutMark (CSV keeps every cell whole).
inline constexpr std::size_t MaxPlainCell = 200;
inline constexpr char CutMark[] = "...";
std::string Shortened(const std::string& cell);

// Columns padded to their widest cell (each cell shortened), two blanks apart; a header line,
// then a line per row.
std::string PlainText(const QueryTable& table);
// RFC 4180: fields joined by commas, quoted when they hold a comma, quote, CR or LF (quotes
// doubled), lines ended by CR LF.
std::string CsvText(const QueryTable& table);

// Every machine with its processor, logical CPUs, clock, the number of its runs of each kind
// (validation, benchmark, benchmark JSON, rank, profile) and
// the date of its latest run (by date; of runs of one date, the last imported).
QueryTable QueryMachines(Database& database);

struct BestRequest {
    std::optional<int> Workload{};  // 1 or 2; both when absent
    std::string Machine{};          // a machine's tag; every machine when empty
    int Top = 5;                    // candidates per machine and workload
    std::optional<int> Length{};    // a string length: the answer of the length profiles instead
};
// Per machine and workload the fastest candidates (a machine named that the store does not know
// raises an Error saying so): by the best ns per call over the machine's
// runs where any of them has per-call figures of that workload, else by the lowest score, with
// the candidate's family (module) and instruction set. A Rank that did not resolve its members
// (short, stopped, its worker failed) gives a candidate's figure only where no other run does.
// With a Length, per machine the fastest member at that length of the machine's latest length
// profile by date that measured it (one that did not resolve its members only where the machine
// has no other), with its time per call, its 95 % interval, the members tied with it there (its
// rank group), the profile's date and whether it resolved its members. An Error says so when no
// stored profile (of the machine named) measured the length.
QueryTable QueryBest(Database& database, const BestRequest& request);

// Every failed validation or benchmark verdict: candidate, machine, run date, message.
QueryTable QueryFailures(Database& database);

// Per machine, algorithm and workload whether the algorithm's four copies differ beyond the
// noise the runs measured. With a Rank of all four copies that resolved its members (the
// machine's latest such Rank by date) they differ when the 95 % intervals of two copies do not
// overlap. Otherwise from the Benchmark JSON runs: each copy's best ns per call over the runs is
// uncertain by the larger of its own err% and the drift of the run that gave it; the copies
// differ when the slowest is more than twice the largest of the four uncertainties (in %)
// above the fastest. Otherwise the latest short,
// stopped or failed Rank of the four gives the spread and its intervals' width, and the answer
// is unknown ("short rank"), as it is with scores only.
QueryTable QueryAlignment(Database& database);

// Candidates against machines for workload 1 or 2: each machine's figure of each candidate (as
// QueryBest chooses it) over that machine's fastest. Machines by tag, candidates in table order.
MachineMatrix QueryMachineMatrix(Database& database, int workload);
// The matrix as a table: a row per candidate, a column per machine; empty where it has no figure.
QueryTable MatrixTable(const MachineMatrix& matrix);

}  // namespace casewright::store
