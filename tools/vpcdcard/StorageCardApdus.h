// StorageCardApdus: a MIFARE Classic card as a contactless PC/SC reader presents it, answering
// the reader's storage-card commands (pseudo-APDUs of class FF) over a SimulatedCard:
//
//   FF CA 00 00 Le              the UID (FF CA 01 ..., the ATS, is not supported: 6A 81)
//   FF 82 P1 slot 06 key[6]     load a key into a volatile slot (P1 00 or 20, slots 0 and 1)
//   FF 86 00 00 05 01 00 block type slot   general authenticate (type 60 key A, 61 key B)
//   FF 88 00 block type slot    the older authenticate form
//   FF B0 00 block 10           read one block of the authenticated sector
//   FF D6 00 block 10 data[16]  update one block of the authenticated sector
//
// Status words as readers give them: 90 00 done, 63 00 authentication failed, 69 82 not
// authenticated or access refused (which also ends the authentication, as on a card), 69 86
// no key in that slot, 67 00 wrong length, 6A 81 function not supported, 6A 82 no such block,
// 6D 00 / 6E 00 unknown instruction / class. Only one sector is authenticated at a time;
// powering the card down clears it. With legacyAuthenticateOnly the reader refuses FF 86 with
// 6A 81, as older reader firmware does, and takes only FF 88; with lostBlock the card says it
// stored a block it did not, as a worn card or a half-heard command may.
//
// Plain value type over a card it does not own; one thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/card/SimulatedCard.h"

namespace lumo::vpcdcard {

class StorageCardApdus {
public:
    // How this reader and card depart from the plain behaviour.
    struct Imperfections {
        bool legacyAuthenticateOnly = false;
        // A faulty card: updates of this block answer 90 00 but change nothing (-1: none).
        int lostBlock = -1;
    };

    explicit StorageCardApdus(engine::SimulatedCard& card)
        : StorageCardApdus(card, Imperfections{}) {}
    StorageCardApdus(engine::SimulatedCard& card, Imperfections imperfections);

    // The ATR of a MIFARE Classic 1K card behind a PC/SC contactless reader.
    static std::vector<std::uint8_t> atr();

    // The response to one command: data, then the two status bytes.
    std::vector<std::uint8_t> answer(std::span<const std::uint8_t> apdu);
    // Power off or reset: the authentication is gone.
    void powerCycle() { m_authenticated.reset(); }
    // True once a block was written since the last call.
    bool takeWritten();

private:
    // The one authenticated sector and the key that opened it.
    struct AuthenticatedSector {
        int sector;
        std::uint8_t keyType;
        engine::SimulatedCard::Key key;
    };
    std::vector<std::uint8_t> authenticate(int block, std::uint8_t keyCode, int slot);
    std::vector<std::uint8_t> read(int block, int length);
    std::vector<std::uint8_t> update(int block, std::span<const std::uint8_t> data);

    engine::SimulatedCard& m_card;
    Imperfections m_imperfections;
    std::array<std::optional<engine::SimulatedCard::Key>, 2> m_slots;
    std::optional<AuthenticatedSector> m_authenticated;
    bool m_written = false;
};

}  // namespace lumo::vpcdcard
