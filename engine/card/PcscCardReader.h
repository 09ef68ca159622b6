// PcscCardReader: MIFARE Classic cards on a contactless reader through PC/SC (pcsc-lite and
// its daemon pcscd), with the storage-card commands such readers understand: FF CA (UID),
// FF 82 (load a key into the reader), FF 86 general authenticate (FF 88 on readers that refuse
// it), FF B0 (read a block), FF D6 (update a block).
//
// The reader is the one whose name is the wanted name (letter case aside), else among those
// whose name starts with it (with no wanted name: all readers) the first with a card on it,
// else the first. pcsc-lite's virtual readers ("Virtual PCD", which the vsmartcard-vpcd
// package adds to every pcscd) are only taken when named. No reader: no module.
//
// A transfer works sector by sector: each sector's run (load key, authenticate once, read or
// update its blocks) lies inside one PC/SC transaction, so no other program's command comes
// between. A write reads back every block it wrote in the same run and compares (a trailer
// from its access bytes on, key B where readable) and opens a sector whose trailer it wrote
// with the new key; only then is it done. Any status other than 90 00, or any failed transmit (the
// card taken away, the reader unplugged, pcscd stopped), fails the transfer; a block updated before
// the failure stays written, as on any card. Once the card has gone, the connection is never
// silently made again inside a transaction: a card laid on the reader in the meantime may be
// another.
//
// Inside a transaction (the engine's card session) the connection to the card is kept until
// endTransaction(); outside one, every operation connects and lets go.
//
// pcscd not running: queryModule() throws CardReaderError saying so and how to start it.
// Failures of a transfer are results (false), each also told on standard error for the
// person at the desk (wrong key, access refused, card taken away: a failed transmit waits up
// to 1.5 s for pcscd to see whether the card left). GUI thread only.
#pragma once

#include <PCSC/winscard.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/card/ICardReader.h"

namespace lumo::engine {

class PcscCardReader : public ICardReader {
public:
    static constexpr ModuleData kModuleData = {'L', 'U', 'M', 'O', 'P', 'C', 'S', 'C'};

    // Where readers differ. A row applies to every reader whose name starts with namePrefix.
    struct Quirks {
        const char* namePrefix;
        std::uint8_t keyStructure;  // P1 of FF 82: 00 a volatile key, 20 the reader's key memory
        std::uint8_t keySlot;       // P2 of FF 82, and the slot the authentication names
        bool legacyAuthenticate;    // FF 88 first (FF 86 still tried when FF 88 is refused)
    };
    static Quirks quirksFor(const std::string& readerName);

    // The reader to use among names (withCard[i]: a card lies on names[i]); nullopt for none.
    static std::optional<std::string> chooseReader(const std::vector<std::string>& names,
                                                   const std::vector<bool>& withCard,
                                                   const std::string& wanted);

    explicit PcscCardReader(std::string wantedReader);
    ~PcscCardReader() override;
    PcscCardReader(const PcscCardReader&) = delete;
    PcscCardReader& operator=(const PcscCardReader&) = delete;

    std::optional<ModuleData> queryModule() override;
    std::optional<CardIdentity> request(std::uint8_t requestCode) override;
    bool readBlocks(std::uint8_t keyType, int firstBlock, int count, const Key& key,
                    std::span<std::uint8_t> out) override;
    bool writeBlocks(std::uint8_t keyType, int firstBlock, int count, const Key& key,
                     std::span<const std::uint8_t> data) override;

    void beginTransaction() override;
    void endTransaction() noexcept override;

private:
    using Bytes = std::vector<std::uint8_t>;
    // The response with its status word, or nullopt when the transmit failed.
    std::optional<Bytes> transmit(const Bytes& command);
    // Why a transmit that answered rv with length bytes failed, for the person at the desk.
    std::string transmitFailure(LONG rv, DWORD length);
    // Whether the card has left the reader (waiting a moment for pcscd to notice).
    bool cardLeft();
    bool connected();
    void disconnect() noexcept;
    void release() noexcept;
    // One run over blocks [first, first + count) of one sector; body sends the transfers.
    template <typename Body>
    bool sectorRun(std::uint8_t keyType, int firstBlock, int count, const Key& key, Body body);
    bool authenticate(std::uint8_t keyType, int block, const Key& key);
    // One block of the sector authenticated, or nullopt (told) when refused or lost.
    std::optional<Bytes> readBlock(std::uint8_t keyType, int block);
    void tell(const std::string& what) const;

    std::string m_wanted;
    bool m_haveContext = false;
    SCARDCONTEXT m_context = 0;
    std::optional<std::string> m_reader;
    Quirks m_quirks{};
    bool m_haveCard = false;
    SCARDHANDLE m_card = 0;
    DWORD m_protocol = 0;
    Bytes m_atr;
    // The card went away while connected: the rest of the transaction fails.
    bool m_cardLost = false;
    bool m_inTransaction = false;
};

}  // namespace lumo::engine
