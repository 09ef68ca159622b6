/*
 * Text helpers with three jobs: trimming every character up to U+0020 from both ends, doubling
 * single quotes for a quoted SQL literal while dropping NUL, and turning a pipe-separated filter
 * list into a Qt file-dialog filter string.
 */
#include "app/core/TextRules.h"

#include <QStringList>

namespace lumo::app {

QString trimBlanks(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= 0x20) ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 0x20) --end;
    // For "\t ab \n", begin stops at 2 and end at 4, giving "ab"; an all-blank text leaves begin
    // equal to end and yields an empty string.
    return text.mid(begin, end - begin);
}

QString doubleQuotes(const QString& text) {
    QString result;
    result.reserve(text.size() + 8);
    for (const QChar c : text) {
        if (c.unicode() == 0) continue;
        result += c;
        // "O'Neil" becomes "O''Neil".
        if (c == QLatin1Char('\'')) result += c;
    }
    return result;
}

}  // namespace lumo::app

namespace lumo::app {

QString qtFileFilter(const QString& pipeFilter) {
    const QStringList parts = pipeFilter.split(QLatin1Char('|'));
    QStringList filters;
    // An odd trailing part, a description with no patterns after it, is skipped because the loop
    // needs both i and i + 1.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        QString description = parts[i];
        // "All (*.gif;*.jpg)" already names its patterns: drop them, Qt adds its own.
        const qsizetype open = description.indexOf(QLatin1Char('('));
        if (open > 0) description = description.left(open).trimmed();
        // "Images|*.gif;*.jpg" gives "Images (*.gif *.jpg)".
        filters << description + QStringLiteral(" (") + patterns + QStringLiteral(")");
    }
    return filters.join(QStringLiteral(";;"));
}

}  // namespace lumo::app
