/*
 * The engine facade passes each call to one part: presses and their events to PressHandling,
 * one-to-one matching to OneToOneMatcher, buffers to TemplateCache, card calls to CardPort, and
 * template and file conversions to free functions. The press flow's events are bound to the
 * engine's fire methods at construction, so presses from the sensor or from files reach the
 * engine's handlers. StartEngine reads the settings afresh each time, builds a sensor from the
 * chosen backend and wires its presses to handlePress. StopEngine closes the sensor but keeps the
 * object, and a sensor being replaced is parked until no press is being handled.
 */
#include "engine/runtime/FPEngine.h"

#include <QtGlobal>
#include <cmath>
#include <exception>
#include <utility>

#include "engine/base/EngineError.h"
#include "engine/runtime/Backends.h"
#include "engine/runtime/EngineFiles.h"
#include "engine/runtime/TemplateConversions.h"
#include "engine/sensor/VirtualSensor.h"
#include "engine/template/TemplateForms.h"

namespace lumo::engine {

// The lambda reads the registry on every call, so settings changed between StartEngine calls take
// effect at the next start.
FPEngine::FPEngine() : FPEngine([] { return EngineSettings::fromRegistry(); }) {}

// A null source falls back to default-constructed settings. m_settings is declared before
// m_presses and m_cards, so it is already set when m_cards receives it.
FPEngine::FPEngine(SettingsSource settings)
    : m_settings(settings ? std::move(settings) : [] { return EngineSettings{}; }),
      m_presses(pressEvents()),
      m_cards(m_settings) {}

FPEngine::~FPEngine() {
    clearEvents();
    if (m_sensor) {
        // Closing turns the signals off; a handler set for this engine's lifetime (often a
        // lambda holding references into its owner) must not hear of it.
        m_sensor->dropHandlers();
        m_sensor->close();
    }
}

// Each lambda captures this; they live inside m_presses, a member, so they cannot outlive the
// engine.
PressHandling::Events FPEngine::pressEvents() {
    PressHandling::Events events;
    events.imageReceived = [this](bool valid) { fireImageReceived(valid); };
    events.featureInfo = [this](int quality) { fireFeatureInfo(quality); };
    events.enrolled = [this](bool ok, const TemplateValue& value) { fireEnroll(ok, value); };
    events.captured = [this](bool ok, const TemplateValue& value) { fireCapture(ok, value); };
    events.sensorFault = [this](const std::string& message) {
        qWarning("fingerprint engine: %s", message.c_str());
        // The sensor gave up: stopped, the engine looks for the scanner afresh at the next
        // StartEngine, so a scanner plugged in again is found without restarting the program.
        StopEngine();
        // Raised after StopEngine, so a handler already sees Active() false and may call
        // StartEngine.
        fireSensorFault(message);
    };
    return events;
}

// --- properties ------------------------------------------------------------------------------

void FPEngine::setEnrollCount(int value) {
    // kMaxEnrollCount is 10, so 0 and 11 throw while 1 to 10 are stored; a running enrollment
    // keeps its count because StartEnrollment reads m_enrollCount only when it begins.
    if (value < 1 || value > kMaxEnrollCount) {
        throw EngineError("EnrollCount must be 1 to " + std::to_string(kMaxEnrollCount) + ", not " +
                          std::to_string(value));
    }
    m_enrollCount = value;
}

void FPEngine::setIsRegister(bool value) {
    // Read once before acting, so true while collecting and false while idle each change nothing.
    const bool enrolling = IsRegister();
    if (value && !enrolling) StartEnrollment();
    if (!value && enrolling) CancelEnrollment();
}

std::string FPEngine::SensorSN() const {
    // A stopped engine still holds its closed sensor in m_sensor, so m_active is checked as well.
    return m_active && m_sensor ? m_sensor->serialNumber() : std::string();
}

void FPEngine::setFPEngineVersion(const std::string& value) {
    const auto generation = generationFromText(value);
    if (!generation) {
        throw EngineError("Unknown template generation \"" + value + "\": use \"9\" or \"10\"");
    }
    // The generation lives in the press flow, so every template made after this call uses it.
    m_presses.setGeneration(*generation);
}

// --- sensor ----------------------------------------------------------------------------------

int FPEngine::StartEngine() {
    // Already running: the settings are not read again and the sensor is kept.
    if (m_active) return StartOk;
    const EngineSettings settings = m_settings();
    const SensorBackend& backend = sensorBackend(settings);
    // A backend that cannot make a sensor answers its own start code; no sensor is built and the
    // engine stays stopped.
    if (!backend.make) return backend.startCodeWithout;
    std::unique_ptr<ISensor> sensor = backend.make(settings);
    sensor->onPress = [this](const SensorPress& press) {
        // Presses from the event loop have no caller to report to.
        try {
            handlePress(press);
        } catch (const std::exception& e) {
            qWarning("fingerprint engine: a press from %s failed: %s", press.source.c_str(),
                     e.what());
        }
    };
    int code = StartOk;
    try {
        code = sensor->open();
    } catch (const std::exception& e) {
        // The control's box says only that the sensor failed to start: the reason goes here.
        qWarning("fingerprint engine: the sensor cannot start: %s", e.what());
        // Rethrown as is; the new sensor dies with its unique_ptr and the previous m_sensor stays
        // in place.
        throw;
    }
    // A failed open code is answered as is; the new sensor is dropped and the previous one is
    // kept.
    if (code != StartOk) return code;
    // A sensor may be inside its own delivery (StopEngine and StartEngine from an event
    // handler): it is kept until no press is being handled.
    if (m_sensor) {
        // Its handler is cleared so that a parked sensor's late presses reach nothing.
        m_sensor->onPress = nullptr;
        m_retiredSensors.push_back(std::move(m_sensor));
    }
    // With no press in progress no parked sensor can still be delivering, so all of them are
    // destroyed, including ones parked by earlier starts.
    if (!m_presses.pressing()) m_retiredSensors.clear();
    m_sensor = std::move(sensor);
    m_active = true;
    // The backend's after-open hook, when it has one, sees the engine already active with the new
    // sensor installed.
    if (backend.opened) backend.opened(settings, *m_sensor);
    return StartOk;
}

void FPEngine::StopEngine() {
    // The enrollment is cancelled and waiting presses dropped before the sensor closes; the sensor
    // object stays until the next StartEngine replaces it.
    if (IsRegister()) CancelEnrollment();
    m_presses.dropWaiting();
    if (m_sensor) m_sensor->close();
    m_active = false;
}

void FPEngine::StartEnrollment() { m_presses.startEnrollment(m_enrollCount); }

void FPEngine::CancelEnrollment() { m_presses.cancelEnrollment(); }

int FPEngine::SignalSensor(int code, int onOff) {
    // The code is checked before the active test, so an unknown code throws even while stopped; a
    // known one while stopped answers 0.
    if (code != SignalGreenLight && code != SignalRedLight && code != SignalBeeper) {
        throw EngineError("Unknown sensor signal " + std::to_string(code) +
                          ": 11 is the green light, 12 the red light, 13 the beeper");
    }
    if (!m_active || !m_sensor) return 0;
    return m_sensor->signal(code, onOff != 0);
}

VirtualSensor* FPEngine::virtualSensor() const {
    // dynamic_cast gives null for any other kind of sensor, and a stopped engine answers null too.
    return m_active ? dynamic_cast<VirtualSensor*>(m_sensor.get()) : nullptr;
}

void FPEngine::handlePress(const SensorPress& press) { m_presses.handle(press); }

// --- templates -------------------------------------------------------------------------------

std::string FPEngine::LastTemplateAsText() {
    const auto& last = m_presses.lastTemplate();
    // An empty optional means there is no latest template, for example after a failed enrollment
    // reset it.
    return last ? TemplateForms::toText(*last) : std::string();
}

TemplateValue FPEngine::LastTemplateValue() {
    const auto& last = m_presses.lastTemplate();
    return last ? TemplateForms::toBytes(*last) : TemplateValue{};
}

TemplateValue FPEngine::TextToTemplate(const std::string& templateText) {
    return templateValueOfText(templateText);
}

TemplateValue FPEngine::CompressTemplateText(const std::string& templateText) {
    return compactValueOfText(templateText);
}

std::string FPEngine::TemplateToText(const TemplateValue& templateValue) {
    return textOfTemplateValue(templateValue);
}

bool FPEngine::MatchTemplateStrings(std::string& regTemplate, const std::string& verTemplate,
                                    bool learning, bool& changed) {
    // Reset first, so the caller sees true only when the matcher handed back an updated
    // registration, which then replaces regTemplate in place.
    changed = false;
    OneToOneResult result =
        m_oneToOne.match(regTemplate, verTemplate, m_oneToOneThreshold, learning);
    if (result.updatedRegistration) {
        regTemplate = std::move(*result.updatedRegistration);
        changed = true;
    }
    return result.match;
}

// --- images ----------------------------------------------------------------------------------

void FPEngine::DrawImage(QPainter* painter, int x, int y, int width, int height) {
    drawImageInto(painter, m_presses.image(), x, y, width, height);
}

void FPEngine::SaveImageAsBitmap(const std::string& fileName) {
    saveImageFile(m_presses.image(), fileName, ImageFileFormat::Bitmap);
}

void FPEngine::SaveImageAsJpeg(const std::string& fileName) {
    saveImageFile(m_presses.image(), fileName, ImageFileFormat::Jpeg);
}

// Only the queue of waiting presses is emptied; the latest image and template stay.
void FPEngine::BeginImageInput() { m_presses.dropWaiting(); }

bool FPEngine::AddImageFromFile(const std::string& fileName, int dpi) {
    // Checked here as well as in handleNow so that a busy engine throws before the file is read.
    if (m_presses.pressing()) {
        throw EngineError("An image file cannot be added while a press is being handled");
    }
    SensorPress press;
    press.image = loadImageFile(fileName, dpi);
    press.source = fileName;
    return m_presses.handleNow(press);
}

std::optional<std::string> FPEngine::templateTextFromFile(const std::string& fileName, int dpi,
                                                          bool registration) {
    // The image is loaded and judged first; a registration cancels the running enrollment even
    // when the image is poor and no template comes back.
    auto made = m_presses.templateOfImage(loadImageFile(fileName, dpi));
    // A registration from a file takes the place of a running enrollment.
    if (registration && IsRegister()) CancelEnrollment();
    if (!made) return std::nullopt;
    return TemplateForms::toText(*made);
}

std::optional<std::string> FPEngine::RegTemplateFromImageFile(const std::string& fileName,
                                                              int dpi) {
    return templateTextFromFile(fileName, dpi, true);
}

std::optional<std::string> FPEngine::VerTemplateFromImageFile(const std::string& fileName,
                                                              int dpi) {
    return templateTextFromFile(fileName, dpi, false);
}

// --- identification buffer -------------------------------------------------------------------

int FPEngine::CreateFPCacheDB() { return m_cache.create(); }

void FPEngine::ReleaseFPCacheDB(int handle) { m_cache.release(handle); }

int FPEngine::AddRegTemplateStrToFPCacheDB(int handle, int id, const std::string& templateText) {
    m_cache.size(handle);  // an unknown handle is the first thing to report
    // The merged features only: each view would be one more template that a stranger's capture
    // meets, and the score an identification must reach rises with their number.
    return m_cache.add(handle, id, decodeTemplateText(templateText).features);
}

int FPEngine::RemoveTemplateFromFPCacheDB(int handle, int id) { return m_cache.remove(handle, id); }

int FPEngine::IdentificationFromStrInFPCacheDB(int handle, const std::string& templateText,
                                               int& score, int& rank) {
    // The handle is checked before the text is decoded, so a bad handle is reported even when the
    // text is bad too.
    m_cache.size(handle);
    const Template probe = decodeTemplateText(templateText);
    const IdentifyResult result = m_cache.identify(handle, probe.features, m_threshold);
    // The best score is rounded half away from zero: 12.5 becomes 13 and 12.4 becomes 12.
    score = static_cast<int>(std::lround(result.score));
    rank = result.compared;
    return result.id;
}

// --- card module -----------------------------------------------------------------------------

bool FPEngine::QueryCardModule(int reader, int slot, std::vector<std::uint8_t>& moduleData) {
    return m_cards.queryModule(reader, slot, moduleData);
}

// The flags byte is accepted for the interface but not passed on.
bool FPEngine::CardRequest(int reader, int slot, std::uint8_t requestCode, std::uint8_t /*flags*/,
                           std::vector<std::uint8_t>& cardInfo, std::vector<std::uint8_t>& serial) {
    return m_cards.request(reader, slot, requestCode, cardInfo, serial);
}

int FPEngine::ReadCardBlocks(int reader, int slot, std::uint8_t mode, std::uint8_t firstBlock,
                             std::uint8_t count, const CardKey& key,
                             std::vector<std::uint8_t>& buffer) {
    return m_cards.readBlocks(reader, slot, mode, firstBlock, count, key, buffer);
}

int FPEngine::WriteCardBlocks(int reader, int slot, std::uint8_t mode, std::uint8_t firstBlock,
                              std::uint8_t count, const CardKey& key,
                              const std::vector<std::uint8_t>& data) {
    return m_cards.writeBlocks(reader, slot, mode, firstBlock, count, key, data);
}

TemplateValue FPEngine::TextToCardTemplate(const std::string& templateText) {
    return cardTemplateOfText(templateText);
}

std::string FPEngine::CardTemplateToText(const TemplateValue& cardTemplate) {
    return textOfCardTemplate(cardTemplate);
}

int FPEngine::SaveTemplateToFile(const std::string& fileName, const TemplateValue& templateValue) {
    return saveTemplateFile(fileName, templateValue);
}

// Between these two calls, card operations share one reader and one reading of the settings.
void FPEngine::BeginCardSession() { m_cards.beginSession(); }

void FPEngine::EndCardSession() { m_cards.endSession(); }

}  // namespace lumo::engine
