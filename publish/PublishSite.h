// casewright --publish DIR: the store's site written into a new folder beside DIR
// (DIR.new-XXXXXX) and put in DIR's place whole, so that a reader sees the old site or the new
// one, never a mix, and a publish that fails leaves the old site as it was. DIR must be missing,
// empty, or a site this program published (it holds SiteMarkFile): any other folder is refused
// rather than replaced. SiteMarkFile records each file's SHA-256: a page the new site holds
// unchanged is a hard link to the old site's file, so that a publish after one new run writes
// only the pages that changed.
#pragma once

#include <cstddef>
#include <string>

#include "store/StoreDatabase.h"

namespace casewright::publish {

inline constexpr char SiteMarkFile[] = ".casewright-site";

struct PublishReport {
    std::size_t Files = 0;
    std::size_t Written = 0;      // files whose content changed (the others are linked from the old site)
    std::size_t Bytes = 0;
    std::size_t LargestPage = 0;  // bytes
    std::string LargestName;
};

PublishReport PublishSite(store::Database& database, const std::string& directory);

}  // namespace casewright::publish
