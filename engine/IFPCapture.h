// IFPCapture: the engine's capture and enrollment role, as the control and its capture dialogs
// see it: the sensor, enrollments, the latest image and template, images from files, and the
// events a press raises.
//
// One of the four roles of the engine (IFPEngine.h): the capture dialogs and the control's
// engine start need only this one, so a test double of a dialog plays this role (and, for the
// dialogs' work on a capture, IFPTemplates) and nothing of the card module.
//
//     capture.OnCapture = [&](bool, const TemplateValue&) { text = capture.LastTemplateAsText(); };
//     if (capture.StartEngine() == StartOk) ...   // presses now raise the events below
//
// Properties are getter/setter pairs named after the property. Errors: any operation may throw
// lumo::engine::EngineError (or another std::runtime_error); a false or zero answer is a
// result, never an error.
//
// Events: the handlers below are called by the engine on the GUI thread. Assigning an empty
// std::function disconnects. A handler may reassign or clear any handler, its own included,
// while it runs: the engine calls a copy (see the fire* helpers).
//
// Threads: one thread, the GUI thread of the host. No member is safe to call from elsewhere.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "engine/base/EngineCodes.h"
#include "engine/base/EngineTypes.h"

class QPainter;

namespace lumo::engine {

class IFPCapture {
public:
    virtual ~IFPCapture() = default;

    // --- properties -------------------------------------------------------------------------
    // Presses per enrollment.
    virtual int EnrollCount() const = 0;
    virtual void setEnrollCount(int value) = 0;
    // True once StartEngine has succeeded and until StopEngine.
    virtual bool Active() const = 0;
    // True while the engine is in enrollment mode.
    virtual bool IsRegister() const = 0;
    virtual void setIsRegister(bool value) = 0;
    // Presses still needed in the running enrollment, counting the present one.
    virtual int EnrollIndex() const = 0;
    virtual std::string SensorSN() const = 0;
    // Persisted settings the control never changes; kept for hosts of the engine itself.
    virtual int SensorIndex() const = 0;
    virtual void setSensorIndex(int value) = 0;
    virtual bool IsImageChange() const = 0;
    virtual void setIsImageChange(bool value) = 0;

    // --- sensor -----------------------------------------------------------------------------
    // StartOk, StartNoDriver, StartNoSensor; other codes are possible and passed through.
    virtual int StartEngine() = 0;
    virtual void StopEngine() = 0;
    virtual void StartEnrollment() = 0;
    virtual void CancelEnrollment() = 0;
    // code is a SignalCode, onOff 1 or 0; the answer is the sensor's.
    virtual int SignalSensor(int code, int onOff) = 0;

    // --- the latest enrollment or capture ---------------------------------------------------
    virtual std::string LastTemplateAsText() = 0;
    virtual TemplateValue LastTemplateValue() = 0;

    // --- images -----------------------------------------------------------------------------
    // Paints the latest image scaled into the rectangle, with the caller's painter.
    virtual void DrawImage(QPainter* painter, int x, int y, int width, int height) = 0;
    virtual void SaveImageAsBitmap(const std::string& fileName) = 0;
    virtual void SaveImageAsJpeg(const std::string& fileName) = 0;
    virtual void BeginImageInput() = 0;
    // True when the image was accepted.
    virtual bool AddImageFromFile(const std::string& fileName, int dpi) = 0;
    // The template string made from the image file; nothing when the image gave none.
    virtual std::optional<std::string> RegTemplateFromImageFile(const std::string& fileName,
                                                                int dpi) = 0;
    virtual std::optional<std::string> VerTemplateFromImageFile(const std::string& fileName,
                                                                int dpi) = 0;

    // --- events -----------------------------------------------------------------------------
    std::function<void(bool imageValid)> OnImageReceived;
    // quality 0 is a good press; any other value says why it is poor.
    std::function<void(int quality)> OnFeatureInfo;
    std::function<void(bool success, const TemplateValue& templateValue)> OnEnroll;
    std::function<void(bool success, const TemplateValue& templateValue)> OnCapture;
    // Drops every handler, as a window that goes away must.
    void clearEvents();

protected:
    // Engines raise events through these: nothing happens without a handler, and the handler
    // runs from a copy so that it may disconnect itself.
    void fireImageReceived(bool imageValid);
    void fireFeatureInfo(int quality);
    void fireEnroll(bool success, const TemplateValue& templateValue);
    void fireCapture(bool success, const TemplateValue& templateValue);
};

}  // namespace lumo::engine
