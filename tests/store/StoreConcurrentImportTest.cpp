// Importers on many machines at once: two, then eight processes, each with its own connection,
// import overlapping sets of one fleet's files, in different orders, into one new store (the
// first of them creates the schema). Every block and JSON file ends up stored once, as one
// importer alone would have stored it. Against the server, the store meant for many machines at
// once, and against one SQLite file, which importers on one machine may share.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/Error.h"
#include "store/StoreImport.h"
#include "tests/store/StoreFixtures.h"
#include "tests/support/ProcessHelpers.h"

namespace casewright::store::testing {
namespace {

namespace fs = std::filesystem;
using ::casewright::testing::KillAndReap;
using ::casewright::testing::WaitUntil;

class StoreConcurrentImport : public ::testing::TestWithParam<StoreBackend> {
protected:
    // Six machines, each with a validation file of two blocks, the same file grown by a third
    // block in another directory, a Benchmark JSON file and a Rank file: 30 runs in 24 files.
    void SetUp() override {
        for (int m = 0; m < Machines; ++m) {
            const std::string tag = "SSE2_Lab_" + std::to_string(m);
            const std::string cpu = "Lab CPU " + std::to_string(m);
            std::string blocks;
            for (int b = 0; b < 3; ++b) {
                const std::string block = ResultBlock("validation", "12/2" + std::to_string(b) + "/26 10:00:0" + std::to_string(m),
                                                      cpu, {"UpperCase_RTL_GEN_a\t4\tPassed", "UpperCase_RTL_GEN_b\t8\tFailed"});
                if (b == 2) Write("a/UpperCase_3.6.5.129_Validation_" + tag + ".txt", blocks);
                blocks += block;
            }
            Write("b/UpperCase_3.6.5.129_Validation_" + tag + ".txt", blocks);
            Write("UpperCase_3.6.5.129_Benchmark_" + tag + "_20261224-120000.json",
                  BenchmarkJson("2026-12-24T12:00:0" + std::to_string(m) + "+01:00", cpu,
                                {Candidate("UpperCase_RTL_GEN_a", "4", 10 + m, 20), Candidate("UpperCase_RTL_GEN_b", "8", 11, 21 + m)}));
            Write("UpperCase_3.6.5.129_Rank_" + tag + "_20261224-130000.json",
                  RankJson("2026-12-24T13:00:0" + std::to_string(m) + "+01:00", cpu,
                           {{"UpperCase_RTL_GEN_a", "4", 10.0 + m, 9.5, 10.5 + m}}));
        }
        std::sort(files_.begin(), files_.end());
    }

    void Write(const std::string& name, const std::string& text) {
        const fs::path path = directory_.Path() / name;
        fs::create_directories(path.parent_path());
        WriteText(path.string(), text);
        files_.push_back(path.string());
    }

    // Importer `k` of `importers`: two thirds of the files, starting at its own place in the
    // list, so that the importers overlap and together cover every file.
    std::vector<std::string> FilesOf(int k, int importers) const {
        std::vector<std::string> files;
        const std::size_t count = (files_.size() * 2 + 2) / 3;
        const std::size_t start = files_.size() * static_cast<std::size_t>(k) / static_cast<std::size_t>(importers);
        for (std::size_t i = 0; i < count; ++i) files.push_back(files_[(start + i) % files_.size()]);
        return files;
    }

    static constexpr int Machines = 6;
    TemporaryDirectory directory_, stores_, reports_;
    std::vector<std::string> files_;
};

struct Outcome {
    int Added = 0;      // blocks or JSON files added, over all importers
    int Refused = 0;
    std::vector<std::string> Failures;  // importers that ended with an error
};

// How long the importers together may take.
constexpr std::chrono::seconds ImportDeadline{120};

// Forks one process per file set; they start together and each opens its own connection.
Outcome ImportAtOnce(const std::string& location, const std::vector<std::vector<std::string>>& sets,
                     const TemporaryDirectory& reports) {
    int start[2];
    if (::pipe(start) != 0) throw Error("pipe failed");
    std::vector<pid_t> children;
    for (std::size_t k = 0; k < sets.size(); ++k) {
        const pid_t child = ::fork();
        if (child < 0) throw Error("fork failed");
        if (child == 0) {
            ::close(start[1]);
            char go = 0;
            const bool started = ::read(start[0], &go, 1) == 0;  // all children are forked: the pipe ends
            std::ofstream out(reports.File("importer" + std::to_string(k)));
            if (!started) ::_exit(2);
            try {
                auto database = OpenResultsStore(location);
                for (const ImportReport& report : ImportPaths(*database, sets[k])) {
                    const bool json = report.Json;
                    out << static_cast<int>(report.Outcome) << ' ' << (json ? (report.Added ? 1 : 0) : report.Added)
                        << ' ' << report.Text() << '\n';
                }
            } catch (const Error& error) {
                out << "error " << error.what() << '\n';
                out.close();
                ::_exit(1);
            }
            out.close();
            ::_exit(0);
        }
        children.push_back(child);
    }
    ::close(start[0]);
    ::close(start[1]);
    // An importer that never ends (a lock held for ever, say) fails the test instead of
    // hanging it: past the deadline it and every importer after it are killed.
    const auto deadline = std::chrono::steady_clock::now() + ImportDeadline;
    Outcome outcome;
    for (std::size_t k = 0; k < children.size(); ++k) {
        const std::optional<int> ended = WaitUntil(children[k], deadline);
        if (!ended) {
            for (std::size_t late = k; late < children.size(); ++late) {
                if (late == k || !WaitUntil(children[late], deadline)) {
                    KillAndReap(children[late]);
                    outcome.Failures.push_back("importer " + std::to_string(late) + " had not ended after " +
                                               std::to_string(ImportDeadline.count()) + " s and was killed");
                }
            }
            return outcome;
        }
        const int status = *ended;
        std::ifstream in(reports.File("importer" + std::to_string(k)));
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string kind;
            int added = 0;
            fields >> kind >> added;
            if (kind == "error") outcome.Failures.push_back(line);
            else if (kind == std::to_string(static_cast<int>(ImportOutcome::Refused))) ++outcome.Refused;
            else outcome.Added += added;
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            outcome.Failures.push_back("importer " + std::to_string(k) + " ended with status " + std::to_string(status));
    }
    return outcome;
}

std::string Rendered(const SqlValue& value) {
    if (const auto* i = std::get_if<std::int64_t>(&value)) return std::to_string(*i);
    if (const auto* d = std::get_if<double>(&value)) return std::to_string(*d);
    if (const auto* s = std::get_if<std::string>(&value)) return *s;
    return "NULL";
}

// What the store holds, a line per row, in an order that does not depend on who stored what.
// Of a machine only what every file of it agrees on: its CPUs and clock come from whichever
// file was stored first.
std::vector<std::string> Contents(Database& database) {
    std::vector<std::string> lines;
    for (const char* sql : {
             "SELECT 'machine', tag, processor FROM machines ORDER BY tag",
             "SELECT 'run', m.tag, r.kind, r.run_date, r.content_hash FROM runs r "
             "JOIN machines m ON m.id = r.machine_id ORDER BY r.content_hash",
             "SELECT 'result', r.content_hash, x.candidate, x.workload, x.best_ns, x.score FROM results x "
             "JOIN runs r ON r.id = x.run_id ORDER BY 2, 3, 4",
             "SELECT 'verdict', r.content_hash, v.candidate, v.passed FROM verdicts v "
             "JOIN runs r ON r.id = v.run_id ORDER BY 2, 3",
         }) {
        for (const SqlRow& row : database.Query(sql)) {
            std::string line;
            for (const SqlValue& value : row) line += (line.empty() ? "" : " | ") + Rendered(value);
            lines.push_back(line);
        }
    }
    return lines;
}

TEST_P(StoreConcurrentImport, TwoThenEightImportersStoreEveryFileOnce) {
    // One importer alone, for the contents every concurrent import must end with.
    auto alone = OpenResultsStore(GetParam().NewStore(stores_));
    for (const ImportReport& report : ImportPaths(*alone, files_)) ASSERT_NE(report.Outcome, ImportOutcome::Refused) << report.Text();
    const auto expected = Contents(*alone);
    ASSERT_EQ(std::count_if(expected.begin(), expected.end(), [](const std::string& line) { return line.rfind("run ", 0) == 0; }),
              Machines * 5);

    for (const int importers : {2, 8}) {
        SCOPED_TRACE(std::to_string(importers) + " importers");
        const TemporaryDirectory store;
        const std::string location = GetParam().NewStore(store);
        std::vector<std::vector<std::string>> sets;
        for (int k = 0; k < importers; ++k) sets.push_back(FilesOf(k, importers));
        const Outcome outcome = ImportAtOnce(location, sets, reports_);
        EXPECT_EQ(outcome.Failures, std::vector<std::string>{});
        EXPECT_EQ(outcome.Refused, 0);
        // Each run reported added by exactly one importer.
        EXPECT_EQ(outcome.Added, Machines * 5);
        auto database = OpenResultsStore(location);
        EXPECT_EQ(Contents(*database), expected);
        EXPECT_EQ(Count(*database, "store_version"), StoreSchemaVersion) << "the schema made once";
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, StoreConcurrentImport, ::testing::ValuesIn(StoreBackends()), BackendName);

}  // namespace
}  // namespace casewright::store::testing
