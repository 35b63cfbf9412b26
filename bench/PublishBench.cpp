// Figures of --publish on a fleet: 100 machines with 2,000 Benchmark JSON files (20 each), 200
// Ranks of 24 members (2 each) and 1,000 result blocks (10 each), imported into an SQLite store
// (or the server a postgresql: URI names, emptied first); then the site published anew into an
// empty folder, and again after one machine imported one new run (only the changed pages
// written). Prints the minimum and median of the runs, the two interleaved, the pages written,
// and the largest page and the overview's size. Run it on one core:
//   taskset -c 3 build/release/bench/bench_PublishBench [STORE]
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "candidates/CandidateTable.h"
#include "platform/Error.h"
#include "platform/Files.h"
#include "publish/PublishSite.h"
#include "publish/SitePages.h"
#include "store/RunHistory.h"
#include "results/BenchmarkJson.h"
#include "results/RankJson.h"
#include "store/PostgresDatabase.h"
#include "store/StoreImport.h"
#include "store/StoreSchema.h"

namespace {

using namespace casewright;
namespace fs = std::filesystem;

// The per-machine counts multiply out in WriteFleet: 100 machines give 2,000 Benchmark files, 200
// Ranks and 100 text files of ten blocks each. JsonPerMachine also serves as a run number: half of
// it is where Ns puts its step, and the value itself is the number of the one run added later.
constexpr int Machines = 100;
constexpr int JsonPerMachine = 20;
constexpr int RanksPerMachine = 2;
constexpr int BlocksPerMachine = 10;
constexpr std::size_t RankMembers = 24;
constexpr int Runs = 3;

// Goes into every generated file name, so the machine number alone keeps the files of different
// machines apart.
std::string Tag(int machine) { return "SSE2_Bench_F6_M" + std::to_string(machine); }

// The date of day `index` of 2026 (months of 28 days) as the file names and the contexts write it.
std::string TwoDigits(int value) { return std::string(1, static_cast<char>('0' + value / 10)) + static_cast<char>('0' + value % 10); }
// Index 0 gives 20260101, 28 gives 20260201 and 200 gives 20260805. An index of 336 or more would
// run past month 12.
std::string Day(int index) { return "2026" + TwoDigits(1 + index / 28) + TwoDigits(1 + index % 28); }
std::string IsoDay(int index) {
    std::string day = "2026-";
    day += TwoDigits(1 + index / 28);
    day += '-';
    day += TwoDigits(1 + index % 28);
    return day;
}

// A candidate's time per call on a machine in a run: steady, with a step in a few of them.
double Ns(int c, int m, int run, Workload w) {
    // The base lies between 5 and 15 ns, Bench2 costs 3 ns more, and the run shifts the figure by
    // at most 0.02 ns. For c = 3, m = 2, run 0 the sum 39 + 14 = 53 gives 5 + 5.3 = 10.3 ns on
    // Bench1 and 13.3 ns on Bench2. Nothing is random, so each start of the program makes the same
    // times.
    double ns = 5 + ((c * 13 + m * 7) % 101) / 10.0 + (w == Workload::Bench2 ? 3 : 0) + ((c + run) % 3) * 0.01;
    // From run 10 on, the chosen candidates are 20% slower; on machine 7 these are c = 33, 73 and
    // 113. The step is far larger than the 0.02 ns of run-to-run change.
    if ((c + m) % 40 == 0 && run >= JsonPerMachine / 2) ns *= 1.2;
    return ns;
}

// `f` is both the run number given to Ns and, times three, the day of the run. It isn't limited to
// the fleet's 0 to 19: main passes 20 to get one more run of the same machine.
RunResults JsonRun(int m, int f) {
    const auto& table = CandidateTable();
    RunResults run;
    run.Context.Date = IsoDay(f * 3);
    run.Context.Date.append("T10:00:00+01:00");
    run.Context.CpuDescription = "CPU " + std::to_string(m);
    run.Context.NumCpus = 8;
    run.Context.MhzPerCpu = 3000;
    run.Context.Run.ProgramVersion = "3.6.5.129";
    for (int c = 0; c < CandidateCount; ++c) {
        CandidateResult candidate;
        candidate.Name = table[static_cast<std::size_t>(c)].Name;
        candidate.Digit = '4';
        candidate.Row = c;
        for (Workload w : AllWorkloads) {
            WorkloadResult result;
            const double ns = Ns(c, m, f, w);
            // Tenths of a nanosecond, with the fraction cut off: 10.31 ns becomes 103.
            result.Score = static_cast<int>(ns * 10);
            result.Figures.CallsPerRepetition = 13500075;
            result.Figures.BestNs = ns;
            result.Figures.MedianNs = ns * 1.01;
            result.Figures.ErrPercent = 0.4;
            // All eight repetitions hold the median figure, 1% above BestNs, so they show no
            // spread among themselves.
            result.Figures.RepetitionNs.assign(8, ns * 1.01);
            candidate.Workloads[w] = result;
        }
        run.Candidates.push_back(std::move(candidate));
    }
    return run;
}

// Builds the ranking first and then the context it is exported with. The round vectors must keep
// as many values as rank.Rounds says, two here, both for the baseline and for each member.
std::string RankText(int m, int r) {
    const auto& table = CandidateTable();
    RankResult rank;
    rank.Seed = 7;
    rank.Rounds = 2;
    rank.Blocks = 16;
    rank.End = RankEnd::Budget;
    for (Workload w : AllWorkloads) {
        WorkloadRanking& ranking = rank.Workloads[w];
        ranking.CallsPerSample = 1000;
        ranking.Passes = 10;
        ranking.BaselineRoundNs = {1.0, 1.0};
        ranking.Baseline = {1.0, 1.0, 1.0};
        for (std::size_t i = 0; i < RankMembers; ++i) ranking.Order.push_back(i);
    }
    for (std::size_t i = 0; i < RankMembers; ++i) {
        RankedMemberResult& member = rank.Members.emplace_back();
        // Every fifth row of the table, from 0 to 115 for the 24 members. A larger RankMembers or
        // stride has to stay inside the table, and the Ns call below must use the same row.
        member.Member.Name = table[i * 5].Name;
        member.Member.Digit = '4';
        for (Workload w : AllWorkloads) {
            // Rank 0 takes its times from run 0 and Rank 1 from run 20, so the second Rank shows
            // the 20% step for the candidates that have one.
            const double ns = Ns(static_cast<int>(i * 5), m, r * JsonPerMachine, w);
            RankedWorkload& figures = member.Workloads[w];
            figures.RoundNs = {ns, ns};
            figures.Time = {ns, ns * 0.99, ns * 1.01};
            // The 1 taken off is the baseline time set above for both workloads; the two have to
            // change together.
            figures.NetNs = ns - 1;
            // Places follow the member's index, not its time, and so agree with the Order filled
            // above. Each member also gets a group of its own, so there are no ties.
            figures.Place = i + 1;
            figures.Group = i + 1;
        }
    }
    ExportContext context;
    // Days 70 and 73 are 2026-03-15 and 2026-03-18, after the last Benchmark run of the fleet on
    // day 57. WriteFleet puts the same day into the file name.
    context.Date = IsoDay(70 + r * 3);
    context.Date.append("T13:00:00+01:00");
    context.HostName = "host";
    context.Executable = "casewright";
    context.NumCpus = 8;
    context.MhzPerCpu = 3000;
    context.LibraryBuildType = "release";
    context.CpuDescription = "CPU " + std::to_string(m);
    context.Kind = RunKind::Rank;
    context.Run.ProgramVersion = "3.6.5.129";
    return RankJsonText(rank, context);
}

std::string JsonName(int m, const std::string& kind, int day) {
    return "UpperCase_3.6.5.129_" + kind + "_" + Tag(m) + "_" + Day(day) + "-100000.json";
}

// The directory must exist already. Each machine gets one text file with all its result blocks,
// then its Benchmark files and its Ranks.
void WriteFleet(const fs::path& directory) {
    const auto& table = CandidateTable();
    for (int m = 0; m < Machines; ++m) {
        std::string text;
        for (int b = 0; b < BlocksPerMachine; ++b) {
            // Only the second number of the date changes from block to block, which gives each of
            // a machine's blocks its own time stamp.
            text += "[12/" + std::to_string(b + 1) + "/26 10:00:00] Running \"casewright\" benchmark version 3.6.5.129 "
                    "with compiler settings: \"O+,Q-,R-\".\r\nOS: \"Linux\". CPU :\"CPU " + std::to_string(m) +
                    " / CPU " + std::to_string(m) + "\".\r\n";
            for (int c = 0; c < CandidateCount; ++c) {
                const int one = 100 + (c * 7 + m + b) % 97, two = 200 + (c * 5 + m * 3 + b) % 89;
                // One failed benchmark in each machine's fourth block.
                const bool failed = b == 3 && c == m % CandidateCount;
                // A row is name, digit, two scores and their sum, parted by tabs. For c = 10, m =
                // 2, b = 1 the scores are 100 + 73 and 200 + 57, so the row ends in 173, 257 and
                // 430. A failed row keeps the same number of columns.
                text += std::string(table[static_cast<std::size_t>(c)].Name) + "\t4\t" +
                        (failed ? std::string("Failed\t9999\t9999")
                                : std::to_string(one) + "\t" + std::to_string(two) + "\t" + std::to_string(one + two)) +
                        "\r\n";
            }
            text += "\r\n";
        }
        ReplaceFile((directory / ("UpperCase_3.6.5.129_Benchmark_" + Tag(m) + ".txt")).string(), text);
        // The factor 3 must match the one in JsonRun, or the date in the name and the date inside
        // the file would part.
        for (int f = 0; f < JsonPerMachine; ++f)
            ReplaceFile((directory / JsonName(m, "Benchmark", f * 3)).string(), BenchmarkJsonText(JsonRun(m, f)));
        for (int r = 0; r < RanksPerMachine; ++r)
            ReplaceFile((directory / JsonName(m, "Rank", 70 + r * 3)).string(), RankText(m, r));
    }
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Takes the values as a copy because it sorts them, and needs at least one. With three runs the
// median is the middle value; an even count would give the upper of the two middle ones. The
// target is only printed, never checked, and 0 leaves it out.
void Print(const char* what, std::vector<double> values, double target) {
    std::sort(values.begin(), values.end());
    std::printf("%-48s min %7.3f s  median %7.3f s", what, values.front(), values[values.size() / 2]);
    if (target > 0) std::printf("  (target under %.1f s)", target);
    std::printf("  %zu runs\n", values.size());
}

}  // namespace

int main(int argc, char** argv) {
    try {
        std::string pattern = (fs::temp_directory_path() / "casewright-publishbench-XXXXXX").string();
        // mkdtemp replaces the X's in the string itself, so `pattern` holds the real path only
        // after this call.
        if (!::mkdtemp(pattern.data())) throw Error("mkdtemp failed");
        const fs::path directory = pattern;
        const fs::path files = directory / "files";
        fs::create_directories(files);
        WriteFleet(files);
        const bool server = argc > 1 && store::IsPostgresLocation(argv[1]);
        const std::string location = argc > 1 ? argv[1] : (directory / "store.sqlite").string();
        {
            auto database = store::OpenResultsStore(location);
            // This wipes whatever the named server database holds in these tables, so the URI must
            // point to a store that can be lost.
            if (server) database->Execute("TRUNCATE machine_figures, profile_results, verdicts, results, runs, machines");
            const auto start = std::chrono::steady_clock::now();
            for (const auto& report : store::ImportPaths(*database, {files.string()}))
                if (report.Outcome != store::ImportOutcome::Added) throw Error("not added: " + report.Text());
            std::printf("fleet: %d machines, %d Benchmark JSON files, %d Ranks, %d result blocks; imported in %.1f s\n",
                        Machines, Machines * JsonPerMachine, Machines * RanksPerMachine, Machines * BlocksPerMachine,
                        Seconds(std::chrono::steady_clock::now() - start));
        }
        // The new run one machine imports between a publish and the next.
        const fs::path newRun = directory / JsonName(7, "Benchmark", 200);
        // Written beside `files`, not into it, and only after the fleet's import. Run 20 is dated
        // 2026-03-05, three days after the machine's last Benchmark run.
        ReplaceFile(newRun.string(), BenchmarkJsonText(JsonRun(7, JsonPerMachine)));
        std::vector<double> fresh, again, reading, building;
        publish::PublishReport first, second;
        for (int r = 0; r < Runs; ++r) {
            // A new folder name each round, so that the first publish finds nothing there to keep.
            const fs::path site = directory / ("site" + std::to_string(r));
            {
                auto database = store::OpenResultsStoreToRead(location);
                const auto start = std::chrono::steady_clock::now();
                // The clock starts once the store is open, so opening it isn't part of the figure.
                first = publish::PublishSite(*database, site.string());
                fresh.push_back(Seconds(std::chrono::steady_clock::now() - start));
            }
            {
                // The new run in, timed publish, the new run out again for the next round.
                auto writable = store::OpenResultsStore(location);
                // Done before the clock starts: only the publish is timed, not the import.
                if (store::ImportFile(*writable, newRun.string()).Outcome != store::ImportOutcome::Added)
                    throw Error("the new run was not added");
                auto database = store::OpenResultsStoreToRead(location);
                const auto start = std::chrono::steady_clock::now();
                // The same folder as the first publish, whose pages are still there to be compared
                // with the new ones.
                second = publish::PublishSite(*database, site.string());
                again.push_back(Seconds(std::chrono::steady_clock::now() - start));
                // The results must go first: both statements find the run by the highest id, and
                // once its row in `runs` is gone MAX(id) would name a run of the fleet. It also
                // relies on the run just imported having the highest id.
                writable->Execute("DELETE FROM results WHERE run_id = (SELECT MAX(id) FROM runs);"
                                  "DELETE FROM runs WHERE id = (SELECT MAX(id) FROM runs);");
            }
            // Has to come before the folder is removed, since the size of index.html is read from
            // disk. That size is taken after the second publish, while the other figures of the
            // line come from the first.
            if (r == 0) {
                std::printf("site: %zu files, %.1f MB; largest page %.0f KB (%s), overview %.0f KB\n", first.Files,
                            static_cast<double>(first.Bytes) / 1e6, static_cast<double>(first.LargestPage) / 1e3,
                            first.LargestName.c_str(),
                            static_cast<double>(fs::file_size(site / "index.html")) / 1e3);
                std::printf("after one new run: %zu of %zu files written\n", second.Written, second.Files);
            }
            fs::remove_all(site);
            // The parts of a publish: the store's history read, and the whole site made in memory.
            auto database = store::OpenResultsStoreToRead(location);
            auto start = std::chrono::steady_clock::now();
            const store::RunHistory history = store::QueryRunHistory(*database);
            reading.push_back(Seconds(std::chrono::steady_clock::now() - start));
            start = std::chrono::steady_clock::now();
            // BuildSite gets the database rather than the history read above, so the two times are
            // measured apart and don't add up to a publish.
            const std::size_t pages = publish::BuildSite(*database).size();
            building.push_back(Seconds(std::chrono::steady_clock::now() - start));
            // The new run has been taken out by now, so the page count must equal that of this
            // round's first publish. A difference means the rounds no longer measure the same
            // site.
            if (pages != first.Files) throw Error("the site changed");
        }
        Print("publish the fleet into an empty folder", fresh, server ? 20 : 10);
        Print("publish again after one new run", again, 2);
        Print("of a publish: the store's run history read", reading, 0);
        Print("of a publish: every page made in memory", building, 0);
        // Takes away the generated files and, when no store was named, the SQLite store with them.
        fs::remove_all(directory);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_PublishBench: %s\n", ErrorMessage(error).c_str());
        return 1;
    }
}
