/*
 * Disconnects and raises the engine's events: the four press events and OnSensorFault. Each fire
 * helper calls a copy of its handler, so a handler may clear or replace any slot while it runs. An
 * empty slot makes the helper do nothing, and clearEvents empties all five slots.
 */
#include "IFPEngine.h"

namespace lumo::engine {

void IFPEngine::clearEvents() {
    OnImageReceived = nullptr;
    OnFeatureInfo = nullptr;
    OnEnroll = nullptr;
    OnCapture = nullptr;
    OnSensorFault = nullptr;
}

void IFPEngine::fireImageReceived(bool imageValid) {
    if (auto handler = OnImageReceived) handler(imageValid);
}

void IFPEngine::fireFeatureInfo(int quality) {
    if (auto handler = OnFeatureInfo) handler(quality);
}

void IFPEngine::fireEnroll(bool success, const TemplateValue& templateValue) {
    if (auto handler = OnEnroll) handler(success, templateValue);
}

void IFPEngine::fireCapture(bool success, const TemplateValue& templateValue) {
    if (auto handler = OnCapture) handler(success, templateValue);
}

void IFPEngine::fireSensorFault(const std::string& message) {
    if (auto handler = OnSensorFault) handler(message);
}

}  // namespace lumo::engine
