/*
 * Checks how TemplateIndex keeps the host's matching buffer in step with the TEMPLATE rows that
 * UserStore::GetAllUser returns, and how it identifies a probe against that buffer. Each test
 * seeds rows, runs identifications through the fixture, and compares the buffer calls the host
 * records (Create, Add with a number and template, Remove, Identify, Free) and the progress
 * strings. A first identification loads every row. Later ones apply only what changed since the
 * previous load.
 */
#include <gtest/gtest.h>

#include "app/core/TemplateIndex.h"
#include "app/core/UserStore.h"
#include "tests/support/app/BufferedHost.h"
#include "tests/support/app/TestDatabase.h"

namespace lumo::app {
namespace {

// MatchFinger accepts the listed registration templates; the rest of the control is unused.
class MatchingHost final : public BufferedHost {
public:
    // Registration templates that MatchFinger reports as a match; cleared, it matches none.
    QStringList matching;
    // Setting it makes MatchFinger throw LumoHostError when it compares that template, standing
    // for a failing control.
    QString throwOn;

    void setVisible(bool) override {}
    void SetLanguageFile(const QString&) override {}
    void setIsAutoRegister(bool) override {}
    bool Register() override { return false; }
    QString RegisterTemplate() override { return {}; }
    int FingerIndex() override { return 0; }
    bool GetVerTemplate() override { return false; }
    QString VerifyTemplate() override { return {}; }
    // Every identification in these tests uses "probe", so any other verification template fails
    // here.
    bool MatchFinger(const QString& reg, const QString& ver) override {
        if (reg == throwOn) throw LumoHostError("MatchFinger failed");
        EXPECT_EQ(ver, "probe");
        return matching.contains(reg);
    }
};

class TemplateIndexTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Rows are inserted out of user order, yet the first load adds t1, t2, t3a, t3b: loading
        // follows USER_ID, not insertion order.
        m_db.exec({"INSERT INTO TEMPLATE (USER_ID, TPL_INDEX, TPL) VALUES (3, 1, 't3a')",
                   "INSERT INTO TEMPLATE (USER_ID, TPL_INDEX, TPL) VALUES (1, 2, 't1')",
                   "INSERT INTO TEMPLATE (USER_ID, TPL_INDEX, TPL) VALUES (2, 7, 't2')",
                   "INSERT INTO TEMPLATE (USER_ID, TPL_INDEX, TPL) VALUES (3, 4, 't3b')"});
        m_store.connect(m_db.path());
    }

    // One identification with the progress shown at every step; the calls it made of the
    // buffer and its progress are what the test then reads.
    TemplateIndex::Identification identify(
        std::chrono::milliseconds interval = std::chrono::milliseconds(0)) {
        // Both records are cleared first, so each expectation sees only this identification's
        // calls.
        m_host.bufferCalls.clear();
        m_progress.clear();
        return m_index.identify(
            "probe", m_store.GetAllUser(),
            [this](int n, int total) { m_progress << QString("%1/%2").arg(n).arg(total); },
            interval);
    }

    TestDatabase m_db;
    UserStore m_store{QStringLiteral("index-test")};
    MatchingHost m_host;
    // Declared after m_host, so it is destroyed first, while the host it frees its buffer on is
    // still alive.
    TemplateIndex m_index{m_host};
    QStringList m_progress;
};

TEST_F(TemplateIndexTest, FirstIdentificationLoadsEveryTemplateOnce) {
    m_host.matching = {"t3b"};
    const TemplateIndex::Identification r = identify();
    EXPECT_EQ(r.userId, "3");
    EXPECT_EQ(r.total, 4);
    EXPECT_EQ(m_host.bufferCalls, QStringList({"Create", "Add 1 t1", "Add 2 t2", "Add 3 t3a",
                                               "Add 4 t3b", "Identify probe"}));
    // One report per template added, 1/4 to 4/4, then one more for the identification itself.
    EXPECT_EQ(m_progress, QStringList({"1/4", "2/4", "3/4", "4/4", "4/4"}));

    // Nothing changed: nothing is loaded again, and no match is no person.
    m_host.matching.clear();
    // With nothing to load, the closing 4/4 is the only report, even with an hour-long interval.
    const TemplateIndex::Identification again = identify(std::chrono::hours(1));
    EXPECT_FALSE(again.userId);
    EXPECT_EQ(m_host.bufferCalls, QStringList({"Identify probe"}));
    EXPECT_EQ(m_progress, QStringList({"4/4"}));
}

TEST_F(TemplateIndexTest, LaterIdentificationsFollowEnrolledChangedAndDeletedRows) {
    identify();
    m_db.exec({"UPDATE TEMPLATE SET TPL='t2new' WHERE USER_ID=2",  // re-enrolled
               "DELETE FROM TEMPLATE WHERE USER_ID=1",             // person deleted
               "INSERT INTO TEMPLATE (USER_ID, TPL_INDEX, TPL) VALUES (4, 1, 't4')",
               // the same template moved to another person is that person's now
               "UPDATE TEMPLATE SET USER_ID=5 WHERE TPL='t3a'"});
    m_host.matching = {"t3a"};
    const TemplateIndex::Identification r = identify(std::chrono::hours(1));
    EXPECT_EQ(r.userId, "5");
    // Numbers are not reused. t1, t2 and t3a held 1 to 3 and are removed. t2new, t4 and t3a take 5
    // to 7, because a template whose owner changed is removed and added again.
    EXPECT_EQ(m_host.bufferCalls, QStringList({"Remove 1", "Remove 2", "Remove 3", "Add 5 t2new",
                                               "Add 6 t4", "Add 7 t3a", "Identify probe"}));
    // t3b keeps its place from the first load; the others follow in the order they were added.
    EXPECT_EQ(m_host.storedTemplates(), QStringList({"t3b", "t2new", "t4", "t3a"}));
    EXPECT_EQ(m_index.size(), 4);
}

TEST_F(TemplateIndexTest, DuplicateRowsAreHeldAsOftenAsTheyOccur) {
    m_db.exec({"INSERT INTO TEMPLATE (USER_ID, TPL_INDEX, TPL) VALUES (2, 8, 't2')"});
    identify();
    EXPECT_EQ(m_index.size(), 5);
    m_db.exec({"DELETE FROM TEMPLATE WHERE TPL_INDEX=8"});
    identify();
    // The rows carry only USER_ID and TPL, so the two t2 rows are one entry held twice. Dropping
    // one removes the copy added last, number 3, and keeps number 2.
    EXPECT_EQ(m_host.bufferCalls, QStringList({"Remove 3", "Identify probe"}));
    EXPECT_EQ(m_index.size(), 4);
}

TEST_F(TemplateIndexTest, RefusedTemplateIsNotOfferedAgainUntilItChanges) {
    m_host.refusedTemplate = "t2";
    m_host.matching = {"t2"};
    EXPECT_FALSE(identify().userId);
    // The host refuses t2, so only three templates are held and nobody is found, though t2 would
    // match.
    EXPECT_EQ(m_index.size(), 3);
    identify();
    // The refused row is not offered again while it stays the same.
    EXPECT_EQ(m_host.bufferCalls, QStringList({"Identify probe"}));
    m_db.exec({"UPDATE TEMPLATE SET TPL='t2b' WHERE USER_ID=2"});
    m_host.matching = {"t2b"};
    EXPECT_EQ(identify().userId, "2");
    // Its new text makes it a row to add. The refused attempt used up a number, so t1, t2, t3a and
    // t3b account for 1 to 4 and t2b gets 5.
    EXPECT_EQ(m_host.bufferCalls, QStringList({"Add 5 t2b", "Identify probe"}));
}

TEST_F(TemplateIndexTest, NoRowsNoIdentificationNoProgress) {
    m_db.exec({"DELETE FROM TEMPLATE"});
    const TemplateIndex::Identification r = identify();
    EXPECT_FALSE(r.userId);
    EXPECT_EQ(r.total, 0);
    // An empty table still creates the buffer, but Identify is never called and no progress is
    // reported.
    EXPECT_EQ(m_host.bufferCalls, QStringList({"Create"}));
    EXPECT_TRUE(m_progress.isEmpty());
}

TEST_F(TemplateIndexTest, ControlFailureEndsTheIdentificationAndKeepsWhatWasLoaded) {
    m_host.throwOn = "t1";
    // The throw comes from MatchFinger during identification, after all four templates were added.
    EXPECT_THROW(identify(), LumoHostError);
    m_host.throwOn.clear();
    m_host.matching = {"t1"};
    EXPECT_EQ(identify().userId, "1");
    // Everything added before the failure stays loaded, so the retry only identifies.
    EXPECT_EQ(m_host.bufferCalls, QStringList({"Identify probe"}));
}

TEST(TemplateIndex, FreesItsBufferAndOnlyOnceMade) {
    MatchingHost host;
    { TemplateIndex unused(host); }
    EXPECT_TRUE(host.bufferCalls.isEmpty());
    TestDatabase db;
    UserStore store(QStringLiteral("index-free"));
    store.connect(db.path());
    {
        TemplateIndex index(host);
        // A null progress callback is accepted; update alone creates the buffer, and the
        // destructor frees it once.
        index.update(store.GetAllUser(), nullptr);
    }
    EXPECT_EQ(host.bufferCalls, QStringList({"Create", "Free 1"}));
}

}  // namespace
}  // namespace lumo::app
