/*
 * Starts the engine on demand and turns each start failure into one modal error box, with its text
 * taken from the control messages.
 */
#include "control/core/EngineStart.h"

#include <exception>

#include "control/base/MessagePresenter.h"
#include "control/core/ControlMessages.h"
#include "engine/IFPCapture.h"

namespace lumo::control {

namespace {

void showError(MessagePresenter& presenter, QWidget* owner, const char* key) {
    presenter.show(owner, {MessageIcon::Error, controlMessage(key), MessageButtons::Ok});
}

}  // namespace

bool ensureEngine(engine::IFPCapture& engine, MessagePresenter& presenter, QWidget* owner) {
    // An engine that is already active is returned at once, with no start, no stop and no box.
    if (engine.Active()) return true;
    bool goOn = true;
    try {
        const int code = engine.StartEngine();
        if (code == engine::StartNoDriver) {
            showError(presenter, owner, "sNotInstallDriver");
            goOn = false;
        } else if (code == engine::StartNoSensor) {
            showError(presenter, owner, "sNotConnectSensor");
            goOn = false;
        }
        if (code != engine::StartOk) engine.StopEngine();
    } catch (const std::exception&) {
        showError(presenter, owner, "sInitializationFailed");
        goOn = false;
    }
    return goOn;
}

}  // namespace lumo::control
