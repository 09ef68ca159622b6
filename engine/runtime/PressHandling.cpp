#include "engine/runtime/PressHandling.h"

#include <QtGlobal>
#include <algorithm>
#include <exception>
#include <utility>

#include "engine/base/EngineError.h"
#include "engine/extract/Extractor.h"
#include "engine/extract/ImageQuality.h"
#include "engine/match/Consolidate.h"
#include "engine/template/TemplateForms.h"

namespace lumo::engine {

namespace {

// Sets a flag for the lifetime of a scope and puts back what it was, also on an exception.
class FlagScope {
public:
    explicit FlagScope(bool& flag) : m_flag(flag), m_before(flag) { m_flag = true; }
    ~FlagScope() { m_flag = m_before; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& m_flag;
    bool m_before;
};

template <typename Handler, typename... Args>
void raise(const Handler& handler, Args&&... args) {
    if (handler) handler(std::forward<Args>(args)...);
}

}  // namespace

PressHandling::PressHandling(Events events) : m_events(std::move(events)) {}

void PressHandling::handle(const SensorPress& press) {
    // A press without an image that still waits says nothing once a newer press came: a storm
    // of them (a scanner asking to try again and again) would hold the next good press back by
    // the pause each one's hint takes.
    std::erase_if(m_waiting,
                  [](const SensorPress& waiting) { return !waiting.image && !waiting.fault; });
    m_waiting.push_back(press);
    if (!m_pressing) drain();
}

bool PressHandling::handleNow(const SensorPress& press) {
    if (m_pressing) {
        throw EngineError("An image file cannot be added while a press is being handled");
    }
    const bool good = process(press);
    // Sensor presses that came meanwhile were held back for this one.
    try {
        drain();
    } catch (const std::exception& e) {
        qWarning("fingerprint engine: a press failed: %s", e.what());
    }
    return good;
}

void PressHandling::drain() {
    while (!m_waiting.empty() && !m_pressing) {
        SensorPress press = std::move(m_waiting.front());
        m_waiting.pop_front();
        process(press);
    }
}

bool PressHandling::process(const SensorPress& press) {
    FlagScope pressing(m_pressing);
    if (press.fault) {
        raise(m_events.sensorFault, press.error);
        return false;
    }
    m_image = press.image ? *press.image : GrayImage{};
    const Enrollment::Ticket ticket = m_enrollment.ticket();
    const bool enrolling = m_enrollment.collecting();

    raise(m_events.imageReceived, press.image.has_value());
    if (!press.image) {
        if (!press.error.empty()) qWarning("fingerprint engine: %s", press.error.c_str());
        // A press without an image is never good, whatever code its sensor gave.
        const int quality =
            press.failedQuality > 0 ? press.failedQuality : static_cast<int>(ImageQuality::Empty);
        raise(m_events.featureInfo, quality);
        return false;
    }
    const FeatureSet features = extract(*press.image);
    raise(m_events.featureInfo, features.quality);
    if (features.quality != static_cast<int>(ImageQuality::Good)) return false;
    // A handler started or ended an enrollment meanwhile: the press belongs to neither.
    if (!m_enrollment.current(ticket)) return true;

    if (enrolling) {
        if (const auto presses = m_enrollment.addPress(features)) finishEnrollment(*presses);
    } else {
        m_lastTemplate = makeTemplate(features);
        raise(m_events.captured, true, TemplateForms::toBytes(*m_lastTemplate));
    }
    return true;
}

void PressHandling::finishEnrollment(const std::vector<FeatureSet>& presses) {
    ConsolidateParams params;
    params.maxPresses = std::max(params.maxPresses, static_cast<int>(presses.size()));
    const ConsolidationResult result = consolidate(presses, params);
    if (result.ok) {
        m_lastTemplate = makeTemplate(result.features);
        m_lastTemplate->views = result.views;
        raise(m_events.enrolled, true, TemplateForms::toBytes(*m_lastTemplate));
    } else {
        m_lastTemplate.reset();
        raise(m_events.enrolled, false, TemplateValue{});
    }
}

std::optional<Template> PressHandling::templateOfImage(GrayImage image) {
    m_image = std::move(image);
    const FeatureSet features = extract(m_image);
    if (features.quality != static_cast<int>(ImageQuality::Good)) return std::nullopt;
    m_lastTemplate = makeTemplate(features);
    return m_lastTemplate;
}

Template PressHandling::makeTemplate(const FeatureSet& features) const {
    return Template{m_generation, features, {}};
}

}  // namespace lumo::engine
