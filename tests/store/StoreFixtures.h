// What the store's tests share: the store locations they run against (one parameter per
// backend), and small files of the program's kinds written by its own writers or as the
// program writes them.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "form/ReportLine.h"
#include "form/ReportLog.h"
#include "results/BenchmarkJson.h"
#include "results/RankJson.h"
#include "store/StoreDatabase.h"
#include "store/StoreSchema.h"
#include "tests/support/PostgresServer.h"
#include "tests/support/TemporaryFiles.h"

namespace casewright::store::testing {

using casewright::testing::TemporaryDirectory;

// A backend under test: its name, and a new empty store's location inside a test's directory.
struct StoreBackend {
    std::string Name;
    std::function<std::string(const TemporaryDirectory&)> NewStore;
};

inline void PrintTo(const StoreBackend& backend, std::ostream* out) { *out << backend.Name; }

inline StoreBackend SqliteBackend() {
    return {"SQLite", [](const TemporaryDirectory& directory) { return directory.File("store.sqlite"); }};
}

// A new database on the tests' throwaway PostgreSQL server.
inline StoreBackend PostgresBackend() {
    return {"PostgreSQL", [](const TemporaryDirectory&) { return casewright::testing::TestPostgresServer().NewDatabase(); }};
}

// The backends every import and query test runs against.
inline std::vector<StoreBackend> StoreBackends() { return {SqliteBackend(), PostgresBackend()}; }

inline std::string BackendName(const ::testing::TestParamInfo<StoreBackend>& info) { return info.param.Name; }

inline void WriteText(const std::string& path, const std::string& text) { ReplaceFile(path, text); }

// A result block as the program appends it, made by the program's own line writers: header,
// environment (with the memory manager when one is named), the report's lines, an empty line,
// every line ended by CR LF. `date` is the date and the time, one blank apart.
inline std::string ResultBlock(const std::string& kind, const std::string& date, const std::string& cpu,
                               const std::vector<std::string>& lines, const std::string& memoryManager = "") {
    ResultEnvironment environment;
    const std::size_t blank = date.find(' ');
    environment.Date = date.substr(0, blank);
    environment.Time = blank == std::string::npos ? "" : date.substr(blank + 1);
    environment.ExecutableName = "casewright";
    environment.ProgramVersion = "3.6.5.129";
    environment.CompilerSettings = "O+,Q-,R-";
    environment.OsDescription = "Linux 6.1";
    environment.CpuDescription = cpu;
    environment.MemoryManagerName = memoryManager;
    const ResultKind resultKind = kind == "validation" ? ResultKind::Validation : ResultKind::Benchmark;
    std::vector<std::string> block = {ResultHeaderLine(resultKind, environment),
                                      ResultEnvironmentLine(resultKind, environment)};
    block.insert(block.end(), lines.begin(), lines.end());
    block.emplace_back();
    return JoinLines(block, LineBreaks::AfterEach);
}

// A candidate of a Benchmark JSON file with its two workloads' best times (ns per call) and err%.
inline CandidateResult Candidate(const std::string& name, const std::string& digit, double bench1Ns,
                                 double bench2Ns, double errPercent = 0.5) {
    CandidateResult candidate;
    candidate.Name = name;
    candidate.Digit = digit;
    const double ns[] = {bench1Ns, bench2Ns};
    for (Workload w : AllWorkloads) {
        WorkloadResult result;
        result.Score = static_cast<int>(ns[WorkloadIndex(w)] * 10);
        result.Figures.CallsPerRepetition = 1000;
        result.Figures.BestNs = ns[WorkloadIndex(w)];
        result.Figures.MedianNs = ns[WorkloadIndex(w)] * 1.01;
        result.Figures.ErrPercent = errPercent;
        result.Figures.RepetitionNs = {ns[WorkloadIndex(w)], ns[WorkloadIndex(w)] * 1.01};
        candidate.Workloads[w] = result;
    }
    return candidate;
}

// A Benchmark JSON file of this program, written by its own writer.
inline std::string BenchmarkJson(const std::string& date, const std::string& cpu,
                                 std::vector<CandidateResult> candidates) {
    RunResults run;
    run.Context.Date = date;
    run.Context.HostName = "host";
    run.Context.Executable = "casewright";
    run.Context.NumCpus = 8;
    run.Context.MhzPerCpu = 3000;
    run.Context.LibraryBuildType = "release";
    run.Context.CpuDescription = cpu;
    run.Context.Run.LogicalCpus = 8;
    run.Context.Run.ProgramVersion = "3.6.5.129";
    run.Context.Run.Warnings = {"the frequency governor is powersave"};
    WorkloadFigures base;
    base.CallsPerRepetition = 1000;
    base.BestNs = base.MedianNs = 1.0;
    base.RepetitionNs = {1.0, 1.0};
    run.Baseline[Workload::Bench1] = base;
    run.Baseline[Workload::Bench2] = base;
    run.Candidates = std::move(candidates);
    return BenchmarkJsonText(run);
}

// A Rank JSON file written by the program's own writer: each member's median, 95 % interval and
// two round times (Bench1; Bench2 twice the times), fastest first as listed, and the baseline.
struct RankMember {
    std::string Name, Digit;
    double Median, Low, High;
};
// By default a Rank that resolved its members (16 blocks, ended at its budget); fewer blocks
// or a stop make it a short or stopped one.
inline std::string RankJson(const std::string& date, const std::string& cpu, const std::vector<RankMember>& members,
                            std::size_t blocks = 16, RankEnd end = RankEnd::Budget) {
    RankResult rank;
    rank.Seed = 7;
    rank.Rounds = 2;
    rank.Blocks = blocks;
    rank.End = end;
    for (Workload w : AllWorkloads) {
        const double scale = w == Workload::Bench1 ? 1 : 2;
        WorkloadRanking& ranking = rank.Workloads[w];
        ranking.CallsPerSample = 1000;
        ranking.Passes = 10;
        ranking.BaselineRoundNs = {1.0 * scale, 1.0 * scale};
        ranking.Baseline = {1.0 * scale, 1.0 * scale, 1.0 * scale};
        for (std::size_t i = 0; i < members.size(); ++i) ranking.Order.push_back(i);
    }
    for (const RankMember& m : members) {
        RankedMemberResult& member = rank.Members.emplace_back();
        member.Member.Name = m.Name;
        member.Member.Digit = m.Digit;
        for (Workload w : AllWorkloads) {
            const double scale = w == Workload::Bench1 ? 1 : 2;
            RankedWorkload& figures = member.Workloads[w];
            figures.RoundNs = {m.Median * scale, m.Median * scale};
            figures.Time = {m.Median * scale, m.Low * scale, m.High * scale};
            figures.NetNs = (m.Median - 1) * scale;
            figures.Place = rank.Members.size();
            figures.Group = 1;
        }
    }
    ExportContext context;
    context.Date = date;
    context.HostName = "host";
    context.Executable = "casewright";
    context.NumCpus = 4;
    context.MhzPerCpu = 2500;
    context.LibraryBuildType = "release";
    context.CpuDescription = cpu;
    context.Kind = RunKind::Rank;
    context.Run.ProgramVersion = "3.6.5.129";
    return RankJsonText(rank, context);
}

// A length profile's member: its name, digit, and per length its time per call with the 95 %
// interval, in the order of the profile's lengths; a length without a time failed there.
struct ProfileFigures {
    double Median, Low, High;
    std::size_t Group = 1;  // the member's tie group at the length
};
struct ProfileMemberFigures {
    std::string Name, Digit;
    std::vector<std::optional<ProfileFigures>> ByLength;
};
// A profile JSON file written by the program's own writer: the baseline at every length
// (1 ns), each member's figures, and its standing at each length by its place in the list of
// members measured there. By default one that resolved its members (16 blocks, at its budget).
inline std::string ProfileJson(const std::string& date, const std::string& cpu, const std::vector<int>& lengths,
                               const std::vector<ProfileMemberFigures>& members, std::size_t blocks = 16,
                               const std::string& end = "budget") {
    RunResults run;
    ExportContext& context = run.Context;
    context.Date = date;
    context.HostName = "host";
    context.Executable = "casewright";
    context.NumCpus = 4;
    context.MhzPerCpu = 2500;
    context.LibraryBuildType = "release";
    context.CpuDescription = cpu;
    context.Kind = RunKind::Profile;
    context.Run.ProgramVersion = "3.6.5.129";
    context.Seed = 7;
    context.Rounds = 32;
    context.Blocks = static_cast<std::int64_t>(blocks);
    context.RankEnd = end;
    context.ResolutionPercent = 1.5;
    for (int length : lengths) {
        ProfileLength& at = run.Profile.Lengths.emplace_back();
        at.Length = length;
        WorkloadFigures base;
        base.CallsPerRepetition = 1000;
        base.BestNs = base.MedianNs = 1.0;
        base.RepetitionNs = {1.0, 1.0};
        at.Baseline = base;
        at.ResolutionPercent = 1.5;
        at.Passes = 10;
    }
    for (const ProfileMemberFigures& m : members) {
        ProfileMember& member = run.Profile.Members.emplace_back();
        member.Name = m.Name;
        member.Digit = m.Digit;
        for (std::size_t i = 0; i < m.ByLength.size(); ++i) {
            std::optional<WorkloadResult>& result = member.ByLength.emplace_back();
            if (!m.ByLength[i]) {
                member.ErrorMessage = "an access violation";
                continue;
            }
            const ProfileFigures& f = *m.ByLength[i];
            result.emplace();
            result->Figures.CallsPerRepetition = 1000;
            result->Figures.BestNs = result->Figures.MedianNs = f.Median;
            result->Figures.RepetitionNs = {f.Median, f.Median};
            result->Figures.Interval = TimeInterval{f.Low, f.High};
            result->NetNs = f.Median - 1;
            result->Standing = RankStanding{run.Profile.Members.size(), f.Group, 0};
        }
    }
    return BenchmarkJsonText(run);
}

// A Benchmark JSON file of an older version of the program: no run_kind, no drift, no
// program version or err%.
inline std::string OldBenchmarkJson() {
    return R"({"context": {"date": "2025-03-01T10:00:00+01:00", "host_name": "old", "executable": "casewright",
  "num_cpus": 2, "mhz_per_cpu": 1800, "cpu_description": "Old CPU"},
 "benchmarks": [
  {"name": "UpperCase_RTL_GEN_a/Bench1", "iterations": 10, "real_time": 30.5, "time_unit": "ns", "score": 300},
  {"name": "UpperCase_RTL_GEN_a/Bench2", "iterations": 10, "real_time": 0.0305, "time_unit": "us", "score": 400}
 ]}
)";
}

// The number of rows of a table.
inline std::int64_t Count(Database& database, const std::string& table) {
    return std::get<std::int64_t>(database.Query("SELECT COUNT(*) FROM " + table).at(0).at(0));
}

}  // namespace casewright::store::testing
