/*
 * Times rounds in a child process and carries requests and results as single lines of text. On the
 * parent's side WorkerRoundTimer starts a process at the first round of a block, sends it the
 * header with that round's request, then sends one request per round and waits for one answer
 * line. On the child's side RunRankWorker parses the header, sets up once and answers until its
 * input ends. The sides agree by position only: the header writers mirror ParseHeader, and
 * TimesAnswer mirrors the reading loops in Samples. The longest answer times outlive a worker, so
 * a new one is held to deadlines learnt from those before it.
 */
#include "benchmark/RankWorker.h"

#include <optional>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <sys/wait.h>
#include <istream>
#include <ostream>
#include <sstream>

#include "benchmark/ProfileRounds.h"
#include "candidates/CandidateTable.h"
#include "candidates/ExtraCandidateTable.h"
#include "harness/ExtraAvailability.h"
#include "harness/BenchmarkStrings.h"
#include "harness/Workloads.h"
#include "platform/ChildProcess.h"
#include "platform/Error.h"
#include "results/RankReport.h"
#include "strings/MemoryManager.h"

namespace casewright {

namespace {

// "12", "1.5", "0.25": seconds in a fault's text.
std::string ShortNumber(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", value);
    return text;
}

// Without a precision, to_chars writes the shortest text that from_chars reads back as the same
// double, and it ignores the locale, so both processes see identical figures.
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

// Takes the next word and requires from_chars to use all of it: for an int, "12x" and "1.5" throw
// just as a missing or out-of-range value does. from_chars takes no leading plus sign, so an extra
// candidate's mark can't pass for a number.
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

// The mark before an extra candidate's name in the request.
constexpr char ExtraMemberMark = '+';

struct WorkerRequest {
    std::vector<RankMember> Members;
    RankRunSettings Settings;
    std::vector<int> Lengths;  // a profile's; empty for a Rank
};

// The members that end a request.
std::vector<RankMember> ParseMembers(std::istringstream& words) {
    std::vector<RankMember> members;
    // std::ws skips blanks and sets eof when nothing follows, so trailing blanks end the loop
    // instead of failing as a bad row. Otherwise peek sees the first character of the next member.
    while (words >> std::ws, !words.eof()) {
        // An extra candidate by its name, one of the 121 by its row.
        if (words.peek() == ExtraMemberMark) {
            std::string word;
            words >> word;
            const int row = ExtraRowOfName(word.substr(1));
            if (row < 0) throw Error("A Rank worker's request has a bad extra candidate: " + word.substr(1));
            // The parent refuses these already; a worker on another processor would fault.
            if (!RunsHere(ExtraCandidateTable()[static_cast<std::size_t>(row)]))
                throw Error(word.substr(1) + " is " + NotAvailableText);
            members.push_back(MemberOfExtraRow(row));
            continue;
        }
        const int row = Parse<int>(words, "row");
        if (row < 0 || row >= CandidateCount) throw Error("A Rank worker's request has a bad row: " + std::to_string(row));
        members.push_back(MemberOfRow(row));
    }
    if (members.empty()) throw Error("No candidates to rank");
    return members;
}

// Reads the fields in the order the two header writers put them. "profile 7 1 1 0 5" gives seed 7,
// placement on, one length, which is 0, and the member in row 5. Only the count tells where
// lengths stop and rows begin, since both are plain numbers.
WorkerRequest ParseHeader(const std::string& line) {
    std::istringstream words(line);
    std::string keyword;
    words >> keyword;
    WorkerRequest request;
    if (keyword == "rank") {
        request.Settings.Seed = Parse<std::uint64_t>(words, "seed");
        for (Workload w : AllWorkloads) request.Settings.Passes[w] = Parse<int>(words, "passes");
        request.Settings.Place = Parse<int>(words, "placement") != 0;
    } else if (keyword == "profile") {
        request.Settings.Seed = Parse<std::uint64_t>(words, "seed");
        request.Settings.Place = Parse<int>(words, "placement") != 0;
        const int count = Parse<int>(words, "count of lengths");
        // The upper bound is the number of different lengths from 0 to ProfileMaxLength. A count
        // of zero must be refused, because RunRankWorker takes empty Lengths to mean a Rank.
        if (count < 1 || count > ProfileMaxLength + 1) throw Error("A Rank worker's request has a bad count of lengths");
        for (int i = 0; i < count; ++i) {
            const int length = Parse<int>(words, "length");
            if (length < 0 || length > ProfileMaxLength) throw Error("A Rank worker's request has a bad length");
            request.Lengths.push_back(length);
        }
    } else {
        throw Error("A Rank worker's first request must be rank or profile");
    }
    request.Members = ParseMembers(words);
    return request;
}

// "times" and the values of a round, shortest round-trip decimals.
std::string TimesAnswer(const RoundSamples& samples) {
    std::string answer = "times";
    for (const std::vector<double>& member : samples.Members)
        for (double ns : member) AddWord(answer, Number(ns));
    // The baseline goes last, as Samples expects: with two members and two sets, values 1 to 4 are
    // the members' and 5 and 6 the baseline's.
    for (double ns : samples.Baseline) AddWord(answer, Number(ns));
    return answer;
}

}  // namespace

namespace {

// Written to be read back by ParseMembers. A negative row throws here, on the parent's side,
// before a worker is started.
void AddMembers(std::string& line, const std::vector<RankMember>& members) {
    for (const RankMember& m : members) {
        if (m.Row < 0) throw Error(m.Name + " is not a candidate of the table and cannot be ranked by blocks");
        AddWord(line, m.Extra ? ExtraMemberMark + m.Name : std::to_string(m.Row));
    }
}

}  // namespace

// Seed 42, passes 3 and 5, placement on and row 0 give "rank 42 3 5 1 0". A field added here must
// be read at the same place in ParseHeader.
std::string RankWorkerHeader(const std::vector<RankMember>& members, const RankRunSettings& settings) {
    std::string line = "rank " + std::to_string(settings.Seed);
    for (Workload w : AllWorkloads) AddWord(line, std::to_string(settings.Passes[w]));
    line += settings.Place ? " 1" : " 0";
    AddMembers(line, members);
    return line;
}

// The passes in settings.Rounds are not sent, so a worker timing a profile has the default ones in
// its settings.
std::string ProfileWorkerHeader(const std::vector<RankMember>& members, const ProfileRunSettings& settings) {
    std::string line = "profile " + std::to_string(settings.Rounds.Seed);
    line += settings.Rounds.Place ? " 1" : " 0";
    AddWord(line, std::to_string(settings.Lengths.size()));
    for (int length : settings.Lengths) AddWord(line, std::to_string(length));
    AddMembers(line, members);
    return line;
}

// An exception after the start, from a bad header to a failed round, becomes one "error" line and
// exit code 1; Samples raises its text again in the parent. Input that is empty from the start is
// a normal end.
int RunRankWorker(std::istream& in, std::ostream& out) {
    try {
        std::string line;
        if (!std::getline(in, line)) return 0;
        const WorkerRequest request = ParseHeader(line);
        // This set-up is done before a round request is read, but the parent has already sent one
        // and is waiting, so its cost counts towards the first round's deadline.
        BuildBench1Strings();
        BuildBench2Strings();
        ReadCounterFrequency();
        KnownCounterFrequency();
        ProfileRunSettings profile;
        profile.Rounds = request.Settings;
        profile.Lengths = request.Lengths;
        // Holds string sets only for a profile; whether it is filled is what makes the lambda
        // below choose between the two kinds of round.
        const std::optional<ProfileStringSets> sets =
            request.Lengths.empty() ? std::nullopt : std::optional<ProfileStringSets>(std::in_place, request.Lengths);
        const auto time = [&](std::uint64_t round) {
            return sets ? TimeProfileRound(request.Members, *sets, profile, round)
                        : RoundSamplesOf(TimeRankRound(request.Members, request.Settings, round));
        };
        bool warm = false;
        while (std::getline(in, line)) {
            std::istringstream words(line);
            std::string keyword;
            words >> keyword;
            if (keyword != "round") throw Error("A Rank worker does not know the request " + keyword);
            const std::uint64_t round = Parse<std::uint64_t>(words, "round");
            // A new process's first round meets cold caches, page faults on the new strings and
            // a core that may still be raising its clock: it runs once unseen.
            if (!warm) time(round);
            warm = true;
            // std::endl flushes, which the exchange depends on: a line left in the buffer would
            // keep the parent waiting until its deadline.
            out << TimesAnswer(time(round)) << std::endl;
        }
        ReleaseBenchmarkStrings();
        return 0;
    } catch (const std::exception& error) {
        // This also runs when ParseHeader threw before any string was built, so the release has to
        // cope with having nothing to free.
        ReleaseBenchmarkStrings();
        std::string message = ErrorMessage(error);
        // An answer is exactly one line; a line break inside the message would cut it short for
        // the parent.
        for (char& c : message)
            if (c == '\n') c = ' ';
        out << "error " << message << std::endl;
        return 1;
    }
}

// Keeps only the header text and the number of members, so the caller's list need not outlive the
// timer.
WorkerRoundTimer::WorkerRoundTimer(std::string executable, const std::vector<RankMember>& members,
                                   const RankRunSettings& settings, std::function<bool()> stopRequested,
                                   WorkerDeadlines deadlines)
    : WorkerRoundTimer(std::move(executable), RankWorkerHeader(members, settings), members.size(), WorkloadCount,
                       std::move(stopRequested), deadlines) {}

WorkerRoundTimer::WorkerRoundTimer(std::string executable, std::string header, std::size_t members, std::size_t sets,
                                   std::function<bool()> stopRequested, WorkerDeadlines deadlines)
    : executable_(std::move(executable)),
      arguments_{RankWorkerOption},
      header_(std::move(header)),
      members_(members),
      sets_(sets),
      stopRequested_(std::move(stopRequested)),
      deadlines_(deadlines) {
    // The worker allocates its strings with the manager this program was started with (the
    // program's --memory-manager option, taken out before the worker's own option is read).
    if (const std::string manager = ChosenMemoryManagerName(); !manager.empty()) {
        arguments_.push_back("--memory-manager");
        arguments_.push_back(manager);
    }
}

// Defined here because the header only declares ChildProcess, and unique_ptr needs the complete
// type to delete it.
WorkerRoundTimer::~WorkerRoundTimer() = default;

pid_t WorkerRoundTimer::WorkerId() const { return worker_ ? worker_->Id() : -1; }

// Drops the worker before throwing, so the next call of Samples starts another and sends the
// header again. If the second worker fails on request 41 the text reads "worker 2 ... after round
// 41"; on request 0 it ends "before the first round".
void WorkerRoundTimer::Lose(const std::string& what, std::uint64_t round) {
    worker_.reset();
    throw RoundLost("worker " + std::to_string(started_) + " " + what +
                    (round == 0 ? std::string(" before the first round") : " after round " + std::to_string(round)));
}

// Needs a timer with at least WorkloadCount sets, because WorkloadIndex picks from each member's
// values; the constructor that takes settings ensures it.
RoundTimes WorkerRoundTimer::Time(std::uint64_t round) {
    const RoundSamples samples = Samples(round);
    RoundTimes times;
    times.Members.resize(members_);
    for (std::size_t m = 0; m < members_; ++m)
        for (Workload w : AllWorkloads) times.Members[m][w] = samples.Members[m][WorkloadIndex(w)];
    for (Workload w : AllWorkloads) times.Baseline[w] = samples.Baseline[WorkloadIndex(w)];
    return times;
}

RoundSamples WorkerRoundTimer::Samples(std::uint64_t round) {
    using Clock = ChildProcess::Clock;
    if (!worker_) {
        // Counted before the attempt, so a worker that could not be started has a number in the
        // message too.
        ++started_;
        firstRound_ = true;
        try {
            worker_ = std::make_unique<ChildProcess>(executable_, arguments_);
        } catch (const std::exception& error) {
            Lose("could not be started (" + ErrorMessage(error) + ")", round);
        }
    }
    const Clock::time_point sent = Clock::now();
    try {
        // firstRound_ stays true until an answer has been parsed, and a failure before that drops
        // the worker, so each process gets the header once.
        if (firstRound_) worker_->WriteLine(header_);
        worker_->WriteLine("round " + std::to_string(round));
    } catch (const Error&) {
        // It no longer reads: what ended it shows in its status below.
    }
    // The deadline: a multiple of the longest round of its kind answered so far.
    const double expected = firstRound_ ? longestFirst_ : std::max(longestRound_, longestFirst_);
    // With the default deadlines: nothing answered yet allows 30 s, a longest round of 0.5 s gives
    // 5 s and is raised to the floor of 10 s, and one of 1.2 s allows 12 s.
    const double allowed = expected > 0 ? std::max(deadlines_.FloorSeconds, deadlines_.Multiple * expected)
                                        : std::max(deadlines_.FloorSeconds, deadlines_.StartSeconds);
    const auto after = [](double seconds) {
        return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    };
    Clock::time_point deadline = sent + after(allowed);
    bool stopping = false;
    std::string answer;
    for (;;) {
        if (!stopping && stopRequested_ && stopRequested_()) {
            // A stop waits for the round under way for a few seconds only: a worker that does
            // not answer (stopped by a signal, say) does not hold the Rank.
            stopping = true;
            // The minimum keeps a stop from lengthening the wait: with a deadline at 12 s, a stop
            // seen at 4 s moves it to 7 s, while one seen at 11 s leaves it at 12 s.
            deadline = std::min(deadline, Clock::now() + after(deadlines_.StopGraceSeconds));
        }
        // The stop request is looked at every tenth of a second.
        const Clock::time_point until = stopRequested_ && !stopping
                                            ? std::min(deadline, Clock::now() + std::chrono::milliseconds(100))
                                            : deadline;
        const ChildProcess::LineRead read = worker_->ReadLineUntil(until);
        if (read.What == ChildProcess::LineRead::Kind::Line) {
            answer = read.Text;
            break;
        }
        if (read.What == ChildProcess::LineRead::Kind::Ended) {
            const int status = worker_->Finish(std::chrono::seconds(1));
            Lose((WIFSIGNALED(status) ? "killed by " : "ended with ") + WaitStatusText(status), round);
        }
        // A read that only ran out of its tenth of a second also comes here and loops again, until
        // the real deadline has passed.
        if (Clock::now() >= deadline) {
            worker_->Kill();
            const double waited = stopping ? deadlines_.StopGraceSeconds : allowed;
            Lose("gave no answer within " + ShortNumber(waited) + " s" + (stopping ? " of the stop" : "") + ", killed",
                 round);
        }
    }
    if (answer.rfind("error ", 0) == 0) {
        worker_->Finish(std::chrono::seconds(1));
        worker_.reset();
        throw Error(answer.substr(6));
    }
    RoundSamples times;
    try {
        std::istringstream words(answer);
        std::string keyword;
        words >> keyword;
        // This Error only leads to the catch below, which turns it into a lost round.
        if (keyword != "times") throw Error(answer);
        times.Members.assign(members_, std::vector<double>(sets_));
        for (std::vector<double>& member : times.Members)
            for (double& ns : member) ns = Parse<double>(words, "time");
        times.Baseline.resize(sets_);
        for (double& ns : times.Baseline) ns = Parse<double>(words, "time");
        // Surplus values are refused here and missing ones in Parse, so an answer must hold
        // exactly (members_ + 1) * sets_ numbers: 8 for three members and two sets.
        if (words >> std::ws, !words.eof()) throw Error(answer);
    } catch (const Error&) {
        worker_->Kill();
        Lose("answered what is no round (\"" + answer.substr(0, 60) + "\"), killed", round);
    }
    // Only rounds that were answered and parsed get this far, so a timeout never stretches later
    // deadlines. The duration must be filed before firstRound_ is cleared, or a first round would
    // count as a later one.
    const double took = std::chrono::duration<double>(Clock::now() - sent).count();
    double& longest = firstRound_ ? longestFirst_ : longestRound_;
    longest = std::max(longest, took);
    firstRound_ = false;
    return times;
}

// Leaves worker_ empty, so the next Samples starts a fresh process, while the longest times stay
// for its deadlines. By default the worker gets 10 s to end, or 3 s once a stop is requested.
void WorkerRoundTimer::EndBlock() {
    // A worker ends at the end of its input; one that does not (stopped meanwhile) is killed.
    const bool stopping = stopRequested_ && stopRequested_();
    if (worker_)
        worker_->Finish(std::chrono::milliseconds(
            static_cast<std::int64_t>(1000 * (stopping ? deadlines_.StopGraceSeconds : deadlines_.FloorSeconds))));
    worker_.reset();
}

}  // namespace casewright
