// casewright [--store FILE|URI] --import PATH... | --machines | --best [--workload 1|2]
// [--machine TAG] | --failures | --alignment | --matrix [--workload 1|2] [--chart FILE]
// [--csv]: the results store of many machines, on the command line; no window opens.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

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
    std::string ChartFile;           // --matrix
    bool Csv = false;
};

// The request when the parameters hold one of the store's switches (--store, --import,
// --machines, --best, --failures, --alignment, --matrix); nothing otherwise. Errors say which
// parameter is wrong.
std::optional<StoreRequest> ParseStoreRequest(const std::vector<std::string>& parameters);

// Runs the request: the import's line per file, or the query's table (plain, or CSV with
// --csv). Exit code 0; 1 when a file was refused or the store failed during the work; 2 for a
// store that cannot be opened (the message names its location).
int RunStoreRequest(const StoreRequest& request, std::ostream& out, std::ostream& err);

// The exit code when the parameters ask for the store (2 with a message for bad parameters);
// nothing for any other start.
std::optional<int> RunStoreCommand(const std::vector<std::string>& parameters, std::ostream& out, std::ostream& err);

}  // namespace casewright
