/*
 * Tests the card operations over a simulated card module. Templates become records that are
 * written to the card's data blocks in record order and read back, and a write can also rewrite
 * every sector trailer with a new key. An emptying replaces the record and resets every trailer to
 * the factory key. Each test runs in its own temporary folder, because the operations pass
 * templates through kWriteTemplateFile and kReadTemplateFile in the working folder. The operations
 * write keys into the fixture's cardKey and newCardKey, call back to start the engine, and report
 * through boxes. Results are integers: 0 for success, -1 after the engine fails to start or after
 * a read error box, 1 for a failed transfer, 2 for no module or no record, 3 for no card or an
 * unwritable read file, and 4 for a failed trailer.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "control/card/CardError.h"
#include "control/card/CardOperations.h"
#include "engine/base/EngineError.h"
#include "tests/support/card/SimulatedCardModule.h"

namespace lumo::card {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using test::SimulatedCardModule;

// Makes n bytes, i*13+seed, wrapping modulo 256. The seed lets equal lengths in different cases or
// threads hold different bytes.
Bytes pattern(std::size_t n, int seed = 3) {
    Bytes bytes(n);
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(i * 13 + seed);
    return bytes;
}

// The card's data area in record order, straight from the raw image.
Bytes cardRecordBytes(const engine::SimulatedCard& card) {
    // Collects the blocks DataBlockOrder lists, so the result can be compared byte for byte with a
    // CardRecord built for the same template.
    Bytes bytes;
    for (const int block : DataBlockOrder()) {
        const auto b = card.block(block);
        bytes.insert(bytes.end(), b.begin(), b.end());
    }
    return bytes;
}

// Reads the whole file as bytes. A missing file gives an empty vector.
Bytes fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

class CardOperationsTest : public testing::Test {
protected:
    void SetUp() override {
        m_oldFolder = fs::current_path();
        m_folder = fs::temp_directory_path() /
                   ("card-ops-" + std::to_string(::getpid()) + "-" +
                    testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
        fs::current_path(m_folder);
    }
    void TearDown() override {
        fs::current_path(m_oldFolder);
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }

    // Turns raw bytes into the template text the simulated module converts. By default the write
    // uses the extended layout and does not change the key.
    std::int32_t write(const Bytes& tpl, std::int32_t userId, bool changePwd = false,
                       bool extended = true) {
        return ops.WriteTemplateToCard(SimulatedCardModule::templateText(tpl), userId, changePwd,
                                       extended);
    }
    std::int32_t read(std::string& tpl, std::int32_t& userId, bool extended = true) {
        return ops.ReadTemplateFromCard(tpl, userId, extended);
    }

    SimulatedCardModule engine;
    CardKey cardKey = kFactoryCardKey;
    CardKey newCardKey{};
    // engineStarts decides what the start callback returns, and engineStarted counts how often it
    // was asked.
    bool engineStarts = true;
    int engineStarted = 0;
    std::vector<std::string> boxes;
    // The operations write their keys into the fixture's own cardKey and newCardKey, so tests read
    // the keys straight from those fields.
    CardOperations ops{engine, cardKey, newCardKey,
                       [this] {
                           ++engineStarted;
                           return engineStarts;
                       },
                       [this](const std::string& text) { boxes.push_back(text); }};

private:
    fs::path m_oldFolder;
    fs::path m_folder;
};

TEST_F(CardOperationsTest, KeysFromDigits) {
    // Digits 1 to 9 become ASCII characters. The values 0, 10, -1 and 255 become 0xFF.
    EXPECT_TRUE(ops.Set6FPCardKey(1, 2, 3, 0, 10, -1));
    EXPECT_EQ(cardKey, (CardKey{0x31, 0x32, 0x33, 0xFF, 0xFF, 0xFF}));
    EXPECT_TRUE(ops.SetNew6FPCardKey(9, 8, 7, 6, 5, 255));
    EXPECT_EQ(newCardKey, (CardKey{0x39, 0x38, 0x37, 0x36, 0x35, 0xFF}));
    EXPECT_TRUE(engine.cardCalls().empty());
    // Setting keys neither starts the engine nor touches the card.
    EXPECT_EQ(engineStarted, 0);
}

TEST_F(CardOperationsTest, NothingHappensWithoutTheEngine) {
    // When the engine does not start, every operation gives -1 before any card call and shows no
    // box. A read also clears its outputs.
    engineStarts = false;
    std::string tpl = "left over";
    std::int32_t userId = 42;
    EXPECT_EQ(write(pattern(10), 1), -1);
    EXPECT_EQ(ops.EmptyMFCard(true), -1);
    EXPECT_EQ(read(tpl, userId), -1);
    EXPECT_EQ(tpl, "");
    EXPECT_EQ(userId, 0);
    EXPECT_TRUE(engine.cardCalls().empty());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(CardOperationsTest, NoModuleAndNoCard) {
    // Without a module, each operation stops after QueryCardModule with 2. Without a card, it
    // stops after CardRequest with 3, and no transfer happens.
    engine.card.setModulePresent(false);
    EXPECT_EQ(write(pattern(10), 1), 2);
    EXPECT_EQ(ops.EmptyMFCard(true), 2);
    EXPECT_EQ(engine.cardCalls(), (std::vector<std::string>{"QueryCardModule", "QueryCardModule"}));

    engine.clearCardCalls();
    engine.card.setModulePresent(true);
    engine.card.setCardPresent(false);
    EXPECT_EQ(write(pattern(10), 1), 3);
    EXPECT_EQ(ops.EmptyMFCard(false), 3);
    EXPECT_EQ(engine.cardCalls(), (std::vector<std::string>{"QueryCardModule", "CardRequest(38)",
                                                            "QueryCardModule", "CardRequest(38)"}));
    EXPECT_EQ(engine.card.transferCount(), 0);
}

TEST_F(CardOperationsTest, WritesTheRecordSectorBySector) {
    const Bytes tpl = pattern(100);
    // Each transfer stays inside one sector and skips the trailer blocks 3 and 7. That gives (1,
    // 2), then (4, 3), then (8, 3).
    EXPECT_EQ(write(tpl, 7), 0);
    // 110 record bytes need 7 blocks; the third transfer covers an eighth, all zero.
    EXPECT_EQ(engine.cardCallsNamed("WriteCardBlocks"),
              (std::vector<std::string>{"WriteCardBlocks(1, 2)", "WriteCardBlocks(4, 3)",
                                        "WriteCardBlocks(8, 3)"}));
    // Only the record's own bytes are compared, since the card's data area is longer than the
    // record.
    const CardRecord expected = BuildCardRecord(tpl, 7, true);
    const Bytes onCard = cardRecordBytes(engine.card);
    EXPECT_TRUE(std::equal(expected.bytes.begin(), expected.bytes.end(), onCard.begin()));
    EXPECT_EQ(engine.card.block(10), engine::SimulatedCard::Block{});
    EXPECT_EQ(engine.cardCallsNamed("TextToCardTemplate"),
              (std::vector<std::string>{"TextToCardTemplate(" +
                                        SimulatedCardModule::templateText(tpl) + ")"}));
}

TEST_F(CardOperationsTest, TemplateStringIsTrimmedBeforeConversion) {
    // Spaces, tabs, CR and LF are stripped from both ends before the engine sees the text.
    EXPECT_EQ(ops.WriteTemplateToCard(" \t0a0b0c\r\n ", 1, false, true), 0);
    EXPECT_EQ(engine.cardCallsNamed("TextToCardTemplate"),
              (std::vector<std::string>{"TextToCardTemplate(0a0b0c)"}));
}

TEST_F(CardOperationsTest, AnyFailedTransferWithRecordBytesFailsTheWrite) {
    // 150 template bytes: 160 record bytes, 10 blocks, four transfers.
    struct Case {
        std::vector<int> failing;  // transfer numbers, 1 = the first
        std::int32_t result;
    } cases[] = {{{}, 0}, {{1}, 1}, {{4}, 1}, {{2, 3}, 1}, {{1, 2, 3}, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.failing.size() << " failing");
        // A fresh card per case clears the failures set and the transfer count left by the
        // previous case.
        engine.card = engine::SimulatedCard();
        for (const int k : c.failing) engine.card.failTransfer(k);
        EXPECT_EQ(write(pattern(150), 1), c.result);
        EXPECT_EQ(engine.card.transferCount(), 4);  // every transfer is still attempted
    }
}

TEST_F(CardOperationsTest, KeyChangeResults) {
    // The 20-byte template makes a 30-byte record, so the record takes the single transfer (1, 2),
    // followed by the 16 trailer writes.
    ops.SetNew6FPCardKey(1, 2, 3, 4, 5, 6);
    const CardKey newKey{0x31, 0x32, 0x33, 0x34, 0x35, 0x36};
    struct Case {
        const char* name;
        int failTransfer;  // 0: none
        int failBlock;     // -1: none
        std::int32_t result;
    } cases[] = {
        {"all good", 0, -1, 0},
        {"sector 12 fails", 0, 12 * 4 + 3, 0},
        {"sector 15 fails", 0, 15 * 4 + 3, 0},
        {"sector 3 fails", 0, 3 * 4 + 3, 4},
        {"sector 9 fails", 0, 9 * 4 + 3, 4},
        {"record fails, pass good", 1, -1, 1},
        {"record fails, pass fails", 1, 0 * 4 + 3, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine.card = engine::SimulatedCard();
        engine.clearCardCalls();
        if (c.failTransfer > 0) engine.card.failTransfer(c.failTransfer);
        if (c.failBlock >= 0) engine.card.failBlock(c.failBlock);
        // A failed trailer in sector 12 or 15 still gives 0, while one in sector 3 or 9 gives 4.
        // When the record transfer fails as well as trailer 0, the 4 wins over the 1.
        EXPECT_EQ(write(pattern(20), 5, true), c.result);
        // Every transfer once, and once more (with the new key) where the card key failed.
        const auto writes = engine.cardCallsNamed("WriteCardBlocks");
        ASSERT_FALSE(writes.empty());
        // The record transfer appears twice when it failed the first time. Each trailer write
        // appears once, or twice for the sector whose trailer failed.
        std::vector<std::string> expected(c.failTransfer == 1 ? 2 : 1, writes[0]);
        for (int s = 0; s < 16; ++s) {
            const std::string trailer = "WriteCardBlocks(" + std::to_string(s * 4 + 3) + ", 1)";
            expected.insert(expected.end(), s * 4 + 3 == c.failBlock ? 2 : 1, trailer);
        }
        EXPECT_EQ(writes, expected);
        for (int s = 0; s < 16; ++s) {
            const bool written = s * 4 + 3 != c.failBlock;
            // Every written trailer gets the new key A, kTrailerAccessBytes and the factory key B.
            // A sector whose trailer failed keeps the factory key A.
            EXPECT_EQ(engine.card.keyA(s), written ? newKey : kFactoryCardKey) << s;
            EXPECT_EQ(engine.card.accessBytes(s), kTrailerAccessBytes) << s;
            EXPECT_EQ(engine.card.keyB(s), kFactoryCardKey) << s;
        }
        // The control keeps its card key: the host must load the new one.
        EXPECT_EQ(cardKey, kFactoryCardKey);
    }
}

TEST_F(CardOperationsTest, KeyChangeAndEmptyingCutOffHalfwayFinishWhenDoneAgain) {
    // The card leaves the reader as the n-th WriteCardBlocks call starts.
    int writesLeft = 0;
    // Counts WriteCardBlocks calls down and removes the card when the count reaches zero. Starting
    // from 0, the count goes negative and never fires, so the first write runs whole.
    engine.onCardCall = [&](const std::string& line) {
        if (line.rfind("WriteCardBlocks", 0) == 0 && --writesLeft == 0) {
            engine.card.setCardPresent(false);
        }
    };
    const CardKey newKey{0x31, 0x32, 0x33, 0x34, 0x35, 0x36};
    const Bytes tpl = pattern(40);
    ops.SetNew6FPCardKey(1, 2, 3, 4, 5, 6);
    ASSERT_EQ(write(tpl, 8, true), 0);  // the record's transfers, then trailers 0, 1, ...
    // The first write made one call per record transfer plus 16 trailer writes.
    const int recordWrites = static_cast<int>(engine.cardCallsNamed("WriteCardBlocks").size()) - 16;
    ASSERT_GE(recordWrites, 1);
    engine.clearCardCalls();

    // The record transfers, then the trailers of sectors 0 to 3, then removal as sector 4's
    // trailer starts. Only sectors 0 to 3 end up with the new key.
    writesLeft = recordWrites + 4 + 1;  // gone at the trailer of sector 4
    engine.card = engine::SimulatedCard();
    EXPECT_EQ(write(tpl, 8, true), 4);
    for (int s = 0; s < 16; ++s) {
        EXPECT_EQ(engine.card.keyA(s), s < 4 ? newKey : kFactoryCardKey) << s;
    }
    engine.card.setCardPresent(true);  // laid back: the same write again finishes it
    // Sectors 0 to 3 already carry the new key and the rest still take the card key, so the
    // repeated write completes the change and gives 0.
    EXPECT_EQ(write(tpl, 8, true), 0);
    for (int s = 0; s < 16; ++s) EXPECT_EQ(engine.card.keyA(s), newKey) << s;
    // The new key must be loaded as the card key before the record can be read.
    ops.Set6FPCardKey(1, 2, 3, 4, 5, 6);
    std::string text;
    std::int32_t userId = 0;
    EXPECT_EQ(read(text, userId), 0);
    EXPECT_EQ(text, SimulatedCardModule::templateText(tpl));

    // Emptying is 16 record writes, then the trailers. Here the card is lost at sector 3's
    // trailer, so sectors 0 to 2 are back at the factory key and the rest keep the new one.
    writesLeft = 16 + 3 + 1;  // the empty record, then gone at the trailer of sector 3
    EXPECT_EQ(ops.EmptyMFCard(true), 4);
    for (int s = 0; s < 16; ++s) {
        EXPECT_EQ(engine.card.keyA(s), s < 3 ? kFactoryCardKey : newKey) << s;
    }
    engine.card.setCardPresent(true);
    EXPECT_EQ(ops.EmptyMFCard(true), 0);
    for (int s = 0; s < 16; ++s) EXPECT_EQ(engine.card.keyA(s), kFactoryCardKey) << s;
    const CardRecord empty = BuildEmptyCardRecord(true);
    const Bytes onCard = cardRecordBytes(engine.card);
    EXPECT_TRUE(std::equal(empty.bytes.begin(), empty.bytes.end(), onCard.begin()));

    // Without a key change only the card key opens the card: a wrong one is never replaced.
    engine.clearCardCalls();
    // With a wrong card key and no key change, only the record transfers are tried. The result is
    // 1 and no trailer is written.
    ops.Set6FPCardKey(9, 9, 9, 9, 9, 9);
    EXPECT_EQ(write(tpl, 8, false), 1);
    EXPECT_EQ(engine.cardCallsNamed("WriteCardBlocks").size(),
              static_cast<std::size_t>(recordWrites));
}

TEST_F(CardOperationsTest, UpperSectorsOfAnotherApplicationDoNotFailThePass) {
    // Sector 12 belongs to another application with a key of its own.
    const CardKey foreign{0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5};
    // Block 51 is the trailer of sector 12 (12*4+3). Its first six bytes, key A, are replaced by
    // the foreign key.
    auto trailer = engine.card.block(51);
    std::copy(foreign.begin(), foreign.end(), trailer.begin());
    engine.card.setBlock(51, trailer);
    ops.SetNew6FPCardKey(1, 1, 1, 1, 1, 1);
    EXPECT_EQ(write(pattern(20), 5, true), 0);
    EXPECT_EQ(engine.card.keyA(12), foreign);
    EXPECT_EQ(engine.card.keyA(11), (CardKey{0x31, 0x31, 0x31, 0x31, 0x31, 0x31}));
}

TEST_F(CardOperationsTest, NewKeyOpensTheCardOnlyOnceLoaded) {
    ops.SetNew6FPCardKey(1, 2, 3, 4, 5, 6);
    const Bytes tpl = pattern(40);
    ASSERT_EQ(write(tpl, 11, true), 0);
    std::string text;
    std::int32_t userId = -7;
    // After the key change, the fixture's card key is still the old one, which no longer opens the
    // card, so the read gives 1.
    EXPECT_EQ(read(text, userId), 1);  // the old key no longer opens sector 0
    ops.Set6FPCardKey(1, 2, 3, 4, 5, 6);
    EXPECT_EQ(read(text, userId), 0);
    EXPECT_EQ(text, SimulatedCardModule::templateText(tpl));
    EXPECT_EQ(userId, 11);
}

TEST_F(CardOperationsTest, EmptyCardRewritesEveryTrailerWithTheFactoryKey) {
    ops.Set6FPCardKey(1, 2, 3, 4, 5, 6);
    ops.SetNew6FPCardKey(1, 2, 3, 4, 5, 6);
    // A card keyed "123456" by an earlier write.
    for (int s = 0; s < 16; ++s) {
        // Every trailer is set to key A "123456" so the emptying has to reset keys that differ
        // from the factory one.
        engine.card.setBlock(s * 4 + 3, BuildSectorTrailer(cardKey));
    }
    for (const bool failRecord : {false, true}) {
        SCOPED_TRACE(failRecord ? "record write fails" : "record write good");
        engine.clearCardCalls();
        if (failRecord) engine.card.failTransfer(1);
        // Even when the record write fails, all 16 trailers are still rewritten and newCardKey is
        // reset to the factory key. Only the result changes, to 1.
        EXPECT_EQ(ops.EmptyMFCard(true), failRecord ? 1 : 0);
        const auto writes = engine.cardCallsNamed("WriteCardBlocks");
        ASSERT_EQ(writes.size(), 16u + 16u);
        for (int s = 0; s < 16; ++s) {
            EXPECT_EQ(writes[16 + s], "WriteCardBlocks(" + std::to_string(s * 4 + 3) + ", 1)");
        }
        EXPECT_EQ(newCardKey, kFactoryCardKey);
        if (!failRecord) {
            for (int s = 0; s < 16; ++s) EXPECT_EQ(engine.card.keyA(s), kFactoryCardKey) << s;
            const CardRecord empty = BuildEmptyCardRecord(true);
            const Bytes onCard = cardRecordBytes(engine.card);
            EXPECT_TRUE(std::equal(empty.bytes.begin(), empty.bytes.end(), onCard.begin()));
            // A card key of all zero digits becomes six 0xFF bytes, the factory key, so the next
            // iteration can open the card that was just reset.
            ops.Set6FPCardKey(0, 0, 0, 0, 0, 0);
        }
    }
}

TEST_F(CardOperationsTest, EmptyCardInTheShortLayout) {
    // The short header holds 0x6A and 0x01, a two-byte user id, a two-byte little-endian length
    // and 0x0F 0xFF. The length here is 0x02F0, which is 752.
    EXPECT_EQ(ops.EmptyMFCard(false), 0);
    const Bytes onCard = cardRecordBytes(engine.card);
    EXPECT_EQ(Bytes(onCard.begin(), onCard.begin() + 8),
              (Bytes{0x6A, 0x01, 0x00, 0x00, 0xF0, 0x02, 0x0F, 0xFF}));
    std::string text = "x";
    std::int32_t userId = 3;
    // Its length field says 752, more than the card holds after the header: not a template.
    EXPECT_EQ(read(text, userId, false), -1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind(kReadErrorPrefix, 0), 0u);
    EXPECT_EQ(text, "");
    EXPECT_EQ(userId, 0);
}

TEST_F(CardOperationsTest, LongRecordsReadBackWhole) {
    struct Case {
        std::size_t n;
        bool extended;
        std::int32_t userId;
        std::size_t reads;
    } cases[] = {
        {1, true, 1, 1},           {22, true, 2, 1},           {23, true, 3, 2},
        {406, true, 65536 + 5, 9}, {406, false, 65536 + 5, 9}, {600, true, -1, 14},
        {742, true, 123456, 16},   {744, false, 4, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.n << (c.extended ? " extended" : " short"));
        engine.card = engine::SimulatedCard();
        const Bytes tpl = pattern(c.n, static_cast<int>(c.n));
        ASSERT_EQ(write(tpl, c.userId, false, c.extended), 0);
        engine.clearCardCalls();
        std::string text;
        std::int32_t userId = 0;
        EXPECT_EQ(read(text, userId, c.extended), 0);
        EXPECT_EQ(text, SimulatedCardModule::templateText(tpl));
        // The short layout keeps only the low 16 bits of the user id, so 65536+5 reads back as 5.
        EXPECT_EQ(userId, c.extended ? c.userId : (c.userId & 0xFFFF));
        EXPECT_EQ(engine.cardCallsNamed("ReadCardBlocks").size(), c.reads);
        // The read template file stays in the working folder, holding the raw template bytes.
        EXPECT_EQ(fileBytes(kReadTemplateFile), tpl);  // left in place
        EXPECT_TRUE(boxes.empty());
    }
}

TEST_F(CardOperationsTest, ReadTransfersFollowTheRecordOrder) {
    ASSERT_EQ(write(pattern(100), 1), 0);
    engine.clearCardCalls();
    std::string text;
    std::int32_t userId = 0;
    EXPECT_EQ(read(text, userId), 0);
    // Reading uses the same transfers as writing and then one conversion to text, with no module
    // or card query first.
    EXPECT_EQ(engine.cardCalls(),
              (std::vector<std::string>{
                  "ReadCardBlocks(1, 2)", "ReadCardBlocks(4, 3)", "ReadCardBlocks(8, 3)",
                  "CardTemplateToText(" + SimulatedCardModule::templateText(pattern(100)) + ")"}));
}

TEST_F(CardOperationsTest, ReadWithAFailedTransferIsOne) {
    // Failing transfer 1, 2 or 9 (the last of nine for a 406-byte template) each gives 1 and
    // cleared outputs.
    for (const int failing : {1, 2, 9}) {
        SCOPED_TRACE(failing);
        engine.card = engine::SimulatedCard();
        ASSERT_EQ(write(pattern(406), 9), 0);
        engine.card.failTransfer(failing);
        std::string text;
        std::int32_t userId = 0;
        EXPECT_EQ(read(text, userId), 1);
        EXPECT_EQ(text, "");
        EXPECT_EQ(userId, 0);
    }
}

TEST_F(CardOperationsTest, ReadWithNoCardIsOneWithoutAskingForTheCard) {
    engine.card.setCardPresent(false);
    std::string text;
    std::int32_t userId = 0;
    // Unlike a write, which gives 3 after asking for the card, a read with no card gives 1 and
    // never queries the module or the card.
    EXPECT_EQ(read(text, userId), 1);
    EXPECT_TRUE(engine.cardCallsNamed("QueryCardModule").empty());
    EXPECT_TRUE(engine.cardCallsNamed("CardRequest").empty());
}

TEST_F(CardOperationsTest, NoRecordAndDamagedLengthFields) {
    struct Case {
        const char* name;
        Bytes head;
        bool extended;
    } cases[] = {
        {"blank card", Bytes(10, 0), true},
        {"wrong header byte", {0x6B, 0x01, 1, 0, 0, 0, 4, 0, 0x0F, 0xFF}, true},
        {"wrong format byte", {0x6A, 0x00, 1, 0, 0, 0, 4, 0, 0x0F, 0xFF}, true},
        {"length 2001", {0x6A, 0x01, 1, 0, 0, 0, 0xD1, 0x07, 0x0F, 0xFF}, true},
        {"length 65535", {0x6A, 0x01, 1, 0, 0xFF, 0xFF, 0x0F, 0xFF}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine.card = engine::SimulatedCard();
        engine.clearCardCalls();
        engine::SimulatedCard::Block block1{};
        std::copy(c.head.begin(), c.head.end(), block1.begin());
        engine.card.setBlock(1, block1);
        std::string text = "x";
        std::int32_t userId = 5;
        // A bad header byte, a bad format byte or such a length counts as no record. The read
        // gives 2 after the first transfer, with no template file and no box.
        EXPECT_EQ(read(text, userId, c.extended), 2);
        EXPECT_EQ(text, "");
        EXPECT_EQ(userId, 0);
        EXPECT_EQ(engine.cardCallsNamed("ReadCardBlocks").size(), 1u);
        EXPECT_FALSE(fs::exists(kReadTemplateFile));
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(CardOperationsTest, RecordCutAtTheEndOfTheCardIsAnError) {
    // Written by another system: the length field says 800, the card holds 742 of them.
    const CardRecord record = BuildCardRecord(pattern(800), 1, true);
    // The record is written straight through the simulated card along recordTransfers, bypassing
    // the operations, which refuse templates this long.
    for (const auto& t : recordTransfers(record.blocks)) {
        ASSERT_TRUE(engine.card.writeBlocks(0, t.firstBlock, t.blockCount, kFactoryCardKey,
                                            std::span(record.bytes).subspan(t.recordOffset)));
    }
    std::string text;
    std::int32_t userId = 0;
    EXPECT_EQ(read(text, userId), -1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], std::string(kReadErrorPrefix) +
                            "The card says its template has 800 bytes, but a card holds only "
                            "742 of them.");
    // Unlike a damaged header, an oversized length makes the read fetch all 16 transfers before
    // failing with the box.
    EXPECT_EQ(engine.cardCallsNamed("ReadCardBlocks").size(), 16u);
}

TEST_F(CardOperationsTest, ReadErrorsShowTheBoxAndGiveMinusOne) {
    ASSERT_EQ(write(pattern(30), 8), 0);
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string box;
    } cases[] = {
        {"engine error while reading",
         [this] {
             engine.onCardCall = [](const std::string& line) {
                 if (line == "ReadCardBlocks(1, 2)") throw engine::EngineError("Reader gone.");
             };
         },
         "Read fingerprint from card error. Reader gone."},
        {"engine error while converting",
         [this] {
             engine.onCardCall = [](const std::string& line) {
                 if (line.rfind("CardTemplateToText", 0) == 0) {
                     throw engine::EngineError("Bad template.");
                 }
             };
         },
         "Read fingerprint from card error. Bad template."},
        {"conversion gives nothing", [this] { engine.cardTextFails = true; },
         "Read fingerprint from card error. The template on the card could not be converted."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        engine.onCardCall = nullptr;
        engine.cardTextFails = false;
        // Each case resets both hooks first, so an earlier case's throwing hook cannot leak into
        // the next one.
        c.arrange();
        std::string text = "x";
        std::int32_t userId = 5;
        EXPECT_EQ(read(text, userId), -1);
        EXPECT_EQ(boxes, std::vector<std::string>{c.box});
        EXPECT_EQ(text, "");
        EXPECT_EQ(userId, 0);
    }
}

TEST_F(CardOperationsTest, UnwritableTemplateFileIsThree) {
    ASSERT_EQ(write(pattern(30), 8), 0);
    // A directory where the read template file should go gives 3 without a box.
    fs::create_directory(kReadTemplateFile);  // cannot be opened as a file
    std::string text;
    std::int32_t userId = 0;
    EXPECT_EQ(read(text, userId), 3);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(CardOperationsTest, OtherUserIdLayoutReadsTheWrongOffsets) {
    // Extended record of user 0x00200001 read as short: user id 1, length 0x20 from the id.
    const Bytes tpl = pattern(40);
    ASSERT_EQ(write(tpl, 0x00200001, false, true), 0);
    std::string text;
    std::int32_t userId = 0;
    EXPECT_EQ(read(text, userId, false), 0);
    EXPECT_EQ(userId, 1);
    const CardRecord record = BuildCardRecord(tpl, 0x00200001, true);
    // The extended header stores the id's bytes 01 00 20 00 at offsets 2 to 5. Read as short,
    // offsets 2 to 3 give id 1 and offsets 4 to 5 give length 0x20, which is 32. The template is
    // then taken from byte 8, the end of the short header.
    EXPECT_EQ(text, SimulatedCardModule::templateText(
                        Bytes(record.bytes.begin() + 8, record.bytes.begin() + 8 + 0x20)));
}

TEST_F(CardOperationsTest, NothingIsWrittenFromATemplateTheEngineCannotGive) {
    struct Case {
        const char* name;
        std::string templateText;
        std::function<void()> arrange;
    } cases[] = {
        {"not a template", "not hex at all", [] {}},
        {"blank", "   \r\n", [] {}},
        {"engine writes no file", "0a0b", [this] { engine.saveWritesNothing = true; }},
        {"stale file and engine writes none", "0a0b",
         [this] {
             engine.saveWritesNothing = true;
             std::ofstream(kWriteTemplateFile) << "stale bytes from an earlier run";
         }},
        {"template too long for the card", SimulatedCardModule::templateText(pattern(743)), [] {}},
        {"template beyond the template buffer", SimulatedCardModule::templateText(pattern(2001)),
         [] {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine.card = engine::SimulatedCard();
        engine.saveWritesNothing = false;
        c.arrange();
        // Each bad template throws CardError before any transfer and leaves no write file, even
        // when a stale one existed. A 743-byte template is one more than the 742 an extended
        // record holds.
        EXPECT_THROW(ops.WriteTemplateToCard(c.templateText, 1, true, true), CardError);
        EXPECT_EQ(engine.card.transferCount(), 0);
        EXPECT_FALSE(fs::exists(kWriteTemplateFile));
    }
}

TEST_F(CardOperationsTest, LumoTplNeverRemains) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        bool throws;
    } cases[] = {
        {"success", [] {}, false},
        {"failed transfer", [this] { engine.card.failTransfer(1); }, false},
        {"engine error while saving", [this] { engine.saveThrows = true; }, true},
        {"engine error while writing",
         [this] {
             engine.onCardCall = [](const std::string& line) {
                 if (line.rfind("WriteCardBlocks", 0) == 0) throw engine::EngineError("Gone.");
             };
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine.card = engine::SimulatedCard();
        engine.saveThrows = false;
        engine.onCardCall = nullptr;
        c.arrange();
        if (c.throws) {
            // Engine errors escape as exceptions, and the write template file is removed in every
            // case, including after an exception.
            EXPECT_THROW(write(pattern(50), 1), std::runtime_error);
        } else {
            EXPECT_NO_THROW(write(pattern(50), 1));
        }
        EXPECT_FALSE(fs::exists(kWriteTemplateFile));
    }
}

TEST_F(CardOperationsTest, ConcurrentWritersInOneFolderEachGetTheirOwnTemplate) {
    // Every writer has its own engine and card; they share the working folder and so the
    // template files. Each engine pauses after writing "Lumo.tpl", as a busy one may.
    constexpr int kWriters = 4;
    constexpr int kRounds = 12;
    struct Writer {
        SimulatedCardModule engine;
        CardKey cardKey = kFactoryCardKey;
        CardKey newCardKey{};
        std::vector<std::string> boxes;
        CardOperations ops{engine, cardKey, newCardKey, [] { return true; },
                           [this](const std::string& text) { boxes.push_back(text); }};
        int wrong = 0;
        int failed = 0;
    };
    std::vector<std::unique_ptr<Writer>> writers;
    for (int w = 0; w < kWriters; ++w) {
        writers.push_back(std::make_unique<Writer>());
        // The pause after each save widens the window in which another writer could replace the
        // shared template file.
        writers.back()->engine.afterSave = [](const std::string&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        };
    }
    std::vector<std::thread> threads;
    for (int w = 0; w < kWriters; ++w) {
        // Each Writer sits behind a unique_ptr so that its address stays fixed. Its ops refer to
        // its own engine, keys and boxes through this.
        threads.emplace_back([&writer = *writers[static_cast<std::size_t>(w)], w] {
            for (int round = 0; round < kRounds; ++round) {
                // The length 40+7w and the seed w*31+round make every writer's template differ
                // from every other writer's in every round.
                const Bytes tpl = pattern(static_cast<std::size_t>(40 + 7 * w), w * 31 + round);
                const std::string text = SimulatedCardModule::templateText(tpl);
                try {
                    if (writer.ops.WriteTemplateToCard(text, 100 + w, false, true) != 0) {
                        ++writer.failed;
                        continue;
                    }
                } catch (const std::exception&) {
                    ++writer.failed;
                    continue;
                }
                std::string back;
                std::int32_t userId = 0;
                if (writer.ops.ReadTemplateFromCard(back, userId, true) != 0) {
                    ++writer.failed;
                } else if (back != text || userId != 100 + w) {
                    ++writer.wrong;
                }
            }
        });
    }
    for (auto& t : threads) t.join();
    for (int w = 0; w < kWriters; ++w) {
        SCOPED_TRACE("writer " + std::to_string(w));
        const Writer& writer = *writers[static_cast<std::size_t>(w)];
        EXPECT_EQ(writer.wrong, 0) << "cards that hold another writer's template";
        EXPECT_EQ(writer.failed, 0);
        // The streamed message is evaluated only when the expectation fails, and then boxes has a
        // first element.
        EXPECT_TRUE(writer.boxes.empty()) << writer.boxes.front();
    }
    EXPECT_FALSE(fs::exists(kWriteTemplateFile));
}

TEST_F(CardOperationsTest, TemplateFileChangedBehindTheLockIsNeverWritten) {
    // A program that does not take the lock (an older one) replaces the file meanwhile.
    engine.afterSave = [](const std::string& file) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << "another person's template";
    };
    EXPECT_THROW(write(pattern(50), 1), CardError);
    EXPECT_EQ(engine.card.transferCount(), 0);
    EXPECT_FALSE(fs::exists(kWriteTemplateFile));
}

}  // namespace
}  // namespace lumo::card
