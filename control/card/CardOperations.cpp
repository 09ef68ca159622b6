#include "control/card/CardOperations.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "control/card/CardError.h"
#include "engine/IFPCardModule.h"
#include "platform/file/FileLock.h"
#include "platform/file/RegularFile.h"

namespace lumo::card {

namespace {

// Reader and slot of every card call, and the key type (key A) of every transfer.
constexpr int kReader = 0;
constexpr int kSlot = 0;
constexpr std::uint8_t kKeyA = 0;
constexpr std::uint8_t kRequestIdle = 0x26;  // ISO/IEC 14443 type A request for idle cards
constexpr int kSectorCount = 16;
// The key-change pass decides on sectors 0 to 9 only: the upper sectors may belong to other
// applications on the same card, with keys of their own.
constexpr int kKeyChangeSectorsThatCount = 10;

std::string trimmed(const std::string& text) {
    const auto isTrimmed = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    const auto begin = std::find_if_not(text.begin(), text.end(), isTrimmed);
    const auto end = std::find_if_not(text.rbegin(), std::make_reverse_iterator(begin), isTrimmed);
    return std::string(begin, end.base());
}

// How long a card call waits for another program's round trip through the same file; one
// round trip takes milliseconds.
constexpr std::chrono::seconds kTemplateFileWait{10};

// Keeps the round trip through a temporary template file of fixed name to one party at a time:
// two programs (or two control objects) writing or reading cards from the same working folder
// would otherwise take each other's template. The lock file lies beside the template file and
// stays there.
class TemplateFileLock {
public:
    explicit TemplateFileLock(const char* file) try
        : m_lock(std::string(file) + ".lock", kTemplateFileWait) {
    } catch (const platform::FileLockError& e) {
        throw CardError(e.what());
    }

private:
    platform::FileLock m_lock;
};

// Deletes the temporary template file however the write ends.
class TemporaryFile {
public:
    explicit TemporaryFile(std::filesystem::path path) : m_path(std::move(path)) {
        // A file left by an earlier run must never pass for the engine's output.
        std::error_code error;
        std::filesystem::remove(m_path, error);
        if (std::filesystem::exists(m_path, error)) {
            throw CardError("The old temporary file " + m_path.string() +
                            " could not be removed; nothing was written to the card.");
        }
    }
    ~TemporaryFile() {
        std::error_code ignored;
        std::filesystem::remove(m_path, ignored);
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

private:
    std::filesystem::path m_path;
};

// The largest template the chosen layout carries whole.
std::size_t layoutCapacity(bool extended) {
    return static_cast<std::size_t>(kRecordCapacity - recordHeaderSize(extended));
}

}  // namespace

CardOperations::CardOperations(engine::IFPCardModule& cards, CardKey& cardKey, CardKey& newCardKey,
                               EnsureEngine ensureEngine, ShowError showError)
    : m_cards(cards),
      m_cardKey(cardKey),
      m_newCardKey(newCardKey),
      m_ensureEngine(std::move(ensureEngine)),
      m_showError(std::move(showError)) {}

bool CardOperations::Set6FPCardKey(std::int32_t key1, std::int32_t key2, std::int32_t key3,
                                   std::int32_t key4, std::int32_t key5, std::int32_t key6) {
    m_cardKey = CardKeyFromDigits(key1, key2, key3, key4, key5, key6);
    return true;
}

bool CardOperations::SetNew6FPCardKey(std::int32_t key1, std::int32_t key2, std::int32_t key3,
                                      std::int32_t key4, std::int32_t key5, std::int32_t key6) {
    m_newCardKey = CardKeyFromDigits(key1, key2, key3, key4, key5, key6);
    return true;
}

std::optional<std::int32_t> CardOperations::checkModuleAndCard() {
    std::vector<std::uint8_t> moduleData(128, 0);
    if (!m_cards.QueryCardModule(kReader, kSlot, moduleData)) return CardNoModule;
    std::vector<std::uint8_t> cardInfo(16, 0);
    std::vector<std::uint8_t> serial(128, 0);
    if (!m_cards.CardRequest(kReader, kSlot, kRequestIdle, 0, cardInfo, serial)) {
        return CardNoCard;
    }
    return std::nullopt;
}

std::vector<std::uint8_t> CardOperations::cardTemplateBytes(const std::string& regTemplate) {
    const engine::TemplateValue value = m_cards.TextToCardTemplate(trimmed(regTemplate));
    if (value.empty()) {
        throw CardError(
            "The template could not be converted for the card; nothing was "
            "written to the card.");
    }

    const std::filesystem::path path(kWriteTemplateFile);
    const TemplateFileLock lock(kWriteTemplateFile);
    const TemporaryFile file(path);
    m_cards.SaveTemplateToFile(kWriteTemplateFile, value);

    // Far above any template, only to keep a stray file from being read whole.
    constexpr std::size_t kMaxTemplateFileBytes = 1024 * 1024;
    const platform::FileRead read = platform::readRegularFile(path, kMaxTemplateFileBytes);
    if (read.status == platform::FileReadStatus::Missing ||
        (read.status == platform::FileReadStatus::Ok && read.bytes.empty())) {
        throw CardError(std::string("The engine did not write the template file ") +
                        kWriteTemplateFile + "; nothing was written to the card.");
    }
    if (!read) {
        throw CardError(std::string("The template file ") + kWriteTemplateFile +
                        " could not be read (" + read.reason(kMaxTemplateFileBytes) +
                        "); nothing was written to the card.");
    }
    if (read.bytes.size() > kTemplateBufferSize) {
        throw CardError("The card template has " + std::to_string(read.bytes.size()) +
                        " bytes, more than a card record takes; nothing was written to the card.");
    }
    // What comes back must be what the engine was given to write: anything else is another
    // party's file, and writing it would put someone else's template on this card.
    std::vector<std::uint8_t> bytes(read.bytes.begin(), read.bytes.end());
    if (bytes != value) {
        throw CardError(std::string("The template file ") + kWriteTemplateFile +
                        " was changed by another program while the card was written; nothing "
                        "was written to the card.");
    }
    return bytes;
}

bool CardOperations::writeBlocks(int firstBlock, int blockCount,
                                 const std::vector<std::uint8_t>& data, const CardKey* otherKey) {
    const auto first = static_cast<std::uint8_t>(firstBlock);
    const auto count = static_cast<std::uint8_t>(blockCount);
    if (m_cards.WriteCardBlocks(kReader, kSlot, kKeyA, first, count, m_cardKey, data) != 0) {
        return true;
    }
    return otherKey && *otherKey != m_cardKey &&
           m_cards.WriteCardBlocks(kReader, kSlot, kKeyA, first, count, *otherKey, data) != 0;
}

bool CardOperations::writeRecord(const CardRecord& record, const CardKey* otherKey) {
    // Every transfer carries record bytes (each starts inside the record), so one failure
    // loses part of the record: the write as a whole has failed.
    bool allWritten = true;
    for (const SectorTransfer& transfer : recordTransfers(record.blocks)) {
        const auto begin = record.bytes.begin() + transfer.recordOffset;
        const std::vector<std::uint8_t> data(begin, begin + transfer.blockCount * kBlockSize);
        if (!writeBlocks(transfer.firstBlock, transfer.blockCount, data, otherKey)) {
            allWritten = false;
        }
    }
    return allWritten;
}

bool CardOperations::changeKeys() {
    const SectorTrailer trailer = BuildSectorTrailer(m_newCardKey);
    const std::vector<std::uint8_t> data(trailer.begin(), trailer.end());
    bool passed = true;
    for (int sector = 0; sector < kSectorCount; ++sector) {
        // A sector that an interrupted pass already gave the new key opens with that key.
        const bool written = writeBlocks(sector * 4 + 3, 1, data, &m_newCardKey);
        if (!written && sector < kKeyChangeSectorsThatCount) passed = false;
    }
    return passed;
}

std::int32_t CardOperations::WriteTemplateToCard(const std::string& regTemplate,
                                                 std::int32_t userId, bool changePwd,
                                                 bool extUserIdFmt) {
    if (!m_ensureEngine()) return CardNoEngine;
    // One session for the whole write: the engine finds its reader and the card once.
    const engine::CardSession session(m_cards);
    if (const auto refused = checkModuleAndCard()) return *refused;

    const std::vector<std::uint8_t> bytes = cardTemplateBytes(regTemplate);
    // A longer template would be cut at the end of the card and could never be read back.
    if (bytes.size() > layoutCapacity(extUserIdFmt)) {
        throw CardError("The card template has " + std::to_string(bytes.size()) +
                        " bytes; a card holds at most " +
                        std::to_string(layoutCapacity(extUserIdFmt)) +
                        " in this user-id format. Nothing was written to the card.");
    }
    const CardRecord record = BuildCardRecord(bytes, userId, extUserIdFmt);
    // With a key change, a sector may already carry the new key (a pass cut off before).
    std::int32_t result =
        writeRecord(record, changePwd ? &m_newCardKey : nullptr) ? CardDone : CardTransferFailed;
    if (changePwd && !changeKeys()) result = CardKeyChangeFailed;
    return result;
}

std::int32_t CardOperations::EmptyMFCard(bool extUserIdFmt) {
    if (!m_ensureEngine()) return CardNoEngine;
    const engine::CardSession session(m_cards);
    if (const auto refused = checkModuleAndCard()) return *refused;

    // A sector that an emptying cut off before already gave the factory key opens with it.
    SetNew6FPCardKey(0, 0, 0, 0, 0, 0);
    std::int32_t result = writeRecord(BuildEmptyCardRecord(extUserIdFmt), &m_newCardKey)
                              ? CardDone
                              : CardTransferFailed;
    if (!changeKeys()) result = CardKeyChangeFailed;
    return result;
}

bool CardOperations::readTransfer(const SectorTransfer& transfer,
                                  std::vector<std::uint8_t>& record) {
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(transfer.blockCount) * kBlockSize, 0);
    if (m_cards.ReadCardBlocks(
            kReader, kSlot, kKeyA, static_cast<std::uint8_t>(transfer.firstBlock),
            static_cast<std::uint8_t>(transfer.blockCount), m_cardKey, buffer) == 0) {
        return false;
    }
    // An engine may have resized the buffer: take no more than was asked for.
    const std::size_t n =
        std::min(buffer.size(), static_cast<std::size_t>(transfer.blockCount) * kBlockSize);
    std::copy_n(buffer.begin(), n, record.begin() + transfer.recordOffset);
    return true;
}

std::int32_t CardOperations::readRecord(std::string& regTemplate, std::int32_t& userId,
                                        bool extUserIdFmt) {
    std::vector<std::uint8_t> record(kRecordCapacity, 0);
    // The first transfer holds the header; its length field says how many more are needed.
    const auto transfers = recordTransfers(kDataBlockCount);
    if (!readTransfer(transfers.front(), record)) return CardTransferFailed;
    const auto length = recordLengthField(record, extUserIdFmt);
    if (!length || *length > kTemplateBufferSize) return CardNoRecord;
    const int blocks = recordBlockCount(recordLength(*length, extUserIdFmt));
    const auto needed = recordTransfers(blocks);
    for (std::size_t i = 1; i < needed.size(); ++i) {
        if (!readTransfer(needed[i], record)) return CardTransferFailed;
    }

    const auto parsed = ParseCardRecord(record, extUserIdFmt);
    if (!parsed) return CardNoRecord;
    if (parsed->isCut()) {
        throw CardError("The card says its template has " + std::to_string(parsed->length) +
                        " bytes, but a card holds only " +
                        std::to_string(parsed->templateBytes.size()) + " of them.");
    }

    const TemplateFileLock lock(kReadTemplateFile);
    {
        std::ofstream out(kReadTemplateFile, std::ios::binary | std::ios::trunc);
        if (!out) return CardTemplateFileFailed;
        out.write(reinterpret_cast<const char*>(parsed->templateBytes.data()),
                  static_cast<std::streamsize>(parsed->templateBytes.size()));
        out.close();
        if (!out) return CardTemplateFileFailed;
    }
    const platform::FileRead read = platform::readRegularFile(kReadTemplateFile, kRecordCapacity);
    const engine::TemplateValue value(read.bytes.begin(), read.bytes.end());
    if (!read || value != parsed->templateBytes) {
        throw CardError(std::string("The template file ") + kReadTemplateFile +
                        " could not be read back.");
    }

    const std::string text = m_cards.CardTemplateToText(value);
    if (text.empty()) throw CardError("The template on the card could not be converted.");
    userId = parsed->userId;
    regTemplate = text;
    return CardDone;
}

std::int32_t CardOperations::ReadTemplateFromCard(std::string& regTemplate, std::int32_t& userId,
                                                  bool extUserIdFmt) {
    regTemplate.clear();
    userId = 0;
    if (!m_ensureEngine()) return CardNoEngine;
    const engine::CardSession session(m_cards);
    try {
        return readRecord(regTemplate, userId, extUserIdFmt);
    } catch (const std::exception& e) {
        regTemplate.clear();
        userId = 0;
        m_showError(kReadErrorPrefix + std::string(e.what()));
        return CardNoEngine;
    }
}

}  // namespace lumo::card
