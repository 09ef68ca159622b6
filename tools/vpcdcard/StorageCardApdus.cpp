/*
 * Turns class FF command bytes into responses over a SimulatedCard. answer checks the four header
 * bytes and sends each instruction to its own handler; authenticate, read and update share the
 * open-sector state in m_authenticated. Keys first go into m_slots through load key, and
 * authenticate takes its key from a slot. A block can only be read or updated after its sector has
 * been authenticated, and m_written records each stored write until takeWritten collects it.
 */
#include "tools/vpcdcard/StorageCardApdus.h"

#include <algorithm>

namespace lumo::vpcdcard {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Each status is a complete two-byte response; replies that carry data put kDone after the data.
Bytes status(std::uint8_t sw1, std::uint8_t sw2) { return {sw1, sw2}; }
const Bytes kDone = status(0x90, 0x00);
const Bytes kAuthFailed = status(0x63, 0x00);
const Bytes kRefused = status(0x69, 0x82);
const Bytes kNoKey = status(0x69, 0x86);
const Bytes kWrongLength = status(0x67, 0x00);
const Bytes kNotSupported = status(0x6A, 0x81);
const Bytes kNoSuchBlock = status(0x6A, 0x82);
const Bytes kUnknownInstruction = status(0x6D, 0x00);
const Bytes kUnknownClass = status(0x6E, 0x00);

// Four blocks make one sector, so block / 4 gives the sector. For example, block 7 is in sector 1
// and is that sector's trailer, since 7 % 4 == 3.
constexpr int kBlockSize = engine::SimulatedCard::kBlockSize;
constexpr int kBlockCount = engine::SimulatedCard::kBlockCount;

}  // namespace

StorageCardApdus::StorageCardApdus(engine::SimulatedCard& card, Imperfections imperfections)
    : m_card(card), m_imperfections(imperfections) {}

std::vector<std::uint8_t> StorageCardApdus::atr() {
    return {0x3B, 0x8F, 0x80, 0x01, 0x80, 0x4F, 0x0C, 0xA0, 0x00, 0x00,
            0x03, 0x06, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x6A};
}

// Clears the flag, so each write is reported once, however many commands came before it.
bool StorageCardApdus::takeWritten() {
    const bool written = m_written;
    m_written = false;
    return written;
}

std::vector<std::uint8_t> StorageCardApdus::answer(std::span<const std::uint8_t> apdu) {
    // Shorter input has no room for CLA, INS, P1 and P2.
    if (apdu.size() < 4) return kWrongLength;
    if (apdu[0] != 0xFF) return kUnknownClass;
    const std::uint8_t ins = apdu[1], p1 = apdu[2], p2 = apdu[3];
    // The body still starts with the Lc or Le byte.
    const std::span<const std::uint8_t> body = apdu.subspan(4);
    switch (ins) {
        case 0xCA: {  // get data
            if (p1 != 0x00) return kNotSupported;
            Bytes out;
            // P2 and Le are ignored; the whole UID is always returned.
            const auto uid = m_card.uid();
            out.assign(uid.begin(), uid.end());
            out.insert(out.end(), kDone.begin(), kDone.end());
            return out;
        }
        case 0x82: {  // load key
            // Slot P2 takes the key without touching the card and replaces any key already there.
            if (body.size() != 7 || body[0] != 6) return kWrongLength;
            if (p1 != 0x00 && p1 != 0x20) return kNotSupported;
            if (p2 >= m_slots.size()) return kNoKey;
            engine::SimulatedCard::Key key{};
            std::copy_n(body.begin() + 1, key.size(), key.begin());
            m_slots[p2] = key;
            return kDone;
        }
        case 0x86: {  // general authenticate
            if (m_imperfections.legacyAuthenticateOnly) return kNotSupported;
            if (body.size() != 6 || body[0] != 5 || body[1] != 0x01) return kWrongLength;
            // The body is Lc 05, version 01, block high byte, block low byte, key type and slot.
            // For example, 05 01 00 08 60 00 authenticates block 8 with key A from slot 0.
            return authenticate(body[3] | body[2] << 8, body[4], body[5]);
        }
        case 0x88:  // authenticate, the older form: P2 block, then key type and slot
            if (body.size() != 2) return kWrongLength;
            return authenticate(p2, body[0], body[1]);
        case 0xB0: {
            // A missing Le means one block, and Le 00 means 256. read accepts only the block size,
            // so only Le 10 or a missing Le succeeds.
            const int length = body.empty() ? kBlockSize : (body[0] == 0 ? 256 : body[0]);
            if (body.size() > 1) return kWrongLength;
            return read(p2 | p1 << 8, length);
        }
        case 0xD6:
            // Lc must count exactly the bytes that follow it.
            if (body.empty() || body[0] + 1u != body.size()) return kWrongLength;
            return update(p2 | p1 << 8, body.subspan(1));
        default:
            return kUnknownInstruction;
    }
}

std::vector<std::uint8_t> StorageCardApdus::authenticate(int block, std::uint8_t keyCode,
                                                         int slot) {
    // Any authenticate command, even one that fails its checks, first closes the sector that was
    // open.
    m_authenticated.reset();
    if (block < 0 || block >= kBlockCount) return kNoSuchBlock;
    if (keyCode != 0x60 && keyCode != 0x61) return kNotSupported;
    if (slot < 0 || slot >= static_cast<int>(m_slots.size()) || !m_slots[slot]) return kNoKey;
    const std::uint8_t keyType =
        keyCode == 0x60 ? engine::SimulatedCard::KeyA : engine::SimulatedCard::KeyB;
    if (!m_card.authenticate(block / 4, keyType, *m_slots[slot])) return kAuthFailed;
    m_authenticated = AuthenticatedSector{block / 4, keyType, *m_slots[slot]};
    return kDone;
}

std::vector<std::uint8_t> StorageCardApdus::read(int block, int length) {
    if (block < 0 || block >= kBlockCount) return kNoSuchBlock;
    if (length != kBlockSize) return kWrongLength;
    // With sector 1 open, block 9 (sector 2) is refused.
    if (!m_authenticated || m_authenticated->sector != block / 4) return kRefused;
    Bytes out(kBlockSize);
    // Refused when the card's access rules deny the read; the sector then closes.
    if (!m_card.readBlocks(m_authenticated->keyType, block, 1, m_authenticated->key, out)) {
        m_authenticated.reset();
        return kRefused;
    }
    out.insert(out.end(), kDone.begin(), kDone.end());
    return out;
}

std::vector<std::uint8_t> StorageCardApdus::update(int block, std::span<const std::uint8_t> data) {
    if (block < 0 || block >= kBlockCount) return kNoSuchBlock;
    if (data.size() != kBlockSize) return kWrongLength;
    if (!m_authenticated || m_authenticated->sector != block / 4) return kRefused;
    // Returns done before writing and without setting m_written, so nothing is saved.
    if (block == m_imperfections.lostBlock) return kDone;
    if (!m_card.writeBlocks(m_authenticated->keyType, block, 1, m_authenticated->key, data)) {
        m_authenticated.reset();
        return kRefused;
    }
    // The sector stays open under the key it was opened with, even when this write gave the
    // trailer a new one: the card's session was set up with the old key.
    if (block % 4 == 3) {
        m_authenticated->key = m_authenticated->keyType == engine::SimulatedCard::KeyA
                                   ? m_card.keyA(m_authenticated->sector)
                                   : m_card.keyB(m_authenticated->sector);
    }
    // Set only after the card really stored the block.
    m_written = true;
    return kDone;
}

}  // namespace lumo::vpcdcard
