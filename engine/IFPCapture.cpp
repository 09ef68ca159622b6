/*
 * Disconnects and raises the capture role's four events. Each fire helper calls a copy of its
 * handler, so a handler that clears or replaces its own slot still runs to its end. An empty slot
 * makes the helper do nothing.
 */
#include "engine/IFPCapture.h"

namespace lumo::engine {

void IFPCapture::clearEvents() {
    OnImageReceived = nullptr;
    OnFeatureInfo = nullptr;
    OnEnroll = nullptr;
    OnCapture = nullptr;
}

void IFPCapture::fireImageReceived(bool imageValid) {
    if (auto handler = OnImageReceived) handler(imageValid);
}

void IFPCapture::fireFeatureInfo(int quality) {
    if (auto handler = OnFeatureInfo) handler(quality);
}

void IFPCapture::fireEnroll(bool success, const TemplateValue& templateValue) {
    if (auto handler = OnEnroll) handler(success, templateValue);
}

void IFPCapture::fireCapture(bool success, const TemplateValue& templateValue) {
    if (auto handler = OnCapture) handler(success, templateValue);
}

}  // namespace lumo::engine
