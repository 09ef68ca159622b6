/*
 * Implements the card module double: each overridden operation first adds its line to the call
 * list through log(), then either forwards to the simulated card or handles template text itself.
 * The card answers bool for block reads and writes, and these are turned into 1 or 0 here.
 * Template text is converted locally as lower-case hex text, and SaveTemplateToFile follows the
 * saveWritesNothing, afterSave and saveThrows knobs in that order.
 */
#include "tests/support/card/SimulatedCardModule.h"

#include <algorithm>
#include <fstream>

#include "engine/base/EngineError.h"
#include "tests/support/engine/HexText.h"

namespace lumo::test {

namespace {

// Value of one hex digit in either case, or -1 for any other character; TextToCardTemplate treats
// -1 as a text it cannot convert.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// The line is stored before onCardCall runs, so a callback that throws still leaves the call
// listed, and the card has not been touched yet.
void SimulatedCardModule::log(std::string line) {
    m_cardCalls.push_back(line);
    if (onCardCall) onCardCall(line);
}

std::vector<std::string> SimulatedCardModule::cardCallsNamed(const std::string& name) const {
    std::vector<std::string> lines;
    for (const std::string& line : m_cardCalls) {
        // The name is the text before the first '('; for a line with no '(' such as
        // "QueryCardModule", find gives npos and the whole line is compared.
        if (line.substr(0, line.find('(')) == name) lines.push_back(line);
    }
    return lines;
}

std::string SimulatedCardModule::templateText(const engine::TemplateValue& bytes) {
    return hexText(bytes);
}

// When the card reports no module, false comes back and data is left as it was. Module bytes go
// into data from index 1 on, and data[0] is never written; the copy stops when either side runs
// out, e.g. 4 module bytes into a 3-byte buffer fill only data[1] and data[2].
bool SimulatedCardModule::QueryCardModule(int, int, std::vector<std::uint8_t>& data) {
    log("QueryCardModule");
    const auto module = card.queryModule();
    if (!module) return false;
    for (std::size_t i = 0; i < module->size() && i + 1 < data.size(); ++i)
        data[i + 1] = (*module)[i];
    return true;
}

bool SimulatedCardModule::CardRequest(int, int, std::uint8_t requestCode, std::uint8_t,
                                      std::vector<std::uint8_t>&,
                                      std::vector<std::uint8_t>& serial) {
    log("CardRequest(" + std::to_string(requestCode) + ")");
    const auto uid = card.request();
    if (!uid) return false;
    // serial is not resized: a longer UID is cut to serial.size() bytes, and a shorter one leaves
    // the tail bytes as they were.
    std::copy_n(uid->begin(), std::min(uid->size(), serial.size()), serial.begin());
    return true;
}

int SimulatedCardModule::ReadCardBlocks(int, int, std::uint8_t mode, std::uint8_t firstBlock,
                                        std::uint8_t count, const engine::CardKey& key,
                                        std::vector<std::uint8_t>& buffer) {
    log("ReadCardBlocks(" + std::to_string(firstBlock) + ", " + std::to_string(count) + ")");
    // The card itself checks mode and key; its bool becomes 1 or 0.
    return card.readBlocks(mode, firstBlock, count, key, buffer) ? 1 : 0;
}

int SimulatedCardModule::WriteCardBlocks(int, int, std::uint8_t mode, std::uint8_t firstBlock,
                                         std::uint8_t count, const engine::CardKey& key,
                                         const std::vector<std::uint8_t>& data) {
    log("WriteCardBlocks(" + std::to_string(firstBlock) + ", " + std::to_string(count) + ")");
    return card.writeBlocks(mode, firstBlock, count, key, data) ? 1 : 0;
}

engine::TemplateValue SimulatedCardModule::TextToCardTemplate(const std::string& text) {
    log("TextToCardTemplate(" + text + ")");
    // Empty or odd-length text gives no bytes, and so does any non-hex digit: "0A1f" gives {0x0a,
    // 0x1f}, while "0a1" and "0g" give an empty value.
    if (text.empty() || text.size() % 2 != 0) return {};
    engine::TemplateValue bytes;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = hexDigit(text[i]);
        const int low = hexDigit(text[i + 1]);
        if (high < 0 || low < 0) return {};
        // The first digit of each pair is the high nibble.
        bytes.push_back(static_cast<std::uint8_t>(high << 4 | low));
    }
    return bytes;
}

std::string SimulatedCardModule::CardTemplateToText(const engine::TemplateValue& in) {
    // The line records the input even when the answer is empty, either because cardTextFails is
    // set or because the input is empty.
    log("CardTemplateToText(" + hexText(in) + ")");
    if (cardTextFails || in.empty()) return {};
    return hexText(in);
}

int SimulatedCardModule::SaveTemplateToFile(const std::string& fileName,
                                            const engine::TemplateValue& value) {
    log("SaveTemplateToFile(" + fileName + ")");
    // trunc replaces any existing file, so the file holds only this value.
    if (!saveWritesNothing) {
        std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(value.data()),
                  static_cast<std::streamsize>(value.size()));
    }
    // afterSave runs whether or not the file was written, and before saveThrows can throw.
    if (afterSave) afterSave(fileName);
    if (saveThrows) throw engine::EngineError("The template file could not be written.");
    // 0 means nothing was written; 1 is answered even when saveThrows is set.
    return saveWritesNothing ? 0 : 1;
}

}  // namespace lumo::test
