/*
 * Imports files into a results store or prints the answer to one query on it, and reads the
 * machine matrix for callers that show it themselves. RunStoreCommand chains parsing and running:
 * exit code 2 stands for bad parameters or a store that does not open, 1 for a failure after that.
 * The queries fill one table that is printed in a single place, while an import reports file by
 * file and returns early. ReadStoreMatrix prints nothing and throws its errors instead.
 */
#include "ui/StoreCommand.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <variant>

#include "platform/Error.h"
#include "results/RunFigures.h"
#include "results/store/PostgresDatabase.h"
#include "results/store/StoreImport.h"
#include "results/store/StoreQueries.h"
#include "results/store/StoreSchema.h"
#include "ui/MachineMatrixChart.h"
#include "ui/PictureApplication.h"

namespace casewright {

namespace {

using Action = StoreRequest::Action;

struct ActionSwitch {
    const char* Name;
    Action Do;
};
// Read in both directions, by ActionOf and NameOf. A new action needs a row here, a case in
// RunStoreRequest and a place in the lists of the options that go with it.
constexpr ActionSwitch Actions[] = {{"--import", Action::Import},     {"--machines", Action::Machines},
                                    {"--best", Action::Best},         {"--failures", Action::Failures},
                                    {"--alignment", Action::Alignment}, {"--matrix", Action::Matrix}};

// The pointer goes into the constant table, so it stays valid; null means the parameter is no
// action.
const ActionSwitch* ActionOf(const std::string& parameter) {
    for (const ActionSwitch& a : Actions)
        if (parameter == a.Name) return &a;
    return nullptr;
}

const char* NameOf(Action action) {
    for (const ActionSwitch& a : Actions)
        if (a.Do == action) return a.Name;
    return "";
}

// Only the text is lowered, so `end` must be given in lower case: "Plot.PNG" ends with ".png". The
// cast is needed because tolower is undefined for negative char values.
bool EndsWith(const std::string& text, const char* end) {
    const std::string tail(end);
    if (text.size() < tail.size()) return false;
    return std::equal(tail.begin(), tail.end(), text.end() - static_cast<std::ptrdiff_t>(tail.size()),
                      [](char end, char at) { return std::tolower(static_cast<unsigned char>(at)) == end; });
}

}  // namespace

// Only --store or an action makes this a store request. A lone --csv gives nullopt and is left to
// the caller.
std::optional<StoreRequest> ParseStoreRequest(const std::vector<std::string>& parameters) {
    const bool asked = std::any_of(parameters.begin(), parameters.end(), [](const std::string& p) {
        return p == StoreOption || ActionOf(p) != nullptr;
    });
    if (!asked) return std::nullopt;
    StoreRequest request;
    const ActionSwitch* action = nullptr;
    // A next parameter that begins with two dashes is not taken as the value, so "--store --best"
    // is an error instead of a store named --best.
    const auto value = [&](std::size_t& i) -> const std::string& {
        if (i + 1 >= parameters.size() || parameters[i + 1].rfind("--", 0) == 0)
            throw Error(parameters[i] + " needs a value (see --help)");
        return parameters[++i];
    };
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        const std::string& p = parameters[i];
        if (const ActionSwitch* a = ActionOf(p)) {
            // The same action twice is refused as well. The options that take a value may repeat,
            // and the last one wins.
            if (action) throw Error(std::string(action->Name) + " and " + p + " ask for two things at once (see --help)");
            action = a;
            // Takes everything up to the next parameter with two dashes. In "--import a --store s
            // b" the b is outside that run and is refused as unknown.
            if (a->Do == Action::Import) {
                while (i + 1 < parameters.size() && parameters[i + 1].rfind("--", 0) != 0) request.Paths.push_back(parameters[++i]);
                if (request.Paths.empty()) throw Error("--import needs files or directories (see --help)");
            }
        } else if (p == StoreOption) {
            request.Location = value(i);
        } else if (p == "--workload") {
            const std::string& w = value(i);
            if (w != "1" && w != "2") throw Error("--workload " + w + ": the workload is 1 or 2");
            request.Workload = w[0] - '0';
        } else if (p == "--machine") {
            request.Machine = value(i);
        } else if (p == "--chart") {
            request.ChartFile = value(i);
            if (!EndsWith(request.ChartFile, ".png") && !EndsWith(request.ChartFile, ".svg"))
                throw Error("--chart " + request.ChartFile + ": the picture's name must end in .png or .svg");
        } else if (p == "--csv") {
            request.Csv = true;
        } else {
            throw Error("unknown parameter \"" + p + "\" for the results store (see --help)");
        }
    }
    if (!action) throw Error("--store needs one of --import, --machines, --best, --failures, --alignment, --matrix");
    request.Do = action->Do;
    // Runs after the loop, when the action is known, so options may stand before or after it:
    // "--csv --best" is as good as "--best --csv".
    const auto only = [&](bool given, const char* option, std::initializer_list<Action> with) {
        if (given && std::find(with.begin(), with.end(), request.Do) == with.end())
            throw Error(std::string(option) + " does not go with " + NameOf(request.Do) + " (see --help)");
    };
    only(request.Workload.has_value(), "--workload", {Action::Best, Action::Matrix});
    // An empty value for --machine counts as not given and passes with every action.
    only(!request.Machine.empty(), "--machine", {Action::Best});
    only(!request.ChartFile.empty(), "--chart", {Action::Matrix});
    only(request.Csv, "--csv", {Action::Machines, Action::Best, Action::Failures, Action::Alignment, Action::Matrix});
    return request;
}

// Opening has its own try block, which keeps its exit code 2 apart from the 1 of a failed query or
// import.
int RunStoreRequest(const StoreRequest& request, std::ostream& out, std::ostream& err) {
    std::unique_ptr<store::Database> database;
    try {
        database = store::OpenResultsStore(request.Location);
    } catch (const std::exception& error) {
        err << "casewright: " << ErrorMessage(error) << "\n";
        return 2;
    }
    try {
        store::QueryTable table;
        std::optional<store::MachineMatrix> matrix;
        switch (request.Do) {
            case Action::Import: {
                bool refused = false;
                store::ImportPaths(*database, request.Paths, [&](const store::ImportReport& report) {
                    // One refused file is remembered over all later reports, so the exit code is 1
                    // even when the others went in.
                    refused = refused || report.Outcome == store::ImportOutcome::Refused;
                    out << report.Text() << "\n" << std::flush;
                });
                // Leaves before the printing below, as an import fills no table.
                return refused ? 1 : 0;
            }
            case Action::Machines: table = store::QueryMachines(*database); break;
            case Action::Best: table = store::QueryBest(*database, {request.Workload, request.Machine}); break;
            case Action::Failures: table = store::QueryFailures(*database); break;
            case Action::Alignment: table = store::QueryAlignment(*database); break;
            case Action::Matrix:
                // A matrix covers one workload, the first when none is given; the best query gets
                // the missing value passed on as it is.
                matrix = store::QueryMachineMatrix(*database, request.Workload.value_or(1));
                table = store::MatrixTable(*matrix);
                break;
        }
        // Comes before the picture, so when saving that fails the table is already out, although
        // the exit code is 1.
        out << (request.Csv ? store::CsvText(table) : store::PlainText(table)) << std::flush;
        if (matrix && !request.ChartFile.empty()) {
            // Made only when a picture is asked for, and kept alive until it is saved.
            const PictureApplication application;
            SaveMachineMatrixPicture(*matrix, request.ChartFile, ChartStyle{LocaleDecimalSeparator(), 0});
        }
        return 0;
    } catch (const std::exception& error) {
        // A file whose import failed here was rolled back whole.
        err << "casewright: " << ErrorMessage(error) << "\n";
        if (request.Do == Action::Import)
            err << "casewright: nothing of that file was stored; the files before it were, those after it were not tried\n";
        return 1;
    }
}

store::MachineMatrix ReadStoreMatrix(const std::string& location, const std::string& workload) {
    if (workload != "Bench1" && workload != "Bench2") throw Error("No such workload: \"" + workload + "\"");
    // Only shown, never made: a file that is missing is not created, a database without the
    // store's tables is not given them.
    std::error_code unknown;
    // The test for a file applies only to locations that are not PostgreSQL ones. With the
    // error_code overload a path that cannot be examined counts as no regular file instead of
    // throwing.
    if (!store::IsPostgresLocation(location) && !std::filesystem::is_regular_file(location, unknown)) {
        throw Error("Cannot open the results store \"" + location + "\": " +
                    (std::filesystem::exists(location, unknown) ? "it is not a file" : "there is no such file"));
    }
    std::unique_ptr<store::Database> database = store::OpenStore(location);
    bool isStore = false;
    try {
        const std::vector<store::SqlRow> version = database->Query("SELECT MAX(version) FROM store_version");
        // MAX over an empty table still returns one row, holding NULL, so a row alone proves
        // nothing: the value must be an integer.
        isStore = !version.empty() && std::holds_alternative<std::int64_t>(version[0][0]);
    } catch (const std::exception&) {
        // No version table: some other database.
    }
    if (!isStore) {
        throw Error("Cannot open the results store \"" + database->Location() +
                    "\": it is not a results store (import files into it with --import first)");
    }
    // Must stay behind the check above, so that a database that is no results store is refused
    // before its schema is touched.
    store::MigrateSchema(*database);
    // The name was checked at the top, so whatever is not Bench2 here is Bench1.
    return store::QueryMachineMatrix(*database, workload == "Bench2" ? 2 : 1);
}

// An empty result tells the caller that the parameters do not concern the store; otherwise the
// value is the exit code, and parse errors are already printed.
std::optional<int> RunStoreCommand(const std::vector<std::string>& parameters, std::ostream& out, std::ostream& err) {
    std::optional<StoreRequest> request;
    try {
        request = ParseStoreRequest(parameters);
    } catch (const std::exception& error) {
        err << "casewright: " << ErrorMessage(error) << "\n";
        return 2;
    }
    if (!request) return std::nullopt;
    return RunStoreRequest(*request, out, err);
}

}  // namespace casewright
