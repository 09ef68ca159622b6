// Card dumps (.mfd files: the 1024-byte image of a MIFARE Classic 1K card) and the transfers
// made on them.
// Properties: a dump reads as exactly its first 1024 bytes and writes back the same; a refused
// transfer changes nothing; block 0 is never written; a written data block reads back as
// written; the dump-file reader and the card agree on every transfer and keep the file's tail.
#include <algorithm>

#include "engine/card/DumpCardReader.h"
#include "engine/card/SimulatedCard.h"
#include "fuzz/FuzzCheck.h"

using namespace lumo::engine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    lumo::fuzz::InputReader in(data, size);
    const std::uint8_t operations = in.u8() % 8;
    const bool throughFile = in.flag();
    const std::vector<std::uint8_t> dump = in.rest();

    SimulatedCard card;
    try {
        card = SimulatedCard::fromDump(dump);
    } catch (const SimulatedCard::DumpError&) {
        FUZZ_CHECK(dump.size() < static_cast<std::size_t>(SimulatedCard::kImageSize));
        return 0;
    }
    FUZZ_CHECK(dump.size() >= static_cast<std::size_t>(SimulatedCard::kImageSize));
    FUZZ_CHECK(std::equal(card.image().begin(), card.image().end(), dump.begin()));
    FUZZ_CHECK(SimulatedCard::fromDump(card.dump()).image() == card.image());

    std::optional<DumpCardReader> reader;
    std::filesystem::path file;
    if (throughFile) {
        file = lumo::fuzz::scratchDir() / "card.mfd";
        lumo::fuzz::writeFile(file, {reinterpret_cast<const char*>(dump.data()), dump.size()});
        reader.emplace(file);
        FUZZ_CHECK(reader->request(0x52).has_value());
    }

    // The operations take their parameters from the card itself, so that a short input still
    // makes transfers with the right keys: byte i of block 1 picks the i-th operation.
    for (int i = 0; i < operations; ++i) {
        const std::uint8_t pick = dump[16 + i];
        const int sector = pick % 16;
        const std::uint8_t keyType = (pick >> 4) & 1;
        const bool write = (pick >> 5) & 1;
        const int position = (pick >> 6) & 3;
        const int block = sector * 4 + position;
        const SimulatedCard::Key key =
            keyType == SimulatedCard::KeyA ? card.keyA(sector) : card.keyB(sector);
        SimulatedCard::Block bytes{};
        for (int b = 0; b < SimulatedCard::kBlockSize; ++b)
            bytes[b] = static_cast<std::uint8_t>(dump[32 + (i * 16 + b) % 992] ^ (i + 1));

        if (write) {
            const SimulatedCard::Image before = card.image();
            const bool written = card.writeBlocks(keyType, block, 1, key, bytes);
            if (!written) FUZZ_CHECK(card.image() == before);
            if (block == 0) FUZZ_CHECK(!written);
            if (written && position != 3) {
                FUZZ_CHECK(card.block(block) == bytes);
                SimulatedCard::Block back{};
                if (card.readBlocks(keyType, block, 1, key, back)) FUZZ_CHECK(back == bytes);
            }
            if (reader) FUZZ_CHECK(reader->writeBlocks(keyType, block, 1, key, bytes) == written);
        } else {
            SimulatedCard::Block fromCard{};
            const bool read = card.readBlocks(keyType, block, 1, key, fromCard);
            if (reader) {
                SimulatedCard::Block fromFile{};
                FUZZ_CHECK(reader->readBlocks(keyType, block, 1, key, fromFile) == read);
                FUZZ_CHECK(fromFile == fromCard);
            }
        }
    }

    if (reader) {
        const std::string saved = lumo::fuzz::readFile(file);
        FUZZ_CHECK(saved.size() == dump.size());
        FUZZ_CHECK(std::equal(card.image().begin(), card.image().end(),
                              reinterpret_cast<const std::uint8_t*>(saved.data())));
        FUZZ_CHECK(std::equal(
            dump.begin() + SimulatedCard::kImageSize, dump.end(),
            reinterpret_cast<const std::uint8_t*>(saved.data()) + SimulatedCard::kImageSize));
    }
    return 0;
}
