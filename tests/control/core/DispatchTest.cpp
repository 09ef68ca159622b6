// The control through IDispatch: names, DISPIDs, arguments, results, failures; the events.
#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>

#include "ControlFixture.h"
#include "platform/com/ComObject.h"
#include "platform/com/SafeArray.h"
#include "platform/com/Variant.h"

using lumo::com::Bstr;
using lumo::com::ComPtr;

namespace {

// Helpers that reach the control by name through IDispatch, the way a late-bound host does,
// instead of through the ILumoMain vtable.
class DispatchTest : public lumo::test::ControlFixture {
protected:
    // The name is widened one char per char16_t, which is correct only for ASCII names. A lookup
    // failure is recorded as a test failure and returns DISPID_UNKNOWN, so the following Invoke
    // fails as well.
    DISPID idOf(const char* name) {
        std::u16string wide(name, name + std::strlen(name));
        LPOLESTR names[] = {wide.data()};
        DISPID id = DISPID_UNKNOWN;
        EXPECT_EQ(lumo()->GetIDsOfNames(IID_NULL, names, 1, 0x409, &id), S_OK) << name;
        return id;
    }

    // Invokes with the arguments in declaration order; returns the HRESULT.
    HRESULT invoke(const char* name, WORD flags, std::vector<VARIANT> args, VARIANT* result,
                   EXCEPINFO* excep = nullptr) {
        // Invoke takes rgvarg last argument first; for example {3, 44, tpl} is passed as {tpl, 44,
        // 3}.
        std::vector<VARIANT> reversed(args.rbegin(), args.rend());
        // A property put must name its single value with the named argument DISPID_PROPERTYPUT;
        // other calls pass no named arguments.
        DISPID put = DISPID_PROPERTYPUT;
        DISPPARAMS params{reversed.empty() ? nullptr : reversed.data(),
                          flags == DISPATCH_PROPERTYPUT ? &put : nullptr, UINT(reversed.size()),
                          flags == DISPATCH_PROPERTYPUT ? 1u : 0u};
        UINT argErr = 0;
        return lumo()->Invoke(idOf(name), IID_NULL, 0x409, flags, &params, result, excep, &argErr);
    }

    static VARIANT i4(LONG v) {
        VARIANT x;
        VariantInit(&x);
        V_VT(&x) = VT_I4;
        V_I4(&x) = v;
        return x;
    }
    // The VARIANT borrows the Bstr's buffer without copying it. The Bstr must outlive the Invoke
    // call, and the VARIANT must never be cleared, or the buffer would be freed twice.
    static VARIANT str(const Bstr& b) {
        VARIANT x;
        VariantInit(&x);
        V_VT(&x) = VT_BSTR;
        V_BSTR(&x) = b.get();
        return x;
    }
};

}  // namespace

// Lookup ignores case, so "registertemplate" and "VERIFYCOUNT" resolve. The negative ids are the
// standard DISPIDs for caption, back color, font and enabled.
TEST_F(DispatchTest, NamesMapToTheirDispidsWithoutRegardToCase) {
    struct Case {
        const char* name;
        DISPID id;
    };
    const Case cases[] = {
        {"Register", 0x12},
        {"registertemplate", 0x0F},
        {"VERIFYCOUNT", 0x11},
        {"ParentFont", 0x15},
        {"MatchFinger", 0x16},
        {"SetLanguageFile", 0xD7},
        {"Visible", 0xC9},
        {"Caption", -518},
        {"Color", -501},
        {"Font", -512},
        {"Enabled", -514},
        {"Cursor", 0x0E},
        {"FreeBuffer", 0xF4},
        {"PlayBeep", 0xEB},
        {"ReadTemplateFromCard", 0xE9},
        {"VisibleDockClientCount", 0xD8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(idOf(c.name), c.id);
    }
    std::u16string unknown = u"NoSuchMember";
    LPOLESTR names[] = {unknown.data()};
    DISPID id = 0;
    // A name the control does not have gives DISP_E_UNKNOWNNAME rather than a DISPID.
    EXPECT_EQ(lumo()->GetIDsOfNames(IID_NULL, names, 1, 0x409, &id), DISP_E_UNKNOWNNAME);
}

TEST_F(DispatchTest, PropertiesThroughInvokeAgreeWithTheVtable) {
    VARIANT result;
    VariantInit(&result);
    // A put through Invoke and a get through the vtable read the same stored value, and so do a
    // vtable put and an Invoke get.
    ASSERT_EQ(invoke("VerifyCount", DISPATCH_PROPERTYPUT, {i4(9)}, nullptr), S_OK);
    LONG viaVtable = 0;
    ASSERT_EQ(lumo()->get_VerifyCount(&viaVtable), S_OK);
    EXPECT_EQ(viaVtable, 9);

    ASSERT_EQ(lumo()->put_CheckFinger(Bstr("0100000000").get()), S_OK);
    ASSERT_EQ(invoke("CheckFinger", DISPATCH_PROPERTYGET, {}, &result), S_OK);
    ASSERT_EQ(V_VT(&result), VT_BSTR);
    EXPECT_EQ(lumo::com::bstrToUtf8(V_BSTR(&result)), "0100000000");
    // Frees the returned BSTR and resets the VARIANT to VT_EMPTY so it can hold the next result.
    VariantClear(&result);

    // A property put of text converts to the declared type.
    Bstr four("4");
    // The VT_BSTR "4" is converted to the property's LONG, so the vtable then reads 4.
    ASSERT_EQ(invoke("DefaultRegFinger", DISPATCH_PROPERTYPUT, {str(four)}, nullptr), S_OK);
    ASSERT_EQ(lumo()->get_DefaultRegFinger(&viaVtable), S_OK);
    EXPECT_EQ(viaVtable, 4);

    ASSERT_EQ(invoke("IsAutoRegister", DISPATCH_PROPERTYGET, {}, &result), S_OK);
    EXPECT_EQ(V_VT(&result), VT_BOOL);
    EXPECT_EQ(V_BOOL(&result), VARIANT_FALSE);
}

TEST_F(DispatchTest, MethodsTakeArgumentsInDeclarationOrder) {
    // The method's result is the engine's return value passed straight through; here that value is
    // 17.
    engine->willReturn("AddRegTemplateStrToFPCacheDB", 17);
    Bstr tpl("TPL");
    VARIANT result;
    VariantInit(&result);
    ASSERT_EQ(invoke("AddRegTemplateToBuffer", DISPATCH_METHOD, {i4(3), i4(44), str(tpl)}, &result),
              S_OK);
    EXPECT_EQ(V_VT(&result), VT_I4);
    EXPECT_EQ(V_I4(&result), 17);
    // The engine receives (3, 44, TPL) in the same order as the declaration, so the reversal done
    // in invoke is undone on the control's side.
    EXPECT_EQ(engine->calls(),
              (std::vector<std::string>{"AddRegTemplateStrToFPCacheDB(3, 44, TPL)"}));

    // A method with no result.
    ASSERT_EQ(invoke("FreeBuffer", DISPATCH_METHOD, {i4(3)}, nullptr), S_OK);

    // Byte arrays come back as VT_ARRAY | VT_UI1.
    engine->willReturn("TextToTemplate", std::vector<std::uint8_t>{9, 8});
    // DecodeTemplate is backed by the engine's TextToTemplate. Its bytes {9, 8} come back as a
    // SAFEARRAY of VT_UI1, which vectorFromByteArray reads back.
    ASSERT_EQ(invoke("DecodeTemplate", DISPATCH_METHOD, {str(tpl)}, &result), S_OK);
    ASSERT_EQ(V_VT(&result), VT_ARRAY | VT_UI1);
    EXPECT_EQ(lumo::com::vectorFromByteArray(V_ARRAY(&result)), (std::vector<std::uint8_t>{9, 8}));
    VariantClear(&result);
}

TEST_F(DispatchTest, FailuresArriveAsExceptionsWithTheirStatusAndDescription) {
    struct Case {
        const char* name;
        std::function<void()> script;
        HRESULT scode;
        std::string description;
    };
    // Both cases make CompressTemplateText throw. The second case checks that an empty engine
    // message still yields a non-empty description.
    const Case cases[] = {
        {"engine error message",
         [this] { engine->willThrow("CompressTemplateText", "bad template"); }, E_UNEXPECTED,
         "bad template"},
        {"engine error without message", [this] { engine->willThrow("CompressTemplateText", ""); },
         E_UNEXPECTED, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.script();
        Bstr tpl("x");
        VARIANT result;
        VariantInit(&result);
        EXCEPINFO excep{};
        ASSERT_EQ(invoke("CompressTemplate", DISPATCH_METHOD, {str(tpl)}, &result, &excep),
                  DISP_E_EXCEPTION);
        EXPECT_EQ(excep.scode, c.scode);
        const std::string description = lumo::com::bstrToUtf8(excep.bstrDescription);
        if (c.description.empty()) {
            EXPECT_FALSE(description.empty());  // the caller is still told something
        } else {
            EXPECT_EQ(description, c.description);
        }
        // After a failure the result is left empty, so the caller has nothing to free.
        EXPECT_EQ(V_VT(&result), VT_EMPTY);
        // Frees the BSTRs that Invoke put into excep before the next pass reuses it.
        lumo::com::clearExcepInfo(&excep);
    }

    // An error outside the dialog's own guard (the engine fails when asked whether it runs).
    VARIANT result;
    VariantInit(&result);
    EXCEPINFO excep{};
    // alwaysThrow makes every call to Active throw until clearThrow. Clearing it right after the
    // invoke keeps later calls on this engine unaffected.
    engine->alwaysThrow("Active", "sensor gone");
    ASSERT_EQ(invoke("Register", DISPATCH_METHOD, {}, &result, &excep), DISP_E_EXCEPTION);
    engine->clearThrow("Active");
    EXPECT_EQ(excep.scode, E_UNEXPECTED);
    EXPECT_EQ(lumo::com::bstrToUtf8(excep.bstrDescription), "sensor gone");
    lumo::com::clearExcepInfo(&excep);
    VariantClear(&result);

    // Without EXCEPINFO the member's own status, and the description in the error info.
    engine->willThrow("CompressTemplateText", "bad template");
    Bstr tpl("x");
    // Without an EXCEPINFO, Invoke returns the member's HRESULT itself. The message is then left
    // in the thread's error info, where takeErrorDescription reads it.
    ASSERT_EQ(invoke("CompressTemplate", DISPATCH_METHOD, {str(tpl)}, &result), E_UNEXPECTED);
    EXPECT_EQ(lumo::com::takeErrorDescription(), "bad template");
    VariantClear(&result);
}

TEST_F(DispatchTest, ErrorsHandledByTheMemberSucceedAfterTheirBox) {
    engine->willThrow("MatchTemplateStrings", "corrupt");
    Bstr a("A");
    Bstr b("B");
    VARIANT result;
    VariantInit(&result);
    // MatchFinger catches the engine error itself: it shows "MatchFinger error. " followed by the
    // message, then returns S_OK with a false result instead of failing the call.
    ASSERT_EQ(invoke("MatchFinger", DISPATCH_METHOD, {str(a), str(b)}, &result), S_OK);
    EXPECT_EQ(V_BOOL(&result), VARIANT_FALSE);
    EXPECT_EQ(boxes->texts(), (std::vector<std::string>{"MatchFinger error. corrupt"}));
}

namespace {

// An event sink that records the events it receives; OnKeyPress replaces the key.
class RecordingSink final : public lumo::com::ComObject<RecordingSink, IVIZErevorMainEvents> {
public:
    // Event DISPIDs in the order they arrived, the key codes OnKeyPress delivered, and the value
    // the sink writes back into that key.
    std::vector<DISPID> events;
    std::vector<SHORT> keys;
    SHORT replaceKeyWith = 0;

    // The sink offers no type information or names, since the control calls Invoke with the event
    // DISPIDs directly.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override {
        *n = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    // Every event must arrive as a method call. OnKeyPress carries a single VT_BYREF | VT_I2
    // argument; every other event carries no arguments.
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params,
                                     VARIANT*, EXCEPINFO*, UINT*) override {
        EXPECT_EQ(flags, DISPATCH_METHOD);
        events.push_back(id);
        if (id == LumoEventDispId::OnKeyPress) {
            EXPECT_EQ(params->cArgs, 1u);
            EXPECT_EQ(params->rgvarg[0].vt, VT_BYREF | VT_I2);
            // The incoming key is recorded before it is overwritten, so keys shows what the
            // control sent, not the replacement.
            keys.push_back(*params->rgvarg[0].piVal);
            *params->rgvarg[0].piVal = replaceKeyWith;
        } else {
            EXPECT_EQ(params->cArgs, 0u);
        }
        return S_OK;
    }
};

// The press and release are delivered synchronously at (5, 5) through sendEvent, so no event loop
// is needed for the form to see a click.
void click(QWidget* w) {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
}

class EventsTest : public lumo::test::ControlFixture {};

}  // namespace

TEST_F(EventsTest, WithoutSinkClicksAndKeysRaiseNothing) {
    QWidget* form = control->form();
    click(form);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(form, &key);
    form->repaint();
    // With no sink connected, the click, key and paint reach no one, and the control still reports
    // no event connection.
    EXPECT_FALSE(control->hasEventSink());
}

TEST_F(EventsTest, ConnectedSinkReceivesClicksAndGivesTheKeyBack) {
    ComPtr<IConnectionPointContainer> container = control.query<IConnectionPointContainer>();
    ASSERT_TRUE(container);
    ComPtr<IConnectionPoint> point;
    ASSERT_EQ(container->FindConnectionPoint(DIID_IVIZErevorMainEvents, point.put()), S_OK);
    ComPtr<IConnectionPoint> none;
    // The events interface is the only connection point; asking for ILumoMain gives
    // CONNECT_E_NOCONNECTION.
    EXPECT_EQ(container->FindConnectionPoint(IID_ILumoMain, none.put()), CONNECT_E_NOCONNECTION);

    auto sink = lumo::com::makeObject<RecordingSink>();
    DWORD cookie = 0;
    // The static_cast selects the IVIZErevorMainEvents base of the sink, which Advise receives as
    // its IUnknown.
    ASSERT_EQ(point->Advise(static_cast<IVIZErevorMainEvents*>(sink.get()), &cookie), S_OK);
    EXPECT_TRUE(control->hasEventSink());

    QWidget* form = control->form();
    click(form);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form, &dbl);

    sink->replaceKeyWith = 'B';
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(form, &key);
    // The sink receives the typed text 'a' (0x61), not the value of Qt::Key_A (0x41, which equals
    // 'A').
    EXPECT_EQ(sink->keys, (std::vector<SHORT>{'a'}));

    // The comparison is exact, so the press and release pair raised only OnClick, the double click
    // only OnDblClick, and the key only OnKeyPress.
    std::vector<DISPID> expected{LumoEventDispId::OnClick, LumoEventDispId::OnDblClick,
                                 LumoEventDispId::OnKeyPress};
    EXPECT_EQ(sink->events, expected);

    ASSERT_EQ(point->Unadvise(cookie), S_OK);
    click(form);
    EXPECT_EQ(sink->events, expected);  // nothing after Unadvise
}

TEST_F(EventsTest, DestroyingTheControlSendsOnDestroyToTheSink) {
    auto sink = lumo::com::makeObject<RecordingSink>();
    {
        ComPtr<IConnectionPoint> point;
        ASSERT_EQ(control.query<IConnectionPointContainer>()->FindConnectionPoint(
                      DIID_IVIZErevorMainEvents, point.put()),
                  S_OK);
        DWORD cookie = 0;
        ASSERT_EQ(point->Advise(static_cast<IVIZErevorMainEvents*>(sink.get()), &cookie), S_OK);
    }
    // Releasing the only reference destroys the control, and OnDestroy must be the last event it
    // sends.
    control.reset();
    ASSERT_FALSE(sink->events.empty());
    EXPECT_EQ(sink->events.back(), LumoEventDispId::OnDestroy);
}

TEST_F(EventsTest, HostObtainsTheFormWidget) {
    // Through ILumoActiveForm the host gets the control's QWidget so it can embed it.
    ComPtr<ILumoActiveForm> hosting = control.query<ILumoActiveForm>();
    ASSERT_TRUE(hosting);
    QWidget* form = nullptr;
    ASSERT_EQ(hosting->GetFormWidget(&form), S_OK);
    EXPECT_EQ(form, control->form());
    EXPECT_EQ(form->objectName(), QStringLiteral("LumoMain"));

    VARIANT_BOOL visible = VARIANT_TRUE;
    // Visible reads and writes the form's own visibility, in both directions.
    ASSERT_EQ(lumo()->put_Visible(VARIANT_TRUE), S_OK);
    ASSERT_EQ(lumo()->get_Visible(&visible), S_OK);
    EXPECT_EQ(visible, VARIANT_TRUE);
    EXPECT_TRUE(form->isVisible());
    ASSERT_EQ(lumo()->put_Visible(VARIANT_FALSE), S_OK);
    EXPECT_FALSE(form->isVisible());
}

namespace {

// Resolves a font property by name, then reads it with a property get that takes no arguments.
HRESULT fontGet(IDispatch* font, const char16_t* name, VARIANT* out) {
    std::u16string n(name);
    LPOLESTR names[] = {n.data()};
    DISPID id = 0;
    HRESULT hr = font->GetIDsOfNames(IID_NULL, names, 1, 0x409, &id);
    if (FAILED(hr)) return hr;
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    return font->Invoke(id, IID_NULL, 0x409, DISPATCH_PROPERTYGET, &none, out, nullptr, nullptr);
}

// The value is passed by copy and never cleared here, so any owned contents stay with the caller.
HRESULT fontPut(IDispatch* font, const char16_t* name, VARIANT value) {
    std::u16string n(name);
    LPOLESTR names[] = {n.data()};
    DISPID id = 0;
    HRESULT hr = font->GetIDsOfNames(IID_NULL, names, 1, 0x409, &id);
    if (FAILED(hr)) return hr;
    DISPID put = DISPID_PROPERTYPUT;
    DISPPARAMS params{&value, &put, 1, 1};
    return font->Invoke(id, IID_NULL, 0x409, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr,
                        nullptr);
}

}  // namespace

TEST_F(DispatchTest, FontIsAFontObjectOfTheForm) {
    VARIANT result;
    VariantInit(&result);
    ASSERT_EQ(invoke("Font", DISPATCH_PROPERTYGET, {}, &result), S_OK);
    ASSERT_EQ(V_VT(&result), VT_DISPATCH);
    // attach takes over the reference in result. Setting vt to VT_EMPTY keeps a later clear from
    // releasing that reference a second time.
    ComPtr<IDispatch> font = ComPtr<IDispatch>::attach(V_DISPATCH(&result));
    V_VT(&result) = VT_EMPTY;

    VARIANT v;
    VariantInit(&v);
    ASSERT_EQ(fontGet(font.get(), u"Name", &v), S_OK);
    // The font object reads through to the form's font, so Name equals the form font's family.
    EXPECT_EQ(lumo::com::bstrToUtf8(V_BSTR(&v)), control->form()->font().family().toStdString());
    VariantClear(&v);

    VARIANT on;
    VariantInit(&on);
    V_VT(&on) = VT_BOOL;
    V_BOOL(&on) = VARIANT_TRUE;
    ASSERT_EQ(fontPut(font.get(), u"Bold", on), S_OK);
    EXPECT_TRUE(control->form()->font().bold());
    ASSERT_EQ(fontPut(font.get(), u"Size", i4(14)), S_OK);
    EXPECT_EQ(control->form()->font().pointSize(), 14);
    // A point size of 0 is refused with E_INVALIDARG.
    EXPECT_EQ(fontPut(font.get(), u"Size", i4(0)), E_INVALIDARG);  // no size of 0

    // Another control takes this font over with a put.
    auto other =
        lumo::com::makeObject<lumo::control::TLumoMain>(lumo::test::scriptedRoles(engine), boxes);
    IFontDisp* asFont = static_cast<IFontDisp*>(font.get());
    // Putting this font into another control copies its bold flag and 14-point size into that
    // control's form font.
    ASSERT_EQ(other->put_Font(asFont), S_OK);
    EXPECT_TRUE(other->form()->font().bold());
    EXPECT_EQ(other->form()->font().pointSize(), 14);
    // A null font is refused with E_POINTER.
    EXPECT_EQ(other->put_Font(nullptr), E_POINTER);
}

TEST_F(EventsTest, ConnectedSinkReceivesPaintAndActivation) {
    ComPtr<IConnectionPoint> point;
    ASSERT_EQ(control.query<IConnectionPointContainer>()->FindConnectionPoint(
                  DIID_IVIZErevorMainEvents, point.put()),
              S_OK);
    auto sink = lumo::com::makeObject<RecordingSink>();
    DWORD cookie = 0;
    ASSERT_EQ(point->Advise(static_cast<IVIZErevorMainEvents*>(sink.get()), &cookie), S_OK);

    QWidget* form = control->form();
    // Showing, repainting, activating and then processing pending events delivers the paint and
    // activation events to the sink.
    form->show();
    form->repaint();
    QApplication::setActiveWindow(form);
    QApplication::processEvents();
    auto has = [&](DISPID id) {
        return std::find(sink->events.begin(), sink->events.end(), id) != sink->events.end();
    };
    EXPECT_TRUE(has(LumoEventDispId::OnPaint));
    EXPECT_TRUE(has(LumoEventDispId::OnActivate));
    // The sink was connected only after construction, so it never received OnCreate.
    EXPECT_FALSE(has(LumoEventDispId::OnCreate));  // wired after creation: never sent
    form->hide();
    point->Unadvise(cookie);
}
