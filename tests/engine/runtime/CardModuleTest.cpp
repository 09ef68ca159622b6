// The engine's card operations over the simulated reader: the card is a dump file, checked
// byte for byte after every operation.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>

#include "RuntimeTestSupport.h"
#include "engine/card/SimulatedCard.h"
#include "tests/support/file/TestFifo.h"

using namespace lumo::engine;
using namespace lumo::test;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Sector key of six 0xFF bytes; SetUp's blank dump opens with it, and the tests pass it wherever a
// key is left at its default.
const CardKey kFactoryKey = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
// Second key, used as the "new" key: no sector of the blank dump opens with it, so reads and
// writes with it fail until a trailer installs it.
const CardKey kDigitKey = {0x31, 0x32, 0x33, 0x34, 0x35, 0x36};

// Reads the whole dump as raw bytes, so tests can compare the file byte for byte with what they
// expect.
Bytes readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Truncates first, so a shorter dump written over a longer one leaves nothing of the old tail.
void writeFile(const std::filesystem::path& file, const Bytes& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Access bytes for the conditions (C1 C2 C3 as a 3-bit number) of the four blocks of a sector.
std::array<std::uint8_t, 3> accessBytes(int b0, int b1, int b2, int trailer) {
    // Condition k of block i becomes bit i of c1 (bit 2 of k), c2 (bit 1) and c3 (bit 0); for
    // example accessBytes(0, 0, 0, 1) gives c1 = 0, c2 = 0, c3 = 8.
    const int c[4] = {b0, b1, b2, trailer};
    int c1 = 0, c2 = 0, c3 = 0;
    for (int i = 0; i < 4; ++i) {
        c1 |= ((c[i] >> 2) & 1) << i;
        c2 |= ((c[i] >> 1) & 1) << i;
        c3 |= (c[i] & 1) << i;
    }
    // The three bytes hold inverted c2 and c1, then c1 and inverted c3, then c3 and c2 (high
    // nibble first); for c1 = 0, c2 = 0, c3 = 8 that is FF 07 80, the same bytes the tests pass as
    // transport access bits.
    return {static_cast<std::uint8_t>((~c2 & 0xF) << 4 | (~c1 & 0xF)),
            static_cast<std::uint8_t>(c1 << 4 | (~c3 & 0xF)),
            static_cast<std::uint8_t>(c3 << 4 | c2)};
}

// Lays out a sector trailer as key A, the three access bytes, one fixed byte, then key B; with
// six-byte keys that is exactly one 16-byte block.
Bytes trailer(const CardKey& keyA, std::array<std::uint8_t, 3> access, const CardKey& keyB) {
    Bytes t(keyA.begin(), keyA.end());
    t.insert(t.end(), access.begin(), access.end());
    t.push_back(0x69);
    t.insert(t.end(), keyB.begin(), keyB.end());
    return t;
}

// Fills blocks * 16 bytes with seed + 7 * i (mod 256), e.g. pattern(1, 3) starts 3, 10, 17;
// different seeds give different contents, so a write is told apart from whatever was there.
Bytes pattern(int blocks, std::uint8_t seed) {
    Bytes b(static_cast<std::size_t>(blocks) * 16);
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(seed + i * 7);
    return b;
}

class CardModule : public ::testing::Test {
protected:
    // Each test starts from a fresh blank simulated card written to its own temporary folder, and
    // the settings point the engine at that file.
    void SetUp() override {
        ensureGuiApplication();
        dumpFile = temp / "card.mfd";
        settings.cardDump = dumpFile.string();
        writeFile(dumpFile, SimulatedCard().dump());
    }
    // The block count is data.size() / 16, so callers pass whole blocks; mode goes through
    // unchanged, and the key-B test uses 1 where key A uses 0.
    int write(int first, const Bytes& data, const CardKey& key = kFactoryKey,
              std::uint8_t mode = 0) {
        return engine.WriteCardBlocks(0, 0, mode, static_cast<std::uint8_t>(first),
                                      static_cast<std::uint8_t>(data.size() / 16), key, data);
    }
    // The buffer is filled with 0xEE first so a test can tell whether a refused read touched it.
    int read(int first, int count, Bytes& out, const CardKey& key = kFactoryKey) {
        out.assign(static_cast<std::size_t>(count) * 16, 0xEE);
        return engine.ReadCardBlocks(0, 0, 0, static_cast<std::uint8_t>(first),
                                     static_cast<std::uint8_t>(count), key, out);
    }
    // Slices blocks straight out of the file, bypassing the engine, so checks do not depend on the
    // read path being correct; the file must hold at least first + count blocks.
    Bytes fileBlocks(int first, int count) {
        const Bytes all = readFile(dumpFile);
        return Bytes(all.begin() + first * 16, all.begin() + (first + count) * 16);
    }
    // Returns the message of any std::exception the call throws, or a text that contains none of
    // the messages the tests look for.
    template <typename F>
    std::string errorOf(F f) {
        try {
            f();
        } catch (const std::exception& e) {
            return e.what();
        }
        return "(no error)";
    }

    TempFolder temp;
    std::filesystem::path dumpFile;
    EngineSettings settings;
    // The engine fetches its settings through this callback, which returns the fixture's current
    // settings, so a test changes reader or dump by assigning to settings between calls.
    FPEngine engine{[this] { return settings; }};
};

TEST_F(CardModule, ModuleAndCardAnswer) {
    Bytes module(128, 0), info(16, 0), serial(128, 0);
    // Module bytes 1 to 8 carry the module name and byte 0 is zero.
    EXPECT_TRUE(engine.QueryCardModule(0, 0, module));
    EXPECT_EQ(Bytes(module.begin() + 1, module.begin() + 9),
              Bytes({'L', 'U', 'M', 'O', 'S', 'I', 'M', '1'}));
    EXPECT_EQ(module[0], 0);
    // The serial is four bytes followed by a zero.
    EXPECT_TRUE(engine.CardRequest(0, 0, 0x26, 0, info, serial));
    EXPECT_EQ(Bytes(serial.begin(), serial.begin() + 5), Bytes({0x5A, 0x31, 0xC0, 0x07, 0}));
    const Bytes block0 = fileBlocks(0, 1);
    // The card answer is taken from the dump's block 0 (bytes 6, 7 and 5, in that order), so it
    // follows whatever dump is loaded.
    EXPECT_EQ(Bytes(info.begin(), info.begin() + 3), Bytes({block0[6], block0[7], block0[5]}));
    EXPECT_FALSE(engine.QueryCardModule(1, 0, module));  // only reader 0 exists
}

TEST_F(CardModule, NoCardNoModule) {
    Bytes module(128, 0), info(16, 0), serial(128, 0), out;
    // Both an empty dump path and a path to a missing file mean "no card": the module still
    // answers, but requests and transfers fail without throwing.
    for (const std::string& dump : {std::string(), (temp / "absent.mfd").string()}) {
        SCOPED_TRACE(dump);
        settings.cardDump = dump;
        EXPECT_TRUE(engine.QueryCardModule(0, 0, module));
        EXPECT_FALSE(engine.CardRequest(0, 0, 0x26, 0, info, serial));
        EXPECT_EQ(read(1, 2, out), 0);
        EXPECT_EQ(write(1, pattern(2, 1)), 0);
        // A failed write must not create the dump it could not find.
        EXPECT_FALSE(std::filesystem::exists(temp / "absent.mfd"));
    }
    settings.cardDump = dumpFile.string();
    // With the module set to "none" even the module query fails, while the dump itself is still in
    // place.
    settings.cardModule = "none";
    EXPECT_FALSE(engine.QueryCardModule(0, 0, module));
    EXPECT_FALSE(engine.CardRequest(0, 0, 0x26, 0, info, serial));
    EXPECT_EQ(read(1, 2, out), 0);
    settings.cardModule = "nfc-thing";
    // An unknown module name throws instead of returning false, and the message names it.
    EXPECT_NE(errorOf([&] { engine.QueryCardModule(0, 0, module); }).find("nfc-thing"),
              std::string::npos);
}

TEST_F(CardModule, WritesAndReadsBackByteForByte) {
    const Bytes before = readFile(dumpFile);
    const Bytes data = pattern(3, 9);
    EXPECT_EQ(write(4, data), 1);
    Bytes expected = before;
    // Block 4 starts at byte 64, so only bytes 64 to 111 may change.
    std::copy(data.begin(), data.end(), expected.begin() + 64);
    EXPECT_EQ(readFile(dumpFile), expected);
    Bytes back;
    EXPECT_EQ(read(4, 3, back), 1);
    EXPECT_EQ(back, data);
    // Nothing but the dump is left in its folder, and its permissions stay.
    ::chmod(dumpFile.c_str(), 0640);
    EXPECT_EQ(write(1, pattern(2, 3)), 1);
    struct stat st {};
    ASSERT_EQ(::stat(dumpFile.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // A count of one entry shows that no temporary or backup file survives the write.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.path()), {}), 1);
}

TEST_F(CardModule, AWriteRemovesTemporaryFilesAKilledWriterLeft) {
    namespace fs = std::filesystem;
    // Two hours back makes a file old; cases without old keep the current time writeFile gave
    // them.
    const auto hoursAgo = fs::file_time_type::clock::now() - std::chrono::hours(2);
    struct Case {
        const char* name;
        bool old;
        bool removed;
    } cases[] = {
        {".card.mfd.a1B2c3", true, true},    // left by a killed writer
        {".card.mfd.Zz9Yy8", false, false},  // another program saving right now
        {".card.mfd.a1B2c3d", true, false},  // not a name mkstemp gives
        {".other.mfd.a1B2c3", true, false},  // another dump's
        {"card.mfd.a1B2c3", true, false},    // not hidden: not ours
    };
    for (const Case& c : cases) {
        writeFile(temp / c.name, Bytes(1024, 0x11));
        if (c.old) fs::last_write_time(temp / c.name, hoursAgo);
    }
    // A single ordinary write is what clears the leftovers; only the hidden, old file named after
    // this dump plus a six-character suffix goes.
    EXPECT_EQ(write(4, pattern(1, 3)), 1);
    for (const Case& c : cases) {
        EXPECT_EQ(fs::exists(temp / c.name), !c.removed) << c.name;
    }
    // The write itself still lands after the cleanup.
    EXPECT_EQ(fileBlocks(4, 1), pattern(1, 3));
}

TEST_F(CardModule, ChangesKeysAndEmptiesTheCard) {
    EXPECT_EQ(write(4, pattern(3, 5)), 1);
    // New key A for sector 1, transport access bits.
    const Bytes newTrailer = trailer(kDigitKey, {0xFF, 0x07, 0x80}, kFactoryKey);
    // Block 7 is sector 1's trailer (sector * 4 + 3), so this changes only sector 1's key A.
    EXPECT_EQ(write(7, newTrailer), 1);
    EXPECT_EQ(fileBlocks(7, 1), newTrailer);
    Bytes out;
    EXPECT_EQ(read(4, 3, out), 0);  // the old key no longer opens it
    EXPECT_EQ(read(4, 3, out, kDigitKey), 1);
    EXPECT_EQ(out, pattern(3, 5));
    EXPECT_EQ(read(1, 2, out), 1);  // other sectors keep the factory key
    // Empty it again and give the factory key back.
    EXPECT_EQ(write(4, Bytes(48, 0), kDigitKey), 1);
    const Bytes factoryTrailer = trailer(kFactoryKey, {0xFF, 0x07, 0x80}, kFactoryKey);
    EXPECT_EQ(write(7, factoryTrailer, kDigitKey), 1);
    // The whole dump equals the blank card again, which needs the blank dump's blocks 4 to 7 to be
    // zeros plus this factory trailer.
    EXPECT_EQ(readFile(dumpFile), SimulatedCard().dump());
}

TEST_F(CardModule, RefusedTransfersChangeNothing) {
    // Sector 2 read-only data, sector 3 keys locked for good, as a card issuer would leave them.
    Bytes card = readFile(dumpFile);
    // Block 11 is sector 2's trailer and block 15 is sector 3's; data condition 2 is read-only,
    // and trailer condition 7 locks the trailer.
    const Bytes readOnly = trailer(kFactoryKey, accessBytes(2, 2, 2, 1), kFactoryKey);
    const Bytes locked = trailer(kFactoryKey, accessBytes(0, 0, 0, 7), kFactoryKey);
    std::copy(readOnly.begin(), readOnly.end(), card.begin() + 11 * 16);
    std::copy(locked.begin(), locked.end(), card.begin() + 15 * 16);
    writeFile(dumpFile, card);

    const struct {
        const char* name;
        int first;
        int count;
        CardKey key;
    } cases[] = {
        {"wrong key", 4, 3, kDigitKey},
        {"block 0", 0, 1, kFactoryKey},
        {"block 0 within a run", 0, 3, kFactoryKey},
        {"read-only sector", 8, 1, kFactoryKey},
        {"run into a read-only sector", 6, 3, kFactoryKey},
        {"locked trailer", 15, 1, kFactoryKey},
        {"past the last block", 62, 3, kFactoryKey},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The locked-trailer case writes a well-formed trailer, so only the access bits can refuse
        // it.
        const Bytes data = c.first == 15 ? trailer(kDigitKey, {0xFF, 0x07, 0x80}, kFactoryKey)
                                         : pattern(c.count, 1);
        // Every refused write returns 0 and leaves the file unchanged, including runs whose first
        // blocks alone would be allowed, such as 6 to 8 or 0 to 2.
        EXPECT_EQ(write(c.first, data, c.key), 0);
        EXPECT_EQ(readFile(dumpFile), card);
    }
    Bytes out;
    EXPECT_EQ(read(8, 3, out), 1);  // read-only still reads
    EXPECT_EQ(read(12, 3, out), 1);
    EXPECT_EQ(write(12, pattern(3, 4)), 1);  // the locked sector's data stay writable
    // A wrong key on a read must return 0 and leave every 0xEE byte in place.
    EXPECT_EQ(read(4, 3, out, kDigitKey), 0);
    EXPECT_EQ(out, Bytes(48, 0xEE)) << "a refused read leaves the buffer alone";
}

TEST_F(CardModule, OldFourKilobyteDumpsKeepTheirTail) {
    Bytes card = SimulatedCard().dump();
    // 192 blocks of tail plus the 1024-byte card make the 4096-byte dump.
    const Bytes tail = pattern(192, 77);
    card.insert(card.end(), tail.begin(), tail.end());
    writeFile(dumpFile, card);
    // Blocks 1 and 2 are bytes 16 to 47; the write changes only them and keeps the size and the
    // tail.
    EXPECT_EQ(write(1, pattern(2, 8)), 1);
    const Bytes after = readFile(dumpFile);
    ASSERT_EQ(after.size(), 4096u);
    EXPECT_EQ(Bytes(after.begin() + 1024, after.end()), tail);
    EXPECT_EQ(Bytes(after.begin() + 16, after.begin() + 48), pattern(2, 8));
}

TEST_F(CardModule, MalformedDumpsGiveClearErrors) {
    // The folder is made here once; the loop does not write it, since writeFile cannot open a
    // directory.
    std::filesystem::create_directory(temp / "folder.mfd");
    const struct {
        const char* name;
        std::filesystem::path file;
        Bytes content;
        const char* says;
    } cases[] = {
        {"short", temp / "short.mfd", Bytes(500, 0), "holds 500 bytes"},
        {"empty", temp / "empty.mfd", Bytes(), "holds 0 bytes"},
        {"too long", temp / "long.mfd", Bytes(5000, 0), "longer than 4096"},
        {"folder", temp / "folder.mfd", Bytes(), "is a folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string(c.name) != "folder") writeFile(c.file, c.content);
        settings.cardDump = c.file.string();
        Bytes info(16, 0), serial(128, 0), out;
        // Request, read and write each must fail with a message giving the reason and the path.
        const std::vector<std::string> errors = {
            errorOf([&] { engine.CardRequest(0, 0, 0x26, 0, info, serial); }),
            errorOf([&] { read(1, 2, out); }),
            errorOf([&] { write(1, pattern(2, 1)); }),
        };
        for (const std::string& e : errors) {
            EXPECT_NE(e.find(c.says), std::string::npos) << e;
            EXPECT_NE(e.find(c.file.string()), std::string::npos) << e;
        }
        if (std::string(c.name) != "folder") {
            // Nothing is written into a malformed dump.
            EXPECT_EQ(readFile(c.file), c.content);
        }
    }
}

TEST_F(CardModule, FifoInPlaceOfTheDumpIsRefusedAtOnce) {
    TestFifo fifo(temp / "fifo.mfd");
    settings.cardDump = fifo.path().string();
    std::string error;
    // The call is expected to return without waiting and with an error, rather than hang on the
    // FIFO.
    EXPECT_TRUE(fifo.returnsWithoutWaiting([&] {
        Bytes info(16, 0), serial(128, 0);
        error = errorOf([&] { engine.CardRequest(0, 0, 0x26, 0, info, serial); });
    }));
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
    EXPECT_NE(error.find(fifo.path().string()), std::string::npos) << error;
}

TEST_F(CardModule, BadArgumentsGiveClearErrors) {
    Bytes small(10, 0), module(4, 0), info(2, 0), serial(128, 0);
    // Two blocks need 32 bytes, and the 10-byte buffer is refused with a message naming that size.
    EXPECT_NE(errorOf([&] { engine.ReadCardBlocks(0, 0, 0, 1, 2, kFactoryKey, small); }).find("32"),
              std::string::npos);
    EXPECT_NE(
        errorOf([&] { engine.WriteCardBlocks(0, 0, 0, 1, 2, kFactoryKey, small); }).find("32"),
        std::string::npos);
    Bytes buffer(32, 0);
    // Only modes 0 and 1 are used elsewhere; mode 2 is rejected by name.
    EXPECT_NE(errorOf([&] {
                  engine.ReadCardBlocks(0, 0, 2, 1, 2, kFactoryKey, buffer);
              }).find("key mode 2"),
              std::string::npos);
    // A 4-byte module buffer and a 2-byte info buffer are both too small and throw EngineError.
    EXPECT_THROW(engine.QueryCardModule(0, 0, module), EngineError);
    EXPECT_THROW(engine.CardRequest(0, 0, 0x26, 0, info, serial), EngineError);
    // None of the bad calls touches the dump.
    EXPECT_EQ(readFile(dumpFile), SimulatedCard().dump());
}

TEST_F(CardModule, KeyBOpensWhereTheAccessBitsAllowIt) {
    // Sector 1 with data read/write by key B only after key A or B (condition 100 = read A|B,
    // write B) and a trailer whose key B is not readable (011).
    Bytes card = readFile(dumpFile);
    // Block 7 is sector 1's trailer; key B becomes the second key, and condition 3 covers the
    // trailer.
    const Bytes t = trailer(kFactoryKey, accessBytes(4, 4, 4, 3), kDigitKey);
    std::copy(t.begin(), t.end(), card.begin() + 7 * 16);
    writeFile(dumpFile, card);
    // Mode 0 authenticates with key A, which condition 4 does not allow to write.
    EXPECT_EQ(write(4, pattern(1, 2), kFactoryKey, 0), 0);  // key A may not write
    EXPECT_EQ(write(4, pattern(1, 2), kDigitKey, 1), 1);    // key B may
    EXPECT_EQ(fileBlocks(4, 1), pattern(1, 2));
}

// Inside a card session the settings are read and the card found once: a card swapped or a
// setting changed meanwhile is seen only after the session. Writes still reach the file at
// once; sessions nest, and one ended by an exception lets the reader go.
TEST_F(CardModule, ASessionHoldsTheReaderAndTheCard) {
    int reads = 0;
    // Counts settings reads, to show a session reads them only once.
    FPEngine counted{[&] {
        ++reads;
        return settings;
    }};
    const std::filesystem::path otherFile = temp / "other.mfd";
    writeFile(otherFile, SimulatedCard({1, 2, 3, 4}).dump());
    Bytes module(128, 0), info(16, 0), serial(128, 0), out(32, 0);
    const Bytes data = pattern(2, 3);
    {
        // The outer session reads the settings here; the change of dump two lines below is not
        // seen until it ends.
        const CardSession outer(counted);
        EXPECT_TRUE(counted.CardRequest(0, 0, 0x26, 0, info, serial));
        settings.cardDump = otherFile.string();
        {
            // A nested session reads nothing more.
            const CardSession inner(counted);
            EXPECT_TRUE(counted.QueryCardModule(0, 0, module));
        }
        // Writes inside the session still go to the original dump at once, and the serial stays
        // the original card's.
        EXPECT_EQ(counted.WriteCardBlocks(0, 0, 0, 1, 2, kFactoryKey, data), 1);
        EXPECT_EQ(fileBlocks(1, 2), data);
        EXPECT_EQ(counted.ReadCardBlocks(0, 0, 0, 1, 2, kFactoryKey, out), 1);
        EXPECT_EQ(out, data);
        EXPECT_TRUE(counted.CardRequest(0, 0, 0x26, 0, info, serial));
        EXPECT_EQ(Bytes(serial.begin(), serial.begin() + 4), Bytes({0x5A, 0x31, 0xC0, 0x07}));
        EXPECT_EQ(reads, 1);
    }
    // After the session the next request rereads the settings and finds the other card.
    EXPECT_TRUE(counted.CardRequest(0, 0, 0x26, 0, info, serial));
    EXPECT_EQ(Bytes(serial.begin(), serial.begin() + 4), Bytes({1, 2, 3, 4}));
    EXPECT_EQ(reads, 2);

    // A session whose operation throws ends all the same.
    try {
        const CardSession session(counted);
        EXPECT_TRUE(counted.QueryCardModule(0, 0, module));
        throw std::runtime_error("operation failed");
    } catch (const std::runtime_error&) {
    }
    // The "none" module is honoured, which shows the session that threw let the reader go.
    settings.cardModule = "none";
    EXPECT_FALSE(counted.QueryCardModule(0, 0, module));
}

// A card taken away during a session stays away for the session: no write lands anywhere.
TEST_F(CardModule, ASessionWithoutACardWritesNothing) {
    const Bytes before = readFile(dumpFile);
    Bytes info(16, 0), serial(128, 0);
    // The card is missing when the session begins, so the whole session keeps it missing.
    settings.cardDump = (temp / "absent.mfd").string();
    {
        const CardSession session(engine);
        EXPECT_FALSE(engine.CardRequest(0, 0, 0x26, 0, info, serial));
        // Putting the dump back during the session changes nothing: the write still returns 0.
        settings.cardDump = dumpFile.string();
        EXPECT_EQ(write(1, pattern(2, 5)), 0);
    }
    EXPECT_EQ(readFile(dumpFile), before);
    EXPECT_FALSE(std::filesystem::exists(temp / "absent.mfd"));
    // Once the session ends, the same write succeeds.
    EXPECT_EQ(write(1, pattern(2, 5)), 1);
}

}  // namespace
