/*
 * Implements the control object's COM members, its life cycle and its hosting hooks. The
 * constructor needs a complete engine and a running QApplication; it creates the form, sets the
 * defaults in ActiveFormCreate and then, in Initialize, forwards the form's events to the
 * connection-point sinks. Most members run inside guarded(): result pointers are checked first,
 * the result gets a default, and then the work goes to the engine roles (capture, templates,
 * identification, cardModule) or to a dialog. withErrorPolicy looks up the member in the
 * MemberErrors table to decide whether an error fails the member or is shown or dropped. Register,
 * Verify and GetVerTemplate share state through fields such as m_registerTemplate,
 * m_verifyTemplate and m_checkFinger. All boxes go through m_presenter, which a host can replace
 * with its own handler.
 */
#include "control/core/VIZErevorMainImpl.h"

#include <QApplication>
#include <algorithm>
#include <climits>
#include <exception>
#include <filesystem>
#include <new>
#include <utility>

#include "control/base/FingerTemplateTables.h"
#include "control/card/CardOperations.h"
#include "control/card/TemplateCipher.h"
#include "control/core/ControlMessages.h"
#include "control/core/DialogPlacement.h"
#include "control/core/EngineStart.h"
#include "control/core/MemberErrors.h"
#include "control/core/MemberGuard.h"
#include "control/core/QtMessagePresenter.h"
#include "control/dialogs/Check.h"
#include "control/dialogs/Register.h"
#include "control/language/LangStr.h"
#include "control/resources/LumoMembers.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComError.h"
#include "platform/win/SystemDirectory.h"

namespace lumo::control {

using com::Bstr;
using com::ComError;
using com::ComPtr;
using member::guarded;
using member::requireOut;
using member::toVariantBool;

namespace {

// The variant's type and array are set only after the array has been built, so if building it
// throws, out stays as the caller's VariantInit left it.
void setByteArray(VARIANT* out, const engine::TemplateValue& bytes) {
    SAFEARRAY* array = com::byteArrayFromVector(bytes);
    V_VT(out) = VT_ARRAY | VT_UI1;
    V_ARRAY(out) = array;
}

}  // namespace

// --- life cycle ----------------------------------------------------------------------------

TLumoMain::TLumoMain(engine::EngineRoles engine, std::shared_ptr<MessagePresenter> presenter)
    : m_engine(std::move(engine)),
      m_presenter(presenter ? std::move(presenter) : std::make_shared<QtMessagePresenter>()) {
    // Checked before anything else is created, so a failed check leaves nothing behind to free.
    if (!m_engine.complete()) throw ComError(E_POINTER, "The control needs an engine");
    // The form and every dialog are Qt widgets, so the application object must exist before the
    // form is created.
    if (!QApplication::instance())
        throw ComError(E_UNEXPECTED, "The host has no QApplication: create it before the control");
    // The form must exist before ActiveFormCreate and Initialize run, because both use it: boxes
    // are owned by it and its event slots are filled.
    m_form = new LumoForm();
    try {
        ActiveFormCreate();
        Initialize();
    } catch (...) {
        delete m_form.data();
        throw;
    }
}

// OnDestroy is sent while the form still exists. The form's callbacks are then cleared so that
// none of them, all of which capture this, can run while the form is being deleted.
TLumoMain::~TLumoMain() {
    if (m_form) {
        fireEvent(LumoEventDispId::OnDestroy);
        m_form->events = {};
        delete m_form.data();
    }
}

// Sets the defaults a new control starts with: three verification tries, no default finger, no
// close timer, no hint and no auto-registration. Engine settings and the language file follow, and
// each reports its own failure without stopping the rest.
void TLumoMain::ActiveFormCreate() {
    m_registerTemplate.clear();
    m_verifyTemplate.clear();
    m_verifyCount = 3;
    m_checkFinger.clear();
    m_defaultFinger = 0;
    m_windowCloseSeconds = 0;
    m_verHint.clear();
    m_autoRegister = false;

    try {
        // Four samples per enrollment, and the "9" engine version (SetFPEngineVersion later
        // accepts 9 or 10).
        m_engine.capture->setEnrollCount(4);
        m_engine.templates->setFPEngineVersion("9");
    } catch (const std::exception& e) {
        // Reported like any error of a form's creation handler; the control still comes up.
        showError(e.what());
    }

    // A trailing '/' is added when it is missing, so "dir" becomes "dir/". SetLanguageFile joins
    // file names to this text, so this step must come before the language file is loaded below.
    m_systemDirectory = win::systemDirectory();
    if (m_systemDirectory.empty() || m_systemDirectory.back() != '/') m_systemDirectory += '/';

    VARIANT_BOOL loaded = VARIANT_FALSE;
    Bstr name("lumo.en");
    // SetLanguageFile runs inside guarded, which turns its error into a failing HRESULT with the
    // message stored as error info. That info is taken back here to show it.
    if (FAILED(SetLanguageFile(name.get(), &loaded))) {
        // Reported the same way. The remaining steps still run, so that a bad language file
        // cannot leave the control with an unusable finger status or card key.
        showError(com::takeErrorDescription());
    }

    // One '0' for each of the ten fingers, so no finger is marked enrolled.
    if (QString::fromStdString(m_checkFinger).trimmed().isEmpty()) m_checkFinger = "0000000000";
    m_cardKey.fill(0xFF);
}

// Connects each form event to the sinks' event of the same kind. keyPress returns the key a sink
// may have changed, so the form can use the new key.
void TLumoMain::Initialize() {
    FormEvents& e = m_form->events;
    e.activate = [this] { fireEvent(LumoEventDispId::OnActivate); };
    e.click = [this] { fireEvent(LumoEventDispId::OnClick); };
    e.dblClick = [this] { fireEvent(LumoEventDispId::OnDblClick); };
    e.deactivate = [this] { fireEvent(LumoEventDispId::OnDeactivate); };
    e.keyPress = [this](short key) { return fireKeyPress(key); };
    e.paint = [this] { fireEvent(LumoEventDispId::OnPaint); };
}

bool TLumoMain::hasEventSink() const { return m_events.point().hasSinks(); }

void TLumoMain::fireEvent(DISPID dispid) {
    // A sink's failure is the sink's business; without a sink nothing is sent.
    m_events.point().fire(dispid);
}

// Without sinks the key comes back unchanged. With sinks, the key travels by reference (VT_BYREF |
// VT_I2 pointing at value), so a sink can write a new key that is read back after fire. A
// by-reference variant owns nothing, so it needs no VariantClear.
short TLumoMain::fireKeyPress(short key) {
    if (!m_events.point().hasSinks()) return key;
    SHORT value = key;
    VARIANT arg;
    VariantInit(&arg);
    V_VT(&arg) = VT_BYREF | VT_I2;
    arg.piVal = &value;
    m_events.point().fire(LumoEventDispId::OnKeyPress, {arg});
    return value;
}

// A null presenter brings back the Qt boxes, the same rule the constructor follows.
void TLumoMain::setMessagePresenter(std::shared_ptr<MessagePresenter> presenter) {
    m_presenter = presenter ? std::move(presenter) : std::make_shared<QtMessagePresenter>();
}

void TLumoMain::showError(const std::string& text) {
    m_presenter->show(m_form, {MessageIcon::Error, text, MessageButtons::Ok});
}

// Starting the engine, and reporting a failure, is left to ensureEngine. Callers end their work
// early when it returns false.
bool TLumoMain::EnsureEngine() { return ensureEngine(*m_engine.capture, *m_presenter, m_form); }

// Runs work under the member's policy and returns true when the work finished. A PassOn member's
// work runs outside any try, so its error reaches guarded and fails the member. For other policies
// a std::exception is caught, handled by policy and turned into false; any other exception still
// reaches guarded. Example: if CreateFPCacheDB throws "no memory", the box reads "CreateFPCacheDB
// error. no memory", the call returns false and CreateBuffer returns S_OK.
template <class Work>
bool TLumoMain::withErrorPolicy(std::string_view member, Work&& work) {
    const MemberErrors entry = memberErrors(member);
    if (entry.policy == ErrorPolicy::PassOn) {
        work();
        return true;
    }
    try {
        work();
        return true;
    } catch (const std::exception& e) {
        switch (entry.policy) {
            case ErrorPolicy::Box:
                showError(std::string(entry.prefix) + e.what());
                break;
            case ErrorPolicy::DataWarning:
                // The engine's message is not shown: the warning text always comes from the
                // message table.
                m_presenter->show(m_form.data(), {MessageIcon::Warning,
                                                  language::langStr(language::MsgKey::sFPDataErr),
                                                  MessageButtons::Ok});
                break;
            case ErrorPolicy::Swallow:
            case ErrorPolicy::PassOn:
                break;
        }
        return false;
    }
}

// --- IDispatch -----------------------------------------------------------------------------

HRESULT TLumoMain::GetTypeInfoCount(UINT* pctinfo) {
    // No type information is offered. Names and calls are resolved through the member table
    // instead, and GetTypeInfo always fails after clearing the out pointer.
    if (!pctinfo) return E_POINTER;
    *pctinfo = 0;
    return S_OK;
}

HRESULT TLumoMain::GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo) {
    if (ppTInfo) *ppTInfo = nullptr;
    return TYPE_E_ELEMENTNOTFOUND;
}

HRESULT TLumoMain::GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID,
                                 DISPID* rgDispId) {
    return lumoMemberTable().getIDsOfNames(riid, rgszNames, cNames, rgDispId);
}

HRESULT TLumoMain::Invoke(DISPID dispIdMember, REFIID riid, LCID, WORD wFlags,
                          DISPPARAMS* pDispParams, VARIANT* pVarResult, EXCEPINFO* pExcepInfo,
                          UINT* puArgErr) {
    // Every call is sent to the ILumoMain view of this object, so a dispatched call runs the same
    // member bodies as a direct vtable call.
    return lumoMemberTable().invoke(static_cast<ILumoMain&>(*this), dispIdMember, riid, wFlags,
                                    pDispParams, pVarResult, pExcepInfo, puArgErr);
}

// --- enrollment and verification entry points -----------------------------------------------

HRESULT TLumoMain::Register(VARIANT_BOOL* Result) {
    return guarded([&] {
        requireOut(Result);
        *Result = VARIANT_FALSE;
        dialogs::TFMRegister dialog(m_form.data(), *m_presenter);
        dialog.setEngine(m_engine.capture.get(), m_engine.templates.get());
        // If the engine cannot be made ready, the member ends with Result false and no dialog is
        // shown.
        if (!dialog.PrepareEngine()) return;
        // The dialog marks the enrolled finger in place, so a host's shorter status string is
        // filled up with '0' to the ten fingers first.
        std::string flags = m_checkFinger;
        // Example: "01" becomes "0100000000". A string of ten or more characters is passed through
        // as it is.
        if (flags.size() < 10) flags.resize(10, '0');
        dialog.ShowFingerFlags(flags);
        // The default finger is used only when the dialog shows the finger picture and the value
        // lies in 1..10; otherwise the user picks a finger.
        if (dialog.FingerPictureEnabled() && m_defaultFinger >= 1 && m_defaultFinger <= 10) {
            if (m_autoRegister) dialog.CloseAfterFirstResult();
            // Enrolled again even when it is marked enrolled.
            dialog.SelectDefaultFinger(int(m_defaultFinger));
        }
        // The capture engine is put into enrollment mode before the dialog runs.
        m_engine.capture->setIsRegister(true);
        placeOverUsersWindow(dialog);
        dialog.exec();
        // The dialog's results are copied back even when no template was made. A cancelled dialog
        // still replaces m_checkFinger and m_fingerIndex, and Result is true only when
        // TemplateText is not empty.
        m_checkFinger = dialog.FingerFlags();
        m_fingerIndex = dialog.FingerIndex();
        m_registerTemplate = dialog.TemplateText();
        *Result = toVariantBool(!m_registerTemplate.empty());
    });
}

HRESULT TLumoMain::Verify(VARIANT_BOOL* Result) {
    return guarded([&] {
        requireOut(Result);
        *Result = VARIANT_FALSE;
        dialogs::TFMCheck dialog(m_form.data(), *m_presenter);
        dialog.setEngine(m_engine.capture.get(), m_engine.templates.get());
        // With no registered template, Verify returns false without any dialog or message.
        if (m_registerTemplate.empty()) return;
        // Under DataWarning an error shows the fingerprint-data warning and leaves Result false.
        // m_verifyTemplate is then updated only if the error came after the dialog returned.
        withErrorPolicy("Verify", [&] {
            // A failed start has shown its message; the dialog is shown all the same.
            dialog.PrepareEngine();
            // m_verifyCount is passed without a range check; it starts at 3.
            dialog.TriesLeft = int(m_verifyCount);
            dialog.RegTemplate = m_registerTemplate;
            dialog.VerifyMode = true;
            dialog.ConnectEvents();
            placeOverUsersWindow(dialog);
            const int result = dialog.exec();
            m_verifyTemplate = dialog.VerTemplate;
            *Result = toVariantBool(result == QDialog::Accepted);
        });
    });
}

HRESULT TLumoMain::GetVerTemplate(VARIANT_BOOL* Result) {
    return guarded([&] {
        requireOut(Result);
        *Result = VARIANT_FALSE;
        dialogs::TFMCheck dialog(m_form.data(), *m_presenter);
        dialog.setEngine(m_engine.capture.get(), m_engine.templates.get());
        dialog.VerifyMode = false;
        dialog.ConnectEvents();
        // Unlike Verify, a failed engine start here ends the member with Result false.
        if (!dialog.PrepareEngine()) return;
        if (m_windowCloseSeconds > 0) {
            // Seconds beyond the timer's range wait as long as the timer can.
            const long long ms = std::min<long long>(1000LL * m_windowCloseSeconds, INT_MAX);
            dialog.StartCloseTimer(int(ms));
        }
        // The hint, when set, replaces the dialog's title.
        if (!m_verHint.empty()) dialog.setWindowTitle(QString::fromStdString(m_verHint));
        placeOverUsersWindow(dialog);
        const int result = dialog.exec();
        m_verifyTemplate = dialog.VerTemplate;
        *Result = toVariantBool(result == QDialog::Accepted);
    });
}

HRESULT TLumoMain::get_RegisterTemplate(BSTR* Value) {
    return guarded([&] {
        // The out string is set to null before allocating, so if allocation throws, the caller
        // gets a failing HRESULT and null rather than its own old value.
        requireOut(Value);
        *Value = nullptr;
        *Value = com::allocBstr(m_registerTemplate);
    });
}

HRESULT TLumoMain::put_RegisterTemplate(BSTR Value) {
    // The stored text is replaced as it is, with no check, and is what Verify later compares
    // against.
    return guarded([&] { m_registerTemplate = com::bstrToUtf8(Value); });
}

HRESULT TLumoMain::get_VerifyTemplate(BSTR* Value) {
    return guarded([&] {
        requireOut(Value);
        *Value = nullptr;
        *Value = com::allocBstr(m_verifyTemplate);
    });
}

HRESULT TLumoMain::put_VerifyTemplate(BSTR Value) {
    return guarded([&] { m_verifyTemplate = com::bstrToUtf8(Value); });
}

LUMO_GET_FIELD(VerifyCount, LONG, m_verifyCount)
HRESULT TLumoMain::put_VerifyCount(LONG Value) {
    // Any value is stored. It becomes the number of tries the next Verify dialog gets.
    m_verifyCount = Value;
    return S_OK;
}

LUMO_GET_FIELD(ParentFont, VARIANT_BOOL, toVariantBool(m_parentFont))
HRESULT TLumoMain::put_ParentFont(VARIANT_BOOL Value) {
    // Any value other than VARIANT_FALSE counts as true.
    m_parentFont = Value != VARIANT_FALSE;
    return S_OK;
}

HRESULT TLumoMain::get_CheckFinger(BSTR* Value) {
    return guarded([&] {
        requireOut(Value);
        *Value = nullptr;
        *Value = com::allocBstr(m_checkFinger);
    });
}

HRESULT TLumoMain::put_CheckFinger(BSTR Value) {
    return guarded([&] { m_checkFinger = com::bstrToUtf8(Value); });
}

HRESULT TLumoMain::get_EnrollCount(LONG* Value) {
    return guarded([&] {
        requireOut(Value);
        *Value = m_engine.capture->EnrollCount();
    });
}

HRESULT TLumoMain::put_EnrollCount(LONG Value) {
    return guarded([&] {
        // Only 1..4 reach the engine. Other values are ignored and the member still succeeds.
        if (Value >= 1 && Value <= 4) m_engine.capture->setEnrollCount(Value);
    });
}

HRESULT TLumoMain::GetRegFingerTemplate(LONG AFingerOrder, BSTR* Result) {
    return guarded([&] {
        requireOut(Result);
        *Result = nullptr;
        // An order with no entry in the table leaves Result null, which COM reads as an empty
        // string, and the member still succeeds.
        if (auto entry =
                FingerTemplateTables::entry(fingerTemplateTables().registration, AFingerOrder))
            *Result = com::allocBstr(*entry);
    });
}

HRESULT TLumoMain::GetVerFingerTemplate(LONG AFingerOrder, BSTR* Result) {
    return guarded([&] {
        requireOut(Result);
        *Result = nullptr;
        if (auto entry =
                FingerTemplateTables::entry(fingerTemplateTables().verification, AFingerOrder))
            *Result = com::allocBstr(*entry);
    });
}

LUMO_GET_FIELD(DefaultRegFinger, LONG, m_defaultFinger)
HRESULT TLumoMain::put_DefaultRegFinger(LONG Value) {
    // A value outside 1..10 is ignored, so the previous default finger stays.
    if (Value >= 1 && Value <= 10) m_defaultFinger = Value;
    return S_OK;
}

LUMO_GET_FIELD(DefaultWindowClose, LONG, m_windowCloseSeconds)
HRESULT TLumoMain::put_DefaultWindowClose(LONG Value) {
    // Zero or a negative number is ignored, so once a close time is set it cannot be turned off
    // through this property.
    if (Value > 0) m_windowCloseSeconds = Value;
    return S_OK;
}

HRESULT TLumoMain::get_SetVerHint(BSTR* Value) {
    return guarded([&] {
        requireOut(Value);
        *Value = nullptr;
        *Value = com::allocBstr(m_verHint);
    });
}

HRESULT TLumoMain::put_SetVerHint(BSTR Value) {
    return guarded([&] { m_verHint = com::bstrToUtf8(Value); });
}

LUMO_GET_FIELD(IsAutoRegister, VARIANT_BOOL, toVariantBool(m_autoRegister))
HRESULT TLumoMain::put_IsAutoRegister(VARIANT_BOOL Value) {
    // Any nonzero value counts as true, not only VARIANT_TRUE.
    m_autoRegister = Value != 0;
    return S_OK;
}

// The index the last Register dialog reported.
LUMO_GET_FIELD(FingerIndex, LONG, m_fingerIndex)

HRESULT TLumoMain::GetTemplateString(BSTR* Result) {
    return guarded([&] {
        requireOut(Result);
        *Result = nullptr;
        std::string text;
        // Swallow: if reading the last template fails, Result stays null (an empty string to COM)
        // and the member succeeds with no message.
        if (!withErrorPolicy("GetTemplateString",
                             [&] { text = m_engine.capture->LastTemplateAsText(); }))
            return;
        *Result = com::allocBstr(text);
    });
}

// --- templates and matching ----------------------------------------------------------------

HRESULT TLumoMain::CompressTemplate(BSTR ATemplate, VARIANT* Value) {
    return guarded([&] {
        requireOut(Value);
        // Value is an out parameter, so it is initialized, not cleared, before the byte array is
        // written.
        VariantInit(Value);
        setByteArray(Value, m_engine.templates->CompressTemplateText(com::bstrToUtf8(ATemplate)));
    });
}

HRESULT TLumoMain::DecodeTemplate(BSTR ATemplate, VARIANT* Value) {
    return guarded([&] {
        requireOut(Value);
        VariantInit(Value);
        setByteArray(Value, m_engine.templates->TextToTemplate(com::bstrToUtf8(ATemplate)));
    });
}

HRESULT TLumoMain::EncodeTemplate(VARIANT ATemplate, BSTR* Value) {
    return guarded([&] {
        requireOut(Value);
        *Value = nullptr;
        VARIANT own;
        VariantInit(&own);
        // VariantCopyInd follows a VT_BYREF argument, so a host that passes the array by reference
        // works too. The copy is owned here.
        HRESULT hr = VariantCopyInd(&own, &ATemplate);
        if (FAILED(hr)) throw ComError(hr, "EncodeTemplate: the template value cannot be read");
        // The copy is cleared on every way out of the body, including the type-mismatch throw
        // below and any engine error.
        struct Release {
            VARIANT* v;
            ~Release() { VariantClear(v); }
        } release{&own};
        // The type must be exactly VT_ARRAY | VT_UI1 after any by-reference step is removed; any
        // other type fails with DISP_E_TYPEMISMATCH.
        if (V_VT(&own) != (VT_ARRAY | VT_UI1))
            throw ComError(DISP_E_TYPEMISMATCH,
                           "EncodeTemplate: the template value must be a byte array");
        const engine::TemplateValue bytes = com::vectorFromByteArray(V_ARRAY(&own));
        *Value = com::allocBstr(m_engine.templates->TemplateToText(bytes));
    });
}

HRESULT TLumoMain::MatchFinger(BSTR ARegTemplate, BSTR AVerTemplate, VARIANT_BOOL* Result) {
    return guarded([&] {
        requireOut(Result);
        *Result = VARIANT_FALSE;
        std::string reg = com::bstrToUtf8(ARegTemplate);
        const std::string ver = com::bstrToUtf8(AVerTemplate);
        bool changed = false;
        // changed is filled by the engine and not passed on. On a Box error the prefixed message
        // is shown and Result stays false.
        withErrorPolicy("MatchFinger", [&] {
            *Result =
                toVariantBool(m_engine.templates->MatchTemplateStrings(reg, ver, false, changed));
        });
    });
}

HRESULT TLumoMain::get_OneToOneThreshold(LONG* Value) {
    return guarded([&] {
        requireOut(Value);
        *Value = m_engine.templates->OneToOneThreshold();
    });
}

HRESULT TLumoMain::put_OneToOneThreshold(LONG Value) {
    // The threshold goes to the engine unchecked.
    return guarded([&] { m_engine.templates->setOneToOneThreshold(Value); });
}

HRESULT TLumoMain::SetFPEngineVersion(LONG FPVersion, LONG* Result) {
    return guarded([&] {
        requireOut(Result);
        // Only 9 or 10 change the engine, giving Result 0. Any other value, for example 11, gives
        // Result 1 and changes nothing.
        if (FPVersion == 9 || FPVersion == 10) {
            m_engine.templates->setFPEngineVersion(std::to_string(FPVersion));
            *Result = 0;
        } else {
            *Result = 1;
        }
    });
}

// --- image files, sensor start and signals --------------------------------------------------

HRESULT TLumoMain::AddImageFile(BSTR AFileName, LONG dpi, VARIANT_BOOL* Result) {
    return guarded([&] {
        requireOut(Result);
        *Result = VARIANT_FALSE;
        const std::string file = com::bstrToUtf8(AFileName);
        if (!EnsureEngine()) return;
        // The engine is stopped again whatever happened to the image, errors included.
        bool accepted = false;
        // The engine is stopped before the error is passed on. An error from that stop is dropped
        // so that the first error is the one reported.
        try {
            m_engine.capture->BeginImageInput();
            accepted = m_engine.capture->AddImageFromFile(file, dpi);
        } catch (...) {
            try {
                m_engine.capture->StopEngine();
            } catch (...) {
            }
            throw;
        }
        // On the normal path the stop is outside any try, so a failing stop fails the member.
        m_engine.capture->StopEngine();
        *Result = toVariantBool(accepted);
    });
}

HRESULT TLumoMain::GetRegTemplateFromFile(BSTR AFileName, LONG dpi, BSTR* Result) {
    return guarded([&] {
        requireOut(Result);
        *Result = nullptr;
        const std::string file = com::bstrToUtf8(AFileName);
        if (!EnsureEngine()) return;
        // An enrollment in progress is cancelled, and one image is enough, so the enroll count is
        // set to 1. The count stays at 1 afterwards, and get_EnrollCount then reports it.
        if (m_engine.capture->IsRegister()) m_engine.capture->CancelEnrollment();
        m_engine.capture->setEnrollCount(1);
        m_engine.capture->StartEnrollment();
        *Result =
            com::allocBstr(m_engine.capture->RegTemplateFromImageFile(file, dpi).value_or(""));
    });
}

HRESULT TLumoMain::GetVerTemplateFromFile(BSTR AFileName, LONG dpi, BSTR* Result) {
    return guarded([&] {
        requireOut(Result);
        *Result = nullptr;
        const std::string file = com::bstrToUtf8(AFileName);
        if (!EnsureEngine()) return;
        *Result =
            com::allocBstr(m_engine.capture->VerTemplateFromImageFile(file, dpi).value_or(""));
    });
}

HRESULT TLumoMain::SaveFingerTemplateAsJPG(BSTR FileName, VARIANT_BOOL* Result) {
    return guarded([&] {
        requireOut(Result);
        *Result = VARIANT_TRUE;
        // Result starts true and is set to false only when saving throws. Under Swallow that case
        // shows no message.
        if (!withErrorPolicy("SaveFingerTemplateAsJPG",
                             [&] { m_engine.capture->SaveImageAsJpeg(com::bstrToUtf8(FileName)); }))
            *Result = VARIANT_FALSE;
    });
}

HRESULT TLumoMain::SaveFingerTemplateAsBMP(BSTR FileName, VARIANT_BOOL* Result) {
    return guarded([&] {
        requireOut(Result);
        *Result = VARIANT_TRUE;
        if (!withErrorPolicy("SaveFingerTemplateAsBMP", [&] {
                m_engine.capture->SaveImageAsBitmap(com::bstrToUtf8(FileName));
            }))
            *Result = VARIANT_FALSE;
    });
}

HRESULT TLumoMain::InitSensor(LONG* Value) {
    return guarded([&] {
        requireOut(Value);
        // An active engine answers 0 without being started again.
        if (m_engine.capture->Active()) {
            *Value = 0;
            return;
        }
        // An error leaves the code, if any, in Value.
        withErrorPolicy("InitSensor", [&] {
            const int code = m_engine.capture->StartEngine();
            *Value = code;
            // A start code other than StartOk stops the engine again, so Active() stays false and
            // the next InitSensor tries a full start.
            if (code != engine::StartOk) m_engine.capture->StopEngine();
        });
    });
}

HRESULT TLumoMain::get_SensorSN(BSTR* Result) {
    return guarded([&] {
        requireOut(Result);
        *Result = nullptr;
        // The start's code is ignored; if the engine cannot give a serial number, the error fails
        // the member.
        m_engine.capture->StartEngine();
        *Result = com::allocBstr(m_engine.capture->SensorSN());
    });
}

HRESULT TLumoMain::PlayGreenLight(VARIANT_BOOL bValue, LONG* Result) {
    return guarded([&] {
        requireOut(Result);
        *Result = m_engine.capture->SignalSensor(engine::SignalGreenLight, bValue != 0 ? 1 : 0);
    });
}

HRESULT TLumoMain::PlayRedLight(VARIANT_BOOL bValue, LONG* Result) {
    return guarded([&] {
        requireOut(Result);
        *Result = m_engine.capture->SignalSensor(engine::SignalRedLight, bValue != 0 ? 1 : 0);
    });
}

HRESULT TLumoMain::PlayBeep(VARIANT_BOOL bValue, LONG* Result) {
    return guarded([&] {
        requireOut(Result);
        *Result = m_engine.capture->SignalSensor(engine::SignalBeeper, bValue != 0 ? 1 : 0);
    });
}

// --- identification buffer -------------------------------------------------------------------
// Engine errors are shown with the member's prefix (MemberErrors); Result keeps what the caller
// passed.

HRESULT TLumoMain::CreateBuffer(LONG* Result) {
    return guarded([&] {
        requireOut(Result);
        withErrorPolicy("CreateBuffer",
                        [&] { *Result = m_engine.identification->CreateFPCacheDB(); });
    });
}

HRESULT TLumoMain::AddRegTemplateToBuffer(LONG FpHandle, LONG FPID, BSTR Template, LONG* Result) {
    return guarded([&] {
        requireOut(Result);
        const std::string text = com::bstrToUtf8(Template);
        withErrorPolicy("AddRegTemplateToBuffer", [&] {
            *Result = m_engine.identification->AddRegTemplateStrToFPCacheDB(FpHandle, FPID, text);
        });
    });
}

HRESULT TLumoMain::RemoveRegTemplateFromBuffer(LONG FpHandle, LONG FPID, LONG* Result) {
    return guarded([&] {
        requireOut(Result);
        withErrorPolicy("RemoveRegTemplateFromBuffer", [&] {
            *Result = m_engine.identification->RemoveTemplateFromFPCacheDB(FpHandle, FPID);
        });
    });
}

HRESULT TLumoMain::IdentificationTemplateFromBuffer(LONG FpHandle, BSTR Template, LONG* Result) {
    return guarded([&] {
        requireOut(Result);
        const std::string text = com::bstrToUtf8(Template);
        withErrorPolicy("IdentificationTemplateFromBuffer", [&] {
            // Score and rank are filled by the engine but only its return value reaches the host.
            int score = 0;
            int rank = 0;
            *Result = m_engine.identification->IdentificationFromStrInFPCacheDB(FpHandle, text,
                                                                                score, rank);
        });
    });
}

HRESULT TLumoMain::FreeBuffer(LONG FpHandle) {
    return guarded([&] {
        // There is no result. An error is shown as a box and the member still succeeds.
        withErrorPolicy("FreeBuffer", [&] { m_engine.identification->ReleaseFPCacheDB(FpHandle); });
    });
}

// --- language, cipher and card members ----------------------------------------

HRESULT TLumoMain::SetLanguageFile(BSTR FileName, VARIANT_BOOL* Value) {
    return guarded([&] {
        requireOut(Value);
        *Value = VARIANT_FALSE;
        // Joined as text: a full path names a file below the system directory.
        const std::string path = m_systemDirectory + com::bstrToUtf8(FileName);
        *Value = toVariantBool(language::loadMessages(std::filesystem::path(path)));
    });
}

HRESULT TLumoMain::Encrypt(BSTR ATemplate, BSTR Key, BSTR* Value) {
    return guarded([&] {
        requireOut(Value);
        *Value = nullptr;
        *Value = com::allocBstr(card::Encrypt(com::bstrToUtf8(ATemplate), com::bstrToUtf8(Key)));
    });
}

HRESULT TLumoMain::Decrypt(BSTR ATemplate, BSTR Key, BSTR* Value) {
    return guarded([&] {
        requireOut(Value);
        *Value = nullptr;
        *Value = com::allocBstr(card::Decrypt(com::bstrToUtf8(ATemplate), com::bstrToUtf8(Key)));
    });
}

// A new object is built for each card member. It gets the card module, both card keys, a way to
// start the engine and the control's error box, so card failures appear through the same
// presenter.
card::CardOperations TLumoMain::cardOperations() {
    return card::CardOperations(
        *m_engine.cardModule, m_cardKey, m_newCardKey, [this] { return EnsureEngine(); },
        [this](const std::string& text) { showError(text); });
}

HRESULT TLumoMain::WriteTemplateToCard(BSTR ARegTemplate, LONG iUserID, VARIANT_BOOL bChangePwd,
                                       VARIANT_BOOL bExtUserIDFmt, LONG* Result) {
    return guarded([&] {
        requireOut(Result);
        // An error ends the call with Result at -1.
        *Result = card::CardNoEngine;
        // Result already holds CardNoEngine, so an error thrown while building the operations or
        // writing the card leaves that value.
        card::CardOperations ops = cardOperations();
        *Result =
            ops.WriteTemplateToCard(com::bstrToUtf8(ARegTemplate), iUserID,
                                    bChangePwd != VARIANT_FALSE, bExtUserIDFmt != VARIANT_FALSE);
    });
}

HRESULT TLumoMain::Set6FPCardKey(LONG AKey1, LONG AKey2, LONG AKey3, LONG AKey4, LONG AKey5,
                                 LONG AKey6, VARIANT_BOOL* Result) {
    return guarded([&] {
        requireOut(Result);
        // Result is set only when the call returns, so an error leaves the caller's value in
        // place.
        card::CardOperations ops = cardOperations();
        *Result = toVariantBool(ops.Set6FPCardKey(AKey1, AKey2, AKey3, AKey4, AKey5, AKey6));
    });
}

HRESULT TLumoMain::SetNew6FPCardKey(LONG ANKey1, LONG ANKey2, LONG ANKey3, LONG ANKey4, LONG ANKey5,
                                    LONG ANKey6, VARIANT_BOOL* Result) {
    return guarded([&] {
        requireOut(Result);
        card::CardOperations ops = cardOperations();
        *Result =
            toVariantBool(ops.SetNew6FPCardKey(ANKey1, ANKey2, ANKey3, ANKey4, ANKey5, ANKey6));
    });
}

HRESULT TLumoMain::EmptyMFCard(VARIANT_BOOL bExtUserIDFmt, LONG* Result) {
    return guarded([&] {
        requireOut(Result);
        *Result = card::CardNoEngine;
        card::CardOperations ops = cardOperations();
        *Result = ops.EmptyMFCard(bExtUserIDFmt != VARIANT_FALSE);
    });
}

HRESULT TLumoMain::ReadTemplateFromCard(BSTR* ARegTemplate, LONG* iUserID,
                                        VARIANT_BOOL bExtUserIDFmt, LONG* Result) {
    return guarded([&] {
        // All three out pointers are checked before the card is touched, so a null one fails the
        // member with no card access.
        requireOut(ARegTemplate);
        requireOut(iUserID);
        requireOut(Result);
        *Result = card::CardNoEngine;
        card::CardOperations ops = cardOperations();
        std::string text;
        std::int32_t userId = 0;
        const std::int32_t code =
            ops.ReadTemplateFromCard(text, userId, bExtUserIDFmt != VARIANT_FALSE);
        // In/out: the caller's string is freed and replaced.
        BSTR replacement = com::allocBstr(text);
        SysFreeString(*ARegTemplate);
        *ARegTemplate = replacement;
        *iUserID = userId;
        *Result = code;
    });
}

// --- connection points, hosting, error info ------------------------------------------------

HRESULT TLumoMain::GetFormWidget(QWidget** form) {
    if (!form) return E_POINTER;
    *form = m_form.data();
    // Once the form is gone, the out pointer is null and the member fails with E_UNEXPECTED.
    return *form ? S_OK : E_UNEXPECTED;
}

namespace {

// Hands the control's boxes to a host's handler.
class HostMessagePresenter : public MessagePresenter {
public:
    explicit HostMessagePresenter(ILumoMessageBoxHandler* handler) : m_handler(handler) {}

    MessageAnswer show(QWidget*, const MessageBoxRequest& request) override {
        const bool yesNo = request.buttons == MessageButtons::YesNo;
        // The default answer (No for Yes/No boxes, Ok otherwise) stands whenever the handler fails
        // or the text cannot be allocated.
        LumoMessageAnswer answer = yesNo ? lmaNo : lmaOk;
        try {
            Bstr text(request.text);
            if (FAILED(m_handler->ShowMessageBox(static_cast<LumoMessageIcon>(request.icon),
                                                 text.get(), yesNo ? lmbYesNo : lmbOk, &answer)))
                answer = yesNo ? lmaNo : lmaOk;
        } catch (const std::bad_alloc&) {
        }
        // An OK box always answers Ok, whatever the handler returned. A Yes/No box answers Yes
        // only on lmaYes.
        if (!yesNo) return MessageAnswer::Ok;
        return answer == lmaYes ? MessageAnswer::Yes : MessageAnswer::No;
    }

private:
    // The host's handler is held in a ComPtr for as long as this presenter is in use.
    ComPtr<ILumoMessageBoxHandler> m_handler;
};

// The icon values must match so that the cast in show passes each icon to the host unchanged.
static_assert(int(MessageIcon::Error) == lmiError && int(MessageIcon::Warning) == lmiWarning &&
              int(MessageIcon::Information) == lmiInformation &&
              int(MessageIcon::Question) == lmiQuestion);

}  // namespace

HRESULT TLumoMain::SetMessageBoxHandler(ILumoMessageBoxHandler* handler) {
    try {
        // A null handler brings back the Qt boxes. Allocating the new presenter is the only step
        // here that can fail.
        setMessagePresenter(handler ? std::make_shared<HostMessagePresenter>(handler) : nullptr);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT TLumoMain::InterfaceSupportsErrorInfo(REFIID riid) {
    // Error info is promised only for ILumoMain, the interface that guarded sets it for.
    return riid == IID_ILumoMain ? S_OK : S_FALSE;
}

}  // namespace lumo::control
