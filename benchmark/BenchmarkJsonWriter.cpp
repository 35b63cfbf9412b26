/*
 * Puts the processor description and program version of the result record into the held run before
 * writing its JSON file, then keeps the path that the write returned.
 */
#include "benchmark/BenchmarkJsonWriter.h"

#include <utility>

namespace casewright {

BenchmarkJsonWriter::BenchmarkJsonWriter(std::string benchmarkFileName, RunResults run)
    : benchmarkFileName_(std::move(benchmarkFileName)), run_(std::move(run)) {}

void BenchmarkJsonWriter::Write(const ResultRecord& record) {
    const ResultEnvironment& environment = record.Environment();
    run_.Context.CpuDescription = environment.CpuDescription;
    run_.Context.Run.ProgramVersion = environment.ProgramVersion;
    path_ = WriteBenchmarkJsonBeside(benchmarkFileName_, run_);
}

}  // namespace casewright
