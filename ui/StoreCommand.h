// casewright [--store FILE|URI] --import PATH... | --machines | --best [--workload 1|2 | --length N]
// [--machine TAG] | --failures | --alignment | --matrix [--workload 1|2] [--chart FILE]
// [--csv]: the results store of many machines, on the command line; no window opens.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "store/MachineMatrix.h"

namespace casewright {

inline constexpr char StoreOption[] = "--store";
// The store when --store is left out: an SQLite file in the current directory.
inline constexpr char DefaultStoreFile[] = "casewright-results.sqlite";

struct StoreRequest {
    enum class Action { Import, Machines, Best, Failures, Alignment, Matrix };
    Action Do = Action::Machines;
    std::string Location = DefaultStoreFile;
    std::vector<std::string> Paths;  // --import
    std::optional<int> Workload;     // --best, --matrix
    std::string Machine;             // --best
    std::optional<int> Length;       // --best: a string length of the length profiles
    std::string ChartFile;           // --matrix
    bool Csv = false;
};

struct CommandLine;

// The request of a command line read for one of the store's commands (ui/CommandLine.h):
// --import, --machines, --best, --failures, --alignment, --matrix.
StoreRequest StoreRequestOf(const CommandLine& line);

// Whether the command (its name as the table spells it) is one of the store's.
bool IsStoreCommand(const std::string& command);

// Runs the request: the import's line per file, or the query's table (plain, or CSV with
// --csv), for --matrix with --chart also the picture. A query opens the store only to read it:
// one that does not exist is not created. Exit code 0; 1 when the store cannot be opened (the
// message names its location; for a query also a store that does not exist, and for an import
// one that is read-only), --machine names a machine the store does not know, a file was refused, the store failed during the
// work, standard output could not be written or the picture could not be written; for --best
// --length also when no stored profile measured the length. 2 for --length with --workload.
int RunStoreRequest(const StoreRequest& request, std::ostream& out, std::ostream& err);

// The matrix of workload "Bench1" or "Bench2" of an existing store (an SQLite file or a server's
// URI), its schema brought up to date: what the chart window's Machines view shows. A missing
// file or a database that holds no store raises an Error, as does any error of the store.
store::MachineMatrix ReadStoreMatrix(const std::string& location, const std::string& workload);

}  // namespace casewright
