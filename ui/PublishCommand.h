// casewright --publish DIR [--store FILE|URI]: the results store as a static site in DIR
// (publish/); no window opens.
#pragma once

#include <iosfwd>

namespace casewright {

struct CommandLine;

// Opens the store to read it, writes its site, prints where and how much. Exit code 0; 1 when
// the store cannot be opened or the site cannot be written (the old site stays).
int RunPublishCommand(const CommandLine& line, std::ostream& out, std::ostream& err);

}  // namespace casewright
