// CardPort: the engine's card operations (QueryCardModule, CardRequest, ReadCardBlocks,
// WriteCardBlocks) over the card reader the settings choose (Backends.h).
//
// Outside a session every operation reads the settings and makes its reader afresh, so a
// setting changed between two calls takes effect at the second. Inside a session (begin/end,
// nesting counted) the settings are read and the reader made once, at the first operation that
// needs a reader, and the reader keeps its card in one transaction until the outermost session
// ends: one card operation of the control then reads the settings and the card once, not at
// every block.
//
// Only reader 0, slot 0 exists; other numbers answer "no module". Buffers are the caller's and
// must be large enough (EngineError otherwise); key mode 0 is key A, 1 key B. Answers are
// results (false, 0); faults throw EngineError or CardReaderError. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/base/EngineTypes.h"
#include "engine/card/ICardReader.h"
#include "engine/runtime/EngineSettings.h"

namespace lumo::engine {

class CardPort {
public:
    using SettingsSource = std::function<EngineSettings()>;

    explicit CardPort(SettingsSource settings);
    ~CardPort();
    CardPort(const CardPort&) = delete;
    CardPort& operator=(const CardPort&) = delete;

    void beginSession();
    // Ends the innermost session; the outermost one lets the reader go. Never throws.
    void endSession() noexcept;
    bool inSession() const { return m_sessionDepth > 0; }

    bool queryModule(int reader, int slot, std::vector<std::uint8_t>& moduleData);
    bool request(int reader, int slot, std::uint8_t requestCode,
                 std::vector<std::uint8_t>& cardInfo, std::vector<std::uint8_t>& serial);
    int readBlocks(int reader, int slot, std::uint8_t mode, std::uint8_t firstBlock,
                   std::uint8_t count, const CardKey& key, std::vector<std::uint8_t>& buffer);
    int writeBlocks(int reader, int slot, std::uint8_t mode, std::uint8_t firstBlock,
                    std::uint8_t count, const CardKey& key, const std::vector<std::uint8_t>& data);

private:
    // The reader of reader/slot, null when there is no module there.
    ICardReader* readerAt(int reader, int slot);
    void releaseReader() noexcept;

    SettingsSource m_settings;
    int m_sessionDepth = 0;
    // The reader of the running session once chosen, or of the latest operation outside one.
    std::unique_ptr<ICardReader> m_reader;
    bool m_chosenForSession = false;
};

}  // namespace lumo::engine
