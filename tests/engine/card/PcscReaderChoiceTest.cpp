#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/card/PcscCardReader.h"

namespace {

using lumo::engine::PcscCardReader;

TEST(PcscReaderChoiceTest, ChoosesByNameCardAndSkipsVirtualReaders) {
    const std::vector<std::string> names = {"Virtual PCD 00 00", "ACS ACR122U PICC Interface 00 00",
                                            "HID Global OMNIKEY 5422 Smartcard Reader 01 00",
                                            "Lumo Test PCD 00 00"};
    struct Case {
        std::vector<bool> withCard;
        std::string wanted;
        std::optional<std::string> chosen;
    };
    const Case cases[] = {
        {{false, false, false, false}, "", names[1]},  // no card anywhere: the first real one
        {{true, false, true, false}, "", names[2]},    // a card on a virtual reader is not taken
        {{false, false, false, true}, "", names[3]},   // the first with a card
        {{false, false, false, false}, "virtual pcd", names[0]},  // named: taken
        {{false, true, false, false}, "hid global", names[2]},    // the start of a name
        {{false, false, false, false}, "Lumo Test PCD 00 00", names[3]},
        {{false, false, false, false}, "SCM", std::nullopt},  // named but absent: none
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wanted);
        EXPECT_EQ(PcscCardReader::chooseReader(names, c.withCard, c.wanted), c.chosen);
    }
    // Two readers of one name: the one with the card, unless one is named in full.
    const std::vector<std::string> pair = {"ACS ACR122U 00 00", "ACS ACR122U 01 00"};
    EXPECT_EQ(PcscCardReader::chooseReader(pair, {false, true}, "acs"), pair[1]);
    EXPECT_EQ(PcscCardReader::chooseReader(pair, {false, false}, "acs"), pair[0]);
    EXPECT_EQ(PcscCardReader::chooseReader(pair, {false, true}, "ACS ACR122U 00 00"), pair[0]);
    EXPECT_EQ(PcscCardReader::chooseReader({"Virtual PCD 00 00"}, {true}, ""), std::nullopt);
    EXPECT_EQ(PcscCardReader::chooseReader({}, {}, ""), std::nullopt);
}

TEST(PcscReaderChoiceTest, ReaderQuirks) {
    const auto acr = PcscCardReader::quirksFor("ACS ACR122U PICC Interface 00 00");
    EXPECT_TRUE(acr.legacyAuthenticate);
    EXPECT_EQ(acr.keyStructure, 0x00);
    const auto omnikey =
        PcscCardReader::quirksFor("HID Global OMNIKEY 5422CL Smartcard Reader 00 00");
    EXPECT_FALSE(omnikey.legacyAuthenticate);
    EXPECT_EQ(omnikey.keyStructure, 0x20);
    const auto other = PcscCardReader::quirksFor("Identiv uTrust 3700 F CL Reader 00 00");
    EXPECT_FALSE(other.legacyAuthenticate);
    EXPECT_EQ(other.keyStructure, 0x00);
    EXPECT_EQ(other.keySlot, 0x00);
}

}  // namespace
