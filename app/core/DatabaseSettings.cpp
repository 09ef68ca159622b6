/*
 * Reads the database settings from the settings store into a DatabaseSettings and formats them for
 * messages.
 */
#include "app/core/DatabaseSettings.h"

#include "app/core/CommonPF.h"
#include "app/core/DatabaseError.h"

namespace lumo::app {

QString DatabaseSettings::describe() const {
    QString text;
    // User "op", server "db1", port 5432 and database "lumo" give "op@db1:5432/lumo"; with no user
    // the "op@" part is left out.
    if (!user.isEmpty()) text += user + QLatin1Char('@');
    text += server + QLatin1Char(':') + QString::number(port) + QLatin1Char('/') + database;
    return text;
}

DatabaseSettings readDatabaseSettings() {
    SettingsSession session;
    const auto read = [](const char* ident) {
        return QString::fromStdString(ReadSetting(kDatabaseSettingsSection, ident, "")).trimmed();
    };
    // The Password value is checked untrimmed, so one holding only blanks is refused as well.
    if (!ReadSetting(kDatabaseSettingsSection, "Password", "").empty())
        throw DatabaseError(
            "A database password is set in the settings (SOFTWARE\\LUMO\\Database, Password). "
            "Remove it: the password is read from the PostgreSQL password file (~/.pgpass or "
            "$PGPASSFILE) only.");
    DatabaseSettings settings;
    settings.server = read(kDatabaseServerValue);
    const QString port = read(kDatabasePortValue);
    // An empty port keeps 5432; " 5433" trims to 5433, while "0", "70000" or "54a" throw.
    if (!port.isEmpty()) {
        bool ok = false;
        const int n = port.toInt(&ok);
        if (!ok || n < 1 || n > 65535)
            throw DatabaseError("The database port setting '" + port.toStdString() +
                                "' is not a port number (1 to 65535).");
        settings.port = n;
    }
    const QString name = read(kDatabaseNameValue);
    if (!name.isEmpty()) settings.database = name;
    settings.user = read(kDatabaseUserValue);
    return settings;
}

}  // namespace lumo::app
