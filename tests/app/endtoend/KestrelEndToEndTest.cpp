// Kestrel end to end: the real control library (registered by regsvr into the test's own
// registry) over the real engine, whose virtual sensor is fed with fingerprint images through
// its feed folder and whose simulated card reader holds a card dump file. The test logs in,
// adds two persons, enrolls two fingers of each with four presses, identifies both from other
// impressions, refuses a finger nobody enrolled, writes a finger onto a new card with a key
// change, verifies against the card and empties it, checking the database and the dump.
// The enrollment and identification run again over libfprint's virtual image driver (a real
// scanner's code path), the test playing the scanner on the driver's socket.
//
// It skips (with the reason) while the control library lacks what it needs: the engine with
// the virtual sensor, the enrollment and capture members, the card members.
//
// With LUMO_E2E_PCSC_READER and LUMO_E2E_PCSC_CARD set (kestrel_pcsc_end_to_end.sh does), the
// card is a factory-fresh card on that PC/SC reader whose contents vpcdcard saves to that
// file, instead of the simulated reader's dump.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <array>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <thread>

#include "app/card/CardKey.h"
#include "app/card/Empty.h"
#include "app/card/MFReg.h"
#include "app/card/MFVer.h"
#include "app/forms/Login.h"
#include "app/program/Lumo_TLB.h"
#include "platform/com/Registration.h"
#include "platform/registry/Registry.h"
#include "tests/support/app/FormsFixture.h"
#include "tests/support/fprint/VirtualImageScanner.h"

using namespace lumo::app;

namespace {

const QString kLibrary = QStringLiteral(LUMO_BIN_DIR "/liblumo.so");
const QString kRegsvr = QStringLiteral(LUMO_BIN_DIR "/regsvr");
const QString kImages = QStringLiteral(LUMO_TEST_PRINTS_DIR "/tall/");

QString image(int finger, int impression) {
    return kImages + QStringLiteral("%1_%2.png").arg(finger).arg(impression);
}

bool waitFor(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs) return false;
        QTest::qWait(20);
    }
    return true;
}

// Runs the action once a modal window of that name is up, in whatever event loop runs then.
void onModal(const QString& name, std::function<void(QWidget*)> action, int timeoutMs = 60000) {
    auto* timer = new QTimer(qApp);
    auto* clock = new QElapsedTimer;
    clock->start();
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [=] {
        QWidget* modal = QApplication::activeModalWidget();
        const bool up = modal && modal->objectName() == name && modal->isVisible();
        if (!up && clock->elapsed() < timeoutMs) return;
        timer->stop();
        timer->deleteLater();
        delete clock;
        if (up)
            action(modal);
        else
            ADD_FAILURE() << "no modal window " << name.toStdString() << " appeared";
    });
    timer->start();
}

// A factory-fresh MIFARE Classic 1K dump: data zero, every trailer FF x6 | FF 07 80 69 | FF x6.
QByteArray factoryCard() {
    QByteArray dump(1024, '\0');
    const char uid[] = {'\x5A', '\x31', '\xC0', '\x07', '\x9C', '\x08', '\x04', '\x00'};
    for (int i = 0; i < 8; ++i) dump[i] = uid[i];
    for (int s = 0; s < 16; ++s) {
        char* t = dump.data() + (s * 4 + 3) * 16;
        for (int i = 0; i < 16; ++i) t[i] = '\xFF';
        t[6] = '\xFF';
        t[7] = '\x07';
        t[8] = '\x80';
        t[9] = '\x69';
    }
    return dump;
}

class KestrelEndToEndTest : public FormsFixture {
protected:
    void SetUp() override {
        FormsFixture::SetUp();
        if (!QFileInfo::exists(kLibrary) || !QFileInfo::exists(kRegsvr))
            GTEST_SKIP() << "liblumo.so or regsvr is not built";
        if (!QFileInfo::exists(image(101, 1)))
            GTEST_SKIP() << "no fingerprint images in " << kImages.toStdString();
        m_feed = m_db.folder() + "/feed";
        m_dump = m_db.folder() + "/card.mfd";
        QDir().mkpath(m_feed);
        const QString pcscReader = qEnvironmentVariable("LUMO_E2E_PCSC_READER");
        m_pcsc = !pcscReader.isEmpty();
        if (m_pcsc) m_dump = qEnvironmentVariable("LUMO_E2E_PCSC_CARD");
        using lumo::registry::Root;
        for (const auto& [name, value] : {std::pair<const char*, QString>{"Sensor", "virtual"},
                                          {"SensorFeed", m_feed},
                                          {"CardModule", m_pcsc ? "pcsc" : "simulated"},
                                          {"CardReader", pcscReader},
                                          {"CardDump", m_pcsc ? QString() : m_dump}})
            lumo::registry::writeValue(Root::LocalMachine, "SOFTWARE\\FPEngine", name,
                                       value.toStdString());
        m_oldFolder = QDir::currentPath();
        QDir::setCurrent(m_db.folder());  // the control's temporary card files
        registerControl();
        if (HasFatalFailure()) return;
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        const bool cards = name.find("Card") != std::string::npos;
        if (const std::string missing = missingInControl(cards); !missing.empty())
            GTEST_SKIP() << missing;
        watchControlBoxes();
    }
    void TearDown() override {
        m_main.reset();
        ::unsetenv("FP_VIRTUAL_IMAGE");
        m_boxWatch.reset();
        if (!m_oldFolder.isEmpty()) QDir::setCurrent(m_oldFolder);
        FormsFixture::TearDown();
    }

    void registerControl() {
        QProcess regsvr;
        regsvr.start(kRegsvr, {kLibrary});
        ASSERT_TRUE(regsvr.waitForFinished(60000));
        ASSERT_EQ(regsvr.exitCode(), 0) << regsvr.readAllStandardError().toStdString();
    }

    // What the control library still lacks for this test, "" when nothing.
    std::string missingInControl(bool cards) {
        auto control = lumo::com::createInstance<ILumoMain>(CLSID_LumoMain);
        LONG sensor = -1;
        control->InitSensor(&sensor);
        if (sensor != 0)
            return "the control's engine has no virtual sensor (InitSensor gives " +
                   std::to_string(sensor) +
                   "): the real engine is not the engine of liblumo.so yet";
        VARIANT_BOOL ok = VARIANT_FALSE;
        if (cards && control->Set6FPCardKey(0, 0, 0, 0, 0, 0, &ok) == E_NOTIMPL)
            return "the control's card members are not implemented yet";
        bool dialogSeen = false;
        onModal(
            "FMRegister",
            [&](QWidget* w) {
                dialogSeen = true;
                static_cast<QDialog*>(w)->reject();
            },
            3000);
        if (control->Register(&ok) == E_NOTIMPL) {
            QTest::qWait(3100);  // let the probe's watcher time out quietly
            return "the control's Register member is not implemented yet";
        }
        EXPECT_TRUE(dialogSeen);
        return "";
    }

    // The control's own boxes are plain message boxes: record and close them, so that an
    // unexpected one fails the test instead of hanging it.
    void watchControlBoxes() {
        m_boxWatch = std::make_unique<QTimer>();
        m_boxWatch->setInterval(50);
        QObject::connect(m_boxWatch.get(), &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                m_controlBoxes << box->text();
                box->done(QMessageBox::Ok);
            }
        });
        m_boxWatch->start();
    }

    TfrmMain& startKestrel() {
        scheduleLogin({"907531"});
        m_main = std::make_unique<TfrmMain>([] { return std::make_unique<TLumoMain>(); },
                                            m_kestrelForms);
        m_main->show();
        QApplication::processEvents();
        return *m_main;
    }

    // From now on the engine uses a real scanner: libfprint's virtual image driver on a socket
    // of this test (and never a real scanner of this machine).
    void useLibfprintScanner() {
        m_scannerSocket = m_db.folder() + "/scanner";
        ::setenv("FP_DRIVERS_WHITELIST", "virtual_image", 1);
        ::setenv("FP_VIRTUAL_IMAGE", m_scannerSocket.toLocal8Bit().constData(), 1);
        lumo::registry::writeValue(lumo::registry::Root::LocalMachine, "SOFTWARE\\FPEngine",
                                   "Sensor", "libfprint");
    }

    // One press on the scanner libfprint sees: the image goes over the driver's socket from
    // another thread while this one runs the event loop (the driver runs on it). libfprint
    // drops an image that comes between two captures: the callers press again then.
    void pressOnScanner(const QString& file) {
        QImage picture(file);
        ASSERT_FALSE(picture.isNull()) << file.toStdString();
        picture = picture.convertToFormat(QImage::Format_Grayscale8);
        std::vector<std::uint8_t> pixels;
        for (int y = 0; y < picture.height(); ++y) {
            const uchar* line = picture.constScanLine(y);
            pixels.insert(pixels.end(), line, line + picture.width());
        }
        std::atomic<bool> done{false};
        bool sent = false;
        std::thread sender([&] {
            sent = lumo::test::sendToVirtualScanner(m_scannerSocket.toStdString(), picture.width(),
                                                    picture.height(), pixels);
            done = true;
        });
        waitFor([&] { return done.load(); }, 60000);
        sender.join();
        ASSERT_TRUE(sent) << "the scanner's socket " << m_scannerSocket.toStdString()
                          << " does not answer";
    }

    // One press on the virtual sensor: the image appears in the feed folder at once (written
    // under a hidden name first) and the sensor takes it on one of its looks.
    void press(const QString& file) {
        if (!m_scannerSocket.isEmpty()) return pressOnScanner(file);
        const QString name = QStringLiteral("p%1.tif").arg(++m_presses, 4, 10, QLatin1Char('0'));
        ASSERT_TRUE(QFile::copy(file, m_feed + "/." + name)) << file.toStdString();
        ASSERT_TRUE(QFile::rename(m_feed + "/." + name, m_feed + "/" + name));
        ASSERT_TRUE(waitFor([&] { return !QFileInfo::exists(m_feed + "/" + name); }, 20000))
            << "the sensor did not take " << name.toStdString();
    }

    static QWidget* handPicture(QWidget* dialog) {
        for (QWidget* w : dialog->findChildren<QWidget*>())
            if (QByteArray(w->metaObject()->className()).endsWith("TImgFinger")) return w;
        return nullptr;
    }

    // Clicks the finger on the hand picture: the pointer is moved over the picture until the
    // control reports that finger under it.
    static void clickFinger(QWidget* hand, int finger) {
        ASSERT_NE(hand, nullptr);
        for (int y = 2; y < hand->height(); y += 3) {
            for (int x = 2; x < hand->width(); x += 3) {
                QMouseEvent move(QEvent::MouseMove, QPointF(x, y), hand->mapToGlobal(QPointF(x, y)),
                                 Qt::NoButton, Qt::NoButton, Qt::NoModifier);
                QApplication::sendEvent(hand, &move);
                if (hand->property("CurFinger").toInt() == finger) {
                    QTest::mousePress(hand, Qt::LeftButton, {}, QPoint(x, y));
                    QTest::mouseRelease(hand, Qt::LeftButton, {}, QPoint(x, y));
                    return;
                }
            }
        }
        FAIL() << "finger " << finger << " not found on the hand picture";
    }

    // In the enrollment dialog: picks the finger, presses impressions until the engine has
    // its four good presses (starting over on the finger when an enrollment fails), and closes
    // with OK. Whatever happens, the dialog is closed at the end.
    void enroll(QWidget* dialog, int finger, int imageFinger, std::vector<int> impressions) {
        QPointer<QWidget> open(dialog);
        auto* ok = dialog->findChild<QPushButton*>("BitBtnOK");
        auto* count = dialog->findChild<QLabel*>("lblCount");
        QWidget* hand = handPicture(dialog);
        if (!ok || !count || !hand) {
            ADD_FAILURE() << "the enrollment dialog lacks its OK button, count or hand picture";
            static_cast<QDialog*>(dialog)->reject();
            return;
        }
        clickFinger(hand, finger);
        for (int impression : impressions) {
            if (ok->isEnabled()) break;
            if (count->isHidden()) clickFinger(hand, finger);  // the last enrollment failed
            const QString before = count->text();
            press(image(imageFinger, impression));
            waitFor([&] { return ok->isEnabled() || count->isHidden() || count->text() != before; },
                    15000);
        }
        if (waitFor([&] { return ok->isEnabled(); }, 5000)) {
            ok->click();
        } else {
            ADD_FAILURE() << "enrollment of finger " << finger << " with images of " << imageFinger
                          << " did not succeed";
        }
        if (open && open->isVisible()) static_cast<QDialog*>(open.data())->reject();
    }

    // In the capture dialog: presses impressions until it closes with a capture.
    void capture(QWidget* dialog, int imageFinger, std::vector<int> impressions) {
        QPointer<QWidget> open(dialog);
        for (int impression : impressions) {
            press(image(imageFinger, impression));
            if (waitFor([&] { return !open || !open->isVisible(); }, 15000)) return;
        }
        ADD_FAILURE() << "the capture dialog did not close";
        if (open) static_cast<QDialog*>(open.data())->reject();
    }

    void addPerson(TfrmMain& w, const QString& userId, const QString& name) {
        w.tbMain->tBtnAdd->click();
        QTest::keyClicks(w.gbDetail->dbedtUserID, userId);
        QTest::keyClicks(w.gbDetail->dbedtName, name);
        w.tbMain->tBtnSave->click();
    }

    void enrollInMain(TfrmMain& w, int finger, int imageFinger) {
        onModal("FMRegister", [=, this](QWidget* d) {
            enroll(d, finger, imageFinger, {1, 2, 3, 4, 5, 1, 2, 3, 4, 5});
        });
        w.tbMain->tbtnEnroll->click();
    }

    void identify(TfrmMain& w, int imageFinger, std::vector<int> impressions) {
        onModal("FMCheck", [=, this](QWidget* d) { capture(d, imageFinger, impressions); });
        w.tbMain->tBtnVerify->click();
    }

    std::array<QByteArray, 16> trailerKeys() const {
        QFile file(m_dump);
        std::array<QByteArray, 16> keys;
        if (!file.open(QIODevice::ReadOnly)) return keys;
        const QByteArray dump = file.readAll();
        for (int s = 0; s < 16; ++s) keys[s] = dump.mid((s * 4 + 3) * 16, 6);
        return keys;
    }

    QString m_feed;
    QString m_scannerSocket;  // a real scanner's driver instead of the feed folder when set
    QString m_dump;
    bool m_pcsc = false;  // the card lies on a PC/SC reader
    QString m_oldFolder;
    int m_presses = 0;
    // Two persons, two fingers each, enrolled with four presses and identified from other
    // impressions; a finger nobody enrolled is refused. With cancelFirst, an enrollment is
    // cancelled first while the scanner waits for a finger, and a press comes after it.
    void enrollAndIdentify(TfrmMain& w, bool cancelFirst = false);

    QStringList m_controlBoxes;
    std::unique_ptr<QTimer> m_boxWatch;
};

TEST_F(KestrelEndToEndTest, EnrollAndIdentify) {
    TfrmMain& w = startKestrel();
    ASSERT_FALSE(w.terminated());
    enrollAndIdentify(w);
}

#ifdef LUMO_TEST_LIBFPRINT
TEST_F(KestrelEndToEndTest, EnrollAndIdentifyOnALibfprintScanner) {
    useLibfprintScanner();
    TfrmMain& w = startKestrel();
    ASSERT_FALSE(w.terminated());
    enrollAndIdentify(w, true);
}
#endif

void KestrelEndToEndTest::enrollAndIdentify(TfrmMain& w, bool cancelFirst) {
    addPerson(w, "1001", "Alice Moreau");
    addPerson(w, "1002", "Bruno Keller");
    ASSERT_EQ(m_db.count("SELECT COUNT(*) FROM USERS"), 2);
    m_messages.clear();  // the two save confirmations
    if (cancelFirst) {
        ASSERT_TRUE(w.qryUser().locate("UserID", "1001"));
        bool cancelled = false;
        onModal("FMRegister", [&cancelled](QWidget* d) {
            QTest::qWait(500);  // the scanner waits for a finger now
            static_cast<QDialog*>(d)->reject();
            cancelled = true;
        });
        w.tbMain->tbtnEnroll->click();
        ASSERT_TRUE(waitFor([&] { return cancelled; }, 60000));
        // A press after the dialog has gone reaches no dialog.
        press(image(105, 1));
        QTest::qWait(1500);
        EXPECT_EQ(m_db.count("SELECT COUNT(*) FROM TEMPLATE"), 0);
    }
    // The enrollment dialog shows the fingers enrolled before in this run as enrolled, for
    // every person: the second person enrolls other fingers.

    // Two fingers of each person, four presses each.
    struct Enrollment {
        const char* userId;
        int finger;
        int imageFinger;
    } enrollments[] = {{"1001", 2, 101}, {"1001", 7, 102}, {"1002", 3, 103}, {"1002", 8, 104}};
    for (const Enrollment& e : enrollments) {
        SCOPED_TRACE(e.imageFinger);
        ASSERT_TRUE(w.qryUser().locate("UserID", e.userId));
        enrollInMain(w, e.finger, e.imageFinger);
    }
    EXPECT_EQ(m_db.count("SELECT COUNT(*) FROM TEMPLATE"), 4);
    EXPECT_EQ(m_db.count("SELECT COUNT(*) FROM TEMPLATE t JOIN USERS u ON u.ID = t.USER_ID "
                         "WHERE u.UserID = '1002' AND t.TPL_INDEX IN (3, 8)"),
              2);
    EXPECT_TRUE(m_messages.empty()) << (m_messages.empty() ? "" : m_messages[0].text.toStdString());

    // Each person from an impression not used for the enrollment.
    const struct {
        int imageFinger;
        const char* userId;
    } presses[] = {{101, "1001"}, {104, "1002"}, {102, "1001"}, {103, "1002"}};
    for (const auto& p : presses) {
        SCOPED_TRACE(p.imageFinger);
        ASSERT_TRUE(w.qryUser().locate("UserID", p.userId == QString("1001") ? "1002" : "1001"));
        identify(w, p.imageFinger, {6, 7, 8});
        EXPECT_EQ(w.gbDetail->dbedtUserID->text(), p.userId);
        EXPECT_TRUE(w.gbDetail->lblTotal->text().endsWith("/4"))
            << w.gbDetail->lblTotal->text().toStdString();
    }
    EXPECT_TRUE(m_messages.empty()) << (m_messages.empty() ? "" : m_messages[0].text.toStdString());

    // A finger nobody enrolled.
    identify(w, 108, {6, 7, 8});
    EXPECT_EQ(w.gbDetail->lblTotal->text(), "4/4");
    EXPECT_EQ(messageTexts(), QStringList({LANG(34)}));
    m_messages.clear();

    EXPECT_TRUE(m_controlBoxes.isEmpty()) << m_controlBoxes.join(" | ").toStdString();
}

TEST_F(KestrelEndToEndTest, CardWriteVerifyAndEmpty) {
    TfrmMain& w = startKestrel();
    ASSERT_FALSE(w.terminated());

    // Card key 123, then a new card gets finger 2 of a person and the key.
    if (!m_pcsc) {  // on a PC/SC reader the card lies there already
        QFile card(m_dump);
        ASSERT_TRUE(card.open(QIODevice::WriteOnly) && card.write(factoryCard()) == 1024);
        card.close();
    }
    onModal("frmCardKey", [](QWidget* d) {
        auto* dialog = static_cast<TfrmCardKey*>(d);
        dialog->edtCardKey->setText("123");
        dialog->btnOK->click();
    });
    w.tbMain->tbtnMFCardKey->trigger();
    EXPECT_EQ(TempRegistry::lumoValue("FPCardKey"), "123");
    EXPECT_EQ(messageTexts(), QStringList({LANG(51)}));
    m_messages.clear();

    onModal("FMRegister", [this](QWidget* d) {
        onModal("frmMFReg", [](QWidget* r) {
            auto* dialog = static_cast<TfrmMFReg*>(r);
            dialog->edtUserID->setText("1001");
            dialog->cNewMF->setChecked(true);
            dialog->btnEnroll->click();
        });
        enroll(d, 2, 101, {1, 2, 3, 4, 5, 1, 2, 3, 4, 5});
    });
    w.tbMain->tbtnEnrollFP->trigger();
    EXPECT_EQ(messageTexts(), QStringList({LANG(59)}));
    for (const QByteArray& key : trailerKeys()) EXPECT_EQ(key.toHex(), "313233ffffff");
    m_messages.clear();

    // Another impression of that finger matches the card; another finger does not.
    const struct {
        int imageFinger;
        QString status;
    } cardChecks[] = {{101, LANG(83) + "1001"}, {105, LANG(84)}};
    for (const auto& c : cardChecks) {
        SCOPED_TRACE(c.imageFinger);
        QString status;
        onModal("FMCheck", [&, this](QWidget* d) {
            onModal("frmMFVer", [&](QWidget* v) {
                auto* dialog = static_cast<TfrmMFVer*>(v);
                dialog->btnVerify->click();
                status = dialog->lblStatus->text();
                dialog->reject();
            });
            capture(d, c.imageFinger, {7, 8, 6});
        });
        w.tbMain->tbtnVerifyFP->trigger();
        EXPECT_EQ(status, c.status);
    }
    EXPECT_EQ(messageTexts(), QStringList({LANG(83) + "1001", LANG(84)}));
    m_messages.clear();

    // Emptying gives the card its factory key back.
    onModal("frmEmpty", [](QWidget* d) { static_cast<TfrmEmpty*>(d)->btnOK->click(); });
    w.tbMain->tbtnEmptyFP->trigger();
    EXPECT_EQ(messageTexts(), QStringList({LANG(85)}));
    for (const QByteArray& key : trailerKeys()) EXPECT_EQ(key.toHex(), "ffffffffffff");
    QFile emptied(m_dump);
    ASSERT_TRUE(emptied.open(QIODevice::ReadOnly));
    const QByteArray dump = emptied.readAll();
    // An empty record: markers, user id 0, the whole data area as its length, zeros.
    EXPECT_EQ(dump.mid(16, 16).toHex(), "6a0100000000f0020fff000000000000");
    for (int block = 2; block < 64; ++block) {
        if (block % 4 == 3) continue;
        EXPECT_EQ(dump.mid(block * 16, 16), QByteArray(16, '\0')) << "block " << block;
    }
    EXPECT_TRUE(m_controlBoxes.isEmpty()) << m_controlBoxes.join(" | ").toStdString();
}

}  // namespace
