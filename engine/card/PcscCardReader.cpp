/*
 * Drives a MIFARE Classic card through a PC/SC reader, using pcsclite. queryModule() opens the
 * pcscd context and picks a reader once; connected() connects to the card only when an operation
 * needs it. readBlocks() and writeBlocks() split their range into per-sector runs. sectorRun()
 * wraps each run in a PC/SC transaction and authenticates it with the given key before its body
 * sends the read or write commands through transmit(). m_cardLost, set by any failed transfer,
 * makes the rest of an operation fail at once. Writes are read back and, for trailers, checked by
 * opening the sector with the new key.
 */
#include "engine/card/PcscCardReader.h"

#include <PCSC/pcsclite.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iterator>

namespace lumo::engine {

namespace {

constexpr int kBlockSize = 16;
constexpr int kBlockCount = 64;
// Readers whose names start with this text are passed over when no reader was asked for by name.
constexpr const char* kVirtualReaderPrefix = "Virtual PCD";
// How long a failed transfer waits for pcscd to see a card that left the reader.
constexpr DWORD kNoticeRemovalMs = 1500;

// Readers that differ from the common case (a volatile key in slot 0, FF 86 understood).
// ACR122U: firmware before 2.x knows only FF 88, so it goes first there. OMNIKEY contactless
// readers keep loaded keys in their key memory (key structure 20).
const PcscCardReader::Quirks kCommon{"", 0x00, 0x00, false};
// quirksFor() takes the first row whose prefix begins the reader's name, ignoring case. Any other
// reader gets kCommon.
const PcscCardReader::Quirks kQuirks[] = {
    {"ACS ACR122", 0x00, 0x00, true},
    {"HID Global OMNIKEY", 0x20, 0x00, false},
    {"OMNIKEY", 0x20, 0x00, false},
};

// Each char goes through unsigned char so that bytes above 127 do not reach tolower() as negative
// values.
std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

std::string hex(std::uint8_t sw1, std::uint8_t sw2) {
    // "XX XX" takes five characters plus the terminator, which fits in 8.
    char text[8];
    std::snprintf(text, sizeof text, "%02X %02X", sw1, sw2);
    return text;
}

std::string pcscText(LONG rv) { return pcsc_stringify_error(rv); }

// Status words of a reader that does not know the command (so another form may be tried).
bool unsupported(std::uint8_t sw1, std::uint8_t sw2) {
    // For these status words, authenticate() tries the other command form. Any other status that
    // is not 90 00 counts as a real refusal.
    const unsigned sw = sw1 << 8 | sw2;
    return sw == 0x6A81 || sw == 0x6D00 || sw == 0x6E00 || sw == 0x6800 || sw == 0x6B00 ||
           sw == 0x6A86;
}

[[noreturn]] void throwNoService() {
    throw CardReaderError(
        "The smart card service pcscd is not running, so no card reader can be reached. Start "
        "it with \"sudo systemctl start pcscd\" (install the pcscd package if it is missing), "
        "then try again.");
}

// Whether key A may read key B under the trailer's access bits (conditions 000, 010, 001).
bool keyBReadable(std::span<const std::uint8_t> trailer) {
    // c1, c2 and c3 are the sector trailer bits of byte 7 (bit 7) and byte 8 (bits 3 and 7). For
    // example, byte 7 = 0x07 and byte 8 = 0x80 give c1 = 0, c2 = 0, c3 = 1, which is condition
    // 001, so key B counts as readable.
    const int c1 = trailer[7] >> 7 & 1, c2 = trailer[8] >> 3 & 1, c3 = trailer[8] >> 7 & 1;
    const int condition = c1 << 2 | c2 << 1 | c3;
    return condition == 0b000 || condition == 0b010 || condition == 0b001;
}

const char* keyName(std::uint8_t keyType) { return keyType == 0 ? "key A" : "key B"; }

}  // namespace

// The comparison ignores case. For example, "acs acr122u picc interface" matches the ACR122 row,
// so legacy authentication is tried first.
PcscCardReader::Quirks PcscCardReader::quirksFor(const std::string& readerName) {
    for (const Quirks& row : kQuirks) {
        if (startsWith(lowered(readerName), lowered(row.namePrefix))) return row;
    }
    return kCommon;
}

std::optional<std::string> PcscCardReader::chooseReader(const std::vector<std::string>& names,
                                                        const std::vector<bool>& withCard,
                                                        const std::string& wanted) {
    // A name equal to wanted, ignoring case, wins outright. Otherwise wanted acts as a prefix, or
    // with no wanted name every reader not starting with "Virtual PCD" is a candidate. Example:
    // names "Virtual PCD 00", "ACS ACR122U 00" and "ACS ACR122U 01", with a card on the last only
    // and no wanted name, give "ACS ACR122U 01". With no card on either ACS reader, the answer is
    // "ACS ACR122U 00". withCard may be shorter than names; missing entries count as no card.
    const std::string want = lowered(wanted);
    for (const std::string& name : names) {
        if (!want.empty() && lowered(name) == want) return name;
    }
    // Among the readers the name starts (or, with no name, the real ones): the first with a
    // card on it, else the first.
    std::optional<std::string> first;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const bool candidate = want.empty() ? !startsWith(names[i], kVirtualReaderPrefix)
                                            : startsWith(lowered(names[i]), want);
        if (!candidate) continue;
        if (i < withCard.size() && withCard[i]) return names[i];
        if (!first) first = names[i];
    }
    return first;
}

PcscCardReader::PcscCardReader(std::string wantedReader) : m_wanted(std::move(wantedReader)) {}

PcscCardReader::~PcscCardReader() { release(); }

void PcscCardReader::tell(const std::string& what) const {
    std::fprintf(stderr, "card reader %s: %s\n", m_reader ? m_reader->c_str() : "(PC/SC)",
                 what.c_str());
}

// The card handle is dropped while the card is left as it is, so the next operation has to connect
// again.
void PcscCardReader::disconnect() noexcept {
    if (m_haveCard) ::SCardDisconnect(m_card, SCARD_LEAVE_CARD);
    m_haveCard = false;
}

// Resetting m_reader makes the next queryModule() list the readers and choose one again.
void PcscCardReader::release() noexcept {
    disconnect();
    if (m_haveContext) ::SCardReleaseContext(m_context);
    m_haveContext = false;
    m_reader.reset();
}

void PcscCardReader::beginTransaction() {
    m_inTransaction = true;
    m_cardLost = false;
}

// Ending a transaction always drops the connection and clears the lost flag. A card swapped in
// afterwards is found fresh by the next operation.
void PcscCardReader::endTransaction() noexcept {
    m_inTransaction = false;
    m_cardLost = false;
    disconnect();
}

std::optional<ICardReader::ModuleData> PcscCardReader::queryModule() {
    // Once a reader is chosen, the module is reported as present without asking pcscd again. Only
    // release() clears the choice.
    if (m_reader) return kModuleData;
    if (!m_haveContext) {
        const LONG rv = ::SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &m_context);
        if (rv == SCARD_E_NO_SERVICE) throwNoService();
        if (rv != SCARD_S_SUCCESS) {
            throw CardReaderError("The smart card service pcscd cannot be reached: " +
                                  pcscText(rv));
        }
        m_haveContext = true;
    }
    DWORD length = 0;
    // The first call only asks how long the reader list is; the second fills a string of that
    // length. Any failure other than a missing service counts as no reader attached.
    LONG rv = ::SCardListReaders(m_context, nullptr, nullptr, &length);
    std::string list;
    if (rv == SCARD_S_SUCCESS) {
        list.resize(length);
        rv = ::SCardListReaders(m_context, nullptr, list.data(), &length);
    }
    if (rv == SCARD_E_NO_SERVICE) throwNoService();
    if (rv != SCARD_S_SUCCESS) return std::nullopt;  // no reader attached

    std::vector<std::string> names;
    // The list is a run of NUL-terminated names ended by an empty one. Parsing stops at that empty
    // name or at the end of the buffer.
    for (std::size_t at = 0; at < list.size() && list[at] != '\0';) {
        names.emplace_back(list.c_str() + at);
        at += names.back().size() + 1;
    }
    std::vector<SCARD_READERSTATE> states(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        states[i].szReader = names[i].c_str();
        states[i].dwCurrentState = SCARD_STATE_UNAWARE;
    }
    std::vector<bool> withCard(names.size(), false);
    // A timeout of 0 with SCARD_STATE_UNAWARE answers the current state at once. If the call
    // fails, withCard stays all false and chooseReader() falls back to the first candidate.
    if (!states.empty() &&
        ::SCardGetStatusChange(m_context, 0, states.data(), static_cast<DWORD>(states.size())) ==
            SCARD_S_SUCCESS) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            withCard[i] = (states[i].dwEventState & SCARD_STATE_PRESENT) != 0;
        }
    }
    // The quirks are fixed with the reader choice; authenticate() may later correct the
    // authentication form in m_quirks.
    m_reader = chooseReader(names, withCard, m_wanted);
    if (!m_reader) return std::nullopt;
    m_quirks = quirksFor(*m_reader);
    return kModuleData;
}

bool PcscCardReader::connected() {
    // A lost card stays lost until beginTransaction() or endTransaction() clears the flag, so each
    // later transfer of the same operation fails without reaching pcscd.
    if (m_cardLost) return false;
    if (m_haveCard) return true;
    if (!m_reader && !queryModule()) return false;
    const LONG rv = ::SCardConnect(m_context, m_reader->c_str(), SCARD_SHARE_SHARED,
                                   SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1, &m_card, &m_protocol);
    if (rv != SCARD_S_SUCCESS) {
        // No card, or a card removed, is an ordinary answer and stays quiet. Only other failures
        // are logged.
        if (rv != SCARD_E_NO_SMARTCARD && rv != SCARD_W_REMOVED_CARD) {
            tell("cannot reach the card: " + pcscText(rv));
        }
        return false;
    }
    m_haveCard = true;
    BYTE atr[MAX_ATR_SIZE];
    DWORD atrLength = sizeof atr;
    DWORD state = 0, protocol = 0;
    DWORD nameLength = 0;
    // The name buffer is left null because only the ATR is wanted; request() reads the card type
    // from it. If SCardStatus fails, the previous m_atr is kept.
    if (::SCardStatus(m_card, nullptr, &nameLength, &state, &protocol, atr, &atrLength) ==
        SCARD_S_SUCCESS) {
        m_atr.assign(atr, atr + atrLength);
    }
    return true;
}

std::optional<PcscCardReader::Bytes> PcscCardReader::transmit(const Bytes& command) {
    const SCARD_IO_REQUEST* pci = m_protocol == SCARD_PROTOCOL_T0 ? SCARD_PCI_T0 : SCARD_PCI_T1;
    // Up to 256 data bytes plus the two status bytes.
    BYTE response[258];
    DWORD length = sizeof response;
    const LONG rv = ::SCardTransmit(m_card, pci, command.data(), static_cast<DWORD>(command.size()),
                                    nullptr, response, &length);
    if (rv != SCARD_S_SUCCESS || length < 2) {
        // pcscd reports a card taken away mid-command as a failed transfer of any kind: the
        // card is treated as gone for the rest of the operation.
        m_cardLost = true;
        tell(transmitFailure(rv, length));
        return std::nullopt;
    }
    return Bytes(response, response + length);
}

std::string PcscCardReader::transmitFailure(LONG rv, DWORD length) {
    // pcscd's code alone does not say why: a card taken away mid-command often comes back as
    // success with an empty answer, before pcscd has seen the card go.
    if (rv == SCARD_W_REMOVED_CARD || rv == SCARD_E_NO_SMARTCARD || cardLeft()) {
        return "the card was taken off the reader during a transfer";
    }
    if (rv != SCARD_S_SUCCESS) {
        return "the reader stopped answering during a transfer (" + pcscText(rv) + ")";
    }
    return "the card gave no answer during a transfer (" + std::to_string(length) +
           " bytes, no status word)";
}

// Used only to explain a failed transfer, so it may block for up to kNoticeRemovalMs. A failed
// status query counts as "not left".
bool PcscCardReader::cardLeft() {
    if (!m_reader) return false;
    SCARD_READERSTATE reader{};
    reader.szReader = m_reader->c_str();
    reader.dwCurrentState = SCARD_STATE_UNAWARE;
    if (::SCardGetStatusChange(m_context, 0, &reader, 1) != SCARD_S_SUCCESS) return false;
    if ((reader.dwEventState & SCARD_STATE_EMPTY) != 0) return true;
    // pcscd looks at the reader from time to time: a card that just left shows up shortly.
    reader.dwCurrentState = reader.dwEventState & ~static_cast<DWORD>(SCARD_STATE_CHANGED);
    // A timeout with no change makes this call fail, which is answered as "the card is still
    // there".
    if (::SCardGetStatusChange(m_context, kNoticeRemovalMs, &reader, 1) != SCARD_S_SUCCESS) {
        return false;
    }
    return (reader.dwEventState & SCARD_STATE_EMPTY) != 0;
}

template <typename Body>
bool PcscCardReader::sectorRun(std::uint8_t keyType, int firstBlock, int count, const Key& key,
                               Body body) {
    if (!connected()) return false;
    // The PC/SC transaction keeps other programs off the card between authentication and the
    // transfers of the run, so their commands cannot fall in between.
    LONG rv = ::SCardBeginTransaction(m_card);
    if (rv == SCARD_W_RESET_CARD) {
        // Another program reset the card: the same card, so connect again and go on.
        rv = ::SCardReconnect(m_card, SCARD_SHARE_SHARED, SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1,
                              SCARD_LEAVE_CARD, &m_protocol);
        if (rv == SCARD_S_SUCCESS) rv = ::SCardBeginTransaction(m_card);
    }
    if (rv != SCARD_S_SUCCESS) {
        m_cardLost = true;
        tell("the card is no longer on the reader (" + pcscText(rv) + ")");
        return false;
    }
    // The body runs only when authentication succeeded. The transaction is ended whether or not
    // either step failed.
    const bool done = authenticate(keyType, firstBlock, key) && body(firstBlock, count);
    ::SCardEndTransaction(m_card, SCARD_LEAVE_CARD);
    return done;
}

bool PcscCardReader::authenticate(std::uint8_t keyType, int block, const Key& key) {
    // Load Key puts the six key bytes into the reader's key store under this reader's key
    // structure and slot. The authenticate commands then name that slot rather than the key.
    const Bytes load{0xFF,
                     0x82,
                     m_quirks.keyStructure,
                     m_quirks.keySlot,
                     0x06,
                     key[0],
                     key[1],
                     key[2],
                     key[3],
                     key[4],
                     key[5]};
    const auto loaded = transmit(load);
    if (!loaded) return false;
    // transmit() answers at least two bytes, so the last two, the status word, are always there.
    if (loaded->end()[-2] != 0x90 || loaded->end()[-1] != 0x00) {
        tell("the reader refused to load the key (status " +
             hex(loaded->end()[-2], loaded->end()[-1]) + ")");
        return false;
    }
    const auto b = static_cast<std::uint8_t>(block);
    const std::uint8_t type = keyType == 0 ? 0x60 : 0x61;
    const Bytes general{0xFF, 0x86, 0x00, 0x00, 0x05, 0x01, 0x00, b, type, m_quirks.keySlot};
    const Bytes legacy{0xFF, 0x88, 0x00, b, type, m_quirks.keySlot};
    const bool legacyFirst = m_quirks.legacyAuthenticate;
    // The form this reader last accepted is tried first; the other is tried only when the first
    // form is not understood. A wrong key or another refusal stops at once.
    for (const Bytes* form : {legacyFirst ? &legacy : &general, legacyFirst ? &general : &legacy}) {
        const auto answer = transmit(*form);
        if (!answer) return false;
        const std::uint8_t sw1 = answer->end()[-2], sw2 = answer->end()[-1];
        if (sw1 == 0x90 && sw2 == 0x00) {
            m_quirks.legacyAuthenticate = form == &legacy;  // the form this reader takes
            return true;
        }
        if (unsupported(sw1, sw2)) continue;
        if (sw1 == 0x63 && sw2 == 0x00) {
            tell(std::string("the card refused ") + keyName(keyType) + " for sector " +
                 std::to_string(block / 4) + ": wrong key (status 63 00)");
        } else {
            tell(std::string("authentication of sector ") + std::to_string(block / 4) +
                 " failed (status " + hex(sw1, sw2) + ")");
        }
        return false;
    }
    tell("the reader understands neither authenticate command (FF 86, FF 88)");
    return false;
}

std::optional<CardIdentity> PcscCardReader::request(std::uint8_t requestCode) {
    if (requestCode != 0x26 && requestCode != 0x52) return std::nullopt;
    if (!queryModule() || !connected()) return std::nullopt;
    // Get Data with P1 = 00 asks the reader for the card's UID, followed by 90 00. Fewer than six
    // bytes cannot hold a four-byte UID and the status.
    const auto answer = transmit({0xFF, 0xCA, 0x00, 0x00, 0x00});
    if (!answer || answer->size() < 6 || answer->end()[-2] != 0x90 || answer->end()[-1] != 0x00) {
        return std::nullopt;
    }
    CardIdentity identity;
    std::copy_n(answer->begin(), 4, identity.uid.begin());
    // A PC/SC storage card's ATR names the card (bytes 13 and 14): 00 02 is a 4K card, the
    // rest are taken as what they are used as here, a 1K card.
    const bool fourK = m_atr.size() >= 15 && m_atr[13] == 0x00 && m_atr[14] == 0x02;
    // These are the SAK and ATQA a MIFARE Classic 4K or 1K card answers with, filled in because
    // PC/SC does not pass them on.
    identity.sak = fourK ? 0x18 : 0x08;
    identity.atqa =
        fourK ? std::array<std::uint8_t, 2>{0x02, 0x00} : std::array<std::uint8_t, 2>{0x04, 0x00};
    return identity;
}

std::optional<PcscCardReader::Bytes> PcscCardReader::readBlock(std::uint8_t keyType, int block) {
    // Read Binary of 16 bytes from the block. Only an answer of exactly 18 bytes ending in 90 00
    // is taken.
    const auto answer = transmit({0xFF, 0xB0, 0x00, static_cast<std::uint8_t>(block), 0x10});
    if (!answer) return std::nullopt;
    if (answer->size() != kBlockSize + 2 || answer->end()[-2] != 0x90 ||
        answer->end()[-1] != 0x00) {
        tell("the card refused reading block " + std::to_string(block) + " with " +
             keyName(keyType) + " (status " + hex(answer->end()[-2], answer->end()[-1]) + ")");
        return std::nullopt;
    }
    return Bytes(answer->begin(), answer->begin() + kBlockSize);
}

bool PcscCardReader::readBlocks(std::uint8_t keyType, int firstBlock, int count, const Key& key,
                                std::span<std::uint8_t> out) {
    // The range must lie within blocks 0 to 63, and the buffer must hold count * 16 bytes.
    // Otherwise the call answers false without touching the reader.
    if (firstBlock < 0 || count < 1 || firstBlock + count > kBlockCount ||
        out.size() < static_cast<std::size_t>(count) * kBlockSize) {
        return false;
    }
    if (!queryModule()) return false;
    // Blocks gather in a separate buffer, so out is filled only when every sector was read. A
    // failure leaves out as it was.
    Bytes read(static_cast<std::size_t>(count) * kBlockSize);
    auto readRun = [&](int first, int n) {
        for (int b = first; b < first + n; ++b) {
            const auto block = readBlock(keyType, b);
            if (!block) return false;
            std::copy(block->begin(), block->end(), read.begin() + (b - firstBlock) * kBlockSize);
        }
        return true;
    };
    for (int b = firstBlock; b < firstBlock + count;) {
        // A run ends at the sector's last block or at the end of the range. Example: firstBlock 6,
        // count 5 gives a run of blocks 6 and 7, then one of blocks 8 to 10.
        const int n = std::min(firstBlock + count, (b / 4 + 1) * 4) - b;
        if (!sectorRun(keyType, b, n, key, readRun)) return false;
        b += n;
    }
    std::copy(read.begin(), read.end(), out.begin());
    return true;
}

bool PcscCardReader::writeBlocks(std::uint8_t keyType, int firstBlock, int count, const Key& key,
                                 std::span<const std::uint8_t> data) {
    if (firstBlock < 0 || count < 1 || firstBlock + count > kBlockCount ||
        data.size() < static_cast<std::size_t>(count) * kBlockSize) {
        return false;
    }
    if (!queryModule()) return false;
    // The data of block b lies count * 16 bytes deep at most, since b - firstBlock stays below
    // count.
    auto bytesOf = [&](int b) { return data.subspan((b - firstBlock) * kBlockSize, kBlockSize); };
    auto writeRun = [&](int first, int n) {
        for (int b = first; b < first + n; ++b) {
            // An Update Binary command is the five-byte header followed by the block's 16 bytes.
            Bytes command(5 + kBlockSize);
            const std::uint8_t header[] = {0xFF, 0xD6, 0x00, static_cast<std::uint8_t>(b), 0x10};
            std::copy(std::begin(header), std::end(header), command.begin());
            const auto bytes = bytesOf(b);
            std::copy(bytes.begin(), bytes.end(), command.begin() + 5);
            const auto answer = transmit(command);
            if (!answer) return false;
            if (answer->end()[-2] != 0x90 || answer->end()[-1] != 0x00) {
                tell("the card refused writing block " + std::to_string(b) + " with " +
                     keyName(keyType) + " (status " + hex(answer->end()[-2], answer->end()[-1]) +
                     ")");
                return false;
            }
        }
        // Read back what was written, in the same run: a card that answered "done" yet holds
        // something else, or left the field after the last write, is not written.
        std::optional<Key> newKey;
        for (int b = first; b < first + n; ++b) {
            const auto back = readBlock(keyType, b);
            if (!back) return false;
            const auto bytes = bytesOf(b);
            const bool trailer = b % 4 == 3;
            // A trailer never shows key A, and shows key B only where the access bits say so.
            const int from = trailer ? 6 : 0;
            // Writing FF 07 80 69 in bytes 6 to 9 (condition 001) compares bytes 6 to 15. With key
            // B not readable, only the access bytes 6 to 9 are compared.
            const int to = trailer && !keyBReadable(bytes) ? 10 : kBlockSize;
            if (!std::equal(bytes.begin() + from, bytes.begin() + to, back->begin() + from)) {
                tell("block " + std::to_string(b) +
                     " reads back differently from what was written");
                return false;
            }
            if (trailer) {
                Key written{};
                // The key that opens the sector after this write is the one of the type in use:
                // bytes 0 to 5 for key A, bytes 10 to 15 for key B. It is tried right after the
                // read-back, still inside the same PC/SC transaction.
                std::copy_n(bytes.begin() + (keyType == 0 ? 0 : 10), written.size(),
                            written.begin());
                newKey = written;
            }
        }
        // A new trailer's key is proved by opening the sector with it.
        if (newKey && !authenticate(keyType, first, *newKey)) {
            tell("sector " + std::to_string(first / 4) + " does not open with its new key");
            return false;
        }
        return true;
    };
    // Each sector run authenticates on its own with the given key, like the reads above, and the
    // first refused run ends the call with false.
    for (int b = firstBlock; b < firstBlock + count;) {
        const int n = std::min(firstBlock + count, (b / 4 + 1) * 4) - b;
        if (!sectorRun(keyType, b, n, key, writeRun)) return false;
        b += n;
    }
    return true;
}

}  // namespace lumo::engine
