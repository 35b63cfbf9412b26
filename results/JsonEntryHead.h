// The fields every entry of the program's JSON files starts with, in Google Benchmark's order;
// shared by the Benchmark and the Rank writers (only results/ includes it: the JSON library
// stays out of the other headers).
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "harness/Workloads.h"
#include "results/BenchmarkJson.h"

namespace casewright {

// `name` is the candidate's or the baseline's; `family` its table row, -1 for the baseline.
inline nlohmann::ordered_json JsonEntryHead(const std::string& name, int family, Workload workload,
                                            int repetitions) {
    nlohmann::ordered_json entry;
    entry["name"] = WorkloadEntryName(name, workload);
    entry["family_index"] = family;
    entry["per_family_instance_index"] = static_cast<int>(WorkloadIndex(workload));
    entry["run_name"] = entry["name"];
    entry["run_type"] = "iteration";
    entry["repetitions"] = repetitions;
    entry["repetition_index"] = 0;
    entry["threads"] = 1;
    return entry;
}

}  // namespace casewright
