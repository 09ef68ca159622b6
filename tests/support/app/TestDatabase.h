// A temporary person database made from the shipped schema, with the rows a test asks for.
#pragma once

#include <gtest/gtest.h>

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>

#include "app/core/DatabaseFile.h"

// One USERS row for addPersons; any field left null is written as SQL NULL.
struct Person {
    const char* userId;
    const char* name;
    const char* dob = nullptr;
    const char* address = nullptr;
    const char* remark3 = nullptr;
};

class TestDatabase {
public:
    // The file lives in m_dir, which QTemporaryDir removes by default when the object goes, so
    // each test gets its own database.
    TestDatabase() {
        lumo::app::createDatabaseFile(
            path(), {QStringLiteral(LUMO_SOURCE_DIR "/app/resources/schema.sql")});
    }

    QString path() const { return m_dir.filePath("LUMO.mdb"); }
    QString folder() const { return m_dir.path(); }

    // Runs statements on a connection of its own (as another program would).
    void exec(const QStringList& statements) {
        // A fresh UUID name keeps this connection apart from every other connection in Qt's
        // registry.
        const QString name = QUuid::createUuid().toString();
        {
            // The inner scope destroys db and q before removeDatabase, which Qt wants for a
            // connection that is no longer in use.
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
            db.setDatabaseName(path());
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            // Stops at the first failing statement and reports its text.
            for (const QString& s : statements) ASSERT_TRUE(q.exec(s)) << s.toStdString();
        }
        QSqlDatabase::removeDatabase(name);
    }

    void addPersons(std::initializer_list<Person> persons) {
        QStringList statements;
        for (const Person& p : persons) {
            auto lit = [](const char* v) {
                // Quotes as an SQL string and doubles single quotes, e.g. O'Brien becomes
                // 'O''Brien'; null becomes NULL.
                return v ? "'" + QString::fromUtf8(v).replace("'", "''") + "'"
                         : QStringLiteral("NULL");
            };
            statements << QStringLiteral(
                              "INSERT INTO USERS (UserID, Name, DOB, Address, Remark3) "
                              "VALUES (%1, %2, %3, %4, %5)")
                              .arg(lit(p.userId), lit(p.name), lit(p.dob), lit(p.address),
                                   lit(p.remark3));
        }
        // All the inserts run on one connection.
        exec(statements);
    }

    // Unlike exec it does not assert: -1 comes back when the open fails, the query fails or there
    // is no row; otherwise the first column of the first row.
    int count(const QString& sql) {
        const QString name = QUuid::createUuid().toString();
        int n = -1;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
            db.setDatabaseName(path());
            if (db.open()) {
                QSqlQuery q(db);
                if (q.exec(sql) && q.next()) n = q.value(0).toInt();
            }
        }
        QSqlDatabase::removeDatabase(name);
        return n;
    }

private:
    QTemporaryDir m_dir;
};
