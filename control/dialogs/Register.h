// TFMRegister: the enrollment dialog behind the control's Register member.
//
// The user picks a finger on the hand picture; the dialog starts an enrollment in the engine
// and follows its events (image, press judged, result) with four progress lights, a count of
// presses still to come, hints from the message table, the latest fingerprint image in a
// frame and sound cues. Several fingers can be enrolled in one showing. The caller reads
// FingerFlags, FingerIndex and TemplateText afterwards; the per-finger template tables are
// filled on each success and emptied when the dialog is created. What is shown and enrolled
// is worked out by an EnrollmentProgress (no widgets); the dialog puts it on its widgets,
// drives the engine, draws the image, plays the cues and makes the pauses. Its frame (window,
// background, notice, hint, image area, engine events) is the CaptureDialog's.
//
// Order of use: construct, setEngine, PrepareEngine, ShowFingerFlags, then for a default
// finger: if FingerPictureEnabled(), optionally CloseAfterFirstResult() (auto register), then
// SelectDefaultFinger(); exec(). The engine roles must outlive the dialog; the dialog connects
// itself to the engine's events in PrepareEngine and disconnects when it closes or is
// destroyed. Message boxes go through the presenter given at construction, which must outlive
// the dialog too.
//
// Errors: construction throws ResourceError when a picture is missing. An engine error inside
// an event handler (engine event or click) ends that handler and is shown in an error box
// through the presenter; the dialog stays open. Called directly, the handlers throw.
// GUI thread only.
#pragma once

#include <QPointer>
#include <array>
#include <string>

#include "control/dialogs/CaptureDialog.h"
#include "control/dialogs/EnrollmentProgress.h"

class QPushButton;

namespace lumo::dialogs {

class LedLamp;
class TImgFinger;

class TFMRegister : public CaptureDialog {
    Q_OBJECT
public:
    TFMRegister(QWidget* owner, control::MessagePresenter& presenter);
    ~TFMRegister() override;

    // Finger colours on the hand picture, and the colour a default finger is selected in.
    static const QColor kPlain, kEnrolling, kEnrolled, kFailed, kSelection;

    int FingerIndex() const { return m_progress.fingerIndex(); }
    const std::string& TemplateText() const { return m_progress.templateText(); }
    const std::string& FingerFlags() const { return m_progress.fingerFlags(); }
    const EnrollmentProgress& progress() const { return m_progress; }

    // Null once the dialog has closed.
    TImgFinger* ImgFinger() const;

    bool PrepareEngine();
    void ShowFingerFlags(const std::string& flags);
    // The hand picture takes clicks: false once an engine start failed, or after closing.
    bool FingerPictureEnabled() const;
    // Auto register: OK and Cancel are hidden, and the dialog closes by itself after the first
    // enrollment result, success or failure.
    void CloseAfterFirstResult();
    // Starts enrolling finger 1 to 10 exactly as if the user had clicked it, in the selection
    // colour, so that a finger marked enrolled is enrolled again.
    void SelectDefaultFinger(int finger);

    void ImgFingerClick();
    void DoImageReceived(bool imageValid);
    void DoFeatureInfo(int quality);
    void DoEnroll(bool success, const engine::TemplateValue& templateValue);
    void BitBtnOKClick();
    void BitBtnCancelClick();
    // Light stages 0 to 5; other numbers change nothing.
    void SetLedStage(int stage);
    void ResetProgress();
    // The red cross over the picture shown in the image area.
    void DrawCross();

    // Components, for tests.
    QLabel* lblMsg() const { return m_msg; }
    QLabel* lblCount() const { return m_count; }
    QPushButton* BitBtnOK() const { return m_ok; }
    QPushButton* BitBtnCancel() const { return m_cancel; }
    LedLamp* Led(int n) const { return m_leds[size_t(n - 1)]; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void FormCloseQuery() override;

private:
    void FormCreate();
    void connectEvents();
    // The progress's hint, finger marks and lights on the widgets.
    void showHint();
    void repaintFingers();
    void showLights(int stage);
    // The lights and the progress line hidden, as after ResetProgress.
    void hideProgress();
    void paintFinger(int finger, const QColor& color);

    EnrollmentProgress m_progress;
    QLabel* m_msg = nullptr;
    QLabel* m_count = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    std::array<LedLamp*, 4> m_leds{};
    QPointer<TImgFinger> m_imgFinger;
    bool m_closeAfterFirstResult = false;
};

}  // namespace lumo::dialogs
