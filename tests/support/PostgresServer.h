// A throwaway PostgreSQL server for the store's tests: a new cluster in a temporary directory,
// reached only through a Unix socket in that directory, run as the user "nobody" when the tests
// run as root, and stopped and removed at the end. A watchdog process removes it too when the
// test program dies without its destructors.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace casewright::testing {

class PostgresServer {
public:
    // Creates the cluster, starts it and creates the database "casewright". Errors:
    // casewright::Error saying what failed (the server programs missing: which package to install).
    PostgresServer();
    ~PostgresServer();
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    // The URI of the database "casewright", as the super-user.
    const std::string& Location() const { return location_; }
    // The URI of `database` on this server, as `user` (the super-user when empty).
    std::string LocationOf(const std::string& database, const std::string& user = {}) const;
    // A new empty database, its URI; each call gives another. With an owner (a role made by
    // CreatePasswordUser), the database is that role's and the URI logs in as it.
    std::string NewDatabase(const std::string& owner = {});

    // A login role that must give its password (SCRAM) where every other role is trusted.
    void CreatePasswordUser(const std::string& user, const std::string& password);
    // Ends the server process of one connection (pg_backend_pid() of it) from a connection of
    // its own, as an administrator does, and waits until it is gone.
    void TerminateBackend(std::int64_t backendPid);

    const std::filesystem::path& SocketDirectory() const { return directory_; }
    int Port() const { return ServerPort; }

private:
    static constexpr int ServerPort = 54329;
    // Runs one of the server's programs as the server's user; throws with its output on failure.
    void Run(const std::vector<std::string>& command) const;
    // Runs SQL statements, each on its own, through psql in the database "postgres".
    void Sql(const std::vector<std::string>& statements) const;
    void StartWatchdog();
    // Stops the server and removes its directory; the watchdog's pipe ends.
    void Stop() noexcept;

    std::filesystem::path bin_;
    std::filesystem::path directory_;
    std::string location_;
    int watchdog_ = -1;  // the write end of the watchdog's pipe; its end starts the removal
    bool running_ = false;
    std::mutex mutex_;
    int databases_ = 0;
};

// The test program's one server: started on the first call, stopped when the tests end (a gtest
// global environment, and the program's exit). A start that failed fails every later call with
// the same message.
PostgresServer& TestPostgresServer();

}  // namespace casewright::testing
