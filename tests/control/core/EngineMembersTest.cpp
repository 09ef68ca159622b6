// The engine calls of the members that talk to the engine, in order, against the scripted
// engine; their answers, their errors and the boxes they show.
#include "ControlFixture.h"
#include "platform/com/SafeArray.h"
#include "platform/com/Variant.h"

using lumo::com::Bstr;
using lumo::control::MessageIcon;
using Calls = std::vector<std::string>;

namespace {

// The fixture adds nothing, so every test here uses the scripted engine, the recording box
// presenter, the control and lumo() that come from ControlFixture.
class EngineMembersTest : public lumo::test::ControlFixture {};

// What AddImageFile does for each start situation of the engine.
struct StartCase {
    const char* name;
    // Copied into the scripted engine's Active before the call; when it is true, the table expects
    // a read of Active and no StartEngine at all.
    bool active;
    int code;          // StartEngine's answer
    bool raises;       // StartEngine raises instead
    bool goesOn;       // EnsureEngine lets the caller go on
    const char* box;   // the message shown, or null
    Calls startCalls;  // engine calls of EnsureEngine
};

// Built once as a function-local static and returned by reference, so both tests below walk the
// same rows. Codes 1 and 2 stop the engine and show a box. Code 3 also stops it but lets the
// caller go on with no box. A raising StartEngine shows the initialization box and gets no
// StopEngine.
const std::vector<StartCase>& startCases() {
    static const std::vector<StartCase> cases = {
        {"already active", true, 0, false, true, nullptr, {"Active"}},
        {"code 0", false, 0, false, true, nullptr, {"Active", "StartEngine()"}},
        {"code 1",
         false,
         1,
         false,
         false,
         "Install fingerprint sensor driver",
         {"Active", "StartEngine()", "StopEngine()"}},
        {"code 2",
         false,
         2,
         false,
         false,
         "Not connect with sensor!",
         {"Active", "StartEngine()", "StopEngine()"}},
        {"code 3", false, 3, false, true, nullptr, {"Active", "StartEngine()", "StopEngine()"}},
        {"raises",
         false,
         0,
         true,
         false,
         "Failed in initializing sensor",
         {"Active", "StartEngine()"}},
    };
    return cases;
}

}  // namespace

// Calls, boxes and the scripted answer are reset at the top of each row because the engine and
// presenter keep their state across iterations of the loop.
TEST_F(EngineMembersTest, EnsureEngineStartsReportsAndStopsByStartCode) {
    for (const StartCase& c : startCases()) {
        SCOPED_TRACE(c.name);
        engine->clearCalls();
        boxes->clear();
        engine->active = c.active;
        // A row either makes StartEngine throw or makes it return the row's code, never both.
        if (c.raises)
            engine->willThrow("StartEngine", "driver crashed");
        else
            engine->setAnswer("StartEngine", c.code);

        EXPECT_EQ(control->EnsureEngine(), c.goesOn);
        EXPECT_EQ(engine->calls(), c.startCalls);
        // A failing start shows exactly one box, always an error icon with only an OK button.
        if (c.box) {
            ASSERT_EQ(boxes->boxes().size(), 1u);
            EXPECT_EQ(boxes->boxes()[0].text, c.box);
            EXPECT_EQ(boxes->boxes()[0].icon, MessageIcon::Error);
            EXPECT_EQ(boxes->boxes()[0].buttons, lumo::control::MessageButtons::Ok);
        } else {
            EXPECT_TRUE(boxes->boxes().empty());
        }
        // The throw stays scripted until cleared, so without this it would carry into any later
        // row.
        engine->clearThrow("StartEngine");
    }
}

// Runs 12 times: six start rows, each with the image accepted and refused. When EnsureEngine goes
// on, BeginImageInput, AddImageFromFile and StopEngine follow in that order, even if the engine
// was already active. For example, code 3 with the image accepted gives Active, StartEngine(),
// StopEngine(), BeginImageInput(), AddImageFromFile(/data/finger 1.png, 500), StopEngine(), and
// the result is true.
TEST_F(EngineMembersTest, AddImageFileStopsTheEngineAfterEveryImage) {
    for (const StartCase& c : startCases()) {
        for (bool accepted : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (accepted ? ", accepted" : ", refused"));
            engine->clearCalls();
            boxes->clear();
            engine->active = c.active;
            if (c.raises)
                engine->willThrow("StartEngine", "driver crashed");
            else
                engine->setAnswer("StartEngine", c.code);
            engine->setAnswer("AddImageFromFile", accepted);

            // The result starts true, so a false result proves the member wrote it.
            VARIANT_BOOL result = VARIANT_TRUE;
            // The blank inside the path must reach the engine unchanged in the recorded call.
            Bstr file("/data/finger 1.png");
            // The member returns S_OK for every start row, including the raising one; a failed
            // start shows only in the result and the box.
            ASSERT_EQ(lumo()->AddImageFile(file.get(), 500, &result), S_OK);

            Calls expected = c.startCalls;
            if (c.goesOn) {
                for (const char* call :
                     {"BeginImageInput()", "AddImageFromFile(/data/finger 1.png, 500)",
                      "StopEngine()"})
                    expected.push_back(call);
            }
            EXPECT_EQ(engine->calls(), expected);
            // True only when the engine both went on and accepted the image. A refused start
            // yields false without the image ever being offered.
            EXPECT_EQ(result, c.goesOn && accepted ? VARIANT_TRUE : VARIANT_FALSE);
            EXPECT_EQ(boxes->boxes().size(), c.box ? 1u : 0u);
            engine->clearThrow("StartEngine");
        }
    }
}

// An exception from AddImageFromFile still lets StopEngine run. It then comes back as
// E_UNEXPECTED, with the engine's message as the error description and the result set to false.
TEST_F(EngineMembersTest, AddImageFileStopsTheEngineAlsoWhenTheImageRaises) {
    engine->active = true;
    engine->willThrow("AddImageFromFile", "unreadable image");
    VARIANT_BOOL result = VARIANT_TRUE;
    Bstr file("x.bmp");
    EXPECT_EQ(lumo()->AddImageFile(file.get(), 300, &result), E_UNEXPECTED);
    EXPECT_EQ(lumo::com::takeErrorDescription(), "unreadable image");
    EXPECT_EQ(engine->calls(), (Calls{"Active", "BeginImageInput()", "AddImageFromFile(x.bmp, 300)",
                                      "StopEngine()"}));
    EXPECT_EQ(result, VARIANT_FALSE);
}

// Enrollment is forced to a single press. If IsRegister reports an enrollment in progress, it is
// cancelled first; then setEnrollCount(1) and StartEnrollment come before the template read.
// Unlike AddImageFile, the engine is not stopped afterwards.
TEST_F(EngineMembersTest, GetRegTemplateFromFileEnrollsWithOnePress) {
    struct Case {
        const char* name;
        bool registering;
        Calls middle;
    };
    for (const Case& c :
         {Case{"idle", false, {}}, Case{"enrolling", true, {"CancelEnrollment()"}}}) {
        SCOPED_TRACE(c.name);
        engine->clearCalls();
        engine->active = true;
        engine->isRegister = c.registering;
        engine->regTemplateFromFile = "REG-TPL";

        BSTR result = nullptr;
        Bstr file("a.png");
        ASSERT_EQ(lumo()->GetRegTemplateFromFile(file.get(), 500, &result), S_OK);
        EXPECT_EQ(text(result), "REG-TPL");
        // Active and IsRegister are always read, before any enrollment call.
        Calls expected{"Active", "IsRegister"};
        expected.insert(expected.end(), c.middle.begin(), c.middle.end());
        for (const char* call :
             {"setEnrollCount(1)", "StartEnrollment()", "RegTemplateFromImageFile(a.png, 500)"})
            expected.push_back(call);
        EXPECT_EQ(engine->calls(), expected);
        EXPECT_TRUE(engine->active);  // stays started
    }
    // The count of 1 set for the template stays in place after the member returns.
    LONG count = 0;
    ASSERT_EQ(lumo()->get_EnrollCount(&count), S_OK);
    EXPECT_EQ(count, 1);
}

// StartEngine answers code 2, so each member returns S_OK with an empty string and shows one box.
// No template or enrollment call reaches the engine.
TEST_F(EngineMembersTest, TemplatesFromFilesAreEmptyWhenTheEngineCannotStart) {
    engine->setAnswer("StartEngine", 2);
    // These texts would appear in the results if a template call slipped through.
    engine->regTemplateFromFile = "never";
    engine->verTemplateFromFile = "never";
    BSTR reg = nullptr;
    BSTR ver = nullptr;
    Bstr file("a.png");
    ASSERT_EQ(lumo()->GetRegTemplateFromFile(file.get(), 500, &reg), S_OK);
    ASSERT_EQ(lumo()->GetVerTemplateFromFile(file.get(), 500, &ver), S_OK);
    EXPECT_EQ(text(reg), "");
    EXPECT_EQ(text(ver), "");
    EXPECT_EQ(boxes->texts(),
              (std::vector<std::string>{"Not connect with sensor!", "Not connect with sensor!"}));
    EXPECT_TRUE(engine
                    ->callsNamed(
                        {"RegTemplateFromImageFile", "VerTemplateFromImageFile", "StartEnrollment"})
                    .empty());
}

// With the engine already active, only Active is read before VerTemplateFromImageFile. There is no
// enrollment and no StopEngine.
TEST_F(EngineMembersTest, GetVerTemplateFromFileReturnsTheEnginesText) {
    engine->active = true;
    engine->verTemplateFromFile = "VER-TPL";
    BSTR result = nullptr;
    Bstr file("b.tif");
    ASSERT_EQ(lumo()->GetVerTemplateFromFile(file.get(), 250, &result), S_OK);
    EXPECT_EQ(text(result), "VER-TPL");
    EXPECT_EQ(engine->calls(), (Calls{"Active", "VerTemplateFromImageFile(b.tif, 250)"}));
}

// The save members neither read Active nor start the engine. A throw from the save call becomes
// S_OK with a false result and no box.
TEST_F(EngineMembersTest, SaveImageMembersTurnEngineErrorsIntoFalse) {
    struct Case {
        const char* name;
        HRESULT (ILumoMain::*call)(BSTR, VARIANT_BOOL*);
        const char* op;
    };
    for (const Case& c : {Case{"JPG", &ILumoMain::SaveFingerTemplateAsJPG, "SaveImageAsJpeg"},
                          Case{"BMP", &ILumoMain::SaveFingerTemplateAsBMP, "SaveImageAsBitmap"}}) {
        SCOPED_TRACE(c.name);
        engine->clearCalls();
        Bstr file("/no/such/dir/out.img");
        // The result starts false, so the first true comes from the member; the second call reuses
        // the variable after that true.
        VARIANT_BOOL result = VARIANT_FALSE;
        ASSERT_EQ((lumo()->*c.call)(file.get(), &result), S_OK);
        EXPECT_EQ(result, VARIANT_TRUE);
        engine->willThrow(c.op, "cannot write");
        ASSERT_EQ((lumo()->*c.call)(file.get(), &result), S_OK);
        EXPECT_EQ(result, VARIANT_FALSE);
        const std::string call = std::string(c.op) + "(/no/such/dir/out.img)";
        // Each of the two member calls maps to exactly one save call, with nothing before it.
        EXPECT_EQ(engine->calls(), (Calls{call, call}));  // no start attempt
    }
    EXPECT_TRUE(boxes->boxes().empty());
}

// InitSensor follows the same start sequence as EnsureEngine, including StopEngine for codes 1 to
// 3. It returns the code itself as the value and never shows a box.
TEST_F(EngineMembersTest, InitSensorReturnsTheStartCodeSilently) {
    struct Case {
        const char* name;
        bool active;
        int code;
        LONG expected;
        Calls calls;
    };
    const Case cases[] = {
        {"active", true, 0, 0, {"Active"}},
        {"code 0", false, 0, 0, {"Active", "StartEngine()"}},
        {"code 1", false, 1, 1, {"Active", "StartEngine()", "StopEngine()"}},
        {"code 2", false, 2, 2, {"Active", "StartEngine()", "StopEngine()"}},
        {"code 3", false, 3, 3, {"Active", "StartEngine()", "StopEngine()"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine->clearCalls();
        engine->active = c.active;
        engine->setAnswer("StartEngine", c.code);
        // -7 is outside every expected value, so even the expected 0 proves an assignment.
        LONG value = -7;
        ASSERT_EQ(lumo()->InitSensor(&value), S_OK);
        EXPECT_EQ(value, c.expected);
        EXPECT_EQ(engine->calls(), c.calls);
    }
    EXPECT_TRUE(boxes->boxes().empty());
}

// Exceptions from StartEngine or StopEngine never fail InitSensor and show no box. The value
// carries over from the first call into the second.
TEST_F(EngineMembersTest, InitSensorSwallowsEngineErrors) {
    // StartEngine raises: the value is not assigned.
    engine->willThrow("StartEngine", "gone");
    LONG value = -7;
    ASSERT_EQ(lumo()->InitSensor(&value), S_OK);
    EXPECT_EQ(value, -7);
    // StopEngine raises after a code: the value keeps the code.
    engine->willReturn("StartEngine", 2);
    engine->willThrow("StopEngine", "gone");
    ASSERT_EQ(lumo()->InitSensor(&value), S_OK);
    EXPECT_EQ(value, 2);
    EXPECT_TRUE(boxes->boxes().empty());
}

// get_SensorSN calls StartEngine without reading Active and ignores its answer. Code 2 here
// neither stops the engine, nor shows a box, nor hides the serial.
TEST_F(EngineMembersTest, SensorSNStartsTheEngineOnEveryRead) {
    engine->sensorSN = "SN-0042";
    for (bool active : {false, true}) {
        SCOPED_TRACE(active);
        engine->clearCalls();
        engine->active = active;
        engine->setAnswer("StartEngine", 2);
        BSTR sn = nullptr;
        ASSERT_EQ(lumo()->get_SensorSN(&sn), S_OK);
        EXPECT_EQ(text(sn), "SN-0042");
        EXPECT_EQ(engine->calls(), (Calls{"StartEngine()", "SensorSN"}));
    }
    EXPECT_TRUE(boxes->boxes().empty());
}

// Green, red and beep pass 11, 12 and 13 as the signal code. The switch goes through as 1 or 0,
// and both VARIANT_TRUE (-1) and 1 become 1. The engine's answer comes back unchanged; an engine
// exception becomes E_UNEXPECTED with its message.
TEST_F(EngineMembersTest, SignalMembersPassCodeAndSwitchAndTheAnswer) {
    struct Case {
        const char* name;
        HRESULT (ILumoMain::*call)(VARIANT_BOOL, LONG*);
        VARIANT_BOOL value;
        const char* expected;
    };
    const Case cases[] = {
        {"green on", &ILumoMain::PlayGreenLight, VARIANT_TRUE, "SignalSensor(11, 1)"},
        {"green off", &ILumoMain::PlayGreenLight, VARIANT_FALSE, "SignalSensor(11, 0)"},
        {"red off", &ILumoMain::PlayRedLight, VARIANT_FALSE, "SignalSensor(12, 0)"},
        {"red on (1)", &ILumoMain::PlayRedLight, 1, "SignalSensor(12, 1)"},
        {"beep on", &ILumoMain::PlayBeep, VARIANT_TRUE, "SignalSensor(13, 1)"},
        {"beep off", &ILumoMain::PlayBeep, VARIANT_FALSE, "SignalSensor(13, 0)"},
    };
    // Pre-incremented for each case, giving 41 to 46, so every result is shown to be that call's
    // own answer.
    int answer = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine->clearCalls();
        engine->willReturn("SignalSensor", ++answer);
        LONG result = 0;
        ASSERT_EQ((lumo()->*c.call)(c.value, &result), S_OK);
        EXPECT_EQ(result, answer);
        EXPECT_EQ(engine->calls(), (Calls{c.expected}));
    }
    engine->willThrow("SignalSensor", "no sensor");
    LONG result = 0;
    EXPECT_EQ(lumo()->PlayBeep(VARIANT_TRUE, &result), E_UNEXPECTED);
    EXPECT_EQ(lumo::com::takeErrorDescription(), "no sensor");
}
