// Candidates against machines: each machine's per-call time (or score) of every candidate divided
// by that machine's fastest, so 1.0 is the machine's winner. What the matrix query returns and
// what the matrix picture and the window's Machines view draw.
#pragma once

#include <string>
#include <vector>

namespace casewright::store {

struct MachineMatrix {
    std::string Workload;                 // "Bench1" or "Bench2"
    std::vector<std::string> Machines;    // column labels: machine tags, in the query's order
    std::vector<std::string> Candidates;  // row labels: candidate names, in table order
    // Relative[row][column]; NaN where the machine has no figure for the candidate.
    std::vector<std::vector<double>> Relative;
};

}  // namespace casewright::store
