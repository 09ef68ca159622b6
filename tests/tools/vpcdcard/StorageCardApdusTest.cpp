/*
 * Drives StorageCardApdus, which answers raw command bytes against a SimulatedCard, through tables
 * of hex commands, each with the reply it must get. fromHex and toHex let the tables be written as
 * spaced hex text, and run feeds the steps in order, so each step sees the authentication and key
 * state the steps before it left. The tests cover a fresh card, rewriting a sector trailer, a
 * power cycle, a reader limited to the older authenticate form, and a card that loses one block.
 * takeWritten is checked after the tables to see whether a write reached the card.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/vpcdcard/StorageCardApdus.h"

namespace {

using lumo::engine::SimulatedCard;
using lumo::vpcdcard::StorageCardApdus;
using Bytes = std::vector<std::uint8_t>;

// Spaces are dropped and the digits are read in pairs as base 16, so "5A31C007 9000" becomes six
// bytes. An odd trailing digit is ignored, and a non-hex character makes stoul throw.
Bytes fromHex(const std::string& text) {
    Bytes bytes;
    std::string digits;
    for (char c : text) {
        if (c != ' ') digits += c;
    }
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

// Writes two uppercase digits per byte with no spaces, so replies compare as one canonical string
// and a mismatch prints readable hex.
std::string toHex(const Bytes& bytes) {
    std::string text;
    char pair[3];
    for (std::uint8_t b : bytes) {
        std::snprintf(pair, sizeof pair, "%02X", b);
        text += pair;
    }
    return text;
}

// One command after another on a factory-fresh card (key A and key B FF x 6, transport
// access bits), each with the response it must get.
struct Step {
    const char* command;
    const char* response;
};

void run(StorageCardApdus& reader, const std::vector<Step>& steps) {
    for (const Step& step : steps) {
        SCOPED_TRACE(step.command);
        // The expected reply goes through fromHex and back, so its spaces and letter case do not
        // matter.
        EXPECT_EQ(toHex(reader.answer(fromHex(step.command))), toHex(fromHex(step.response)));
    }
}

TEST(StorageCardApdusTest, CommandsOnAFreshCard) {
    SimulatedCard card;
    StorageCardApdus reader(card);
    const std::string block4 = "00112233445566778899AABBCCDDEEFF";
    // The c_str() of the concatenated strings stays valid because the temporaries live until the
    // end of the full expression, which includes this whole run call.
    run(reader, {
                    {"FF CA 00 00 00", "5A31C007 9000"},
                    {"FF CA 01 00 00", "6A81"},
                    {"FF B0 00 04 10", "6982"},                 // not authenticated
                    {"FF 86 00 00 05 01 00 04 60 00", "6986"},  // no key loaded
                    {"FF 82 00 00 06 FFFFFFFFFFFF", "9000"},
                    {"FF 82 00 07 06 FFFFFFFFFFFF", "6986"},  // no such slot
                    {"FF 82 00 01 05 FFFFFFFFFF", "6700"},
                    {"FF 86 00 00 05 01 00 04 60 00", "9000"},
                    {("FF D6 00 04 10 " + block4).c_str(), "9000"},
                    {"FF B0 00 04 10", (block4 + "9000").c_str()},
                    {"FF B0 00 07 10", "000000000000 FF078069 FFFFFFFFFFFF 9000"},  // key A hidden
                    {"FF B0 00 08 10", "6982"},  // another sector
                    {"FF 82 00 01 06 010203040506", "9000"},
                    {"FF 86 00 00 05 01 00 08 60 01", "6300"},  // wrong key
                    {"FF B0 00 04 10", "6982"},                 // ...ends the last one
                    {"FF 88 00 00 60 00", "9000"},              // the older form
                    {"FF B0 00 00 10", "5A31C007 AC 08 0400 6263646566676869 9000"},
                    {"FF D6 00 00 10 00000000000000000000000000000000", "6982"},  // maker block
                    {"FF B0 00 00 10", "6982"},                 // refused write ended it
                    {"FF 86 00 00 05 01 00 04 61 00", "9000"},  // key B authenticates...
                    {"FF B0 00 04 10", "6982"},                 // ...but, readable, opens nothing
                    {"FF B0 00 40 10", "6A82"},
                    {"FF 20 00 00 00", "6D00"},
                    {"00 A4 04 00 00", "6E00"},
                });
    // takeWritten reports the earlier successful write once and then clears, so the second call is
    // false.
    EXPECT_TRUE(reader.takeWritten());
    EXPECT_FALSE(reader.takeWritten());
}

TEST(StorageCardApdusTest, NewTrailerKeepsTheSectorOpenAndTakesTheNewKeyNext) {
    SimulatedCard card;
    StorageCardApdus reader(card);
    run(reader, {
                    {"FF 82 00 00 06 FFFFFFFFFFFF", "9000"},
                    {"FF 82 00 01 06 313233343536", "9000"},
                    {"FF 86 00 00 05 01 00 3C 60 00", "9000"},
                    {"FF D6 00 3F 10 313233343536 FF078069 FFFFFFFFFFFF", "9000"},
                    {"FF B0 00 3C 10", "00000000000000000000000000000000 9000"},
                    {"FF 86 00 00 05 01 00 3C 60 00", "6300"},  // the old key no longer opens
                    {"FF 86 00 00 05 01 00 3C 60 01", "9000"},
                });
    // The trailer written to block 3F carried 313233343536 in its first six bytes, and keyA(15)
    // must read those back as the characters '1' to '6'.
    EXPECT_EQ(card.keyA(15), (SimulatedCard::Key{'1', '2', '3', '4', '5', '6'}));
}

TEST(StorageCardApdusTest, PowerCycleLegacyFirmwareAndALossyCard) {
    SimulatedCard card;
    StorageCardApdus reader(card);
    run(reader, {{"FF 82 00 00 06 FFFFFFFFFFFF", "9000"}, {"FF 88 00 01 60 00", "9000"}});
    // powerCycle drops the authentication just made, so the read of block 1 is refused.
    reader.powerCycle();
    run(reader, {{"FF B0 00 01 10", "6982"}});

    // The legacy reader runs on the same card. It refuses the FF 86 form, while FF 88 still
    // authenticates and the read succeeds.
    StorageCardApdus legacy(card, {.legacyAuthenticateOnly = true});
    run(legacy, {{"FF 82 20 00 06 FFFFFFFFFFFF", "9000"},
                 {"FF 86 00 00 05 01 00 01 60 00", "6A81"},
                 {"FF 88 00 01 60 00", "9000"},
                 {"FF B0 00 01 10", "00000000000000000000000000000000 9000"}});

    // The write to the lost block is acknowledged, but the block reads back as zeros, and
    // takeWritten reports no write.
    StorageCardApdus lossy(card, {.lostBlock = 2});
    run(lossy, {{"FF 82 00 00 06 FFFFFFFFFFFF", "9000"},
                {"FF 86 00 00 05 01 00 01 60 00", "9000"},
                {"FF D6 00 02 10 0102030405060708090A0B0C0D0E0F10", "9000"},
                {"FF B0 00 02 10", "00000000000000000000000000000000 9000"}});
    EXPECT_FALSE(lossy.takeWritten());
}

}  // namespace
