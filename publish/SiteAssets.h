// The site's own style sheet and script, written beside its pages: nothing is fetched from
// elsewhere. The script sorts any table by any column (its headers are buttons), filters the
// tables by machine, workload and name, and the regressions by direction; the pages read
// without it.
#pragma once

namespace casewright::publish {

extern const char SiteCss[];
extern const char SiteJs[];
inline constexpr char SiteCssFile[] = "site.css";
inline constexpr char SiteJsFile[] = "site.js";

}  // namespace casewright::publish
