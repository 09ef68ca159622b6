// A private PostgreSQL server for one test program.
//
//     PostgresServer server;
//     if (!PostgresServer::findBinDir().isEmpty() && server.start(&error)) ... server.stop();
//
// initdb makes a cluster in a temporary folder; pg_ctl starts it listening on a Unix socket
// in that folder only (no TCP), owned by a superuser role "kestrel" whose password lies in a
// password file of the folder, to which $PGPASSFILE points while the server runs (so clients
// find the password the way Kestrel does). A program running as root runs the server as the
// unprivileged user "postgres" (initdb refuses root) and gives it the folder. stop() (also run
// by the destructor) stops the server and removes the folder; if the program is killed by a
// signal or aborts meanwhile, a signal handler shuts the server down at once, so no server
// outlives its test. shutDown() stops the server the way an administrator does (its sessions
// end with "terminating connection due to administrator command") and keeps the folder, so
// that startAgain() brings the same server back with its data, on the same socket.
#pragma once

#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <QVersionNumber>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

namespace postgres_test {

inline volatile sig_atomic_t g_postmaster = 0;

extern "C" inline void stopServerOnSignal(int signal) {
    if (g_postmaster > 0) ::kill(static_cast<pid_t>(g_postmaster), SIGQUIT);  // immediate
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

class PostgresServer {
public:
    static constexpr int kPort = 5432;  // only names the socket file; there is no TCP
    static constexpr const char* kRole = "kestrel";
    static constexpr const char* kPassword = "desk-secret";
    static constexpr const char* kDatabase = "lumo";

    // The folder holding initdb, pg_ctl and postgres: the PATH, else Debian's
    // /usr/lib/postgresql/VERSION/bin (newest first). Empty when they are not installed.
    static QString findBinDir() {
        const QString onPath = QStandardPaths::findExecutable(QStringLiteral("pg_ctl"));
        if (!onPath.isEmpty() && hasServer(QFileInfo(onPath).path()))
            return QFileInfo(onPath).path();
        QDir root(QStringLiteral("/usr/lib/postgresql"));
        QStringList versions = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        std::sort(versions.begin(), versions.end(), [](const QString& a, const QString& b) {
            return QVersionNumber::fromString(a) > QVersionNumber::fromString(b);
        });
        for (const QString& v : versions) {
            const QString bin = root.filePath(v + QStringLiteral("/bin"));
            if (hasServer(bin)) return bin;
        }
        return {};
    }

    ~PostgresServer() { stop(); }

    bool start(QString* error) {
        m_bin = findBinDir();
        if (m_bin.isEmpty()) return failed(error, QStringLiteral("no PostgreSQL server binaries"));
        m_dir = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/kestrel-pg-XXXXXX"));
        if (!m_dir->isValid()) return failed(error, QStringLiteral("no temporary folder"));
        if (::geteuid() == 0) {
            // initdb and postgres refuse to run as root: an unprivileged user runs them.
            const passwd* user = ::getpwnam("postgres");
            if (!user) user = ::getpwnam("nobody");
            if (!user)
                return failed(error, QStringLiteral("no unprivileged user to run the server"));
            m_runAs = QString::fromLocal8Bit(user->pw_name);
            if (::chown(QFile::encodeName(m_dir->path()).constData(), user->pw_uid, user->pw_gid) !=
                0)
                return failed(error, QStringLiteral("cannot give the folder to ") + m_runAs);
        }
        // The server's copy of the password (read by initdb as the server's user).
        const QString serverPassword = m_dir->filePath(QStringLiteral("initdb-password"));
        if (!writeFile(serverPassword, QString::fromLatin1(kPassword) + QLatin1Char('\n'), 0644))
            return failed(error, QStringLiteral("cannot write ") + serverPassword);
        // The clients' password file: libpq reads only a file that its owner alone can read.
        m_passFile = m_dir->filePath(QStringLiteral("client.pgpass"));
        if (!writeFile(m_passFile,
                       QStringLiteral("*:%1:*:%2:%3\n").arg(kPort).arg(kRole, kPassword), 0600))
            return failed(error, QStringLiteral("cannot write ") + m_passFile);
        QString out;
        if (!runServerTool(
                QStringLiteral("initdb"),
                {QStringLiteral("-D"), dataDir(), QStringLiteral("-U"), QString::fromLatin1(kRole),
                 QStringLiteral("--pwfile=") + serverPassword,
                 QStringLiteral("--auth=scram-sha-256"), QStringLiteral("-E"),
                 QStringLiteral("UTF8"), QStringLiteral("--no-locale"),
                 QStringLiteral("--no-sync")},
                &out))
            return failed(error, QStringLiteral("initdb failed: ") + out);
        if (!startAgain(error)) return false;
        ::setenv("PGPASSFILE", QFile::encodeName(m_passFile).constData(), 1);
        if (!psql(QStringLiteral("postgres"),
                  {QStringLiteral("-c"),
                   QStringLiteral("CREATE DATABASE %1").arg(QString::fromLatin1(kDatabase))},
                  &out))
            return failed(error, QStringLiteral("CREATE DATABASE failed: ") + out);
        return true;
    }

    void stop() {
        shutDown();
        m_dir.reset();
    }

    // Stops the server ("pg_ctl stop -m fast"), keeping its folder and data.
    bool shutDown(QString* error = nullptr) {
        if (!m_running) return true;
        QString out;
        const bool ok =
            runServerTool(QStringLiteral("pg_ctl"),
                          {QStringLiteral("-D"), dataDir(), QStringLiteral("-m"),
                           QStringLiteral("fast"), QStringLiteral("-w"), QStringLiteral("stop")},
                          &out);
        m_running = false;
        g_postmaster = 0;
        return ok || failed(error, QStringLiteral("pg_ctl stop failed: ") + out);
    }

    // Starts the server of the folder (again, after shutDown()).
    bool startAgain(QString* error = nullptr) {
        if (m_running) return true;
        const QString options =
            QStringLiteral("-c listen_addresses='' -k %1 -p %2 -c fsync=off -c max_connections=40")
                .arg(m_dir->path())
                .arg(kPort);
        QString out;
        if (!runServerTool(QStringLiteral("pg_ctl"),
                           {QStringLiteral("-D"), dataDir(), QStringLiteral("-l"), logFile(),
                            QStringLiteral("-o"), options, QStringLiteral("-w"),
                            QStringLiteral("-t"), QStringLiteral("60"), QStringLiteral("start")},
                           &out)) {
            QFile log(logFile());
            log.open(QIODevice::ReadOnly);
            return failed(error, QStringLiteral("pg_ctl start failed: ") + out +
                                     QString::fromLocal8Bit(log.readAll()));
        }
        m_running = true;
        watchPostmaster();
        return true;
    }

    QString socketDir() const { return m_dir->path(); }
    QString binDir() const { return m_bin; }
    QString passFile() const { return m_passFile; }

    // Runs psql (the server's own) on a database as the role; output and errors into out.
    bool psql(const QString& database, const QStringList& args, QString* out) const {
        return run(m_bin + QStringLiteral("/psql"),
                   QStringList{QStringLiteral("--no-psqlrc"), QStringLiteral("-v"),
                               QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-h"), socketDir(),
                               QStringLiteral("-p"), QString::number(kPort), QStringLiteral("-U"),
                               QString::fromLatin1(kRole), QStringLiteral("-d"), database} +
                       args,
                   out);
    }

    // Runs a program with the server's binaries first on the PATH (for scripts calling psql).
    bool runWithServerPath(const QString& program, const QStringList& args, QString* out) const {
        return run(program, args, out, m_bin);
    }

    // Runs scripts/pg-schema of the source tree on the database, as on a real server.
    bool runSchemaScript(const QString& sourceDir, QString* out) const {
        return runWithServerPath(
            sourceDir + QStringLiteral("/scripts/pg-schema"),
            {QStringLiteral("-h"), socketDir(), QStringLiteral("-p"), QString::number(kPort),
             QStringLiteral("-U"), QString::fromLatin1(kRole), QStringLiteral("-d"),
             QString::fromLatin1(kDatabase)},
            out);
    }

private:
    static bool hasServer(const QString& bin) {
        for (const char* tool : {"initdb", "pg_ctl", "postgres", "psql"})
            if (!QFileInfo(bin + QLatin1Char('/') + QLatin1String(tool)).isExecutable())
                return false;
        return true;
    }

    static bool failed(QString* error, const QString& message) {
        if (error) *error = message;
        return false;
    }

    static bool writeFile(const QString& path, const QString& text, mode_t mode) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
        file.write(text.toUtf8());
        file.close();
        return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
    }

    static bool run(const QString& program, const QStringList& args, QString* out,
                    const QString& pathFirst = QString()) {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        if (!pathFirst.isEmpty()) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("PATH"),
                       pathFirst + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
            process.setProcessEnvironment(env);
        }
        process.start(program, args);
        const bool finished = process.waitForFinished(120000);
        const bool ok =
            finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
        if (out) {
            *out = QString::fromLocal8Bit(process.readAll());
            if (!finished || process.exitStatus() != QProcess::NormalExit)
                *out += program + QStringLiteral(": ") + process.errorString();
        }
        return ok;
    }

    // initdb and pg_ctl, as the unprivileged user when this program runs as root.
    bool runServerTool(const QString& tool, const QStringList& args, QString* out) const {
        const QString program = m_bin + QLatin1Char('/') + tool;
        if (m_runAs.isEmpty()) return run(program, args, out);
        return run(QStringLiteral("runuser"),
                   QStringList{QStringLiteral("-u"), m_runAs, QStringLiteral("--"), program} + args,
                   out);
    }

    void watchPostmaster() {
        QFile pidFile(dataDir() + QStringLiteral("/postmaster.pid"));
        if (pidFile.open(QIODevice::ReadOnly)) {
            const long pid = QString::fromLatin1(pidFile.readLine()).trimmed().toLong();
            if (pid > 0) g_postmaster = static_cast<sig_atomic_t>(pid);
        }
        for (int s : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTERM, SIGINT, SIGHUP})
            ::signal(s, stopServerOnSignal);
    }

    QString dataDir() const { return m_dir->filePath(QStringLiteral("data")); }
    QString logFile() const { return m_dir->filePath(QStringLiteral("server.log")); }

    QString m_bin;
    QString m_runAs;
    QString m_passFile;
    std::unique_ptr<QTemporaryDir> m_dir;
    bool m_running = false;
};

// The body of main() for a test program on a private server with Kestrel's tables: reports the
// program skipped (exit status 77) when the server binaries are missing; otherwise starts a
// server, makes the tables with the source tree's scripts/pg-schema, runs `tests` on it and
// stops it. Returns the exit status (that of `tests`, or 1 when the server could not be made).
inline int runOnPrivateServer(const QString& sourceDir,
                              const std::function<int(PostgresServer&)>& tests) {
    if (PostgresServer::findBinDir().isEmpty()) {
        std::printf(
            "SKIPPED: the PostgreSQL server binaries (initdb, pg_ctl, postgres, psql) are not "
            "installed, so the tests cannot start their server; scripts/setup installs them "
            "(Debian package postgresql).\n");
        return 77;
    }
    PostgresServer server;
    QString error;
    if (!server.start(&error)) {
        std::fprintf(stderr, "Cannot start the private PostgreSQL server: %s\n", qPrintable(error));
        return 1;
    }
    if (!server.runSchemaScript(sourceDir, &error)) {
        std::fprintf(stderr, "scripts/pg-schema failed: %s\n", qPrintable(error));
        return 1;
    }
    const int result = tests(server);
    server.stop();
    return result;
}

}  // namespace postgres_test
