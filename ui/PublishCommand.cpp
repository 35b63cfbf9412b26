/*
 * Publishes the results store as a site and reports its size, turning a failure to open, publish
 * or write the message into exit code 1.
 */
#include "ui/PublishCommand.h"

#include <ostream>

#include "platform/Error.h"
#include "publish/PublishSite.h"
#include "store/StoreSchema.h"
#include "ui/CommandLine.h"
#include "ui/StoreCommand.h"

namespace casewright {

int RunPublishCommand(const CommandLine& line, std::ostream& out, std::ostream& err) {
    const std::string directory = line.Values.at(0);
    try {
        const std::unique_ptr<store::Database> database =
            store::OpenResultsStoreToRead(line.Option(StoreOption, DefaultStoreFile));
        const publish::PublishReport report = publish::PublishSite(*database, directory);
        // Rounds up to whole KiB: 2048 bytes give 2, 2049 give 3.
        out << "Published " << report.Files << " files (" << (report.Bytes + 1023) / 1024 << " KiB) from \""
            << database->Location() << "\" to " << directory << "\n";
    } catch (const std::exception& error) {
        err << "casewright: " << ErrorMessage(error) << "\n";
        return 1;
    }
    std::string unwritten;
    // Buffered output can fail as late as the flush, so success is returned only after it.
    if (!FlushStandardOutput(unwritten)) {
        err << unwritten << "\n";
        return 1;
    }
    return 0;
}

}  // namespace casewright
