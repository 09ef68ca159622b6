// The card dialogs' rules without widgets: the texts of the card results and the user id typed
// for a card.
#include <gtest/gtest.h>

#include "app/card/CardMessages.h"
#include "app/card/UserIdText.h"
#include "app/core/LanguageTable.h"

namespace lumo::app {
namespace {

// Each row pairs a result code with the card-write text from GetErrorMsg and the card-read text
// from readResultText. Codes that a function has no text for, such as -1, 0 and 5 for both and 4
// for reading, give an empty string rather than an error.
TEST(CardMessagesTest, ResultCodesToTexts) {
    languageTable().resetToDefaults();
    struct Case {
        int result;
        const char* write;
        const char* read;
    } cases[] = {
        {-1, "", ""},
        {0, "", ""},
        {1, "Write template into mifare card error!",
         "Invalid FPCardKey or no card on the mifare reader !"},
        {2, "Unable to connect to write card module!",
         "Fail to read fingerprint template from card !"},
        {3, "Unable to read mifare card!", "Invalid fingerprint template data !"},
        {4, "Change mifare card FPCardKey fail!", ""},
        {5, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        EXPECT_EQ(GetErrorMsg(c.result), QString::fromLatin1(c.write));
        EXPECT_EQ(readResultText(c.result), QString::fromLatin1(c.read));
    }
    // Read at the moment of use.
    languageTable().setText(62, QStringLiteral("Kein Kartenmodul!"));
    // Replacing entry 62 of the shared table changes the result of GetErrorMsg(2) at once, so the
    // text is taken from the table on each call. The reset afterwards keeps the changed text out
    // of later tests.
    EXPECT_EQ(GetErrorMsg(2), "Kein Kartenmodul!");
    languageTable().resetToDefaults();
}

// The full int range is accepted. The lowest value is written as -2147483647 - 1 because the
// literal 2147483648 does not fit an int, so negating it would give a wider type.
TEST(UserIdTextTest, DecimalIntegersOnly) {
    struct Good {
        const char* text;
        int value;
    } good[] = {{"1", 1},
                {"  42 ", 42},
                {"007", 7},
                {"999999999", 999999999},
                {"-5", -5},
                {"+8", 8},
                {"2147483647", 2147483647},
                {"-2147483648", -2147483647 - 1}};
    // Surrounding blanks, leading zeros and a single leading sign are accepted: "  42 " gives 42,
    // "007" gives 7 and "+8" gives 8.
    for (const Good& g : good) {
        SCOPED_TRACE(g.text);
        EXPECT_EQ(parseCardUserId(QString::fromLatin1(g.text)), g.value);
    }
    // Empty or blank text, a lone sign, letters, a decimal point, hex forms, an inner blank, a
    // doubled sign and values beyond int all throw UserIdError instead of returning a value.
    for (const char* bad : {"", "   ", "-", "+", "12a", "1.5", "0x1F", "$1F", "1 2", "2147483648",
                            "--1", "99999999999999999999"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(parseCardUserId(QString::fromLatin1(bad)), UserIdError);
    }
}

}  // namespace
}  // namespace lumo::app
