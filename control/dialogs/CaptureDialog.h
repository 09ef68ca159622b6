// CaptureDialog: the frame both capture dialogs are built on, the enrollment dialog
// (TFMRegister) and the verification dialog (TFMCheck).
//
// A fixed-size white dialog in the dialog font holding, from the back: the background picture
// (imgBG), the maker's notice line (Label5), the hint (fcLblHint) and the fingerprint image
// area (ImgEllipse) with its frame picture (ImgEllipsePic, the "LUMO" picture). A dialog gives
// the sizes and places of these in a CaptureFrame and adds its own widgets.
//
// The frame holds the engine roles the dialog works with (Engine, the capture role; Templates,
// for what the dialog does with a capture) and connects the dialog's handlers to the engine's
// events with connectEngine(): each handler runs guarded, so that an engine error raised in it
// ends the handler and is shown in an error box through the presenter while the dialog stays
// open. The handlers are disconnected when the dialog closes or is destroyed. However the
// dialog closes (done(), the close box, Esc), FormCloseQuery runs once first.
//
// Ownership: the engine roles and the presenter are the caller's and must outlive the dialog.
// Errors: construction throws ResourceError when a picture is missing. GUI thread only.
#pragma once

#include <QDialog>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>
#include <functional>
#include <string>

#include "control/base/MessagePresenter.h"
#include "engine/IFPCapture.h"
#include "engine/IFPTemplates.h"

class QColor;
class QLabel;

namespace lumo::dialogs {

// Sizes and places of a capture dialog's frame, in client pixels.
struct CaptureFrame {
    QString objectName;
    QSize clientSize;
    QString background;  // the background picture's resource name; it fills backgroundRect
    QRect backgroundRect;
    QRect noticeRect;
    Qt::Alignment noticeAlignment;
    QRect hintRect;
    int hintPixels = 13;  // the hint's character height
    Qt::Alignment hintAlignment;
    QRect ellipseRect;  // the image area, the frame picture's size
};

class CaptureDialog : public QDialog {
    Q_OBJECT
public:
    ~CaptureDialog() override;

    engine::IFPCapture* Engine = nullptr;
    engine::IFPTemplates* Templates = nullptr;
    // Set right after construction, before anything else.
    void setEngine(engine::IFPCapture* capture, engine::IFPTemplates* templates) {
        Engine = capture;
        Templates = templates;
    }

    QLabel* fcLblHint() const { return m_hint; }
    QLabel* ImgEllipse() const { return m_ellipse; }
    // The picture the image area shows, and the frame picture.
    const QImage& ellipsePicture() const { return m_ellipsePicture; }
    const QImage& framePicture() const { return m_framePicture; }

    void done(int result) override;

protected:
    CaptureDialog(QWidget* owner, control::MessagePresenter& presenter, const CaptureFrame& frame);

    // The dialog's handlers of the engine's events; an empty one leaves its event unhandled.
    struct EngineHandlers {
        std::function<void(bool imageValid)> imageReceived;
        std::function<void(int quality)> featureInfo;
        std::function<void(bool success, const engine::TemplateValue&)> enroll;
        std::function<void(bool success, const engine::TemplateValue&)> capture;
    };
    void connectEngine(const EngineHandlers& handlers);
    void disconnectEngine();

    // Runs once when the dialog closes: disconnects the engine's events. A dialog that has more
    // to do on closing overrides it and calls this one first.
    virtual void FormCloseQuery();

    void setHint(const std::string& text);
    // A modal error box with the text.
    void errorBox(const std::string& text);
    // Runs a handler; an error it raises is shown in an error box.
    void guarded(const std::function<void()>& handler);
    // Shows a picture in the image area; white is see-through where that is asked.
    void showEllipsePicture(const QImage& picture, bool whiteTransparent);
    // The engine's latest image on a picture of the image area's size filled with the colour,
    // inside the frame picture.
    QImage drawCapture(const QColor& background);
    // A font of the family whose characters are the given number of pixels high.
    static QFont pixelFont(const char* family, int pixels, bool bold = false);

    control::MessagePresenter& m_presenter;
    QLabel* m_hint = nullptr;
    QLabel* m_ellipse = nullptr;
    QImage m_framePicture;    // ImgEllipsePic
    QImage m_ellipsePicture;  // what ImgEllipse shows

private:
    template <class... Args>
    std::function<void(Args...)> guardedHandler(std::function<void(Args...)> handler);

    QLabel* m_background = nullptr;
    QLabel* m_notice = nullptr;
    bool m_connected = false;
    bool m_closed = false;
};

}  // namespace lumo::dialogs
