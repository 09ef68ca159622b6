/*
 * Performs card operations over a reader built from the settings. Each operation first checks its
 * buffer sizes and then asks readerAt for the reader of reader 0, slot 0. readerAt reuses the
 * reader chosen inside a session; outside one it rebuilds the reader from fresh settings each
 * time. A session-chosen reader holds one transaction from its creation until endSession brings
 * the depth back to zero.
 */
#include "engine/runtime/CardPort.h"

#include <algorithm>
#include <span>
#include <string>
#include <utility>

#include "engine/base/EngineError.h"
#include "engine/runtime/Backends.h"

namespace lumo::engine {

namespace {

// Bytes per card block. For example, count 4 requires a 64-byte buffer.
constexpr std::size_t kBlockSize = 16;

void checkBuffer(const char* operation, const char* what, std::size_t have, std::size_t need) {
    if (have < need) {
        throw EngineError(std::string(operation) + ": the " + what + " holds " +
                          std::to_string(have) + " bytes, " + std::to_string(need) + " are needed");
    }
}

void checkKeyMode(std::uint8_t mode) {
    if (mode > 1) {
        throw EngineError("Unknown card key mode " + std::to_string(mode) +
                          ": 0 selects key A, 1 key B");
    }
}

}  // namespace

// An empty source is replaced by one that yields default settings, so m_settings() can always be
// called.
CardPort::CardPort(SettingsSource settings) : m_settings(std::move(settings)) {
    if (!m_settings) m_settings = [] { return EngineSettings{}; };
}

CardPort::~CardPort() { releaseReader(); }

void CardPort::beginSession() { ++m_sessionDepth; }

// An endSession with no open session is ignored, and only the call that returns the depth to zero
// releases the reader.
void CardPort::endSession() noexcept {
    if (m_sessionDepth == 0) return;
    if (--m_sessionDepth == 0) releaseReader();
}

void CardPort::releaseReader() noexcept {
    // endTransaction is paired only with the beginTransaction that readerAt issues for a session
    // reader.
    if (m_reader && m_chosenForSession) m_reader->endTransaction();
    m_reader.reset();
    m_chosenForSession = false;
}

ICardReader* CardPort::readerAt(int reader, int slot) {
    if (reader != 0 || slot != 0) return nullptr;
    if (inSession() && m_chosenForSession) return m_reader.get();
    releaseReader();
    // An unknown backend name throws EngineError from cardReaderBackend.
    const EngineSettings settings = m_settings();
    const CardReaderBackend& backend = cardReaderBackend(settings);
    if (backend.make) m_reader = backend.make(settings);
    // The flag is set even when no reader was made, so for the rest of the session readerAt keeps
    // returning null without reading the settings again.
    if (inSession()) {
        if (m_reader) m_reader->beginTransaction();
        m_chosenForSession = true;
    }
    return m_reader.get();
}

bool CardPort::queryModule(int reader, int slot, std::vector<std::uint8_t>& moduleData) {
    checkBuffer("QueryCardModule", "module data buffer", moduleData.size(), 9);
    ICardReader* module = readerAt(reader, slot);
    if (!module) return false;
    const auto data = module->queryModule();
    if (!data) return false;
    // The answer is written from index 1 onward, and byte 0 of the caller's buffer is left
    // unchanged.
    std::copy(data->begin(), data->end(), moduleData.begin() + 1);
    return true;
}

bool CardPort::request(int reader, int slot, std::uint8_t requestCode,
                       std::vector<std::uint8_t>& cardInfo, std::vector<std::uint8_t>& serial) {
    checkBuffer("CardRequest", "card information buffer", cardInfo.size(), 3);
    checkBuffer("CardRequest", "serial number buffer", serial.size(), 4);
    ICardReader* module = readerAt(reader, slot);
    // A missing module and a module with no card present both answer false. cardInfo receives the
    // two ATQA bytes followed by SAK.
    if (!module || !module->queryModule()) return false;
    const auto card = module->request(requestCode);
    if (!card) return false;
    cardInfo[0] = card->atqa[0];
    cardInfo[1] = card->atqa[1];
    cardInfo[2] = card->sak;
    std::copy(card->uid.begin(), card->uid.end(), serial.begin());
    return true;
}

int CardPort::readBlocks(int reader, int slot, std::uint8_t mode, std::uint8_t firstBlock,
                         std::uint8_t count, const CardKey& key,
                         std::vector<std::uint8_t>& buffer) {
    // Mode and buffer checks come before the reader is looked up, so bad arguments throw even when
    // no module is present. A count of 0 answers 0 without calling the reader.
    checkKeyMode(mode);
    const std::size_t bytes = std::size_t{count} * kBlockSize;
    checkBuffer("ReadCardBlocks", "buffer", buffer.size(), bytes);
    ICardReader* module = readerAt(reader, slot);
    if (!module || count == 0) return 0;
    // Only the first count*16 bytes are passed, even when the buffer is larger.
    return module->readBlocks(mode, firstBlock, count, key,
                              std::span<std::uint8_t>(buffer.data(), bytes))
               ? 1
               : 0;
}

// Mirrors readBlocks, with the same validation order and a 1 or 0 answer.
int CardPort::writeBlocks(int reader, int slot, std::uint8_t mode, std::uint8_t firstBlock,
                          std::uint8_t count, const CardKey& key,
                          const std::vector<std::uint8_t>& data) {
    checkKeyMode(mode);
    const std::size_t bytes = std::size_t{count} * kBlockSize;
    checkBuffer("WriteCardBlocks", "data", data.size(), bytes);
    ICardReader* module = readerAt(reader, slot);
    if (!module || count == 0) return 0;
    return module->writeBlocks(mode, firstBlock, count, key,
                               std::span<const std::uint8_t>(data.data(), bytes))
               ? 1
               : 0;
}

}  // namespace lumo::engine
