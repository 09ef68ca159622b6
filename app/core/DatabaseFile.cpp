/*
 * Turns SQL script files into a new SQLite database file. Every script is read and split into
 * statements before anything is made. All statements then run in order on a temporary file beside
 * the target. That file is renamed into place only when every one of them succeeded.
 */
#include "app/core/DatabaseFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include "app/core/DatabaseError.h"

namespace lumo::app {

QStringList splitSqlScript(const QString& script) {
    QStringList statements;
    QString current;
    QChar quote;
    for (qsizetype i = 0; i < script.size(); ++i) {
        const QChar c = script.at(i);
        // Inside quotes every character is kept, so a ";" or "--" there splits nothing; a doubled
        // quote closes and reopens the quote and stays whole.
        if (!quote.isNull()) {
            current += c;
            if (c == quote) quote = QChar();
            continue;
        }
        // A comment is skipped up to its newline and replaced by one newline, which keeps the next
        // line apart from the text before it.
        if (c == QLatin1Char('-') && i + 1 < script.size() &&
            script.at(i + 1) == QLatin1Char('-')) {
            while (i < script.size() && script.at(i) != QLatin1Char('\n')) ++i;
            current += QLatin1Char('\n');
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) quote = c;
        if (c == QLatin1Char(';')) {
            if (!current.trimmed().isEmpty()) statements << current.trimmed();
            current.clear();
            continue;
        }
        current += c;
    }
    if (!current.trimmed().isEmpty()) statements << current.trimmed();
    return statements;
}

void createDatabaseFile(const QString& path, const QStringList& scriptFiles) {
    if (QFileInfo::exists(path))
        throw DatabaseError(path.toStdString() + " exists already; it is kept as it is");
    QStringList statements;
    for (const QString& name : scriptFiles) {
        QFile file(name);
        if (!file.open(QIODevice::ReadOnly))
            throw DatabaseError("Cannot read " + name.toStdString() + ": " +
                                file.errorString().toStdString());
        statements << splitSqlScript(QString::fromUtf8(file.readAll()));
    }
    const QString temporary = path + QStringLiteral(".part");
    QFile::remove(temporary);
    // A connection name of its own per call keeps this apart from any other named connection.
    const QString connection = QStringLiteral("create-") + QUuid::createUuid().toString();
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(temporary);
        if (!db.open()) {
            error = db.lastError().text();
        } else {
            QSqlQuery query(db);
            for (const QString& statement : statements) {
                if (!query.exec(statement)) {
                    error = query.lastError().text() + QStringLiteral(" in: ") + statement;
                    break;
                }
            }
            // The query and the database handle are released before removeDatabase, which expects
            // no handle of the connection to be in use.
            query = QSqlQuery();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    // QFile::rename does not replace an existing file, so a file that appeared meanwhile is
    // reported as such instead of as a failed move.
    if (error.isEmpty() && QFileInfo::exists(path))
        error = path + QStringLiteral(" appeared while it was being made; it is kept");
    if (error.isEmpty() && !QFile::rename(temporary, path))
        error = QStringLiteral("Cannot move the new database to ") + path;
    if (!error.isEmpty()) {
        QFile::remove(temporary);
        throw DatabaseError(error.toStdString());
    }
}

}  // namespace lumo::app
