// The pages of a published site, made from the store: the overview (index.html), a page per
// machine and per candidate, the failures, the regressions and their Atom feed, the matrix as a
// heat map, and the site's style sheet and script. Every text of the store is escaped for where
// it stands; every page names its own file as its permalink.
#pragma once

#include <string>
#include <vector>

#include "store/StoreDatabase.h"

namespace casewright::publish {

struct SiteFile {
    std::string Name;     // a file name inside the site's folder, no directories
    std::string Content;
};

inline constexpr char OverviewFile[] = "index.html";
inline constexpr char RegressionsFile[] = "regressions.html";
inline constexpr char FailuresFile[] = "failures.html";
inline constexpr char MatrixFile[] = "matrix.html";         // Bench1
inline constexpr char Matrix2File[] = "matrix-bench2.html";  // Bench2
inline constexpr char FeedFile[] = "regressions.atom";

// The whole site of the store, read through the store's queries.
std::vector<SiteFile> BuildSite(store::Database& database);

}  // namespace casewright::publish
