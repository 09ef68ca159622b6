/*
 * Gives the no-engine double its behaviour. Template making, conversion, matching, image input and
 * cache operations throw EngineError through noEngine(). Enrollment and sensor signalling throw
 * through noSensor(), and saving an image throws with its own message. The four card query and
 * block operations instead answer false or 0 without raising. Because both helpers are
 * [[noreturn]], the functions that return values can end without a return statement.
 */
#include "tests/support/engine/NoSensorEngine.h"

#include "engine/EngineError.h"

namespace lumo::test {

using engine::CardKey;
using engine::EngineError;
using engine::TemplateValue;

namespace {

// One message for every operation that would need a real engine, so a test can tell this cause
// from a missing sensor.
[[noreturn]] void noEngine() {
    throw EngineError(
        "No fingerprint engine is installed: templates cannot be made, "
        "converted, matched or identified");
}

// Used for the operations that drive the sensor: starting enrollment and signalling it.
[[noreturn]] void noSensor() { throw EngineError("No fingerprint sensor is connected"); }

}  // namespace

// Enrollment can never start, so m_isRegister is only ever set through setIsRegister.
void NoSensorEngine::StartEnrollment() { noSensor(); }
int NoSensorEngine::SignalSensor(int, int) { noSensor(); }

std::string NoSensorEngine::LastTemplateAsText() { noEngine(); }
TemplateValue NoSensorEngine::LastTemplateValue() { noEngine(); }
TemplateValue NoSensorEngine::TextToTemplate(const std::string&) { noEngine(); }
TemplateValue NoSensorEngine::CompressTemplateText(const std::string&) { noEngine(); }
std::string NoSensorEngine::TemplateToText(const TemplateValue&) { noEngine(); }
bool NoSensorEngine::MatchTemplateStrings(std::string&, const std::string&, bool, bool&) {
    noEngine();
}

// There is never an image to paint: leave the caller's picture as it is.
void NoSensorEngine::DrawImage(QPainter*, int, int, int, int) {}

// There is never a captured image, so saving fails with a message of its own rather than the
// engine message.
void NoSensorEngine::SaveImageAsBitmap(const std::string&) {
    throw EngineError("No fingerprint image has been captured");
}

void NoSensorEngine::SaveImageAsJpeg(const std::string&) {
    throw EngineError("No fingerprint image has been captured");
}

// BeginImageInput is a no-op, so an image-input sequence first fails here, on adding the image.
bool NoSensorEngine::AddImageFromFile(const std::string&, int) { noEngine(); }
std::optional<std::string> NoSensorEngine::RegTemplateFromImageFile(const std::string&, int) {
    noEngine();
}
std::optional<std::string> NoSensorEngine::VerTemplateFromImageFile(const std::string&, int) {
    noEngine();
}

// No cache handle is ever made; releasing one throws as well, whatever handle is passed.
int NoSensorEngine::CreateFPCacheDB() { noEngine(); }
void NoSensorEngine::ReleaseFPCacheDB(int) { noEngine(); }
int NoSensorEngine::AddRegTemplateStrToFPCacheDB(int, int, const std::string&) { noEngine(); }
int NoSensorEngine::RemoveTemplateFromFPCacheDB(int, int) { noEngine(); }
int NoSensorEngine::IdentificationFromStrInFPCacheDB(int, const std::string&, int&, int&) {
    noEngine();
}

// No card module: the card operations answer "not there" instead of raising, as a real
// engine does when the module is unplugged.
bool NoSensorEngine::QueryCardModule(int, int, std::vector<std::uint8_t>&) { return false; }
// Card request and the block operations report failure by value, so a caller's card checks see "no
// card" instead of an exception.
bool NoSensorEngine::CardRequest(int, int, std::uint8_t, std::uint8_t, std::vector<std::uint8_t>&,
                                 std::vector<std::uint8_t>&) {
    return false;
}
int NoSensorEngine::ReadCardBlocks(int, int, std::uint8_t, std::uint8_t, std::uint8_t,
                                   const CardKey&, std::vector<std::uint8_t>&) {
    return 0;
}
int NoSensorEngine::WriteCardBlocks(int, int, std::uint8_t, std::uint8_t, std::uint8_t,
                                    const CardKey&, const std::vector<std::uint8_t>&) {
    return 0;
}
// Card template conversion and saving still need the engine, so they throw, unlike the block
// operations just above.
TemplateValue NoSensorEngine::TextToCardTemplate(const std::string&) { noEngine(); }
std::string NoSensorEngine::CardTemplateToText(const TemplateValue&) { noEngine(); }
int NoSensorEngine::SaveTemplateToFile(const std::string&, const TemplateValue&) { noEngine(); }

}  // namespace lumo::test
