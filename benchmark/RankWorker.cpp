/*
 * Holds both ends of the line protocol that times Rank rounds in a separate process. The parent's
 * timer starts a worker on the first round of a block, sends the header and then one request per
 * round, and waits for each answer before it goes on. The worker parses the header, builds its
 * strings, reads the counter frequency and then answers rounds until its input ends. Both ends
 * walk AllWorkloads and the members in the same order, because the lines carry bare numbers
 * without labels.
 */
#include "benchmark/RankWorker.h"

#include <charconv>
#include <istream>
#include <ostream>
#include <sstream>

#include "candidates/CandidateTable.h"
#include "harness/BenchmarkStrings.h"
#include "harness/Workloads.h"
#include "platform/ChildProcess.h"
#include "platform/Error.h"
#include "results/RankReport.h"

namespace casewright {

namespace {

// Writes the shortest text that reads back as the same double, whatever the locale, so no
// precision is lost between the processes.
std::string Number(double value) {
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return error == std::errc() ? std::string(text, end) : std::string("nan");
}

// A word and the space before it (appended in two steps: GCC 12 warns falsely on " " + word).
void AddWord(std::string& line, const std::string& word) {
    line += ' ';
    line += word;
}

// Reads one word and insists that the whole of it is a number: "12x" stops after two characters
// and is refused. Both ends use it, the worker for requests and the parent for the times in an
// answer.
template <typename T>
T Parse(std::istringstream& words, const char* what) {
    std::string word;
    if (!(words >> word)) throw Error(std::string("A Rank worker's request lacks its ") + what);
    T value{};
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (error != std::errc() || end != word.data() + word.size())
        throw Error(std::string("A Rank worker's request has a bad ") + what + ": " + word);
    return value;
}

struct WorkerRequest {
    std::vector<RankMember> Members;
    RankRunSettings Settings;
};

// For example, "rank 7 100 50 1 3 5" gives seed 7, passes 100 and 50, placement on, and the
// candidates of rows 3 and 5.
WorkerRequest ParseHeader(const std::string& line) {
    std::istringstream words(line);
    std::string keyword;
    if (!(words >> keyword) || keyword != "rank") throw Error("A Rank worker's first request must be rank");
    WorkerRequest request;
    request.Settings.Seed = Parse<std::uint64_t>(words, "seed");
    for (Workload w : AllWorkloads) request.Settings.Passes[w] = Parse<int>(words, "passes");
    request.Settings.Place = Parse<int>(words, "placement") != 0;
    // Skipping white space before the end test lets a line end in spaces. Testing for the end
    // instead of a failed read makes a malformed row an error, not a silent end of the list.
    while (words >> std::ws, !words.eof()) {
        const int row = Parse<int>(words, "row");
        if (row < 0 || row >= CandidateCount) throw Error("A Rank worker's request has a bad row: " + std::to_string(row));
        request.Members.push_back(MemberOfRow(row));
    }
    if (request.Members.empty()) throw Error("No candidates to rank");
    return request;
}

}  // namespace

std::string RankWorkerHeader(const std::vector<RankMember>& members, const RankRunSettings& settings) {
    std::string line = "rank " + std::to_string(settings.Seed);
    for (Workload w : AllWorkloads) AddWord(line, std::to_string(settings.Passes[w]));
    line += settings.Place ? " 1" : " 0";
    for (const RankMember& m : members) {
        // Only the row number travels to the worker, so a member with a negative row could not be
        // found again there.
        if (m.Row < 0) throw Error(m.Name + " is not a candidate of the table and cannot be ranked by blocks");
        AddWord(line, std::to_string(m.Row));
    }
    return line;
}

int RunRankWorker(std::istream& in, std::ostream& out) {
    try {
        std::string line;
        // Input that ends before any request counts as a normal end, not an error.
        if (!std::getline(in, line)) return 0;
        const WorkerRequest request = ParseHeader(line);
        // The strings and the frequency are set up once, ahead of the first round, and serve all
        // rounds of this process.
        BuildBench1Strings();
        BuildBench2Strings();
        ReadCounterFrequency();
        if (CounterFrequency <= 0) throw Error("QueryPerformanceFrequency failed");
        bool warm = false;
        while (std::getline(in, line)) {
            std::istringstream words(line);
            std::string keyword;
            words >> keyword;
            if (keyword != "round") throw Error("A Rank worker does not know the request " + keyword);
            const std::uint64_t round = Parse<std::uint64_t>(words, "round");
            // A new process's first round meets cold caches, page faults on the new strings and
            // a core that may still be raising its clock: it runs once unseen.
            if (!warm) TimeRankRound(request.Members, request.Settings, round);
            warm = true;
            const RoundTimes times = TimeRankRound(request.Members, request.Settings, round);
            std::string answer = "times";
            for (const PerWorkload<double>& member : times.Members)
                for (Workload w : AllWorkloads) AddWord(answer, Number(member[w]));
            for (Workload w : AllWorkloads) AddWord(answer, Number(times.Baseline[w]));
            // std::endl flushes as well as ending the line. The parent sends no further request
            // until it has read this answer, so an answer left in a buffer would keep both
            // processes waiting.
            out << answer << std::endl;
        }
        ReleaseBenchmarkStrings();
        return 0;
    } catch (const std::exception& error) {
        ReleaseBenchmarkStrings();
        std::string message = ErrorMessage(error);
        // The parent reads a single line per answer, so a line break in the message would cut it
        // short.
        for (char& c : message)
            if (c == '\n') c = ' ';
        out << "error " << message << std::endl;
        return 1;
    }
}

WorkerRoundTimer::WorkerRoundTimer(std::string executable, const std::vector<RankMember>& members,
                                   const RankRunSettings& settings)
    : executable_(std::move(executable)), header_(RankWorkerHeader(members, settings)), members_(members.size()) {}

WorkerRoundTimer::~WorkerRoundTimer() = default;

// Starts the worker if the block has none yet, then exchanges one request for one answer. A worker
// that ended or reported an error is finished and dropped before the throw, so a later call would
// start a new one.
RoundTimes WorkerRoundTimer::Time(std::uint64_t round) {
    if (!worker_) {
        worker_ = std::make_unique<ChildProcess>(executable_, std::vector<std::string>{RankWorkerOption});
        worker_->WriteLine(header_);
    }
    std::optional<std::string> answer;
    try {
        worker_->WriteLine("round " + std::to_string(round));
        answer = worker_->ReadLine();
    } catch (const Error&) {
        // A failed write or read is treated like a missing answer, so the error raised below can
        // give the worker's exit status.
        answer.reset();
    }
    if (!answer) {
        const int status = worker_->Finish();
        worker_.reset();
        throw Error("The Rank's worker process ended before its round (" + WaitStatusText(status) + ")");
    }
    // The prefix with its space is six characters long, so substr(6) leaves just the worker's
    // message.
    if (answer->rfind("error ", 0) == 0) {
        worker_->Finish();
        worker_.reset();
        throw Error(answer->substr(6));
    }
    std::istringstream words(*answer);
    std::string keyword;
    words >> keyword;
    if (keyword != "times") throw Error("The Rank's worker process answered " + *answer);
    RoundTimes times;
    // The answer does not state how many members it covers; the count comes from the constructor,
    // and a line with too few times fails in Parse.
    times.Members.resize(members_);
    for (PerWorkload<double>& member : times.Members)
        for (Workload w : AllWorkloads) member[w] = Parse<double>(words, "time");
    for (Workload w : AllWorkloads) times.Baseline[w] = Parse<double>(words, "time");
    return times;
}

// Does nothing when no worker is running, so it may follow a failed round or another EndBlock. The
// next Time call then starts a fresh process.
void WorkerRoundTimer::EndBlock() {
    if (worker_) worker_->Finish();
    worker_.reset();
}

}  // namespace casewright
