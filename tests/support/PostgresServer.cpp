/*
 * Runs a private PostgreSQL cluster in a directory of its own under /tmp, driving initdb, pg_ctl
 * and psql as child processes. The constructor starts the watchdog first, then creates, configures
 * and starts the cluster; Stop undoes this in reverse and also serves a constructor that fails
 * midway. SQL goes through Sql to Run, which forks, drops root where needed and turns a failed
 * exit into an Error carrying the end of the log. TestPostgresServer keeps one shared instance
 * behind a mutex and remembers a failed start.
 */
#include "support/PostgresServer.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/Error.h"
#include "support/TemporaryFiles.h"

extern char** environ;

namespace casewright::testing {

namespace {

constexpr const char* SuperUser = "casewright";
constexpr const char* PasswordGroup = "password_users";

// The directory of initdb and pg_ctl: $CASEWRIGHT_POSTGRES_BIN, else Debian's newest
// /usr/lib/postgresql/<version>/bin.
std::filesystem::path ServerPrograms() {
    const auto complete = [](const std::filesystem::path& bin) {
        return std::filesystem::exists(bin / "initdb") && std::filesystem::exists(bin / "pg_ctl") &&
               std::filesystem::exists(bin / "psql");
    };
    // A directory named by the variable is final: if it is incomplete the call fails instead of
    // falling back to the search below.
    if (const char* own = std::getenv("CASEWRIGHT_POSTGRES_BIN")) {
        if (complete(own)) return own;
        throw Error(std::string("CASEWRIGHT_POSTGRES_BIN=") + own + " holds no initdb, pg_ctl and psql.");
    }
    std::filesystem::path best;
    int bestVersion = -1;
    // With an error code, a missing directory yields an empty loop instead of an exception, and
    // the search ends in the install message below.
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", ignored)) {
        const std::string name = entry.path().filename().string();
        // Versions compare as numbers, so 15 beats 9, which text order would reverse. A name
        // without leading digits counts as 0.
        const int version = std::atoi(name.c_str());
        if (version > bestVersion && complete(entry.path() / "bin")) {
            bestVersion = version;
            best = entry.path() / "bin";
        }
    }
    if (best.empty())
        throw Error("The PostgreSQL server programs (initdb, pg_ctl, psql under /usr/lib/postgresql/<version>/bin) "
                    "are missing: install the package postgresql (bash scripts/install-deps).");
    return best;
}

// The user the server runs as: PostgreSQL refuses root, so root hands it to "nobody".
struct ServerUser {
    // Uid and Gid have a meaning only when Switch is true; otherwise the programs run as the
    // current user.
    bool Switch = false;
    uid_t Uid = 0;
    gid_t Gid = 0;
};

ServerUser UserForServer() {
    ServerUser user;
    if (::geteuid() != 0) return user;
    user.Switch = true;
    const passwd* nobody = ::getpwnam("nobody");
    user.Uid = nobody ? nobody->pw_uid : 65534;
    user.Gid = nobody ? nobody->pw_gid : 65534;
    return user;
}

// The environment without libpq's variables, so that a test's PGSERVICE or PGUSER does not
// reach the server's programs.
std::vector<std::string> CleanEnvironment() {
    std::vector<std::string> out;
    for (char** entry = environ; *entry; ++entry)
        if (std::string_view(*entry).substr(0, 2) != "PG") out.emplace_back(*entry);
    return out;
}

// The result points into the strings of `texts`, so that vector must outlive it and stay
// unchanged. The closing null is the end mark execve needs.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> out;
    for (std::string& text : texts) out.push_back(text.data());
    out.push_back(nullptr);
    return out;
}

std::string Tail(const std::filesystem::path& file) {
    std::string text = ReadBytes(file.string());
    // Long logs keep their last 2000 bytes, where the error usually stands.
    if (text.size() > 2000) text = "..." + text.substr(text.size() - 2000);
    return text;
}

void OwnForServer(const std::filesystem::path& path, const ServerUser& user) {
    if (user.Switch && ::chown(path.c_str(), user.Uid, user.Gid) != 0)
        throw Error("Cannot hand " + path.string() + " to the server's user");
}

// Quotes a name or text for SQL by doubling each quote inside it: o'b with a single quote becomes
// 'o''b'. Identifiers take the double quote, string values the single one.
std::string Literal(const std::string& text, char quote) {
    std::string out(1, quote);
    for (char c : text) {
        if (c == quote) out += quote;
        out += c;
    }
    return out + quote;
}

}  // namespace

PostgresServer::PostgresServer() : bin_(ServerPrograms()) {
    // A short path: the socket's path must stay under 108 bytes.
    std::string pattern = "/tmp/casewright-pg-XXXXXX";
    // mkdtemp writes the final name over the X's in place and gives access to the owner alone, so
    // as root the directory must be handed over before the server's user can enter it.
    if (!::mkdtemp(pattern.data())) throw Error("Cannot create a directory for the PostgreSQL server");
    directory_ = pattern;
    const ServerUser user = UserForServer();
    OwnForServer(directory_, user);
    try {
        // The watchdog comes before initdb, so that a test program dying during the setup still
        // leaves no directory behind.
        StartWatchdog();
        Run({(bin_ / "initdb").string(), "-D", (directory_ / "data").string(), "-U", SuperUser, "-A", "trust",
             "-E", "UTF8", "--locale=C", "--no-sync", "--no-instructions"});
        // Only the socket in this directory; the roles of one group give a password, the rest are trusted.
        {
            // Appended lines win over initdb's own settings, because PostgreSQL takes the last
            // value given for a parameter.
            std::ofstream conf(directory_ / "data" / "postgresql.conf", std::ios::app);
            conf << "listen_addresses = ''\n"
                 << "unix_socket_directories = '" << directory_.string() << "'\n"
                 << "port = " << ServerPort << "\n"
                 << "fsync = off\nsynchronous_commit = off\nfull_page_writes = off\n";
            // The first matching line decides, so the password group must stand before the line
            // that trusts everyone.
            std::ofstream hba(directory_ / "data" / "pg_hba.conf", std::ios::trunc);
            hba << "local all +" << PasswordGroup << " scram-sha-256\n"
                << "local all all trust\n";
        }
        OwnForServer(directory_ / "data" / "pg_hba.conf", user);
        // With -w, pg_ctl returns once the server accepts connections or 30 seconds have passed,
        // so the SQL below can connect at once.
        Run({(bin_ / "pg_ctl").string(), "-D", (directory_ / "data").string(), "-l",
             (directory_ / "server.log").string(), "-w", "-t", "30", "-s", "start"});
        // Set only after a successful start, since Stop asks pg_ctl to stop the server only when
        // this is true.
        running_ = true;
        Sql({"CREATE DATABASE casewright", std::string("CREATE ROLE ") + PasswordGroup + " NOLOGIN"});
    } catch (...) {
        // The destructor does not run for a constructor that throws, so the cleanup is called
        // here.
        Stop();
        throw;
    }
    location_ = LocationOf("casewright");
}

PostgresServer::~PostgresServer() { Stop(); }

void PostgresServer::Stop() noexcept {
    // The server must stop while its directory still exists, because pg_ctl finds the process
    // through the data directory. The pipe is closed last; by then the watchdog normally finds no
    // pid file and nothing to remove.
    if (running_) {
        try {
            Run({(bin_ / "pg_ctl").string(), "-D", (directory_ / "data").string(), "-w", "-t", "30", "-s", "-m",
                 "fast", "stop"});
        } catch (...) {
            // The watchdog ends what is left.
        }
        running_ = false;
    }
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
    if (watchdog_ >= 0) ::close(watchdog_);
    watchdog_ = -1;
}

std::string PostgresServer::LocationOf(const std::string& database, const std::string& user) const {
    // The URI has no host before the path; its host parameter is a directory, which libpq takes as
    // the place of a Unix socket.
    return "postgresql:///" + database + "?host=" + directory_.string() + "&port=" + std::to_string(ServerPort) +
           "&user=" + (user.empty() ? SuperUser : user);
}

std::string PostgresServer::NewDatabase(const std::string& owner) {
    std::string name;
    {
        // The lock covers the counter alone, so names stay distinct (store1, store2, ...) while
        // the slower CREATE DATABASE runs outside it.
        std::lock_guard lock(mutex_);
        name = "store" + std::to_string(++databases_);
    }
    Sql({"CREATE DATABASE " + name + (owner.empty() ? "" : " OWNER " + Literal(owner, '"'))});
    return LocationOf(name, owner);
}

void PostgresServer::CreatePasswordUser(const std::string& user, const std::string& password) {
    // Membership in the group is what makes the first pg_hba.conf line apply to this role and ask
    // for its password.
    Sql({"CREATE ROLE " + Literal(user, '"') + " LOGIN PASSWORD " + Literal(password, '\'') + " IN ROLE " +
         PasswordGroup});
}

void PostgresServer::TerminateBackend(std::int64_t backendPid) {
    // The second argument is a timeout in milliseconds: the function waits up to 10 seconds for
    // the process to end.
    Sql({"SELECT pg_terminate_backend(" + std::to_string(backendPid) + ", 10000)"});
}

void PostgresServer::Sql(const std::vector<std::string>& statements) const {
    // -X keeps a user's psqlrc out. ON_ERROR_STOP ends the run at the first failed statement with
    // a nonzero exit code, which Run reports.
    std::vector<std::string> command = {(bin_ / "psql").string(), "-X", "-q", "-v", "ON_ERROR_STOP=1", "-h",
                                        directory_.string(), "-p", std::to_string(ServerPort), "-U", SuperUser,
                                        "-d", "postgres"};
    // One -c for each statement keeps them out of a common transaction; CREATE DATABASE is refused
    // inside one.
    for (const std::string& statement : statements) {
        command.push_back("-c");
        command.push_back(statement);
    }
    Run(command);
}

void PostgresServer::Run(const std::vector<std::string>& command) const {
    // Everything for the child is made before fork: after it only async-signal-safe calls.
    std::vector<std::string> arguments = command;
    std::vector<std::string> environment = CleanEnvironment();
    std::vector<char*> argv = Pointers(arguments);
    std::vector<char*> envp = Pointers(environment);
    const ServerUser user = UserForServer();
    const std::filesystem::path log = directory_ / "command.log";
    // The log is opened before the switch of user, so the child inherits the descriptor and needs
    // no right to open the file. Close-on-exec does not carry over to the dup2 copies.
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (out < 0 || in < 0) throw Error("Cannot open " + log.string());
    const pid_t child = ::fork();
    if (child == 0) {
        // Groups and gid go first, because after setuid the process no longer has the right to
        // change them.
        if (user.Switch && (::setgroups(0, nullptr) != 0 || ::setgid(user.Gid) != 0 || ::setuid(user.Uid) != 0))
            ::_exit(126);
        // The current directory may be closed to the server's user, so the child moves to one it
        // can enter.
        if (::chdir(directory_.c_str()) != 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(out, 2) < 0)
            ::_exit(126);
        ::close_range(3, ~0U, 0);  // the server, a daemon, keeps none of this program's files
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(out);
    ::close(in);
    int status = 0;
    // A failed fork, a death by signal and a nonzero exit all end here. The message shows the raw
    // wait status, so exit code 1 appears as 256; codes 126 and 127 come from the child's setup
    // and from a failed execve.
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::string message = command[0] + " failed (status " + std::to_string(status) + "): " + Tail(log);
        if (std::filesystem::exists(directory_ / "server.log"))
            message += "\nserver log: " + Tail(directory_ / "server.log");
        throw Error(message);
    }
}

void PostgresServer::StartWatchdog() {
    // A shell, detached from this program (its own session, its parent gone), waits on a pipe
    // that only this program holds; when the pipe ends it stops the server at once (SIGQUIT to
    // the postmaster) and removes the directory.
    int fds[2];
    // Close-on-exec keeps the write end out of the programs Run starts; a copy held by the server
    // would keep the pipe open after this program's death.
    if (::pipe2(fds, O_CLOEXEC) != 0) throw Error("Cannot create the PostgreSQL server's watchdog pipe");
    // The word after the script becomes $0 and the directory $1. The first line of postmaster.pid
    // is the server's process id; the loop waits for that process to go before its files are
    // deleted.
    std::vector<std::string> arguments = {
        "/bin/sh", "-c",
        "read -r _; pid=$(head -n 1 \"$1/data/postmaster.pid\" 2>/dev/null); "
        "if [ -n \"$pid\" ]; then kill -QUIT \"$pid\"; while kill -0 \"$pid\" 2>/dev/null; do sleep 0.1; done; fi; "
        "rm -rf \"$1\"",
        "casewright-pg-watchdog", directory_.string()};
    std::vector<std::string> environment = {"PATH=/usr/bin:/bin"};
    std::vector<char*> argv = Pointers(arguments);
    std::vector<char*> envp = Pointers(environment);
    const int quiet = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    const pid_t child = ::fork();
    if (child == 0) {
        ::setsid();
        // The second fork lets the middle process exit at once, so the shell is orphaned and this
        // program has no long-lived child to reap.
        if (::fork() != 0) ::_exit(0);
        // Once the read end is standard input, close_range drops the rest, including the shell's
        // own copy of the write end, without which its read would never end.
        if (::dup2(fds[0], 0) < 0 || ::dup2(quiet, 1) < 0 || ::dup2(quiet, 2) < 0) ::_exit(126);
        ::close_range(3, ~0U, 0);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(fds[0]);
    ::close(quiet);
    int status = 0;
    if (child > 0) ::waitpid(child, &status, 0);
    // Nothing is written to this end; closing it, or the death of this program, is the signal.
    watchdog_ = fds[1];
}

namespace {

// Guards both the server and the failure text below.
std::mutex sharedMutex;
std::unique_ptr<PostgresServer> sharedServer;
std::string sharedFailure;

class StopSharedServer : public ::testing::Environment {
public:
    // Stops the server while gtest is still running its teardown, ahead of the destruction of
    // static objects.
    void TearDown() override {
        std::lock_guard lock(sharedMutex);
        sharedServer.reset();
    }
};

// gtest owns the environments it is given and deletes them at its end.
[[maybe_unused]] ::testing::Environment* const stopSharedServer =
    ::testing::AddGlobalTestEnvironment(std::make_unique<StopSharedServer>().release());

}  // namespace

PostgresServer& TestPostgresServer() {
    std::lock_guard lock(sharedMutex);
    // A kept failure text blocks a second attempt, so later tests fail quickly instead of each
    // waiting for another start.
    if (!sharedServer && sharedFailure.empty()) {
        try {
            sharedServer = std::make_unique<PostgresServer>();
        } catch (const Error& error) {
            sharedFailure = error.what();
        }
    }
    if (!sharedServer) throw Error("The tests' PostgreSQL server did not start: " + sharedFailure);
    return *sharedServer;
}

}  // namespace casewright::testing
