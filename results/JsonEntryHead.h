// The fields every entry of the program's JSON files starts with, in Google Benchmark's order;
// shared by the Benchmark, the Rank and the profile writers (only results/ includes it: the JSON library
// stays out of the other headers).
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "harness/Workloads.h"
#include "results/BenchmarkJson.h"

namespace casewright {

// `entryName` is the entry's whole name; `family` the candidate's table row, -1 for the
// baseline; `instance` the entry's place among the candidate's entries.
inline nlohmann::ordered_json JsonEntryHead(const std::string& entryName, int family, int instance, int repetitions) {
    nlohmann::ordered_json entry;
    entry["name"] = entryName;
    entry["family_index"] = family;
    entry["per_family_instance_index"] = instance;
    entry["run_name"] = entry["name"];
    entry["run_type"] = "iteration";
    entry["repetitions"] = repetitions;
    entry["repetition_index"] = 0;
    entry["threads"] = 1;
    return entry;
}

// `name` is the candidate's or the baseline's; `family` its table row, -1 for the baseline.
inline nlohmann::ordered_json JsonEntryHead(const std::string& name, int family, Workload workload,
                                            int repetitions) {
    return JsonEntryHead(WorkloadEntryName(name, workload), family, static_cast<int>(WorkloadIndex(workload)),
                         repetitions);
}

}  // namespace casewright
