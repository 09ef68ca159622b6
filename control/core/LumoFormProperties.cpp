// The control object's inherited form properties (those of the form it shows): plain fields
// kept for the host, and the ones the form widget keeps itself (visibility, caption, colour,
// font, enabled). The control's own members are in VIZErevorMainImpl.cpp.
#include <QPalette>
#include <string>

#include "control/core/FormFont.h"
#include "control/core/MemberGuard.h"
#include "control/core/VIZErevorMainImpl.h"
#include "platform/com/Bstr.h"

namespace lumo::control {

using com::ComError;
using member::guarded;
using member::requireOut;
using member::toVariantBool;

namespace {

// Example: 0x00336699 gives red 0x99, green 0x66 and blue 0x33; the top byte is ignored, so a
// system colour would come out as its low three bytes.
QColor fromOleColor(OLE_COLOR c) {
    // OLE colours are 0x00BBGGRR; system colours (high bit set) are not used on this form.
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// This reverses fromOleColor, but alpha is not stored: the top byte is always zero, so a round
// trip keeps only red, green and blue.
OLE_COLOR toOleColor(const QColor& c) {
    return OLE_COLOR(c.red()) | (OLE_COLOR(c.green()) << 8) | (OLE_COLOR(c.blue()) << 16);
}

}  // namespace

// Plain accessors: they cannot fail, apart from a null result pointer.
LUMO_GET_FIELD(Visible, VARIANT_BOOL, toVariantBool(m_form && m_form->isVisible()))
HRESULT TLumoMain::put_Visible(VARIANT_BOOL Value) {
    // Without a form the value is dropped and the call still succeeds; get_Visible then reports
    // false.
    if (m_form) m_form->setVisible(Value != VARIANT_FALSE);
    return S_OK;
}
// Stored only: the setter keeps the flag and the getter returns it, and neither touches the form.
LUMO_GET_FIELD(AutoScroll, VARIANT_BOOL, toVariantBool(m_autoScroll))
HRESULT TLumoMain::put_AutoScroll(VARIANT_BOOL Value) {
    m_autoScroll = Value != VARIANT_FALSE;
    return S_OK;
}
LUMO_GET_FIELD(AutoSize, VARIANT_BOOL, toVariantBool(m_autoSize))
HRESULT TLumoMain::put_AutoSize(VARIANT_BOOL Value) {
    m_autoSize = Value != VARIANT_FALSE;
    return S_OK;
}
LUMO_GET_FIELD(AxBorderStyle, TxActiveFormBorderStyle, m_axBorderStyle)
HRESULT TLumoMain::put_AxBorderStyle(TxActiveFormBorderStyle Value) {
    m_axBorderStyle = Value;
    return S_OK;
}

// The out value is cleared first, so if allocation throws, the caller is left with a null BSTR;
// with no form the caption reads as an empty string.
HRESULT TLumoMain::get_Caption(BSTR* Value) {
    return guarded([&] {
        requireOut(Value);
        *Value = nullptr;
        *Value = com::allocBstr(m_form ? m_form->windowTitle().toStdString() : std::string());
    });
}

// With no form the new caption is discarded without an error, unlike the font members, which fail
// with E_UNEXPECTED.
HRESULT TLumoMain::put_Caption(BSTR Value) {
    return guarded([&] {
        if (m_form) m_form->setWindowTitle(QString::fromStdString(com::bstrToUtf8(Value)));
    });
}

// With no form the getter reports white, so it returns 0x00FFFFFF.
LUMO_GET_FIELD(Color, OLE_COLOR,
               toOleColor(m_form ? m_form->palette().color(QPalette::Window) : QColor(Qt::white)))
HRESULT TLumoMain::put_Color(OLE_COLOR Value) {
    if (m_form) {
        QPalette pal = m_form->palette();
        pal.setColor(QPalette::Window, fromOleColor(Value));
        m_form->setPalette(pal);
    }
    return S_OK;
}

// Each call makes a new FormFont on the form widget, and detach hands its reference to the caller.
HRESULT TLumoMain::get_Font(IFontDisp** Value) {
    return guarded([&] {
        requireOut(Value);
        *Value = nullptr;
        if (!m_form) throw ComError(E_UNEXPECTED, "The control's form no longer exists");
        *Value = com::makeObject<FormFont>(m_form.data()).detach();
    });
}

HRESULT TLumoMain::put_Font(IFontDisp* Value) {
    return guarded([&] {
        if (!m_form) throw ComError(E_UNEXPECTED, "The control's form no longer exists");
        copyFontTo(Value, *m_form);
    });
}

// This works like put_Font, but the font arrives through one more pointer: a null outer pointer
// gives E_POINTER, and the inner one goes to copyFontTo as given.
HRESULT TLumoMain::putref_Font(IFontDisp** Value) {
    return guarded([&] {
        if (!Value) throw ComError(E_POINTER, "No font given");
        if (!m_form) throw ComError(E_UNEXPECTED, "The control's form no longer exists");
        copyFontTo(*Value, *m_form);
    });
}

LUMO_GET_FIELD(KeyPreview, VARIANT_BOOL, toVariantBool(m_keyPreview))
HRESULT TLumoMain::put_KeyPreview(VARIANT_BOOL Value) {
    m_keyPreview = Value != VARIANT_FALSE;
    return S_OK;
}
LUMO_GET_FIELD(PixelsPerInch, LONG, m_pixelsPerInch)
HRESULT TLumoMain::put_PixelsPerInch(LONG Value) {
    m_pixelsPerInch = Value;
    return S_OK;
}
LUMO_GET_FIELD(PrintScale, TxPrintScale, m_printScale)
HRESULT TLumoMain::put_PrintScale(TxPrintScale Value) {
    m_printScale = Value;
    return S_OK;
}
LUMO_GET_FIELD(Scaled, VARIANT_BOOL, toVariantBool(m_scaled))
HRESULT TLumoMain::put_Scaled(VARIANT_BOOL Value) {
    m_scaled = Value != VARIANT_FALSE;
    return S_OK;
}
// Read-only: true only while the form exists and is the active window.
LUMO_GET_FIELD(Active, VARIANT_BOOL, toVariantBool(m_form && m_form->isActiveWindow()))
LUMO_GET_FIELD(DropTarget, VARIANT_BOOL, toVariantBool(m_dropTarget))
HRESULT TLumoMain::put_DropTarget(VARIANT_BOOL Value) {
    m_dropTarget = Value != VARIANT_FALSE;
    return S_OK;
}

HRESULT TLumoMain::get_HelpFile(BSTR* Value) {
    return guarded([&] {
        requireOut(Value);
        *Value = nullptr;
        *Value = com::allocBstr(m_helpFile);
    });
}

// The help file is kept as UTF-8 text and turned back into a new BSTR on each read.
HRESULT TLumoMain::put_HelpFile(BSTR Value) {
    return guarded([&] { m_helpFile = com::bstrToUtf8(Value); });
}

LUMO_GET_FIELD(DoubleBuffered, VARIANT_BOOL, toVariantBool(m_doubleBuffered))
HRESULT TLumoMain::put_DoubleBuffered(VARIANT_BOOL Value) {
    m_doubleBuffered = Value != VARIANT_FALSE;
    return S_OK;
}
// No dock clients can be docked on this form.
LUMO_GET_FIELD(VisibleDockClientCount, LONG, 0)
LUMO_GET_FIELD(Enabled, VARIANT_BOOL, toVariantBool(m_form && m_form->isEnabled()))
HRESULT TLumoMain::put_Enabled(VARIANT_BOOL Value) {
    // Qt disables the form's child widgets along with it, so the whole form stops taking input.
    if (m_form) m_form->setEnabled(Value != VARIANT_FALSE);
    return S_OK;
}
// Only the number is kept; this setter does not change the form's cursor.
LUMO_GET_FIELD(Cursor, SHORT, m_cursor)
HRESULT TLumoMain::put_Cursor(SHORT Value) {
    m_cursor = Value;
    return S_OK;
}

}  // namespace lumo::control
