/*
 * Wraps the Lumo control behind LumoHost. The constructor creates it through COM and keeps one
 * ILumoMain pointer in m_control, which every method then uses. Methods call the interface's
 * function table directly, while the properties that have no method go through IDispatch::Invoke
 * by DISPID via putProperty and getProperty. Every status then passes through check or
 * checkInvoke, which turn a failure into a LumoHostError carrying the best description available.
 * Strings travel as lumo::com::Bstr and are converted to and from QString at the edges.
 */
#include "app/program/Lumo_TLB.h"

#include "platform/com/Bstr.h"
#include "platform/com/ComError.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/Registration.h"

namespace lumo::app {

namespace {

// DISPIDs of the properties Kestrel uses.
constexpr DISPID kDispVisible = 0xC9;
constexpr DISPID kDispIsAutoRegister = 0x24;
constexpr DISPID kDispRegisterTemplate = 0x0F;
constexpr DISPID kDispVerifyTemplate = 0x13;
constexpr DISPID kDispFingerIndex = 0xDD;
constexpr DISPID kDispCheckFinger = 0x1A;

// VARIANT_TRUE is -1, not 1, so a plain bool-to-short cast would not give the value COM expects.
VARIANT_BOOL toBool(bool value) { return value ? VARIANT_TRUE : VARIANT_FALSE; }

// On failure it prefers the description that lumo::com::takeErrorDescription supplies. Only when
// that is empty does it build one from the member name and the formatted HRESULT, such as
// "Register failed with …". It then throws, so callers continue only on success.
void check(HRESULT hr, const char* member) {
    if (SUCCEEDED(hr)) return;
    std::string description = lumo::com::takeErrorDescription();
    if (description.empty())
        description = std::string(member) + " failed with " + lumo::com::formatHresult(hr);
    throw LumoHostError(description);
}

// DISP_E_EXCEPTION means the error text is in EXCEPINFO rather than in the error info, so it is
// copied before clearExcepInfo frees those strings. Any other status still clears info, whose
// strings would otherwise leak, before check judges hr.
void checkInvoke(HRESULT hr, EXCEPINFO& info, const char* member) {
    if (hr == DISP_E_EXCEPTION) {
        std::string description = lumo::com::bstrToUtf8(info.bstrDescription);
        lumo::com::clearExcepInfo(&info);
        if (description.empty()) description = std::string(member) + " failed";
        throw LumoHostError(description);
    }
    lumo::com::clearExcepInfo(&info);
    check(hr, member);
}

}  // namespace

// A creation failure keeps its text but becomes LumoHostError, so the host sees one error type. A
// null pointer also throws, which lets every other method use m_control without testing it.
TLumoMain::TLumoMain() {
    try {
        m_control = lumo::com::createInstance<ILumoMain>(CLSID_LumoMain);
    } catch (const std::exception& e) {
        throw LumoHostError(e.what());
    }
    if (!m_control) throw LumoHostError("The Lumo control does not offer ILumoMain");
}

TLumoMain::~TLumoMain() = default;

// A property put needs its single argument named DISPID_PROPERTYPUT, which is why cNamedArgs is 1.
// The value is not cleared here, so the caller keeps ownership of anything it points to.
void TLumoMain::putProperty(DISPID id, VARIANT value) {
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{&value, &named, 1, 1};
    EXCEPINFO info{};
    const HRESULT hr = m_control->Invoke(id, GUID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT,
                                         &params, nullptr, &info, nullptr);
    checkInvoke(hr, info, "property put");
}

// result is initialised so that VariantClear is valid whatever Invoke did. On failure it is
// cleared before checkInvoke throws. On success the caller owns the returned variant and must
// VariantClear it.
VARIANT TLumoMain::getProperty(DISPID id) {
    DISPPARAMS params{nullptr, nullptr, 0, 0};
    VARIANT result;
    VariantInit(&result);
    EXCEPINFO info{};
    const HRESULT hr = m_control->Invoke(id, GUID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET,
                                         &params, &result, &info, nullptr);
    if (FAILED(hr)) VariantClear(&result);
    checkInvoke(hr, info, "property get");
    return result;
}

void TLumoMain::setVisible(bool visible) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BOOL;
    v.boolVal = visible ? VARIANT_TRUE : VARIANT_FALSE;
    putProperty(kDispVisible, v);
}

void TLumoMain::setIsAutoRegister(bool value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BOOL;
    v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    putProperty(kDispIsAutoRegister, v);
}

void TLumoMain::SetLanguageFile(const QString& fileName) {
    lumo::com::Bstr name(fileName.toStdString());
    VARIANT_BOOL result = VARIANT_FALSE;
    check(m_control->SetLanguageFile(name.get(), &result), "SetLanguageFile");
}

// The flag is compared with VARIANT_FALSE, so any nonzero value, not only VARIANT_TRUE, reads as
// true.
bool TLumoMain::Register() {
    VARIANT_BOOL result = VARIANT_FALSE;
    check(m_control->Register(&result), "Register");
    return result != VARIANT_FALSE;
}

QString TLumoMain::RegisterTemplate() {
    // A result that is not a BSTR, for example VT_EMPTY, gives an empty QString. The text is
    // copied before the variant is cleared.
    VARIANT v = getProperty(kDispRegisterTemplate);
    QString text =
        v.vt == VT_BSTR ? QString::fromStdString(lumo::com::bstrToUtf8(v.bstrVal)) : QString();
    VariantClear(&v);
    return text;
}

// VariantChangeType accepts whatever type the property returns, so a VT_I2 holding 3 or a VT_BSTR
// holding "3" both give 3. The source variant is cleared before check, so a failed conversion does
// not leak it.
int TLumoMain::FingerIndex() {
    VARIANT v = getProperty(kDispFingerIndex);
    VARIANT number;
    VariantInit(&number);
    const HRESULT hr = VariantChangeType(&number, &v, 0, VT_I4);
    VariantClear(&v);
    check(hr, "FingerIndex");
    return number.lVal;
}

bool TLumoMain::GetVerTemplate() {
    VARIANT_BOOL result = VARIANT_FALSE;
    check(m_control->GetVerTemplate(&result), "GetVerTemplate");
    return result != VARIANT_FALSE;
}

QString TLumoMain::VerifyTemplate() {
    VARIANT v = getProperty(kDispVerifyTemplate);
    QString text =
        v.vt == VT_BSTR ? QString::fromStdString(lumo::com::bstrToUtf8(v.bstrVal)) : QString();
    VariantClear(&v);
    return text;
}

bool TLumoMain::MatchFinger(const QString& regTemplate, const QString& verTemplate) {
    lumo::com::Bstr reg(regTemplate.toStdString());
    lumo::com::Bstr ver(verTemplate.toStdString());
    VARIANT_BOOL result = VARIANT_FALSE;
    check(m_control->MatchFinger(reg.get(), ver.get(), &result), "MatchFinger");
    return result != VARIANT_FALSE;
}

void TLumoMain::setCheckFinger(const QString& value) {
    lumo::com::Bstr text(value.toStdString());
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = text.get();  // the call copies it; text keeps owning it
    putProperty(kDispCheckFinger, v);
}

bool TLumoMain::Set6FPCardKey(int key1, int key2, int key3, int key4, int key5, int key6) {
    VARIANT_BOOL result = VARIANT_FALSE;
    check(m_control->Set6FPCardKey(key1, key2, key3, key4, key5, key6, &result), "Set6FPCardKey");
    return result != VARIANT_FALSE;
}

bool TLumoMain::SetNew6FPCardKey(int key1, int key2, int key3, int key4, int key5, int key6) {
    VARIANT_BOOL result = VARIANT_FALSE;
    check(m_control->SetNew6FPCardKey(key1, key2, key3, key4, key5, key6, &result),
          "SetNew6FPCardKey");
    return result != VARIANT_FALSE;
}

int TLumoMain::WriteTemplateToCard(const QString& regTemplate, int userId, bool changePwd,
                                   bool extUserIdFmt) {
    lumo::com::Bstr text(regTemplate.toStdString());
    // Preset to -1, which is returned if the control succeeds without writing the out value.
    LONG result = -1;
    check(m_control->WriteTemplateToCard(text.get(), userId, toBool(changePwd),
                                         toBool(extUserIdFmt), &result),
          "WriteTemplateToCard");
    return result;
}

int TLumoMain::ReadTemplateFromCard(QString& regTemplate, int& userId, bool extUserIdFmt) {
    // In/out: the control frees what it is given and hands back a string of its own.
    BSTR text = nullptr;
    LONG id = 0;
    LONG result = -1;
    const HRESULT hr = m_control->ReadTemplateFromCard(&text, &id, toBool(extUserIdFmt), &result);
    // The string is attached right after the call and before check, so a string handed back is
    // freed even when check throws.
    lumo::com::Bstr owned = lumo::com::Bstr::attach(text);
    check(hr, "ReadTemplateFromCard");
    regTemplate = QString::fromStdString(lumo::com::bstrToUtf8(owned.get()));
    userId = id;
    return result;
}

int TLumoMain::EmptyMFCard(bool extUserIdFmt) {
    LONG result = -1;
    check(m_control->EmptyMFCard(toBool(extUserIdFmt), &result), "EmptyMFCard");
    return result;
}

int TLumoMain::CreateBuffer() {
    LONG result = 0;
    check(m_control->CreateBuffer(&result), "CreateBuffer");
    return result;
}

int TLumoMain::AddRegTemplateToBuffer(int handle, int id, const QString& regTemplate) {
    lumo::com::Bstr text(regTemplate.toStdString());
    LONG result = 0;
    check(m_control->AddRegTemplateToBuffer(handle, id, text.get(), &result),
          "AddRegTemplateToBuffer");
    return result;
}

int TLumoMain::RemoveRegTemplateFromBuffer(int handle, int id) {
    LONG result = 0;
    check(m_control->RemoveRegTemplateFromBuffer(handle, id, &result),
          "RemoveRegTemplateFromBuffer");
    return result;
}

int TLumoMain::IdentificationTemplateFromBuffer(int handle, const QString& verTemplate) {
    lumo::com::Bstr text(verTemplate.toStdString());
    // Preset to a value no stored identifier has, so a failure reported only by the
    // control's box reads as "nothing found".
    LONG result = -1;
    check(m_control->IdentificationTemplateFromBuffer(handle, text.get(), &result),
          "IdentificationTemplateFromBuffer");
    return result;
}

// Only the HRESULT is reported, so there is no result to return.
void TLumoMain::FreeBuffer(int handle) { check(m_control->FreeBuffer(handle), "FreeBuffer"); }

}  // namespace lumo::app
