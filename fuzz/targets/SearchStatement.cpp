// The SQL statements Kestrel's search box and incremental lookup make from typed text.
// Properties: every statement is exactly one read-only SQL statement that the person database
// accepts and runs; the typed text stays inside the string literals (the statement outside them
// is the same whatever was typed) and each literal holds the text itself.
#include <sqlite3.h>

#include <QString>

#include "app/core/SearchStatements.h"
#include "app/core/TextRules.h"
#include "fuzz/FuzzCheck.h"

using namespace lumo::app;

namespace {

// Opens one in-memory SQLite database on first call and reuses it on every later call, aborting if
// it cannot be opened or the schema file is empty or fails to run; the one inserted row has a
// quote in its name, so the statements run against data.
sqlite3* database() {
    static sqlite3* db = [] {
        sqlite3* opened = nullptr;
        if (sqlite3_open(":memory:", &opened) != SQLITE_OK) std::abort();
        const std::string schema =
            lumo::fuzz::readFile(LUMO_SOURCE_DIR "/app/resources/schema.sql");
        if (schema.empty() ||
            sqlite3_exec(opened, schema.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
            std::abort();
        sqlite3_exec(
            opened,
            "INSERT INTO USERS (UserID, Name, DOB) VALUES ('0100000001', 'O''Brien', '1970-01-01')",
            nullptr, nullptr, nullptr);
        return opened;
    }();
    return db;
}

// The statement with the contents of its '...' literals taken out, and those contents.
struct Split {
    std::string outside;
    std::vector<std::string> literals;
};

// Example: "a='O''B'" gives outside "a=''" and the single literal "O'B", because a doubled quote
// inside a literal is one quote and the next lone quote closes it.
Split split(const std::string& sql) {
    Split out;
    for (std::size_t i = 0; i < sql.size(); ++i) {
        if (sql[i] != '\'') {
            out.outside += sql[i];
            continue;
        }
        out.outside += "''";
        std::string literal;
        for (++i;; ++i) {
            // A quote that is never closed runs the scan off the end and fails here.
            FUZZ_CHECK(i < sql.size());  // every literal is closed
            if (sql[i] == '\'') {
                if (i + 1 < sql.size() && sql[i + 1] == '\'') {
                    literal += '\'';
                    ++i;
                    continue;
                }
                break;
            }
            literal += sql[i];
        }
        out.literals.push_back(std::move(literal));
    }
    return out;
}

// Passes only if the statement prepares, is read-only, runs to SQLITE_DONE, and matches the
// statement made from the neutral text once literal contents are removed; each literal must then
// equal expectedLiteral.
void checkStatement(const QString& statement, const QString& neutral,
                    const std::string& expectedLiteral) {
    const std::string sql = statement.toStdString();
    sqlite3_stmt* prepared = nullptr;
    const char* tail = nullptr;
    FUZZ_CHECK(sqlite3_prepare_v2(database(), sql.c_str(), static_cast<int>(sql.size() + 1),
                                  &prepared, &tail) == SQLITE_OK);
    FUZZ_CHECK(prepared != nullptr);
    FUZZ_CHECK(sqlite3_stmt_readonly(prepared));
    // Only blanks may follow the first statement, so typed text cannot add a second one.
    for (; tail && *tail; ++tail) FUZZ_CHECK(*tail == ' ' || *tail == '\n' || *tail == '\t');
    int step;
    while ((step = sqlite3_step(prepared)) == SQLITE_ROW) {
    }
    FUZZ_CHECK(step == SQLITE_DONE);
    sqlite3_finalize(prepared);

    const Split parts = split(sql);
    const Split neutralParts = split(neutral.toStdString());
    FUZZ_CHECK(parts.outside == neutralParts.outside);
    FUZZ_CHECK(sql.find('\0') == std::string::npos);
    for (const std::string& literal : parts.literals) FUZZ_CHECK(literal == expectedLiteral);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const int mode = data[0] % 4;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1),
                                           static_cast<qsizetype>(size - 1));
    const auto withoutNul = [](QString s) { return s.remove(QChar(0)); };

    // Empty text after trimming and NUL removal is compared with the statement for empty text,
    // whose literals are empty; otherwise every literal must be "%keyword%", e.g. "%ab%" for "ab".
    const QString keyword = withoutNul(trimBlanks(text));
    const QString search = searchStatement(text, mode);
    if (keyword.isEmpty())
        checkStatement(search, searchStatement(QString(), mode), "");
    else
        checkStatement(search, searchStatement(QStringLiteral("x"), mode),
                       ("%" + keyword + "%").toStdString());

    const QString lookup = lookupStatement(text, mode);
    // Lookup exists only in these two modes, where it matches the untrimmed text as a prefix (text
    // plus "%"); every other mode must give an empty statement.
    if (mode == SearchUserId || mode == SearchName)
        checkStatement(lookup, lookupStatement(QStringLiteral("x"), mode),
                       (withoutNul(text) + "%").toStdString());
    else
        FUZZ_CHECK(lookup.isEmpty());
    return 0;
}
