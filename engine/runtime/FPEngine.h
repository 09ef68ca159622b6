// FPEngine: the fingerprint engine. It captures presses from a sensor, turns images into
// minutiae templates, converts and matches templates, keeps identification buffers, and
// reaches the card module.
//
// It is a facade over parts that each own one concern:
//   PressHandling.h        presses and their events, with enrollment as a state machine
//                          (Enrollment.h); the latest image and template
//   TemplateConversions.h  template strings and values in every form, one-to-one matching
//   TemplateCache.h        the identification buffers
//   CardPort.h             the card operations, with card sessions
//   Backends.h             the sensors and card readers the settings can choose
//   EngineFiles.h          image files in, images and templates out
//
// Presses, from the sensor or from AddImageFromFile, raise OnImageReceived, OnFeatureInfo and
// then OnCapture or, at the end of an enrollment, OnEnroll (PressHandling.h). During
// OnFeatureInfo EnrollIndex is the number of presses still needed, counting the press being
// judged; after EnrollCount good presses the enrollment ends (IsRegister false) before
// OnEnroll runs. A sensor that stops (a scanner unplugged or failing again and again) stops the
// engine and raises OnSensorFault; the next StartEngine opens the sensor afresh.
//
// Templates are made in the generation FPEngineVersion names ("9" or "10"); every generation
// and form is read. Sensor and card module follow the settings (EngineSettings.h), read when
// the engine starts (sensor) and at every card operation outside a card session, once per
// session inside one (card module). When the virtual sensor opens, the virtual scanner window
// may be started beside the program, once per process (ScannerWindowStarter.h).
//
// Ownership: the engine owns its sensor, card reader and buffers. Threads: GUI thread only;
// needs a Qt application object (the sensor's timer, images). Errors: EngineError and its
// kinds (TemplateError, ImageError, SensorError, CardReaderError) with messages for a person;
// false and zero answers are results.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/IFPEngine.h"
#include "engine/image/GrayImage.h"
#include "engine/runtime/CardPort.h"
#include "engine/runtime/EngineSettings.h"
#include "engine/runtime/PressHandling.h"
#include "engine/runtime/TemplateCache.h"
#include "engine/runtime/TemplateConversions.h"
#include "engine/sensor/ISensor.h"

namespace lumo::engine {

class VirtualSensor;

class FPEngine : public IFPEngine {
public:
    using SettingsSource = std::function<EngineSettings()>;

    // Settings from the registry layer.
    FPEngine();
    // Settings from elsewhere (tests, tools).
    explicit FPEngine(SettingsSource settings);
    ~FPEngine() override;
    FPEngine(const FPEngine&) = delete;
    FPEngine& operator=(const FPEngine&) = delete;

    // --- properties -------------------------------------------------------------------------
    int EnrollCount() const override { return m_enrollCount; }
    // 1 to kMaxEnrollCount; a running enrollment keeps the count it started with.
    void setEnrollCount(int value) override;
    bool Active() const override { return m_active; }
    bool IsRegister() const override { return m_presses.enrollment().collecting(); }
    // true starts an enrollment unless one runs; false cancels the running one.
    void setIsRegister(bool value) override;
    int EnrollIndex() const override { return m_presses.enrollment().remaining(); }
    int OneToOneThreshold() const override { return m_oneToOneThreshold; }
    void setOneToOneThreshold(int value) override { m_oneToOneThreshold = value; }
    // The open sensor's serial number; empty while the engine is stopped.
    std::string SensorSN() const override;
    std::string FPEngineVersion() const override { return generationText(m_presses.generation()); }
    // "9" or "10"; anything else throws EngineError.
    void setFPEngineVersion(const std::string& value) override;
    int SensorIndex() const override { return m_sensorIndex; }
    void setSensorIndex(int value) override { m_sensorIndex = value; }
    // Score an identification must reach.
    int Threshold() const override { return m_threshold; }
    void setThreshold(int value) override { m_threshold = value; }
    bool ForceSecondMatch() const override { return m_forceSecondMatch; }
    void setForceSecondMatch(bool value) override { m_forceSecondMatch = value; }
    bool AutoIdentify() const override { return m_autoIdentify; }
    void setAutoIdentify(bool value) override { m_autoIdentify = value; }
    bool IsImageChange() const override { return m_isImageChange; }
    void setIsImageChange(bool value) override { m_isImageChange = value; }

    static constexpr int kMaxEnrollCount = 10;
    // The persisted defaults of the engine's settings: presses per enrollment, and the score
    // an identification (Threshold) and a one-to-one comparison (OneToOneThreshold) must reach
    // (on the matcher's score scale, Matcher.h).
    static constexpr int kDefaultEnrollCount = 3;
    static constexpr int kDefaultThreshold = 10;

    // --- sensor -----------------------------------------------------------------------------
    int StartEngine() override;
    void StopEngine() override;
    void StartEnrollment() override;
    void CancelEnrollment() override;
    int SignalSensor(int code, int onOff) override;

    // --- templates --------------------------------------------------------------------------
    // Empty when there is no latest template (none yet, or the latest enrollment failed).
    std::string LastTemplateAsText() override;
    TemplateValue LastTemplateValue() override;
    TemplateValue TextToTemplate(const std::string& templateText) override;
    TemplateValue CompressTemplateText(const std::string& templateText) override;
    std::string TemplateToText(const TemplateValue& templateValue) override;
    bool MatchTemplateStrings(std::string& regTemplate, const std::string& verTemplate,
                              bool learning, bool& changed) override;

    // --- images -----------------------------------------------------------------------------
    // Scales the latest image into the rectangle keeping its proportions; nothing without one.
    void DrawImage(QPainter* painter, int x, int y, int width, int height) override;
    void SaveImageAsBitmap(const std::string& fileName) override;
    void SaveImageAsJpeg(const std::string& fileName) override;
    // Drops sensor presses that wait to be handled, so that the file images given next are
    // the next presses.
    void BeginImageInput() override;
    // A press from an image file, with all its events before the call returns; true when the
    // press was good. Throws for a file that cannot be read as an image.
    bool AddImageFromFile(const std::string& fileName, int dpi) override;
    // A template from one image, without events; nothing for a poor image. The image becomes the
    // latest image, a template made the latest template. The registration ends a running enrollment
    // (the file takes its place).
    std::optional<std::string> RegTemplateFromImageFile(const std::string& fileName,
                                                        int dpi) override;
    std::optional<std::string> VerTemplateFromImageFile(const std::string& fileName,
                                                        int dpi) override;

    // --- identification buffer --------------------------------------------------------------
    int CreateFPCacheDB() override;
    void ReleaseFPCacheDB(int handle) override;
    // 1 added, 2 replaced the id's earlier template.
    int AddRegTemplateStrToFPCacheDB(int handle, int id, const std::string& templateText) override;
    // 1 removed, 0 the id was not stored.
    int RemoveTemplateFromFPCacheDB(int handle, int id) override;
    // The id matched, -1 when none; score receives the best score seen (rounded), rank the
    // number of templates compared in full. The score to reach is Threshold, raised as the
    // buffer grows so that a stranger is taken for somebody at most 1 time in 1,000.
    int IdentificationFromStrInFPCacheDB(int handle, const std::string& templateText, int& score,
                                         int& rank) override;

    // --- card module ------------------------------------------------------------------------
    // mode selects the key: 0 key A, 1 key B. Only reader 0, slot 0 exists.
    bool QueryCardModule(int reader, int slot, std::vector<std::uint8_t>& moduleData) override;
    bool CardRequest(int reader, int slot, std::uint8_t requestCode, std::uint8_t flags,
                     std::vector<std::uint8_t>& cardInfo,
                     std::vector<std::uint8_t>& serial) override;
    int ReadCardBlocks(int reader, int slot, std::uint8_t mode, std::uint8_t firstBlock,
                       std::uint8_t count, const CardKey& key,
                       std::vector<std::uint8_t>& buffer) override;
    int WriteCardBlocks(int reader, int slot, std::uint8_t mode, std::uint8_t firstBlock,
                        std::uint8_t count, const CardKey& key,
                        const std::vector<std::uint8_t>& data) override;
    TemplateValue TextToCardTemplate(const std::string& templateText) override;
    std::string CardTemplateToText(const TemplateValue& cardTemplate) override;
    // Writes the bytes atomically; answers their count.
    int SaveTemplateToFile(const std::string& fileName,
                           const TemplateValue& templateValue) override;
    // The card operations inside a session share one reader and one reading of the settings.
    void BeginCardSession() override;
    void EndCardSession() override;

    // --- for tests, tools and the demo --------------------------------------------------------
    // The open sensor when it is the virtual one, else null.
    VirtualSensor* virtualSensor() const;
    // The latest image (empty when none).
    const GrayImage& lastImage() const { return m_presses.image(); }
    // Hands a press to the engine as a sensor would.
    void handlePress(const SensorPress& press);

private:
    // The press flow's events, raised as the engine's.
    PressHandling::Events pressEvents();
    std::optional<std::string> templateTextFromFile(const std::string& fileName, int dpi,
                                                    bool registration);

    SettingsSource m_settings;

    int m_enrollCount = kDefaultEnrollCount;
    int m_sensorIndex = 0;
    int m_threshold = kDefaultThreshold;
    int m_oneToOneThreshold = kDefaultThreshold;
    bool m_forceSecondMatch = false;
    bool m_autoIdentify = false;
    bool m_isImageChange = false;

    bool m_active = false;
    std::unique_ptr<ISensor> m_sensor;
    std::vector<std::unique_ptr<ISensor>> m_retiredSensors;

    PressHandling m_presses;
    OneToOneMatcher m_oneToOne;
    TemplateCache m_cache;
    CardPort m_cards;
};

}  // namespace lumo::engine
