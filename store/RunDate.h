// A run's date as the store keeps it: ISO 8601, so that dates order as text and every "latest"
// is the latest by date.
#pragma once

#include <string>

namespace casewright::store {

// The date of a result file's header or a JSON context as ISO 8601: "2026-10-15T07:42:10",
// with the UTC offset when the text gives one ("2026-10-15T07:42:10+02:00"). A result file's
// header holds the date and time as the C library writes them in the user's formats: month/day/
// year ("10/15/26", "10/15/2026"; day/month/year when the first number cannot be a month),
// day.month.year ("15.10.2026"), year-month-day; a two-digit year is 1969..2068 as POSIX reads
// it; the time "07:42:10", optionally with AM or PM. A text of no such form is kept as it is.
std::string NormalisedRunDate(const std::string& date);

}  // namespace casewright::store
