/*
 * Builds the SQL text of the main window's search and incremental lookup from typed text and a
 * mode. Both pass the text through likeText before placing it inside a quoted LIKE pattern. The
 * search trims it and matches anywhere in a field; the lookup keeps it as typed and matches only
 * at the start, and lookupColumn names the column each lookup mode selects.
 */
#include "app/core/SearchStatements.h"

#include "app/core/TextRules.h"

namespace lumo::app {

namespace {

// The typed text inside a LIKE pattern literal: quotes doubled, and on the server its LIKE
// escape character doubled so that it stands for itself.
QString likeText(const QString& text, SqlDialect dialect) {
    QString t = doubleQuotes(text);
    // Only the server dialect gets this, so "a\b" becomes "a\\b" there and stays "a\b" for the
    // file.
    if (dialect == SqlDialect::PostgreSQL) t.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return t;
}

}  // namespace

QString searchStatement(const QString& keyword, int mode, SqlDialect dialect) {
    const QString k = likeText(trimBlanks(keyword), dialect);
    // Tested after trimming and escaping; a blank keyword lists every user.
    if (k.isEmpty()) return QStringLiteral(" SELECT * FROM USERS ORDER BY USERID");
    const QString p = QStringLiteral("%") + k + QStringLiteral("%");
    switch (mode) {
        case SearchUserId:
            return QStringLiteral(" SELECT * FROM USERS WHERE (USERID LIKE '") + p +
                   QStringLiteral("' )") + QStringLiteral(" ORDER BY USERID ");
        case SearchName:
            return QStringLiteral(" SELECT * FROM USERS WHERE (NAME LIKE '") + p +
                   QStringLiteral("' )") + QStringLiteral(" ORDER BY USERID ");
        // Any mode other than 1 or 2, including an unknown one, searches all nine text fields with
        // the same pattern.
        default:
            return QStringLiteral(" SELECT * FROM USERS WHERE (USERID LIKE '") + p +
                   QStringLiteral("' OR NAME LIKE '") + p + QStringLiteral("' OR DOB LIKE '") + p +
                   QStringLiteral("' OR ") + QStringLiteral(" ADDRESS LIKE '") + p +
                   QStringLiteral("' OR TEL LIKE '") + p + QStringLiteral("' OR EMAIL LIKE '") + p +
                   QStringLiteral("' OR     ") + QStringLiteral(" REMARK1 LIKE '") + p +
                   QStringLiteral("' OR REMARK2 LIKE '") + p +
                   QStringLiteral("' OR REMARK3 LIKE '") + p + QStringLiteral("' )") +
                   QStringLiteral(" ORDER BY USERID ");
    }
}

QString lookupStatement(const QString& text, int mode, SqlDialect dialect) {
    const QString t = likeText(text, dialect);
    switch (mode) {
        case SearchUserId:
            // Only a trailing %: typing "O'N" in mode 2 gives Name LIKE 'O''N%', a prefix match,
            // and an empty box gives LIKE '%'.
            return QStringLiteral("SELECT ID, UserID FROM USERS WHERE UserID LIKE '") + t +
                   QStringLiteral("%") + QStringLiteral("' ");
        case SearchName:
            return QStringLiteral("SELECT ID, Name FROM USERS WHERE Name LIKE '") + t +
                   QStringLiteral("%") + QStringLiteral("' ");
        default:
            return QString();
    }
}

QString lookupColumn(int mode) {
    switch (mode) {
        case SearchUserId:
            return QStringLiteral("UserID");
        case SearchName:
            return QStringLiteral("Name");
        default:
            return QString();
    }
}

}  // namespace lumo::app
