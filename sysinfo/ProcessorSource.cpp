// The real processor source: the instructions themselves and threads pinned by affinity.
#include "sysinfo/ProcessorSource.h"

#include <chrono>

#include "platform/Affinity.h"

namespace casewright {

namespace {

// Each pinned thread's routine: the initial APIC ID of the processor it runs on.
std::uint32_t ReadInitialApicId() {
    CpuidRegisters r;
    ExecuteCpuid(1, &r);
    return r.Ebx >> 24;
}

class RealSource final : public ProcessorSource {
public:
    bool IsCpuidAvailable() override { return ::IsCpuidAvailable(); }
    bool IsFpuPresent() override { return ::IsFpuPresent(); }
    CpuidRegisters ReadCpuid(std::uint32_t leaf) override {
        CpuidRegisters r;
        ExecuteCpuid(leaf, &r);
        return r;
    }
    XmmProbeRoutine XmmProbe() override { return ProbeXmmRegister; }
    std::uint64_t ReadXcr0() override { return ExecuteXgetbv0(); }
    std::uint32_t LogicalProcessorCount() override {
        return static_cast<std::uint32_t>(AffinityCpus().size());
    }
    std::vector<std::uint32_t> InitialApicIds(std::uint32_t count) override {
        std::vector<int> cpus = AffinityCpus();
        if (cpus.size() > count) cpus.resize(count);
        return RunPinnedThreads(cpus, ReadInitialApicId, std::chrono::milliseconds(1000));
    }
};

}  // namespace

ProcessorSource& RealProcessorSource() {
    static RealSource source;
    return source;
}

}  // namespace casewright
