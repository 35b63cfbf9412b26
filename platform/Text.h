// Plain text helpers shared by the readers, the tables, the store and the XML writer: a text
// split at a separator, a text cut to a length at a whole UTF-8 character with a mark that says
// so, and the length of a UTF-8 sequence.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace casewright {

// Every part of `text` between separators, empty ones too: "a,,b" gives "a", "", "b", and ""
// gives one empty part.
std::vector<std::string> SplitText(std::string_view text, char separator);

// `text` when it holds at most `limit` bytes; else its first `limit` bytes, backed up to the
// start of the UTF-8 character they cut into (past any continuation bytes), followed by
// `mark`: "Ab\xC3\xA9" cut to 3 with "[...]" gives "Ab[...]". A byte that is no continuation
// byte counts as a character of its own.
std::string CutText(std::string_view text, std::size_t limit, std::string_view mark);

// The length of the valid UTF-8 sequence at `at` (< text.size()), or 0 where none starts: no
// overlong forms, no surrogates, nothing above U+10FFFF (what a PostgreSQL server accepts as
// UTF8 and an XML reader as characters).
std::size_t Utf8SequenceAt(std::string_view text, std::size_t at);

}  // namespace casewright
