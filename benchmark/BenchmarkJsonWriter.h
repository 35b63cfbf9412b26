// The JSON file of a run as one of the run's outputs beside the result file's block.
#pragma once

#include <string>

#include "form/ResultWriter.h"
#include "results/BenchmarkJson.h"

namespace casewright {

// Writes the run's results beside the benchmark result file, named for the local time of
// writing, with the processor and program version of the record's environment: the same record
// the result file's block is written from.
class BenchmarkJsonWriter : public ResultWriter {
public:
    BenchmarkJsonWriter(std::string benchmarkFileName, RunResults run);
    void Write(const ResultRecord& record) override;
    // The file written last; empty before.
    const std::string& Path() const { return path_; }

private:
    std::string benchmarkFileName_;
    RunResults run_;
    std::string path_;
};

}  // namespace casewright
