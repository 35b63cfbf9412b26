// The run context from scripted system files and answers (governor, boost, load and caches),
// the parsers of the kernel's files, and one context of the real system.
#include "platform/RunContext.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <map>

#include "platform/Affinity.h"

namespace casewright::testing {
namespace {

// Answers from fields that a test sets before the call, so results do not depend on the machine.
// By default all eight CPUs are allowed and the current one is 5, which is neither the first nor
// the last of them, so a wrong choice of CPU shows up.
class ScriptedReadings : public SystemReadings {
public:
    std::optional<std::string> ReadFile(const std::string& path) override {
        const auto found = Files.find(path);
        // A path that was not scripted acts as a file that cannot be read.
        if (found == Files.end()) return std::nullopt;
        return found->second;
    }
    int LogicalCpus() override { return Cpus; }
    std::vector<int> AffinityCpus() override { return Affinity; }
    int NiceValue() override { return Nice; }
    int CurrentCpu() override { return Current; }

    std::map<std::string, std::string> Files;
    int Cpus = 8;
    std::vector<int> Affinity{0, 1, 2, 3, 4, 5, 6, 7};
    int Nice = -5;
    int Current = 5;
};

TEST(RunContext, FieldsFromTheSystemFiles) {
    ScriptedReadings readings;
    // One allowed CPU means the thread is pinned, and the context must then describe that CPU. The
    // current CPU stays 5, so mixing up the two would pick the "powersave" governor.
    readings.Affinity = {3};
    readings.Files[LoadAverageFile] = "0.52 0.58 0.59 1/389 12345\n";
    readings.Files[ClockSourceFile] = "tsc\n";
    readings.Files[GovernorFile(3)] = "performance\n";
    readings.Files[GovernorFile(5)] = "powersave\n";  // the current CPU, not the pinned one
    readings.Files[BoostFile] = "1\n";
    readings.Files[CacheDirectory(3) + "index0/type"] = "Data\n";
    readings.Files[CacheDirectory(3) + "index0/level"] = "1\n";
    readings.Files[CacheDirectory(3) + "index0/size"] = "48K\n";
    // The sharing count comes from this CPU list: "2-3" makes 2 and "0-7" makes 8.
    readings.Files[CacheDirectory(3) + "index0/shared_cpu_list"] = "2-3\n";
    readings.Files[CacheDirectory(3) + "index1/type"] = "Unified\n";
    readings.Files[CacheDirectory(3) + "index1/level"] = "3\n";
    readings.Files[CacheDirectory(3) + "index1/size"] = "30720K\n";
    readings.Files[CacheDirectory(3) + "index1/shared_cpu_list"] = "0-7\n";

    RunContext context = StartRunContext(readings, 1'000'000'000, "3.6.5.129", false);
    EXPECT_EQ(context.LogicalCpus, 8);
    EXPECT_EQ(context.Affinity, std::vector<int>{3});
    EXPECT_EQ(context.Nice, -5);
    // The kernel's clock source is added in parentheses, without the file's trailing newline.
    EXPECT_EQ(context.ClockSource, "CLOCK_MONOTONIC (tsc)");
    EXPECT_EQ(context.ClockFrequency, 1'000'000'000);
    EXPECT_EQ(context.Cpu, 3);
    EXPECT_EQ(context.Governor, "performance");
    EXPECT_EQ(context.Boost, true);
    ASSERT_TRUE(context.LoadAtStart);
    EXPECT_DOUBLE_EQ(context.LoadAtStart->OneMinute, 0.52);
    EXPECT_DOUBLE_EQ(context.LoadAtStart->FifteenMinutes, 0.59);
    // The end load stays unset until FinishRunContext fills it.
    EXPECT_FALSE(context.LoadAtEnd);
    ASSERT_EQ(context.Caches.size(), 2u);
    EXPECT_EQ(context.Caches[0].Type, "Data");
    EXPECT_EQ(context.Caches[0].Level, 1);
    EXPECT_EQ(context.Caches[0].SizeBytes, 48 * 1024);
    EXPECT_EQ(context.Caches[0].NumSharing, 2);
    EXPECT_EQ(context.Caches[1].SizeBytes, 30720 * 1024);
    EXPECT_EQ(context.Caches[1].NumSharing, 8);
    EXPECT_EQ(context.ProgramVersion, "3.6.5.129");
    EXPECT_TRUE(context.Warnings.empty()) << "the benchmark code gives the warnings";

    // The file changes between start and finish, so the end load passes only if it is read anew
    // rather than copied from the start.
    readings.Files[LoadAverageFile] = "1.75 0.9 0.6 2/390 12399\n";
    FinishRunContext(context, readings);
    ASSERT_TRUE(context.LoadAtEnd);
    EXPECT_DOUBLE_EQ(context.LoadAtEnd->OneMinute, 1.75);
}

// With eight CPUs allowed there is no single pinned one, so the current CPU, 5, supplies the
// governor. Everything else read from files is missing here, and that leaves fields empty instead
// of failing the call.
TEST(RunContext, GovernorOfTheCurrentCpuWhenNotPinnedToOne) {
    ScriptedReadings readings;
    readings.Files[GovernorFile(5)] = "schedutil\n";
    const RunContext context = StartRunContext(readings, 1'000'000'000, "v", false);
    EXPECT_EQ(context.Cpu, 5);
    EXPECT_EQ(context.Governor, "schedutil");
    EXPECT_EQ(context.ClockSource, "CLOCK_MONOTONIC");
    // This tests that the optional holds no value, meaning boost is unknown, which differs from a
    // known "off".
    EXPECT_FALSE(context.Boost);
    EXPECT_FALSE(context.LoadAtStart);
    EXPECT_TRUE(context.Caches.empty());
}

TEST(RunContext, BoostFromEitherFile) {
    // The two files have opposite senses: a boost of 1 means on, while a no_turbo of 1 means off.
    // When neither holds a usable 0 or 1, the result is unset.
    struct Case {
        std::optional<std::string> boost, noTurbo;
        std::optional<bool> on;
    } cases[] = {
        {"1\n", std::nullopt, true}, {"0\n", std::nullopt, false},
        {std::nullopt, "1\n", false}, {std::nullopt, "0\n", true},
        {"2\n", "0\n", true},  // an unknown boost value: no_turbo decides
        {std::nullopt, std::nullopt, std::nullopt}, {"on", "off", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseBoost(c.boost, c.noTurbo), c.on);
}

TEST(RunContext, ParsersOfTheKernelFiles) {
    // All three averages must be present, numeric and not negative; otherwise there is no result
    // at all, not a partial one.
    EXPECT_FALSE(ParseLoadAverage(""));
    EXPECT_FALSE(ParseLoadAverage("0.5 0.4"));
    EXPECT_FALSE(ParseLoadAverage("a b c"));
    EXPECT_FALSE(ParseLoadAverage("-1 0 0"));
    // The fields after the third average are ignored.
    const std::optional<LoadAverage> load = ParseLoadAverage("12.25 3.5 0.00 4/1000 77");
    ASSERT_TRUE(load);
    EXPECT_DOUBLE_EQ(load->OneMinute, 12.25);
    EXPECT_DOUBLE_EQ(load->FiveMinutes, 3.5);
    EXPECT_DOUBLE_EQ(load->FifteenMinutes, 0);

    // K multiplies by 1024 and M by 1024 * 1024, so "8M" is 8388608; a number without a suffix is
    // plain bytes. A missing number, an unknown suffix or a minus sign gives no size.
    struct Size {
        const char* text;
        std::optional<std::int64_t> bytes;
    } sizes[] = {{"32K", 32768}, {"1024K\n", 1048576}, {"8M", 8388608}, {"512", 512},
                 {"", std::nullopt}, {"K", std::nullopt}, {"12Q", std::nullopt}, {"-4K", std::nullopt}};
    for (const Size& s : sizes) EXPECT_EQ(ParseCacheSize(s.text), s.bytes) << s.text;

    // Ranges include both ends: "0-3,8,10-11" counts 4 + 1 + 2 = 7. A reversed range and an empty
    // list give no count rather than 0.
    struct List {
        const char* text;
        std::optional<int> count;
    } lists[] = {{"0", 1}, {"0-3,8,10-11\n", 7}, {"5-5", 1}, {"", std::nullopt},
                 {"3-1", std::nullopt}, {"a-b", std::nullopt}};
    for (const List& l : lists) EXPECT_EQ(CountCpuList(l.text), l.count) << l.text;

    // The opposite direction: runs of consecutive CPUs are joined, even a run of only two such as
    // 7-8, and single CPUs stand alone.
    EXPECT_EQ(CpuListText({}), "");
    EXPECT_EQ(CpuListText({4}), "4");
    EXPECT_EQ(CpuListText({0, 1, 2, 3, 6}), "0-3,6");
    EXPECT_EQ(CpuListText({1, 3, 4, 5, 7, 8}), "1,3-5,7-8");
}

// Values here differ between machines, so they are compared with the system's own answers or with
// loose bounds.
TEST(RunContext, TheRealSystem) {
    RunContext context = StartRunContext(RealSystemReadings(), 1'000'000'000, "3.6.5.129", false);
    EXPECT_GE(context.LogicalCpus, 1);
    EXPECT_EQ(context.Affinity, AffinityCpus());
    errno = 0;
    // On Linux the nice value belongs to each thread, so the expected value is asked for with the
    // calling thread's id.
    EXPECT_EQ(context.Nice, ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid())));
    // Only the prefix is fixed; the kernel's source in parentheses may vary or be absent.
    EXPECT_EQ(context.ClockSource.rfind("CLOCK_MONOTONIC", 0), 0u);
    EXPECT_GE(context.Cpu, 0);
    EXPECT_TRUE(context.LoadAtStart) << "Linux has " << LoadAverageFile;
    FinishRunContext(context, RealSystemReadings());
    EXPECT_TRUE(context.LoadAtEnd);
    // A system that reports no caches passes, but each cache that is listed must be complete.
    for (const CacheDescription& cache : context.Caches) {
        EXPECT_FALSE(cache.Type.empty());
        EXPECT_GE(cache.Level, 1);
        EXPECT_GT(cache.SizeBytes, 0);
    }
    EXPECT_FALSE(RealSystemReadings().ReadFile("/nonexistent/casewright"));
}

}  // namespace
}  // namespace casewright::testing
