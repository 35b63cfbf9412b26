/*
 * Records the conditions a run starts under and the system load when it ends. StartRunContext
 * takes its readings through a SystemReadings object and settles on one CPU before it reads that
 * CPU's governor and caches. The kernel's text files go through small parsers that return no value
 * for malformed text, so a missing or odd file leaves its part of the context empty or at a
 * fallback instead of stopping the run. FinishRunContext later adds the closing load to the same
 * context.
 */
#include "platform/RunContext.h"

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/Affinity.h"

namespace casewright {

namespace {

// The result is a view into the argument's characters, so these must outlive it. Text of nothing
// but white space gives an empty view.
std::string_view Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// The whole text must be the number once white space is trimmed: "12\n" gives 12, while "12K", an
// empty text or a value too large for long long gives none.
std::optional<long long> ParseInteger(std::string_view text) {
    text = Trimmed(text);
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

// Does not trim; ParseLoadAverage passes fields already split at white space. from_chars ignores
// the locale, so the decimal sign is a point everywhere.
std::optional<double> ParseDouble(std::string_view text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

// A missing file and a blank one both give no value, so callers have one case to handle.
std::optional<std::string> TrimmedFile(SystemReadings& readings, const std::string& path) {
    std::optional<std::string> content = readings.ReadFile(path);
    if (!content) return std::nullopt;
    std::string trimmed(Trimmed(*content));
    if (trimmed.empty()) return std::nullopt;
    return trimmed;
}

std::optional<LoadAverage> ReadLoad(SystemReadings& readings) {
    const std::optional<std::string> text = readings.ReadFile(LoadAverageFile);
    return text ? ParseLoadAverage(*text) : std::nullopt;
}

// Cache descriptions from index0, index1, ... until one is missing.
std::vector<CacheDescription> ReadCaches(SystemReadings& readings, int cpu) {
    std::vector<CacheDescription> caches;
    const std::string directory = CacheDirectory(cpu);
    // The type file decides whether an entry exists, and the first index without one ends the
    // list. The bound of 16 ends the loop even if entries keep coming.
    for (int index = 0; index < 16; ++index) {
        const std::string entry = directory + "index" + std::to_string(index) + "/";
        const std::optional<std::string> type = TrimmedFile(readings, entry + "type");
        if (!type) break;
        const std::optional<std::string> level = TrimmedFile(readings, entry + "level");
        const std::optional<std::string> size = TrimmedFile(readings, entry + "size");
        const std::optional<std::string> shared = TrimmedFile(readings, entry + "shared_cpu_list");
        CacheDescription cache;
        cache.Type = *type;
        // A level, size or sharing list that is there but cannot be parsed becomes 0; the cache is
        // listed all the same.
        if (level) cache.Level = static_cast<int>(ParseInteger(*level).value_or(0));
        if (size) cache.SizeBytes = ParseCacheSize(*size).value_or(0);
        if (shared) cache.NumSharing = CountCpuList(*shared).value_or(0);
        caches.push_back(std::move(cache));
    }
    return caches;
}

}  // namespace

std::optional<std::string> SystemReadings::ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    // Reads to the end of the stream instead of asking for a size, since files under /proc and
    // /sys do not report their real length. The extra parentheses keep this from being parsed as a
    // function declaration.
    std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) return std::nullopt;
    return content;
}

int SystemReadings::LogicalCpus() {
    // sysconf gives -1 when it cannot tell; that becomes 0.
    const long count = ::sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? static_cast<int>(count) : 0;
}

std::vector<int> SystemReadings::AffinityCpus() { return casewright::AffinityCpus(); }

int SystemReadings::NiceValue() {
    // -1 is also a valid nice value, so only errno tells it from a failure, and it must be cleared
    // before the call. A failure reads as 0.
    errno = 0;
    // Linux keeps the nice value per thread, so this is the calling thread's.
    const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
    return nice == -1 && errno != 0 ? 0 : nice;
}

int SystemReadings::CurrentCpu() { return ::sched_getcpu(); }

SystemReadings& RealSystemReadings() {
    static SystemReadings readings;
    return readings;
}

std::string GovernorFile(int cpu) {
    return "/sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/cpufreq/scaling_governor";
}

std::string CacheDirectory(int cpu) {
    return "/sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/cache/";
}

RunContext StartRunContext(SystemReadings& readings, std::int64_t clockFrequency,
                           std::string programVersion, bool priorityRaiseRefused) {
    RunContext context;
    context.LogicalCpus = readings.LogicalCpus();
    context.Affinity = readings.AffinityCpus();
    context.Nice = readings.NiceValue();
    const std::optional<std::string> kernelClock = TrimmedFile(readings, ClockSourceFile);
    // The kernel's clock source is added only when it can be read, as in "CLOCK_MONOTONIC (tsc)".
    context.ClockSource = "CLOCK_MONOTONIC";
    if (kernelClock) context.ClockSource += " (" + *kernelClock + ")";
    context.ClockFrequency = clockFrequency;
    // With a single allowed CPU the answer is certain. Otherwise this is where the thread runs at
    // this moment, and the scheduler may move it later.
    context.Cpu = context.Affinity.size() == 1 ? context.Affinity.front() : readings.CurrentCpu();
    // When the CPU is unknown, the governor and caches of CPU 0 are read, while context.Cpu keeps
    // the negative value.
    const int cpu = context.Cpu >= 0 ? context.Cpu : 0;
    context.Governor = TrimmedFile(readings, GovernorFile(cpu));
    context.Boost = ParseBoost(readings.ReadFile(BoostFile), readings.ReadFile(NoTurboFile));
    context.LoadAtStart = ReadLoad(readings);
    context.Caches = ReadCaches(readings, cpu);
    context.ProgramVersion = std::move(programVersion);
    context.PriorityRaiseRefused = priorityRaiseRefused;
    return context;
}

void FinishRunContext(RunContext& context, SystemReadings& readings) {
    // Touches nothing but LoadAtEnd; a load that cannot be read leaves it without a value.
    context.LoadAtEnd = ReadLoad(readings);
}

std::optional<LoadAverage> ParseLoadAverage(std::string_view text) {
    std::istringstream stream{std::string(text)};
    std::string fields[3];
    LoadAverage load;
    double* values[3] = {&load.OneMinute, &load.FiveMinutes, &load.FifteenMinutes};
    for (int i = 0; i < 3; ++i) {
        if (!(stream >> fields[i])) return std::nullopt;
        const std::optional<double> value = ParseDouble(fields[i]);
        if (!value || *value < 0) return std::nullopt;
        *values[i] = *value;
    }
    return load;
}

// The boost text wins when it holds 0 or 1; anything else falls through to noTurbo, whose sense is
// reversed: "1" there gives false.
std::optional<bool> ParseBoost(std::optional<std::string> boost, std::optional<std::string> noTurbo) {
    if (boost) {
        const std::optional<long long> value = ParseInteger(*boost);
        // An empty optional equals neither number, so *value is read only when there is one.
        if (value == 0 || value == 1) return *value == 1;
    }
    if (noTurbo) {
        const std::optional<long long> value = ParseInteger(*noTurbo);
        if (value == 0 || value == 1) return *value == 0;
    }
    return std::nullopt;
}

// The suffix is a power of 1024 in upper case: "32K" gives 32 * 1024 = 32768, and "512" is taken
// as bytes. A "K" alone gives no value.
std::optional<std::int64_t> ParseCacheSize(std::string_view text) {
    text = Trimmed(text);
    if (text.empty()) return std::nullopt;
    std::int64_t factor = 1;
    switch (text.back()) {
        case 'K': factor = 1024; break;
        case 'M': factor = 1024 * 1024; break;
        case 'G': factor = 1024 * 1024 * 1024; break;
        default: break;
    }
    if (factor != 1) text.remove_suffix(1);
    const std::optional<long long> value = ParseInteger(text);
    if (!value || *value < 0) return std::nullopt;
    return *value * factor;
}

// Adds up single numbers and inclusive ranges: "0-3,8" gives 4 + 1 = 5. One malformed or backward
// range, such as "3-1", voids the whole list.
std::optional<int> CountCpuList(std::string_view text) {
    text = Trimmed(text);
    if (text.empty()) return std::nullopt;
    int count = 0;
    while (!text.empty()) {
        const auto comma = text.find(',');
        const std::string_view range = text.substr(0, comma);
        // What follows the comma is the next round's text, so a comma at the very end is accepted,
        // while an empty item between two commas is refused.
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        const auto dash = range.find('-');
        const std::optional<long long> first = ParseInteger(range.substr(0, dash));
        const std::optional<long long> last =
            dash == std::string_view::npos ? first : ParseInteger(range.substr(dash + 1));
        if (!first || !last || *last < *first || *first < 0) return std::nullopt;
        count += static_cast<int>(*last - *first + 1);
    }
    return count;
}

// Writes runs of consecutive numbers as ranges: 0, 1, 2, 3, 8 becomes "0-3,8". The order is kept
// as given, so unsorted input only yields more pieces; an empty list gives an empty text.
std::string CpuListText(const std::vector<int>& cpus) {
    std::string text;
    for (std::size_t i = 0; i < cpus.size();) {
        std::size_t j = i;
        while (j + 1 < cpus.size() && cpus[j + 1] == cpus[j] + 1) ++j;
        if (!text.empty()) text += ',';
        text += std::to_string(cpus[i]);
        if (j > i) text += '-' + std::to_string(cpus[j]);
        i = j + 1;
    }
    return text;
}

}  // namespace casewright
