// Importing the program's files into a results store: result files of validation and of
// benchmarks (every block), Benchmark, Rank and length profile JSON files, or directories of them
// searched recursively. A file is recognised by its name and its content; each file is stored
// in one transaction, whole or not at all; a block or JSON file whose content is already stored
// for its machine is not added again. Only regular files of at most 64 MiB are read, in valid
// UTF-8 without NUL; numbers out of range refuse their file, long texts are cut and marked
// "[...]", names that are no candidate's marked " (unknown)"; a profile's lengths are 0 to
// ProfileMaxLength.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "store/StoreDatabase.h"

namespace casewright::store {

enum class ImportOutcome { Added, AlreadyThere, Refused };

// What the import did with one file.
struct ImportReport {
    std::string Path;
    ImportOutcome Outcome = ImportOutcome::Refused;
    int Added = 0;         // blocks (result files) or entries (JSON files) added
    int AlreadyThere = 0;  // blocks already stored (result files)
    bool Json = false;     // counts entries rather than blocks
    std::string Reason;    // why it was refused
    // A Rank file that did not resolve its members: what it was ("a stopped Rank", "a short
    // Rank: 2 blocks of rounds, 121 candidates need 13; ...").
    std::string Note;
    // "PATH: added 2 blocks", "PATH: added 1 block, 1 already there", "PATH: already there",
    // "PATH: refused: not one of the program's files (...)", "PATH: refused: damaged block at line 7: ...",
    // "PATH: added 244 entries (a stopped Rank, short: ...)".
    std::string Text() const;
};

// Called after each block or file's rows are written, inside the file's transaction (tests
// stop an import there).
using ImportProbe = std::function<void()>;

// Imports one file. Errors of the store itself (it cannot be written) roll the file back and
// raise an Error that starts with the file's path; a file that is refused is a report.
ImportReport ImportFile(Database& database, const std::string& path, const ImportProbe& probe = {});

// Imports files and directories: of a directory (searched recursively, in name order) the files
// that bear the program's names, so the rest of it (the store itself, notes) is passed over; a
// file named itself is always tried. `each` receives every report as it is made. A path that
// does not exist, or a directory that cannot be read to its end (after its files that could), is
// refused.
std::vector<ImportReport> ImportPaths(Database& database, const std::vector<std::string>& paths,
                                      const std::function<void(const ImportReport&)>& each = {});

}  // namespace casewright::store
