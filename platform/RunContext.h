// The conditions a benchmark run ran under: processors, affinity, priority, clock, frequency
// governor, boost, load, caches and program version. The system is read through SystemReadings
// so tests can give any answers; the warnings these facts call for are the benchmark results'
// (results/RunWarnings.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace casewright {

// What the run context reads of the system.
class SystemReadings {
public:
    virtual ~SystemReadings() = default;
    // The content of a file, nothing when it is absent or cannot be read.
    virtual std::optional<std::string> ReadFile(const std::string& path);
    // Logical processors online.
    virtual int LogicalCpus();
    // The CPUs of the process's affinity mask, ascending.
    virtual std::vector<int> AffinityCpus();
    // The calling thread's nice value.
    virtual int NiceValue();
    // The CPU the calling thread runs on; -1 when unknown.
    virtual int CurrentCpu();
};

// The real system.
SystemReadings& RealSystemReadings();

struct LoadAverage {
    double OneMinute = 0;
    double FiveMinutes = 0;
    double FifteenMinutes = 0;
};

struct CacheDescription {
    std::string Type;  // "Data", "Instruction", "Unified"
    int Level = 0;
    std::int64_t SizeBytes = 0;
    int NumSharing = 0;  // logical CPUs sharing it
};

struct RunContext {
    int LogicalCpus = 0;
    std::vector<int> Affinity;  // the CPUs the run was pinned to
    int Nice = 0;
    std::string ClockSource;  // "CLOCK_MONOTONIC (tsc)"
    std::int64_t ClockFrequency = 0;
    int Cpu = -1;  // the CPU whose governor is given
    std::optional<std::string> Governor;
    std::optional<bool> Boost;
    std::optional<LoadAverage> LoadAtStart;
    std::optional<LoadAverage> LoadAtEnd;
    std::vector<CacheDescription> Caches;
    std::string ProgramVersion;
    bool PriorityRaiseRefused = false;
    std::vector<std::string> Warnings;  // filled in by the benchmark code, which knows the rules
};

// Files the context reads.
inline constexpr char LoadAverageFile[] = "/proc/loadavg";
inline constexpr char ClockSourceFile[] =
    "/sys/devices/system/clocksource/clocksource0/current_clocksource";
inline constexpr char BoostFile[] = "/sys/devices/system/cpu/cpufreq/boost";
inline constexpr char NoTurboFile[] = "/sys/devices/system/cpu/intel_pstate/no_turbo";
std::string GovernorFile(int cpu);
std::string CacheDirectory(int cpu);  // ".../cpuN/cache/" holding index0, index1, ...

// The context at the start of a run: `clockFrequency` is the benchmark counter's ticks per
// second, `priorityRaiseRefused` whether the run's raised priority was refused. The governor
// is the one of the CPU the run is pinned to when the affinity holds one CPU, else of the CPU
// the thread runs on now. Warnings are left empty.
RunContext StartRunContext(SystemReadings& readings, std::int64_t clockFrequency,
                           std::string programVersion, bool priorityRaiseRefused);
// Adds the load average at the end of the run.
void FinishRunContext(RunContext& context, SystemReadings& readings);

// Parsers of the files' contents; nothing when the text is not what the kernel writes.
std::optional<LoadAverage> ParseLoadAverage(std::string_view text);
// "1" or "0" (boost), inverted for no_turbo.
std::optional<bool> ParseBoost(std::optional<std::string> boost, std::optional<std::string> noTurbo);
// "32K" -> 32768, "1024K", "8M"; nothing when unreadable.
std::optional<std::int64_t> ParseCacheSize(std::string_view text);
// Number of CPUs in a list such as "0-3,8,10-11".
std::optional<int> CountCpuList(std::string_view text);
// "0-3,6" for {0, 1, 2, 3, 6}.
std::string CpuListText(const std::vector<int>& cpus);

}  // namespace casewright
