// NoSensorEngine: a test engine that stands for an installation without a fingerprint engine.
//
// It keeps its settings like any engine, reports "no sensor" (StartEngine answers 2) and has
// no card module (QueryCardModule answers false). Everything that would need a real engine
// to make, convert, match or identify templates, or to read images, throws EngineError with a
// message saying so: it never invents a template.
//
// Owned by whoever creates it; GUI thread only, like every engine.
#pragma once

#include "engine/IFPEngine.h"

namespace lumo::test {

// Settings that have a setter are kept and read back, so a caller can save and restore them; the
// rest are fixed answers of an engine that never runs.
class NoSensorEngine : public engine::IFPEngine {
public:
    using CardKey = engine::CardKey;
    using TemplateValue = engine::TemplateValue;

    NoSensorEngine() = default;

    // Stored values start at the defaults below and change only through their setters.
    int EnrollCount() const override { return m_enrollCount; }
    void setEnrollCount(int value) override { m_enrollCount = value; }
    // Always false, since StartEngine never activates anything.
    bool Active() const override { return false; }
    bool IsRegister() const override { return m_isRegister; }
    void setIsRegister(bool value) override { m_isRegister = value; }
    // Always 0, because enrollment never starts.
    int EnrollIndex() const override { return 0; }
    int OneToOneThreshold() const override { return m_oneToOneThreshold; }
    void setOneToOneThreshold(int value) override { m_oneToOneThreshold = value; }
    // No sensor, so there is no serial number to report.
    std::string SensorSN() const override { return {}; }
    // Answers "9" until setFPEngineVersion replaces it.
    std::string FPEngineVersion() const override { return m_version; }
    void setFPEngineVersion(const std::string& value) override { m_version = value; }
    int SensorIndex() const override { return m_sensorIndex; }
    void setSensorIndex(int value) override { m_sensorIndex = value; }
    int Threshold() const override { return m_threshold; }
    void setThreshold(int value) override { m_threshold = value; }
    bool ForceSecondMatch() const override { return m_forceSecondMatch; }
    void setForceSecondMatch(bool value) override { m_forceSecondMatch = value; }
    bool AutoIdentify() const override { return m_autoIdentify; }
    void setAutoIdentify(bool value) override { m_autoIdentify = value; }
    bool IsImageChange() const override { return m_isImageChange; }
    void setIsImageChange(bool value) override { m_isImageChange = value; }

    // Answers the no-sensor start code and changes no state, so Active stays false.
    int StartEngine() override { return engine::StartNoSensor; }
    // Both only clear m_isRegister, the one flag a caller can have set.
    void StopEngine() override { m_isRegister = false; }
    // Throws the no-sensor error, as does SignalSensor.
    void StartEnrollment() override;
    void CancelEnrollment() override { m_isRegister = false; }
    int SignalSensor(int code, int onOff) override;

    std::string LastTemplateAsText() override;
    TemplateValue LastTemplateValue() override;
    TemplateValue TextToTemplate(const std::string& templateText) override;
    TemplateValue CompressTemplateText(const std::string& templateText) override;
    std::string TemplateToText(const TemplateValue& templateValue) override;
    bool MatchTemplateStrings(std::string& regTemplate, const std::string& verTemplate,
                              bool learning, bool& changed) override;

    // Does nothing, so a caller's picture stays as it was.
    void DrawImage(QPainter* painter, int x, int y, int width, int height) override;
    void SaveImageAsBitmap(const std::string& fileName) override;
    void SaveImageAsJpeg(const std::string& fileName) override;
    // Accepts the start of image input; the next step, AddImageFromFile, throws.
    void BeginImageInput() override {}
    bool AddImageFromFile(const std::string& fileName, int dpi) override;
    std::optional<std::string> RegTemplateFromImageFile(const std::string& fileName,
                                                        int dpi) override;
    std::optional<std::string> VerTemplateFromImageFile(const std::string& fileName,
                                                        int dpi) override;

    // All cache operations throw the no-engine error, so no handle is ever answered.
    int CreateFPCacheDB() override;
    void ReleaseFPCacheDB(int handle) override;
    int AddRegTemplateStrToFPCacheDB(int handle, int id, const std::string& templateText) override;
    int RemoveTemplateFromFPCacheDB(int handle, int id) override;
    int IdentificationFromStrInFPCacheDB(int handle, const std::string& templateText, int& score,
                                         int& rank) override;

    // The four card operations here answer false or 0 instead of throwing.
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
    // These need the engine and throw, unlike the block operations above.
    TemplateValue TextToCardTemplate(const std::string& templateText) override;
    std::string CardTemplateToText(const TemplateValue& cardTemplate) override;
    int SaveTemplateToFile(const std::string& fileName,
                           const TemplateValue& templateValue) override;

private:
    // Persisted defaults of the engine control.
    int m_enrollCount = 3;
    int m_sensorIndex = 0;
    // The threshold and the one-to-one threshold both start at 10.
    int m_threshold = 10;
    int m_oneToOneThreshold = 10;
    bool m_forceSecondMatch = false;
    bool m_autoIdentify = false;
    bool m_isImageChange = false;
    // Set only through setIsRegister; StopEngine and CancelEnrollment clear it.
    bool m_isRegister = false;
    std::string m_version = "9";
};

}  // namespace lumo::test
