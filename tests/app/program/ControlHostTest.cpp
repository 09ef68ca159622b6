// Kestrel with the real control library: created by its class identifier once regsvr has
// registered it, and refused with the COM layer's error when it is not registered.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>

#include "app/core/TemplateIndex.h"
#include "app/core/UserStore.h"
#include "app/program/Lumo_TLB.h"
#include "platform/com/Bstr.h"
#include "platform/com/Registration.h"
#include "tests/support/app/FormsFixture.h"

using namespace lumo::app;

namespace {

// Path of the built control library. regsvr registers it, and the fixture skips every test when it
// is absent.
const QString kLibrary = QStringLiteral(LUMO_BIN_DIR "/liblumo.so");
const QString kRegsvr = QStringLiteral(LUMO_BIN_DIR "/regsvr");
const QString kImages = QStringLiteral(LUMO_TEST_PRINTS_DIR "/tall/");

class ControlHostTest : public FormsFixture {
protected:
    // Every test here needs both build products, so a missing one skips the test rather than
    // failing it. The skip comes after FormsFixture::SetUp, so the fixture's own state is set up
    // either way.
    void SetUp() override {
        FormsFixture::SetUp();
        if (!QFileInfo::exists(kLibrary) || !QFileInfo::exists(kRegsvr))
            GTEST_SKIP() << "liblumo.so or regsvr is not built";
    }
    // Runs regsvr on the library and waits up to 60 seconds. A timeout or a non-zero exit stops
    // the test, with regsvr's standard error as the message. Each test that creates TLumoMain by
    // class identifier calls this first.
    void registerControl() {
        QProcess regsvr;
        regsvr.start(kRegsvr, {kLibrary});
        ASSERT_TRUE(regsvr.waitForFinished(60000));
        ASSERT_EQ(regsvr.exitCode(), 0) << regsvr.readAllStandardError().toStdString();
    }
};

TEST_F(ControlHostTest, UnregisteredControlIsAnError) {
    // This test does not call registerControl, so the constructor is expected to throw
    // LumoHostError. Reaching FAIL means creation succeeded.
    try {
        TLumoMain control;
        FAIL() << "created an unregistered control";
    } catch (const LumoHostError& e) {
        // Only checks that the COM layer's error carries some text, not its exact wording.
        EXPECT_FALSE(std::string(e.what()).empty());
    }
}

TEST_F(ControlHostTest, RegisteredControlTakesVisibleAndLanguageFiles) {
    registerControl();
    TLumoMain control;
    control.setVisible(false);
    control.SetLanguageFile("lumo.chs");
    control.SetLanguageFile("Lumo.en");
    control.setIsAutoRegister(true);
    // With auto-registration switched on and the control hidden, the test expects RegisterTemplate
    // to return an empty string instead of failing.
    EXPECT_TRUE(control.RegisterTemplate().isEmpty());
}

TEST_F(ControlHostTest, KestrelRunsWithTheRealControl) {
    registerControl();
    scheduleLogin({"907531"});
    // The factory hands the window a real TLumoMain in place of the scripted control, so the
    // window runs with the control that regsvr registered.
    m_main =
        std::make_unique<TfrmMain>([] { return std::make_unique<TLumoMain>(); }, m_kestrelForms);
    m_main->show();
    QApplication::processEvents();
    EXPECT_FALSE(m_main->terminated());
    // The streamed text is evaluated only on failure, and then it shows the first message box that
    // appeared.
    EXPECT_TRUE(m_messages.empty()) << (m_messages.empty() ? "" : m_messages[0].text.toStdString());
}

// Two persons match the probe: one through another impression of the finger, one through a
// template made from the very image pressed. Kestrel selects the better match, not the person
// who comes first; a third person's other finger matches nobody.
TEST_F(ControlHostTest, IdentificationSelectsTheBestOfSeveralMatchingPersons) {
    registerControl();
    TLumoMain host;
    // The COM object made directly from CLSID_LumoMain turns image files into templates. The host
    // TLumoMain does the matching, both here and inside TemplateIndex.
    auto control = lumo::com::createInstance<ILumoMain>(CLSID_LumoMain);
    // Picks GetRegTemplateFromFile for enrolment templates and GetVerTemplateFromFile for the
    // probe. Bstr::attach takes ownership of the returned BSTR before it is converted to a
    // QString.
    const auto fromFile = [&](bool registration, const QString& name) {
        const lumo::com::Bstr file((kImages + name).toStdString());
        BSTR out = nullptr;
        const HRESULT hr = registration ? control->GetRegTemplateFromFile(file.get(), 0, &out)
                                        : control->GetVerTemplateFromFile(file.get(), 0, &out);
        EXPECT_EQ(hr, S_OK) << name.toStdString();
        return QString::fromStdString(lumo::com::Bstr::attach(out).toUtf8());
    };
    const QString otherImpression = fromFile(true, "101_2.png");
    const QString sameImage = fromFile(true, "101_6.png");
    const QString otherFinger = fromFile(true, "102_1.png");
    const QString probe = fromFile(false, "101_6.png");
    ASSERT_FALSE(otherImpression.isEmpty() || sameImage.isEmpty() || probe.isEmpty());
    // Both preconditions are needed for the result to mean anything. If only person 2 matched,
    // finding person 2 would say nothing about choosing the better match. The third person's
    // finger must match nobody.
    ASSERT_TRUE(host.MatchFinger(otherImpression, probe)) << "the first person must match too";
    ASSERT_FALSE(host.MatchFinger(otherFinger, probe));

    m_db.exec({QString("INSERT INTO TEMPLATE (USER_ID, TPL_INDEX, TPL) VALUES (1, 2, '%1')")
                   .arg(otherImpression),
               QString("INSERT INTO TEMPLATE (USER_ID, TPL_INDEX, TPL) VALUES (2, 5, '%1')")
                   .arg(sameImage),
               QString("INSERT INTO TEMPLATE (USER_ID, TPL_INDEX, TPL) VALUES (3, 1, '%1')")
                   .arg(otherFinger)});
    UserStore store(QStringLiteral("best-match"));
    store.connect(m_db.path());
    TemplateIndex index(host);
    // Person 1 comes first but person 2's template comes from the probe's own image, so person 2
    // is expected. All three stored templates are compared, and the index holds all three.
    const TemplateIndex::Identification r = index.identify(probe, store.GetAllUser(), nullptr);
    EXPECT_EQ(r.userId, "2");
    EXPECT_EQ(r.total, 3);
    EXPECT_EQ(index.size(), 3);

    // The better template gone, the other impression is the person found.
    m_db.exec({"DELETE FROM TEMPLATE WHERE USER_ID=2"});
    // The same index, asked again after the deletion, holds two templates. It therefore follows
    // the current rows rather than its earlier contents.
    EXPECT_EQ(index.identify(probe, store.GetAllUser(), nullptr).userId, "1");
    EXPECT_EQ(index.size(), 2);
}

}  // namespace
