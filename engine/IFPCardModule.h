// IFPCardModule: the engine's card module role: the reader, the card on it, its blocks, and
// the compact card form of a template.
//
// One of the four roles of the engine (IFPEngine.h); the control's card operations
// (control/card/CardOperations.h) need only this one.
//
// The first two arguments of each card operation select reader and slot; the control passes
// 0, 0. Buffers are the caller's and keep their size. A card operation of several calls (a
// record written sector by sector) runs inside a card session (CardSession below).
//
// Errors: every operation may throw lumo::engine::EngineError (or another
// std::runtime_error); a false or zero answer is a result (no module, no card, a refused key).
// Threads: the GUI thread of the host only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/EngineTypes.h"

namespace lumo::engine {

class IFPCardModule {
public:
    virtual ~IFPCardModule() = default;

    // moduleData: 128 bytes, zeroed by the caller; bytes 1..8 receive module data.
    virtual bool QueryCardModule(int reader, int slot, std::vector<std::uint8_t>& moduleData) = 0;
    // requestCode 0x26 asks idle type A cards; cardInfo 16 bytes, serial 128 bytes (the first
    // four receive the card's serial number).
    virtual bool CardRequest(int reader, int slot, std::uint8_t requestCode, std::uint8_t flags,
                             std::vector<std::uint8_t>& cardInfo,
                             std::vector<std::uint8_t>& serial) = 0;
    // Reads count blocks from firstBlock authenticated with key into buffer (count * 16 bytes).
    // Nonzero when done.
    virtual int ReadCardBlocks(int reader, int slot, std::uint8_t mode, std::uint8_t firstBlock,
                               std::uint8_t count, const CardKey& key,
                               std::vector<std::uint8_t>& buffer) = 0;
    // Writes count blocks (data holds count * 16 bytes). Nonzero when done.
    virtual int WriteCardBlocks(int reader, int slot, std::uint8_t mode, std::uint8_t firstBlock,
                                std::uint8_t count, const CardKey& key,
                                const std::vector<std::uint8_t>& data) = 0;
    // The compact card form of a template string, and back.
    virtual TemplateValue TextToCardTemplate(const std::string& templateText) = 0;
    virtual std::string CardTemplateToText(const TemplateValue& cardTemplate) = 0;
    // Writes the template value's bytes to fileName.
    virtual int SaveTemplateToFile(const std::string& fileName,
                                   const TemplateValue& templateValue) = 0;
    // Inside a card session the engine may choose its card reader and read its settings once
    // for the whole operation instead of at every call. Sessions nest; an engine without such
    // a need ignores them.
    virtual void BeginCardSession() {}
    virtual void EndCardSession() {}
};

// A card session for the lifetime of a scope, also ended on an exception.
class CardSession {
public:
    explicit CardSession(IFPCardModule& cards) : m_cards(cards) { m_cards.BeginCardSession(); }
    ~CardSession() { m_cards.EndCardSession(); }
    CardSession(const CardSession&) = delete;
    CardSession& operator=(const CardSession&) = delete;

private:
    IFPCardModule& m_cards;
};

}  // namespace lumo::engine
