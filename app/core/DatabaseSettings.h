// DatabaseSettings: where Kestrel keeps its persons and templates.
//
//     const DatabaseSettings where = readDatabaseSettings();   // the settings store
//     store.connect(where, programFolder());
//
// By default (no "Server" value) the database is the file "LUMO.mdb" in the program folder.
// With a "Server" value, it is a PostgreSQL database that several desks share. The values are
// strings under HKEY_LOCAL_MACHINE\SOFTWARE\LUMO\Database, beside Kestrel's other settings:
//
//   Server    host name or address of the server, or the folder of its Unix socket
//             ("/run/postgresql"); empty or missing: the local file
//   Port      TCP port (default 5432)
//   Database  database name (default "lumo")
//   User      role name (default: the operating-system user, as for psql)
//
// The password is never a setting: the PostgreSQL client library reads it from the user's
// password file (~/.pgpass, or the file named by $PGPASSFILE, mode 0600). A "Password" value
// under the key is refused, so that nobody keeps a password there in the belief that it is used.
// Errors: readDatabaseSettings throws DatabaseError for a port that is not a number from 1 to
// 65535 or for a "Password" value; registry errors propagate as the settings store's do.
#pragma once

#include <QString>

namespace lumo::app {

inline constexpr const char* kDatabaseSettingsSection = "LUMO\\Database";
inline constexpr const char* kDatabaseServerValue = "Server";
inline constexpr const char* kDatabasePortValue = "Port";
inline constexpr const char* kDatabaseNameValue = "Database";
inline constexpr const char* kDatabaseUserValue = "User";
inline constexpr int kDefaultDatabasePort = 5432;
inline constexpr const char* kDefaultDatabaseName = "lumo";

struct DatabaseSettings {
    QString server;  // empty: the local file
    int port = kDefaultDatabasePort;
    QString database = QString::fromLatin1(kDefaultDatabaseName);
    QString user;  // empty: the client library's default (the operating-system user)

    bool onServer() const { return !server.isEmpty(); }
    // "user@server:port/database" for messages.
    QString describe() const;
};

// Reads the values above through the settings store (opens and closes the settings key).
DatabaseSettings readDatabaseSettings();

}  // namespace lumo::app
