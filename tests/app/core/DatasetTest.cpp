/*
 * Tests the in-memory dataset over a test database that SetUp seeds with Alice, Bruno and Chen
 * before opening qryUser. It covers browsing and exact locate, the insert, edit, post and cancel
 * cycle through the Browse, Insert, Edit and Inactive states, and the DatabaseError thrown in a
 * wrong state or on a refused write. UserGridModel is checked to follow the dataset through insert
 * and search. DateMask is checked for its three field orders, input masks, text output, parsing
 * and the stored date form.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "app/core/DatabaseError.h"
#include "app/core/Dataset.h"
#include "app/core/DateMask.h"
#include "app/core/UserGridModel.h"
#include "app/core/UserStore.h"
#include "tests/support/app/TestDatabase.h"

using namespace lumo::app;
using State = Dataset::State;

namespace {

class DatasetTest : public ::testing::Test {
protected:
    // Only Alice has a birth date, which the grid test shows in column 2.
    void SetUp() override {
        m_db.addPersons({{"1001", "Alice", "1984-03-12"}, {"1002", "Bruno"}, {"1003", "Chen"}});
        m_store.connect(m_db.path());
        users().open();
    }
    // Every test works on the store's own user set, so store searches and dataset calls act on the
    // same rows.
    Dataset& users() { return m_store.qryUser(); }
    TestDatabase m_db;
    UserStore m_store;
};

// Row positions are zero-based in the seeded order. A failed locate, whether for wrong letter
// case, a partial value or an unknown field, leaves the current row where it was.
TEST_F(DatasetTest, BrowseMovesAndLocatesExactly) {
    EXPECT_EQ(users().state(), State::Browse);
    EXPECT_EQ(users().recordCount(), 3);
    EXPECT_EQ(users().text("userid"), "1001");  // field names ignore letter case
    EXPECT_TRUE(users().locate("Name", "Chen"));
    EXPECT_EQ(users().currentRow(), 2);
    EXPECT_FALSE(users().locate("Name", "chen"));  // exact comparison
    EXPECT_FALSE(users().locate("Name", "Che"));
    EXPECT_FALSE(users().locate("Nothing", "x"));
    EXPECT_EQ(users().currentRow(), 2);
    users().first();
    int seen = 0;
    while (!users().eof()) {
        ++seen;
        users().next();
    }
    EXPECT_EQ(seen, 3);
}

// The spy counts rowsReset signals across insert, cancel and post.
TEST_F(DatasetTest, InsertPostAssignsTheKeyAndCancelDropsTheRow) {
    QSignalSpy resets(&users(), &Dataset::rowsReset);
    // After cancel, the row that was current before the insert, Bruno at row 1, is current again.
    users().setCurrentRow(1);
    users().insert();
    EXPECT_EQ(users().state(), State::Insert);
    EXPECT_EQ(users().recordCount(), 4);
    EXPECT_EQ(users().currentRow(), 1);  // placed before the current row
    EXPECT_TRUE(users().text("UserID").isEmpty());
    users().cancel();
    EXPECT_EQ(users().state(), State::Browse);
    EXPECT_EQ(users().recordCount(), 3);
    EXPECT_EQ(users().text("UserID"), "1002");

    users().insert();
    // The quotes and SQL text are stored as literal text in a single row. The check query doubles
    // each quote to match it, and the USERS table is still there to be counted.
    users().setValue("UserID", "O'Neil'); DROP TABLE USERS; --");
    users().setValue("Name", "Dana");
    users().post();
    EXPECT_EQ(users().state(), State::Browse);
    EXPECT_GT(users().value("ID").toInt(), 3);
    // Posting an insert gives the new row an ID above the three seeded ones.
    EXPECT_EQ(
        m_db.count("SELECT COUNT(*) FROM USERS WHERE UserID='O''Neil''); DROP TABLE USERS; --'"),
        1);
    // At least three resets must be seen; the exact number is left open.
    EXPECT_GE(resets.count(), 3);
}

// cancel restores the value from before edit, and only post writes the change to the database.
TEST_F(DatasetTest, EditPostAndCancel) {
    users().edit();
    users().setValue("Name", "Alicia");
    users().cancel();
    EXPECT_EQ(users().text("Name"), "Alice");
    users().edit();
    users().setValue("Name", "Alicia");
    users().post();
    EXPECT_EQ(m_db.count("SELECT COUNT(*) FROM USERS WHERE Name='Alicia'"), 1);
}

// A refused post throws but keeps the Insert state and the values typed so far, so adding the
// missing UserID and posting again succeeds.
TEST_F(DatasetTest, FailedPostStaysInEditing) {
    users().insert();
    users().setValue("Name", "nobody");  // UserID stays NULL: the file refuses it
    EXPECT_THROW(users().post(), DatabaseError);
    EXPECT_EQ(users().state(), State::Insert);
    users().setValue("UserID", "1009");
    users().post();
    EXPECT_EQ(users().state(), State::Browse);
}

// Alice's row is deleted behind the dataset's back. Posting the edit then fails with DatabaseError
// and the set stays in Edit.
TEST_F(DatasetTest, EditOfARowDeletedMeanwhileIsReported) {
    m_db.exec({"DELETE FROM USERS WHERE UserID='1001'"});
    users().edit();
    users().setValue("Name", "x");
    EXPECT_THROW(users().post(), DatabaseError);
    EXPECT_EQ(users().state(), State::Edit);
}

// setValue and post outside editing, a second insert, deleteCurrent during an insert and edit on a
// closed set all throw.
TEST_F(DatasetTest, WrongStatesAreErrors) {
    EXPECT_THROW(users().setValue("Name", "x"), DatabaseError);
    EXPECT_THROW(users().post(), DatabaseError);
    users().insert();
    EXPECT_THROW(users().insert(), DatabaseError);
    EXPECT_THROW(users().deleteCurrent(), DatabaseError);
    users().cancel();
    users().close();
    EXPECT_EQ(users().state(), State::Inactive);
    EXPECT_THROW(users().edit(), DatabaseError);
    // A statement naming a table that does not exist makes open throw and leaves the set closed.
    users().setStatement("SELECT * FROM nowhere");
    EXPECT_THROW(users().open(), DatabaseError);
    EXPECT_FALSE(users().isOpen());
}

TEST_F(DatasetTest, GridModelFollowsTheSetAndFindsByPrefix) {
    UserGridModel model(users());
    model.setDateMask(DateMask(DateMask::Order::DayMonthYear));
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.columnCount(), 9);
    // Column 2 shows the stored date 1984-03-12 through the day-month-year mask.
    EXPECT_EQ(model.cellText(0, 2), "12/03/1984");
    EXPECT_EQ(model.headerData(0, Qt::Vertical, Qt::DisplayRole).toString(), "▶");
    // findPrefix compares the start of a column's text without regard to letter case: "CH" finds
    // Chen at row 2, "100" finds 1001 at row 0, and no match gives -1.
    EXPECT_EQ(model.findPrefix(1, "b"), 1);
    EXPECT_EQ(model.findPrefix(1, "CH"), 2);
    EXPECT_EQ(model.findPrefix(1, "z"), -1);
    EXPECT_EQ(model.findPrefix(0, "100"), 0);
    // The model follows the dataset: an insert adds a row, and the current row's vertical header
    // changes from the browse marker to the insert marker.
    users().insert();
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_EQ(model.headerData(0, Qt::Vertical, Qt::DisplayRole).toString(), "✱");
    users().cancel();
    // After the store's search keeps only Chen, the model shows one row.
    m_store.search("Chen", 2);
    EXPECT_EQ(model.rowCount(), 1);
}

// orderOfFormat reads the field order from a date format string with day, month and year in any of
// three orders.
TEST(DateMaskTest, OrdersMasksAndParsing) {
    EXPECT_EQ(DateMask::orderOfFormat("M/d/yy"), DateMask::Order::MonthDayYear);
    EXPECT_EQ(DateMask::orderOfFormat("dd.MM.yyyy"), DateMask::Order::DayMonthYear);
    EXPECT_EQ(DateMask::orderOfFormat("yyyy/M/d"), DateMask::Order::YearMonthDay);
    const DateMask mdy(DateMask::Order::MonthDayYear);
    const DateMask dmy(DateMask::Order::DayMonthYear);
    const DateMask ymd(DateMask::Order::YearMonthDay);
    // In Qt input masks 9 is an optional digit and 0 a required one, so day and month may be short
    // but the year needs four digits; "; " makes blank the placeholder.
    EXPECT_EQ(mdy.inputMask(), "99/99/0000; ");
    EXPECT_EQ(ymd.inputMask(), "0000/99/99; ");
    const QDate d(1984, 3, 12);
    EXPECT_EQ(mdy.toText(d), "03/12/1984");
    EXPECT_EQ(dmy.toText(d), "12/03/1984");
    EXPECT_EQ(ymd.toText(d), "1984/03/12");
    EXPECT_EQ(dmy.parse("12/03/1984").date, d);
    EXPECT_EQ(mdy.parse("3/12/1984").date, d);
    EXPECT_EQ(ymd.parse("1984/03/12").date, d);
    // A date with only separators or no text at all counts as empty, not invalid.
    EXPECT_TRUE(mdy.parse("//").empty);
    EXPECT_TRUE(mdy.parse("").empty);
    // An impossible day, a missing year, month 13 and a two-digit year are not empty but give an
    // invalid date.
    for (const char* bad : {"02/30/2000", "1/2/", "13/01/2000", "1/1/84"}) {
        SCOPED_TRACE(bad);
        const auto p = mdy.parse(bad);
        EXPECT_FALSE(p.empty);
        EXPECT_FALSE(p.date.isValid());
    }
    // Storage always uses year-month-day with dashes, whatever the mask. A null QVariant reads as
    // an invalid date.
    EXPECT_EQ(DateMask::storedText(d), "1984-03-12");
    EXPECT_EQ(DateMask::fromStored(QVariant("1984-03-12")), d);
    EXPECT_FALSE(DateMask::fromStored(QVariant()).isValid());
}

}  // namespace
