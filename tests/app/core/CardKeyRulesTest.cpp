// The card key rules: the stored "FPCardKey" text as six digit values, and the keys a card
// write loads.
#include <gtest/gtest.h>

#include "app/core/CardKeyRules.h"
#include "tests/support/registry/TempRegistry.h"

using lumo::test::TempRegistry;

namespace lumo::app {
namespace {

// ExtractCardKey turns stored text of one to six decimal digits into six digit values in reading
// order, padding missing places with zeros at the end. So "12" and "120000" give the same key.
TEST(CardKeyRulesTest, StoredTextToDigits) {
    struct Case {
        const char* stored;
        CardKeyDigits digits;
    } cases[] = {
        {"0", {0, 0, 0, 0, 0, 0}},
        {"000000", {0, 0, 0, 0, 0, 0}},
        {"7", {7, 0, 0, 0, 0, 0}},
        {"12", {1, 2, 0, 0, 0, 0}},  // zeros go after the digits, not before
        {"120000", {1, 2, 0, 0, 0, 0}},
        {"12345", {1, 2, 3, 4, 5, 0}},
        {"987654", {9, 8, 7, 6, 5, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(ExtractCardKey(QString::fromLatin1(c.stored)), c.digits);
    }
}

TEST(CardKeyRulesTest, TextsThatAreNoKeyAreRefused) {
    // fromUtf8 is needed because the last entry uses non-Latin digit characters. Like signs,
    // blanks, a decimal point and a seventh digit, these are refused.
    for (const char* stored : {"", "-1", "+12", "12a", " 12", "12 ", "1.5", "1234567", "١٢"}) {
        SCOPED_TRACE(stored);
        EXPECT_THROW(ExtractCardKey(QString::fromUtf8(stored)), CardKeyError);
        EXPECT_FALSE(cardKeyEditValue(QString::fromUtf8(stored)).has_value());
    }
    // The error's what() text contains the refused text in double quotes.
    try {
        ExtractCardKey(QStringLiteral("12a"));
    } catch (const CardKeyError& e) {
        EXPECT_NE(std::string(e.what()).find("\"12a\""), std::string::npos) << e.what();
    }
}

// A key counts as zero when all six digits are zero, whether it was stored as "0" or as "000000".
TEST(CardKeyRulesTest, ZeroKeyAndStoredNumbers) {
    EXPECT_TRUE(isZeroCardKey(ExtractCardKey(QStringLiteral("0"))));
    EXPECT_TRUE(isZeroCardKey(ExtractCardKey(QStringLiteral("000000"))));
    EXPECT_FALSE(isZeroCardKey(ExtractCardKey(QStringLiteral("000001"))));
    // Only zero is padded to six places when stored; 7 stays "7", which ExtractCardKey later pads
    // at the end.
    EXPECT_EQ(storedCardKeyText(0), "000000");
    EXPECT_EQ(storedCardKeyText(7), "7");
    EXPECT_EQ(storedCardKeyText(123456), "123456");
    // cardKeyEditValue reads the text as a plain number, so leading zeros vanish and "0012" gives
    // 12.
    EXPECT_EQ(cardKeyEditValue(QStringLiteral("000000")), 0);
    EXPECT_EQ(cardKeyEditValue(QStringLiteral("0012")), 12);
}

// The write plan depends on whether the card is new and whether the stored key is zero.
TEST(CardKeyRulesTest, WritePlanByNewCardAndZeroKey) {
    const CardKeyDigits zero{};
    const CardKeyDigits stored{1, 2, 3, 0, 0, 0};
    struct Case {
        const char* name;
        bool newCard;
        CardKeyDigits key;
        CardKeyDigits open;
        bool change;
    } cases[] = {
        {"new card, zero key: factory key, no change", true, zero, zero, false},
        {"new card, stored key: factory key, then the stored key", true, stored, zero, true},
        {"card in use, zero key", false, zero, zero, false},
        {"card in use, stored key", false, stored, stored, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new card is always opened with the zero factory key and is changed to the stored key
        // only when that key is nonzero. A card in use is opened with the stored key and never
        // changed.
        const CardKeyPlan plan = planCardWrite(c.newCard, c.key);
        EXPECT_EQ(plan.openKey, c.open);
        EXPECT_EQ(plan.changePwd, c.change);
        // newKey is present exactly when changePwd is set, and then it equals the stored key.
        EXPECT_EQ(plan.newKey.has_value(), c.change);
        if (plan.newKey) {
            EXPECT_EQ(*plan.newKey, c.key);
        }
    }
}

TEST(CardKeyRulesTest, SettingDefaultsToZeroAndRoundTrips) {
    // The temporary registry starts without an FPCardKey value, so ReadCardKeySetting falls back
    // to "0". Writes land in the FPCardKey value under LUMO, and a value set there directly is
    // read back unchanged.
    TempRegistry registry;
    EXPECT_EQ(ReadCardKeySetting(), "0");
    WriteCardKeySetting(QStringLiteral("000000"));
    EXPECT_EQ(TempRegistry::lumoValue("FPCardKey"), "000000");
    TempRegistry::setLumoValue("FPCardKey", "4711");
    EXPECT_EQ(ReadCardKeySetting(), "4711");
}

}  // namespace
}  // namespace lumo::app
