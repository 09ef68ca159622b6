/*
 * Drives the verification dialog on the CaptureDialog frame. PrepareEngine starts the engine, or
 * reuses a running one, and reports a missing driver, a missing sensor or a failed start in both
 * the hint and an error box. ConnectEvents routes image, feature and capture events to the Do
 * handlers, which update the hint and play sounds. DoCapture stores the capture's template, then
 * either closes the dialog or matches against RegTemplate until it matches or TriesLeft runs out.
 * The repeating close timer cancels the dialog and is stopped on close.
 */
#include "control/dialogs/Check.h"

#include <QLabel>
#include <exception>

#include "control/dialogs/Sound.h"
#include "control/language/IniLang.h"
#include "control/language/LangStr.h"

namespace lumo::dialogs {

using language::langStr;
using language::MsgKey;

namespace {

CaptureFrame checkFrame() {
    CaptureFrame frame;
    frame.objectName = QStringLiteral("FMCheck");
    frame.clientSize = QSize(389, 401);
    frame.background = QStringLiteral("CheckBG");
    frame.backgroundRect = QRect(0, 0, 389, 405);
    frame.noticeRect = QRect(0, 401 - 14, 389, 14);  // along the bottom edge
    frame.noticeAlignment = Qt::AlignHCenter | Qt::AlignVCenter;
    frame.hintRect = QRect(16, 72, 350, 57);
    frame.hintPixels = 16;
    frame.hintAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    // The 150×208 image area leaves a 130×183 fingerprint inside the frame after drawCapture's
    // margins.
    frame.ellipseRect = QRect(127, 155, 150, 208);
    return frame;
}

}  // namespace

TFMCheck::TFMCheck(QWidget* owner, control::MessagePresenter& presenter)
    : CaptureDialog(owner, presenter, checkFrame()) {
    m_timer.setObjectName(QStringLiteral("TimerCloseWindow"));
    // The timer repeats, but the first close stops it through FormCloseQuery.
    m_timer.setSingleShot(false);
    connect(&m_timer, &QTimer::timeout, this, &TFMCheck::TimerCloseWindowTimer);

    // This runs before setEngine, so FormCreate must not touch the engine.
    FormCreate();
}

TFMCheck::~TFMCheck() = default;

void TFMCheck::FormCreate() {
    language::applyLanguageCharset(*m_hint);
    language::applyLanguageCharset(*this);
    VerTemplate.clear();
    RegTemplate.clear();
    // Matching mode is the default; a caller that only wants a template sets VerifyMode to false
    // after construction.
    VerifyMode = true;
    showEllipsePicture(m_framePicture, true);
    setWindowTitle(QString::fromStdString(langStr(MsgKey::sVerifyTitle)));
}

bool TFMCheck::PrepareEngine() {
    if (Engine->Active()) {
        setHint(langStr(MsgKey::sSelectFingerToVerify));
        PlaySound("WaitFor.wav", true);
        return true;
    }
    bool result = true;
    try {
        // Any code other than StartOk stops the engine again.
        const int code = Engine->StartEngine();
        if (code == engine::StartNoDriver) {
            setHint(langStr(MsgKey::sNotInstallDriver));
            errorBox(langStr(MsgKey::sNotInstallDriver));
            result = false;
        } else if (code == engine::StartNoSensor) {
            setHint(langStr(MsgKey::sNotConnectSensor));
            errorBox(langStr(MsgKey::sNotConnectSensor));
            result = false;
        } else if (code == engine::StartOk) {
            setHint(langStr(MsgKey::sSelectFingerToVerify));
            PlaySound("WaitFor.wav", false);
        }
        if (code != engine::StartOk) Engine->StopEngine();
    } catch (const std::exception&) {
        setHint(langStr(MsgKey::sInitializationFailed));
        errorBox(langStr(MsgKey::sInitializationFailed));
        result = false;
    }
    return result;
}

void TFMCheck::ConnectEvents() {
    EngineHandlers handlers;
    // No enroll handler is set, so enroll events stay unhandled.
    handlers.imageReceived = [this](bool valid) { DoImageReceived(valid); };
    handlers.featureInfo = [this](int quality) { DoFeatureInfo(quality); };
    handlers.capture = [this](bool success, const engine::TemplateValue& value) {
        DoCapture(success, value);
    };
    connectEngine(handlers);
}

void TFMCheck::StartCloseTimer(int milliseconds) {
    // Calling this again restarts the countdown with the new interval.
    m_timer.setInterval(milliseconds);
    m_timer.start();
}

void TFMCheck::DoImageReceived(bool) {
    // The image is drawn whatever imageValid says. The repaint calls paint at once because the
    // handler keeps the GUI thread busy.
    showEllipsePicture(drawCapture(QColor(0x00, 0x66, 0xCC)), false);
    m_ellipse->repaint();
    setHint(langStr(MsgKey::sImageReceivedOK));
    Delay(1000);
    m_hint->repaint();
    PlaySound("Acquired.wav", false);
}

void TFMCheck::DoFeatureInfo(int quality) {
    // A quality of 0 counts as good. Any other value shows the poor-quality hint, pauses, and asks
    // for the finger again.
    if (quality != 0) {
        setHint(langStr(MsgKey::sVerFingerprintQualityIsPoor));
        m_hint->repaint();
        Delay(2000);
        setHint(langStr(MsgKey::sSelectFingerToVerify));
        PlaySound("WaitFor.wav", false);
    } else {
        setHint(langStr(MsgKey::sFeatureOk));
    }
    m_hint->repaint();
}

void TFMCheck::DoCapture(bool, const engine::TemplateValue&) {
    setHint(langStr(MsgKey::sFingerVerifing));
    m_hint->repaint();
    // The template is stored before the mode check, so capture-only callers also get it.
    VerTemplate = Engine->LastTemplateAsText();
    if (!VerifyMode) {
        done(QDialog::Accepted);
        return;
    }
    // With no registered template there is nothing to match, so the dialog rejects.
    if (RegTemplate.empty()) {
        done(QDialog::Rejected);
        return;
    }
    bool changed = false;
    // The changed output is not used.
    if (Templates->MatchTemplateStrings(RegTemplate, VerTemplate, false, changed)) {
        setHint(langStr(MsgKey::sVerifySucceed));
        PlaySound("V-OK.wav", false);
        done(QDialog::Accepted);
        return;
    }
    setHint(langStr(MsgKey::sVerifyFailed));
    // Starting from 3, the third failed match brings TriesLeft to 0 and rejects. Before that, the
    // dialog asks for another finger.
    --TriesLeft;
    if (TriesLeft == 0) {
        done(QDialog::Rejected);
        return;
    }
    Delay(500);
    setHint(langStr(MsgKey::sSelectFingerToVerify));
    PlaySound("WaitFor.wav", false);
}

void TFMCheck::TimerCloseWindowTimer() { done(QDialog::Rejected); }

void TFMCheck::FormCloseQuery() {
    CaptureDialog::FormCloseQuery();
    // The timer stops after the engine disconnects, so no timeout can fire once the dialog has
    // closed.
    m_timer.stop();
}

}  // namespace lumo::dialogs
