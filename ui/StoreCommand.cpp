/*
 * Turns a parsed command line into a request against the results store and carries it out.
 * IsStoreCommand decides whether a command belongs here, StoreRequestOf copies its options into a
 * StoreRequest, and RunStoreRequest opens the store, works on it and prints. The queries meet in
 * one QueryTable that is written at the end, while an import reports as it goes and returns early.
 * ReadStoreMatrix is a separate way in that hands back the matrix and leaves its errors to the
 * caller.
 */
#include "ui/StoreCommand.h"

#include <cstdlib>
#include <ostream>

#include "platform/Error.h"
#include "results/RunFigures.h"
#include "store/StoreImport.h"
#include "store/StoreQueries.h"
#include "store/StoreSchema.h"
#include "ui/CommandLine.h"
#include "ui/MachineMatrixChart.h"
#include "ui/PictureApplication.h"

namespace casewright {

namespace {

using Action = StoreRequest::Action;

struct ActionSwitch {
    const char* Name;
    Action Do;
};
// Recognising a command and translating it both read this table, so a new action needs a row here
// and a case in the switch of RunStoreRequest.
constexpr ActionSwitch Actions[] = {{"--import", Action::Import},     {"--machines", Action::Machines},
                                    {"--best", Action::Best},         {"--failures", Action::Failures},
                                    {"--alignment", Action::Alignment}, {"--matrix", Action::Matrix}};

const ActionSwitch* ActionOf(const std::string& parameter) {
    for (const ActionSwitch& a : Actions)
        if (parameter == a.Name) return &a;
    return nullptr;
}

}  // namespace

bool IsStoreCommand(const std::string& command) { return ActionOf(command) != nullptr; }

// The command must have passed IsStoreCommand, because the row ActionOf finds is dereferenced at
// once.
StoreRequest StoreRequestOf(const CommandLine& line) {
    StoreRequest request;
    request.Do = ActionOf(line.Command)->Do;
    request.Location = line.Option(StoreOption, DefaultStoreFile);
    if (request.Do == Action::Import) request.Paths = line.Values;
    // Stays empty without the option, so that RunStoreRequest can tell no choice from workload 1;
    // with it, "2" gives 2 and any other text 1.
    if (line.Has("--workload")) request.Workload = line.Option("--workload") == "2" ? 2 : 1;
    request.Machine = line.Option("--machine");
    if (line.Has("--length")) request.Length = std::stoi(line.Option("--length"));
    request.ChartFile = line.Option("--chart");
    request.Csv = line.Has("--csv");
    return request;
}

int RunStoreRequest(const StoreRequest& request, std::ostream& out, std::ostream& err) {
    // Checked before the store is opened, so a contradictory request ends with 2 and touches no
    // store.
    if (request.Length && request.Workload) {
        err << "casewright: --best takes --workload or --length, not both (see --help)\n";
        return 2;
    }
    std::unique_ptr<store::Database> database;
    try {
        // Only an import writes: a query neither creates a store nor needs to write one.
        database = request.Do == Action::Import ? store::OpenResultsStore(request.Location)
                                                : store::OpenResultsStoreToRead(request.Location);
    } catch (const std::exception& error) {
        err << "casewright: " << ErrorMessage(error) << "\n";
        return 1;
    }
    try {
        store::QueryTable table;
        std::optional<store::MachineMatrix> matrix;
        switch (request.Do) {
            case Action::Import: {
                bool refused = false;
                // One refused file makes the exit code 1 even when later reports are good; the
                // flush shows each report as soon as it comes.
                store::ImportPaths(*database, request.Paths, [&](const store::ImportReport& report) {
                    refused = refused || report.Outcome == store::ImportOutcome::Refused;
                    out << report.Text() << "\n" << std::flush;
                });
                return refused ? 1 : 0;
            }
            case Action::Machines: table = store::QueryMachines(*database); break;
            case Action::Best:
                table = store::QueryBest(*database, {.Workload = request.Workload, .Machine = request.Machine,
                                                     .Length = request.Length});
                break;
            case Action::Failures: table = store::QueryFailures(*database); break;
            case Action::Alignment: table = store::QueryAlignment(*database); break;
            case Action::Matrix:
                // Without --workload this is the matrix of workload 1. It outlives the switch
                // because the picture is drawn from it, not from the table.
                matrix = store::QueryMachineMatrix(*database, request.Workload.value_or(1));
                table = store::MatrixTable(*matrix);
                break;
        }
        out << (request.Csv ? store::CsvText(table) : store::PlainText(table));
        std::string unwritten;
        if (!FlushStandardOutput(unwritten)) {
            err << unwritten << "\n";
            return 1;
        }
        // The table is already out by now, so an exception while drawing leaves it printed and
        // still ends with 1 through the handler below.
        if (matrix && !request.ChartFile.empty()) {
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
    const std::unique_ptr<store::Database> database = store::OpenResultsStoreToRead(location);
    // The check above lets only two names through, so whatever is not Bench2 here is Bench1 and
    // becomes 1.
    return store::QueryMachineMatrix(*database, workload == "Bench2" ? 2 : 1);
}

}  // namespace casewright
