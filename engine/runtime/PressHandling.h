// PressHandling: what the engine does with a press, from a sensor or from an image file.
//
// Every press raises imageReceived, is extracted, raises featureInfo with its quality (0 good)
// and then
//   - outside an enrollment, when good: becomes the latest template and raises captured;
//   - during an enrollment, when good: counts (Enrollment.h); the last press ends the
//     enrollment and enrolled reports whether the presses made one registration (they must be
//     of one finger), its template being the latest template while enrolled runs. A poor
//     press does not count.
// A press from a sensor that stopped (press.fault) is no press: it raises sensorFault alone and
// leaves the latest image and template as they were.
// A press that arrives while another is being handled (a handler runs a nested event loop)
// waits until the first is done; a waiting press without an image (a retry) is dropped when a
// newer press arrives, so that a storm of them never holds back the press after it. When a
// handler starts or cancels an enrollment while its press is being handled, that press no
// longer counts for anything.
//
// The flow keeps the latest image and the latest template; templates are made in the
// generation set here. Events go to the callbacks given at construction (the engine raises its
// own events from them); a callback may be empty. GUI thread only. Extraction and image
// errors are thrown to the caller.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/EngineTypes.h"
#include "engine/image/GrayImage.h"
#include "engine/runtime/Enrollment.h"
#include "engine/sensor/ISensor.h"
#include "engine/template/Template.h"

namespace lumo::engine {

class PressHandling {
public:
    struct Events {
        std::function<void(bool imageValid)> imageReceived;
        std::function<void(int quality)> featureInfo;
        std::function<void(bool success, const TemplateValue& templateValue)> enrolled;
        std::function<void(bool success, const TemplateValue& templateValue)> captured;
        std::function<void(const std::string& message)> sensorFault;
    };

    explicit PressHandling(Events events);

    TemplateGeneration generation() const { return m_generation; }
    void setGeneration(TemplateGeneration generation) { m_generation = generation; }

    const Enrollment& enrollment() const { return m_enrollment; }
    // presses: 1 or more (see Enrollment::start).
    void startEnrollment(int presses) { m_enrollment.start(presses); }
    void cancelEnrollment() { m_enrollment.cancel(); }

    // True while a press is being handled (its events run).
    bool pressing() const { return m_pressing; }
    // A sensor press: handled now, or once the press being handled is done.
    void handle(const SensorPress& press);
    // A press that must be handled now, with all its events before the call returns (an image
    // file); true when it was good. Throws EngineError while another press is being handled.
    // Sensor presses that came meanwhile are handled after it; their failures are only logged.
    bool handleNow(const SensorPress& press);
    // Drops sensor presses that wait to be handled.
    void dropWaiting() { m_waiting.clear(); }

    // A template from one image, without events: the image becomes the latest image, a
    // template made from a good one the latest template. Empty for a poor image.
    std::optional<Template> templateOfImage(GrayImage image);

    // Empty when there is none.
    const GrayImage& image() const { return m_image; }
    // None yet, or the latest enrollment failed: empty.
    const std::optional<Template>& lastTemplate() const { return m_lastTemplate; }

private:
    // True for a good press.
    bool process(const SensorPress& press);
    void drain();
    void finishEnrollment(const std::vector<FeatureSet>& presses);
    Template makeTemplate(const FeatureSet& features) const;

    Events m_events;
    TemplateGeneration m_generation = TemplateGeneration::Gen9;
    Enrollment m_enrollment;
    bool m_pressing = false;
    std::deque<SensorPress> m_waiting;
    GrayImage m_image;
    std::optional<Template> m_lastTemplate;
};

}  // namespace lumo::engine
