// TFMCheck: the verification dialog behind the control's Verify and GetVerTemplate members.
//
// It waits for a finger on the scanner, shows the fingerprint image in a frame with hints from
// the message table and sound cues, takes the capture's template string from the engine, and
// then closes at once (capture-only mode) or matches the capture against RegTemplate, giving
// the user TriesLeft attempts (matching mode). TimerCloseWindow can close it with Cancel.
// The caller reads VerTemplate and the modal result afterwards. Its frame (window, background,
// notice, hint, image area, engine events) is the CaptureDialog's.
//
// Order of use: construct, setEngine, PrepareEngine / mode fields / ConnectEvents (in the
// caller's order), optionally StartCloseTimer and the title, exec(). The engine roles and the
// presenter must outlive the dialog; it disconnects from the engine's events when it closes or
// is destroyed.
//
// Errors: construction throws ResourceError when the frame picture is missing. An engine error
// inside an event handler ends that handler and is shown in an error box through the
// presenter; the dialog stays open. Called directly, the handlers throw. GUI thread only.
#pragma once

#include <QTimer>
#include <string>

#include "control/dialogs/CaptureDialog.h"

namespace lumo::dialogs {

class TFMCheck : public CaptureDialog {
    Q_OBJECT
public:
    TFMCheck(QWidget* owner, control::MessagePresenter& presenter);
    ~TFMCheck() override;

    bool VerifyMode = true;
    std::string RegTemplate;
    std::string VerTemplate;
    int TriesLeft = 0;

    QTimer* TimerCloseWindow() { return &m_timer; }
    // The dialog closes with Cancel after the milliseconds, unless it closed before.
    void StartCloseTimer(int milliseconds);

    bool PrepareEngine();
    void ConnectEvents();
    void DoImageReceived(bool imageValid);
    void DoFeatureInfo(int quality);
    void DoCapture(bool success, const engine::TemplateValue& templateValue);
    void TimerCloseWindowTimer();

protected:
    void FormCloseQuery() override;

private:
    void FormCreate();

    QTimer m_timer;
};

}  // namespace lumo::dialogs
