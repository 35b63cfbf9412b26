// The benchmark counter as tests script it: a counter with fixed answers, the guard that puts
// it in place of the system counter for one scope, and a fixture holding the workloads' string
// sets behind such a counter.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "harness/BenchmarkStrings.h"
#include "harness/Workloads.h"
#include "platform/Counter.h"
#include "platform/Error.h"
#include "strings/CountedString.h"

// A candidate that touches nothing and leaves the result variable as it is: the cheapest call
// for the workloads' fixed pass counts, and one that passes validation tests 1 and 2 and fails
// test 3 at once.
extern "C" inline void DoNothingCandidate(casewright::CountedString, casewright::CountedString*) {}

namespace casewright::testing {

// A counter for the workloads: a fixed frequency, and ticks that advance by `Step` per read
// unless a script of readings is given; it can refuse the frequency or the readings.
class ScriptedCounter : public CounterSource {
public:
    bool Frequency(std::int64_t& frequency) override {
        frequency = FrequencyValue;
        return FrequencyAvailable;
    }
    std::int64_t Ticks() override {
        ++Reads;
        if (FailReads) throw Error("counter unavailable");
        if (next_ < Script.size()) return Script[next_++];
        now_ += Step;
        return now_;
    }
    void SetScript(std::vector<std::int64_t> script) {
        Script = std::move(script);
        next_ = 0;
    }

    bool FrequencyAvailable = true;
    std::int64_t FrequencyValue = 1'000'000;
    std::int64_t Step = 500'000;
    bool FailReads = false;
    std::vector<std::int64_t> Script;
    int Reads = 0;

private:
    std::size_t next_ = 0;
    std::int64_t now_ = 0;
};

// Puts a counter in place of the benchmark counter for its lifetime, and the counter it
// replaced back when it ends, a failed assertion included. Guards nest.
class BenchmarkCounterOverride {
public:
    explicit BenchmarkCounterOverride(CounterSource& counter)
        : previous_(&BenchmarkCounter() == &SystemCounter() ? nullptr : &BenchmarkCounter()) {
        SetBenchmarkCounter(&counter);
    }
    ~BenchmarkCounterOverride() { SetBenchmarkCounter(previous_); }
    BenchmarkCounterOverride(const BenchmarkCounterOverride&) = delete;
    BenchmarkCounterOverride& operator=(const BenchmarkCounterOverride&) = delete;

private:
    CounterSource* previous_;
};

// The workloads' string sets and the counter frequency with a scripted benchmark counter,
// without a form.
class WorkloadFixture : public ::testing::Test {
protected:
    void SetUp() override {
        BuildBench1Strings();
        BuildBench2Strings();
        ReadCounterFrequency();
        SizeRunTimes();
    }
    void TearDown() override {
        ReleaseBenchmarkStrings();
        ReleaseRunTimes();
    }
    ScriptedCounter counter;
    BenchmarkCounterOverride counterOverride{counter};
};

}  // namespace casewright::testing
