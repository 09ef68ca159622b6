/*
 * Drives the card key, card enrollment, card verification and card emptying dialogs against a
 * HostDouble whose engine holds a simulated card, with each message box recorded instead of shown.
 * The fixture resets the language table, switches into a temporary folder and installs a responder
 * that records each box's kind and text. run() shows a dialog modally and, when the modal widget
 * is that dialog, performs the test's input and then rejects the dialog if it is still open. Tests
 * check the recorded boxes, the host's card member calls, the key A of all 16 sectors and the
 * stored FPCardKey value. Most tests loop over a case table under SCOPED_TRACE and reset the card,
 * the log and the messages in each pass.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

#include "app/card/CardKey.h"
#include "app/card/Empty.h"
#include "app/card/MFReg.h"
#include "app/card/MFVer.h"
#include "app/core/LanguageTable.h"
#include "app/widgets/SkinnedMessageBox.h"
#include "tests/support/app/HostDouble.h"
#include "tests/support/app/ModalHelper.h"
#include "tests/support/qt/WidgetApplication.h"
#include "tests/support/registry/TempRegistry.h"

using lumo::test::TempRegistry;

// Readable values in failure messages.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
// Both overloads sit in the global namespace next to the Qt types, so gtest finds them by argument
// lookup and prints quoted text instead of raw bytes.
inline void PrintTo(const QStringList& list, std::ostream* out) {
    *out << list.join(" | ").toStdString();
}

namespace lumo::app {
namespace {

using Kind = SkinnedMessageBox::Kind;
using engine::SimulatedCard;

using lumo::test::ensureWidgetApplication;

// A template string the engine double turns into card bytes (hex of the bytes).
QString cardTemplate(int seed, int size = 120) {
    // Byte i is i * 7 + seed, truncated to 8 bits, so seed 1 gives 1, 8, 15, and so on. Different
    // seeds give different templates, which is what makes cardTemplate(1) and cardTemplate(2) not
    // match.
    engine::TemplateValue bytes(size);
    for (int i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + seed);
    return QString::fromStdString(test::SimulatedCardModule::templateText(bytes));
}

// Key bytes after the given list stay zero from the value-initialised key.
SimulatedCard::Key digitsKey(std::initializer_list<std::uint8_t> bytes) {
    SimulatedCard::Key key{};
    std::copy(bytes.begin(), bytes.end(), key.begin());
    return key;
}

const SimulatedCard::Key kFactory = digitsKey({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});

struct Message {
    Kind kind;
    QString text;
    // The defaulted equality lets whole vectors of recorded boxes be compared in one EXPECT_EQ.
    bool operator==(const Message&) const = default;
};

// Prints the kind as its number so a failing comparison shows both the kind and the text.
std::ostream& operator<<(std::ostream& out, const Message& m) {
    return out << static_cast<int>(m.kind) << ":" << m.text.toStdString();
}

class CardDialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ensureWidgetApplication();
        languageTable().resetToDefaults();
        m_oldFolder = QDir::currentPath();
        QDir::setCurrent(m_folder.path());  // the control's temporary card files go here
        // Answers true to every box, so no test ever blocks on a box waiting for a user.
        SkinnedMessageBox::setResponder([this](Kind kind, const QString& text) {
            messages.push_back({kind, text});
            return true;
        });
    }
    void TearDown() override {
        // Cleared so that a later test cannot call back into this fixture after it is destroyed.
        SkinnedMessageBox::setResponder({});
        // Restored here, before the members are destroyed, so the temporary folder is no longer
        // current when it is removed.
        QDir::setCurrent(m_oldFolder);
    }

    // Shows the dialog modally; once it is up, runs the action and closes what is still open.
    int run(QDialog& dialog, std::function<void()> action = {}) {
        // Without an action nothing closes the dialog from outside, so the dialog must end its own
        // exec.
        if (action) {
            // The action is copied into the callback, while the dialog is captured by reference
            // and outlives exec.
            whenModal([&dialog, action](QWidget* modal) {
                // Any other modal widget is ignored, so the action runs only on this dialog.
                if (modal == &dialog) action();
                // Whatever the action left open is rejected, and exec then returns Rejected.
                if (dialog.isVisible()) dialog.reject();
            });
        }
        return dialog.exec();
    }

    void storeKey(const char* text) { TempRegistry::setLumoValue("FPCardKey", text); }

    // Reads key A of each of the 16 sectors in order, so one comparison checks the whole card.
    std::vector<SimulatedCard::Key> keysA() const {
        std::vector<SimulatedCard::Key> keys;
        for (int s = 0; s < 16; ++s) keys.push_back(host.engine.card.keyA(s));
        return keys;
    }

    TempRegistry m_registry;
    QTemporaryDir m_folder;
    QString m_oldFolder;
    HostDouble host;
    std::vector<Message> messages;
};

// --- card key dialog -------------------------------------------------------------------------

TEST_F(CardDialogsTest, CardKeyShowsTheStoredNumber) {
    // "000000" is shown as "0", the same as an empty registry.
    struct Case {
        const char* stored;  // nullptr: nothing stored
        const char* shown;
    } cases[] = {{nullptr, "0"}, {"000000", "0"}, {"0", "0"}, {"4711", "4711"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(nothing)");
        // The stored value stays in place from one case to the next, so the nothing-stored case
        // must come first.
        if (c.stored) storeKey(c.stored);
        TfrmCardKey dialog;
        QString shown;
        run(dialog, [&] { shown = dialog.edtCardKey->text(); });
        EXPECT_EQ(shown, c.shown);
        EXPECT_TRUE(messages.empty());
    }
}

// The number is stored without blanks or leading zeros, except that zero is stored as "000000".
TEST_F(CardDialogsTest, CardKeyChangeStoresTheNumber) {
    struct Case {
        const char* typed;
        const char* stored;
    } cases[] = {
        {"0", "000000"}, {"000000", "000000"}, {"0042", "42"}, {"123456", "123456"}, {" 7 ", "7"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Cleared in each pass so that each case expects exactly one saved box.
        messages.clear();
        TfrmCardKey dialog;
        const int result = run(dialog, [&] {
            dialog.edtCardKey->setText(QString::fromLatin1(c.typed));
            dialog.btnOK->click();
        });
        EXPECT_EQ(result, QDialog::Accepted);
        EXPECT_EQ(TempRegistry::lumoValue("FPCardKey"), c.stored);
        EXPECT_EQ(messages,
                  std::vector<Message>({{Kind::Information, "Your changes have been saved."}}));
    }
}

// A blank box is refused with an error box and the dialog stays open; Cancel then drops the typed
// "9", and the earlier "55" remains.
TEST_F(CardDialogsTest, CardKeyEmptyIsRefusedAndCancelStoresNothing) {
    storeKey("55");
    TfrmCardKey dialog;
    bool stayedOpen = false;
    run(dialog, [&] {
        dialog.edtCardKey->clear();
        dialog.btnOK->click();
        // Read right after the click, before Cancel closes the dialog.
        stayedOpen = dialog.isVisible();
        dialog.edtCardKey->setText("9");
        dialog.btnCancel->click();
    });
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(messages, std::vector<Message>({{Kind::Error, "FP Card Key Cannot be blank!"}}));
    EXPECT_EQ(TempRegistry::lumoValue("FPCardKey"), "55");
}

// Only digits are accepted, up to six: "-1a2.3+45678" keeps 1, 2, 3, 4, 5 and 6, and the 7 and 8
// no longer fit.
TEST_F(CardDialogsTest, CardKeyBoxTakesSixDigitsAndNoSign) {
    TfrmCardKey dialog;
    QString typed;
    run(dialog, [&] {
        dialog.edtCardKey->clear();
        QTest::keyClicks(dialog.edtCardKey, "-1a2.3+45678");
        typed = dialog.edtCardKey->text();
    });
    EXPECT_EQ(typed, "123456");
}

// A stored value that is not digits leaves the box empty and gives one unhandled error that quotes
// the text.
TEST_F(CardDialogsTest, CardKeyStoredTextThatIsNoKeyIsReported) {
    storeKey("12a");
    TfrmCardKey dialog;
    QString shown = "unset";
    run(dialog, [&] { shown = dialog.edtCardKey->text(); });
    EXPECT_EQ(shown, "");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, Kind::UnhandledError);
    EXPECT_TRUE(messages[0].text.contains("\"12a\"")) << messages[0].text.toStdString();
}

// --- card enrollment -------------------------------------------------------------------------

TEST_F(CardDialogsTest, CancelledEnrollmentClosesAndWritesNothing) {
    // A failed Register makes the enrollment dialog close by itself, so run needs no action here.
    host.registerResults = {false};
    const auto before = host.engine.card.image();
    TfrmMFReg dialog(&host);
    EXPECT_EQ(run(dialog), QDialog::Rejected);
    // The dialog turns automatic enrollment on and clears the finger status to all zeros before
    // enrolling.
    EXPECT_EQ(host.log, QStringList({"IsAutoRegister=1", "CheckFinger=0000000000", "Register"}));
    EXPECT_TRUE(host.engine.cardCalls().empty());
    EXPECT_EQ(host.engine.card.image(), before);
    EXPECT_TRUE(messages.empty());
}

// Enrollment, verification and emptying run one after another on the same host and card, so each
// step starts from the card the step before left.
TEST_F(CardDialogsTest, WriteVerifyAndEmptyANewCardWithAStoredKey) {
    storeKey("123");
    const QString finger = cardTemplate(1);
    host.registerResults = {true};
    // The memo shows the template as given, blanks and newline included.
    host.registerTemplate = "  " + finger + " \n";

    TfrmMFReg reg(&host);
    const int regResult = run(reg, [&] {
        EXPECT_EQ(reg.mmFP->toPlainText(), host.registerTemplate);
        EXPECT_FALSE(reg.lblStatus->isVisible());
        // The user id box holds at most nine characters.
        reg.edtUserID->setText("987654321");  // nine digits fit
        reg.cNewMF->setChecked(true);
        reg.btnEnroll->click();
    });
    EXPECT_EQ(regResult, QDialog::Accepted);
    EXPECT_EQ(reg.lblStatus->text(), "Write Fingerprint into MF Card Success");
    EXPECT_EQ(messages, std::vector<Message>(
                            {{Kind::Information, "Write Fingerprint into MF Card Success"}}));
    // For a new card, the dialog opens it with the all-zero key, loads the stored digits as the
    // new key and writes with changePwd and ext both set.
    EXPECT_EQ(host.cardMembers(),
              QStringList({"Set6FPCardKey(0,0,0,0,0,0)", "SetNew6FPCardKey(1,2,3,0,0,0)",
                           "WriteTemplateToCard(987654321,1,1)"}));
    // Every sector now opens with the stored key only.
    const auto stored = digitsKey({0x31, 0x32, 0x33, 0xFF, 0xFF, 0xFF});
    // The key that storing "123" leads to, checked in every sector.
    EXPECT_EQ(keysA(), std::vector<SimulatedCard::Key>(16, stored));

    // A capture of the same finger matches the card; the card's user id is shown.
    messages.clear();
    // The log is cleared so that cardMembers() shows only the verification's calls.
    host.log.clear();
    host.captureResults = {true};
    // A trailing newline on the captured template still matches the card.
    host.verifyTemplate = finger + "\n";
    TfrmMFVer ver(&host);
    QString matchedStatus;
    run(ver, [&] {
        ver.btnVerify->click();
        matchedStatus = ver.lblStatus->text();
        EXPECT_TRUE(ver.isVisible());  // the dialog never closes by itself
    });
    EXPECT_EQ(matchedStatus, "Fingerprint is matched, UserID = 987654321");
    EXPECT_EQ(messages, std::vector<Message>(
                            {{Kind::Information, "Fingerprint is matched, UserID = 987654321"}}));
    // Verification opens the card with the stored digits and reads with ext set.
    EXPECT_EQ(host.cardMembers(),
              QStringList({"Set6FPCardKey(1,2,3,0,0,0)", "ReadTemplateFromCard(1)"}));

    // Another finger does not.
    messages.clear();
    host.captureResults = {true};
    host.verifyTemplate = cardTemplate(2);
    // The same verification dialog is shown a second time.
    run(ver, [&] { ver.btnVerify->click(); });
    // The trailing space is part of the expected text.
    EXPECT_EQ(ver.lblStatus->text(), "Fingerprint is not matched! ");
    EXPECT_EQ(messages, std::vector<Message>({{Kind::Error, "Fingerprint is not matched! "}}));

    // Emptying gives the card its factory key back and leaves the stored key.
    messages.clear();
    host.log.clear();
    TfrmEmpty empty(&host);
    bool working = true;
    const int emptyResult = run(empty, [&] {
        // The work label is read before OK, so it must be hidden while the dialog waits.
        working = empty.lblWork->isVisible();
        empty.btnOK->click();
    });
    EXPECT_FALSE(working);
    EXPECT_EQ(emptyResult, QDialog::Accepted);
    EXPECT_FALSE(empty.lblWork->isVisible());
    EXPECT_EQ(messages, std::vector<Message>({{Kind::Information, "Empty MFCard Sucess"}}));
    // Emptying opens the card with the stored key and empties it with ext set.
    EXPECT_EQ(host.cardMembers(), QStringList({"Set6FPCardKey(1,2,3,0,0,0)", "EmptyMFCard(1)"}));
    EXPECT_EQ(keysA(), std::vector<SimulatedCard::Key>(16, kFactory));
    // Emptying changes only the card, never the stored value.
    EXPECT_EQ(TempRegistry::lumoValue("FPCardKey"), "123");
}

// A stored key of zero, written as "0" or "000000", opens the card with all zeros and loads no new
// key, even for a new card. A stored non-zero key on a card in use opens the card and keeps its
// key. In all three cases the write has changePwd 0 and ext 1.
TEST_F(CardDialogsTest, KeysLoadedByNewCardAndStoredKey) {
    struct Case {
        const char* name;
        const char* stored;
        bool newCard;
        SimulatedCard::Key cardKey;  // the key the card opens with before the write
        QStringList members;
        SimulatedCard::Key keyAfter;
    } cases[] = {
        {"zero key, new card: no key change",
         "0",
         true,
         kFactory,
         {"Set6FPCardKey(0,0,0,0,0,0)", "WriteTemplateToCard(5,0,1)"},
         kFactory},
        {"zero key, card in use: factory key too",
         "000000",
         false,
         kFactory,
         {"Set6FPCardKey(0,0,0,0,0,0)", "WriteTemplateToCard(5,0,1)"},
         kFactory},
        {"stored key, card in use: opened and kept",
         "56",
         false,
         digitsKey({0x35, 0x36, 0xFF, 0xFF, 0xFF, 0xFF}),
         {"Set6FPCardKey(5,6,0,0,0,0)", "WriteTemplateToCard(5,0,1)"},
         digitsKey({0x35, 0x36, 0xFF, 0xFF, 0xFF, 0xFF})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        storeKey(c.stored);
        // A fresh card for each case, so a key written by the case before does not carry over.
        host.engine.card = SimulatedCard();
        // Block s * 4 + 3 is each sector's trailer, whose first bytes hold key A; the case's key
        // goes there in all 16 sectors.
        for (int s = 0; s < 16; ++s) {
            auto trailer = host.engine.card.block(s * 4 + 3);
            std::copy(c.cardKey.begin(), c.cardKey.end(), trailer.begin());
            host.engine.card.setBlock(s * 4 + 3, trailer);
        }
        host.log.clear();
        messages.clear();
        host.registerResults = {true};
        host.registerTemplate = cardTemplate(3);
        TfrmMFReg dialog(&host);
        const int result = run(dialog, [&] {
            dialog.edtUserID->setText("5");
            dialog.cNewMF->setChecked(c.newCard);
            dialog.btnEnroll->click();
        });
        EXPECT_EQ(result, QDialog::Accepted);
        EXPECT_EQ(host.cardMembers(), c.members);
        EXPECT_EQ(keysA(), std::vector<SimulatedCard::Key>(16, c.keyAfter));
    }
}

// Each failure leaves the dialog open. The status label shows the fail text followed directly by
// the reason, and the box puts "\n\r" between them. An engine that does not start gives an empty
// reason.
TEST_F(CardDialogsTest, WriteFailuresKeepTheDialogOpen) {
    struct Case {
        const char* name;
        std::function<void(HostDouble&)> breakIt;
        const char* error;
    } cases[] = {
        {"transfer fails", [](HostDouble& h) { h.engine.card.failTransfer(1); },
         "Write template into mifare card error!"},
        {"no module", [](HostDouble& h) { h.engine.card.setModulePresent(false); },
         "Unable to connect to write card module!"},
        {"no card", [](HostDouble& h) { h.engine.card.setCardPresent(false); },
         "Unable to read mifare card!"},
        {"key change fails", [](HostDouble& h) { h.engine.card.failBlock(3); },
         "Change mifare card FPCardKey fail!"},
        {"engine does not start", [](HostDouble& h) { h.engineStarts = false; }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        storeKey("9");
        // The card and engineStarts are reset before breakIt, because the case before may have
        // broken them.
        host.engine.card = SimulatedCard();
        host.engineStarts = true;
        c.breakIt(host);
        messages.clear();
        host.registerResults = {true};
        host.registerTemplate = cardTemplate(4);
        TfrmMFReg dialog(&host);
        bool open = false;
        QString status;
        run(dialog, [&] {
            dialog.edtUserID->setText("77");
            dialog.cNewMF->setChecked(true);
            dialog.btnEnroll->click();
            // Read inside the action, while the dialog would still be shown if it had not closed
            // itself.
            open = dialog.isVisible();
            status = dialog.lblStatus->text();
        });
        EXPECT_TRUE(open);
        EXPECT_EQ(status, "Write Fingerprint into MF Card Fail" + QString::fromLatin1(c.error));
        EXPECT_EQ(messages, std::vector<Message>(
                                {{Kind::Information, "Write Fingerprint into MF Card Fail\n\r" +
                                                         QString::fromLatin1(c.error)}}));
    }
}

// Each bad user id or stored key is reported before any card member is called. The status line
// already shows the writing text, and the dialog stays open.
TEST_F(CardDialogsTest, UserIdAndStoredKeyAreCheckedBeforeAnythingIsWritten) {
    struct Case {
        const char* name;
        const char* stored;
        const char* userId;
        Kind kind;
        const char* text;  // part of the message
    } cases[] = {
        {"empty user id", "0", "", Kind::Error, "User ID Cannot be blank!"},
        {"blanks only", "0", "   ", Kind::UnhandledError, "'   ' is not a valid user id"},
        {"letters", "0", "12a", Kind::UnhandledError, "'12a' is not a valid user id"},
        {"decimal point", "0", "1.5", Kind::UnhandledError, "'1.5' is not a valid user id"},
        {"stored key with a sign", "-12", "5", Kind::UnhandledError, "\"-12\" is not a number"},
        {"stored key empty", "", "5", Kind::UnhandledError, "is empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        storeKey(c.stored);
        host.engine.card = SimulatedCard();
        host.log.clear();
        messages.clear();
        host.registerResults = {true};
        host.registerTemplate = cardTemplate(5);
        TfrmMFReg dialog(&host);
        bool open = false;
        bool statusShown = false;
        run(dialog, [&] {
            dialog.edtUserID->setText(QString::fromLatin1(c.userId));
            dialog.btnEnroll->click();
            open = dialog.isVisible();
            statusShown = dialog.lblStatus->isVisible();
        });
        EXPECT_TRUE(open);
        EXPECT_TRUE(statusShown);
        EXPECT_EQ(dialog.lblStatus->text(), "Writing MF Card ... ");
        // The host's logged card calls and the engine's own card calls must both be empty, so no
        // check can pass on one of them alone.
        EXPECT_TRUE(host.cardMembers().isEmpty()) << host.cardMembers().join(";").toStdString();
        EXPECT_TRUE(host.engine.cardCalls().empty());
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].kind, c.kind);
        EXPECT_TRUE(messages[0].text.contains(QString::fromLatin1(c.text)))
            << messages[0].text.toStdString();
    }
}

// The dialog is constructed once and shown twice, so state kept in the dialog carries over between
// the showings.
TEST_F(CardDialogsTest, StatusLineKeepsItsLastTextAcrossShowings) {
    // With no card present, the first enrollment fails with a known reason.
    host.engine.card.setCardPresent(false);
    TfrmMFReg dialog(&host);
    // Two results, because each showing calls Register again.
    host.registerResults = {true, true};
    host.registerTemplate = cardTemplate(6);
    // The failed write leaves the dialog open, so run rejects it.
    run(dialog, [&] {
        dialog.edtUserID->setText("1");
        dialog.btnEnroll->click();
    });
    bool visible = false;
    QString text;
    run(dialog, [&] {
        visible = dialog.lblStatus->isVisible();
        text = dialog.lblStatus->text();
    });
    EXPECT_TRUE(visible);
    EXPECT_EQ(text, "Write Fingerprint into MF Card FailUnable to read mifare card!");
    // Each showing enrolls afresh and resets the finger status first.
    EXPECT_EQ(host.log.count("Register"), 2);
    EXPECT_EQ(host.log.filter("CheckFinger=0000000000").size(), 2);
}

// --- card verification -----------------------------------------------------------------------

TEST_F(CardDialogsTest, CancelledCaptureClosesTheVerification) {
    // A cancelled capture closes the verification dialog with Rejected, after GetVerTemplate only.
    host.captureResults = {false};
    TfrmMFVer dialog(&host);
    EXPECT_EQ(run(dialog), QDialog::Rejected);
    EXPECT_EQ(host.log, QStringList({"GetVerTemplate"}));
    EXPECT_TRUE(messages.empty());
}

// Each case reaches a different point of the read. The first three and the template case give a
// box with the same text as the status line, and an engine that does not start leaves the reading
// text with no box.
TEST_F(CardDialogsTest, ReadResultsAndTheirTexts) {
    struct Case {
        const char* name;
        std::function<void()> setUp;
        const char* status;
        bool message;
    } cases[] = {
        {"no card", [this] { host.engine.card.setCardPresent(false); },
         "Invalid FPCardKey or no card on the mifare reader !", true},
        {"wrong key", [this] { storeKey("4"); },
         "Invalid FPCardKey or no card on the mifare reader !", true},
        {"blank card", [] {}, "Fail to read fingerprint template from card !", true},
        {"template file cannot be written",
         [this] {
             // Puts a real template on the card under user id 3, so that the read gets as far as
             // writing the template file.
             host.WriteTemplateToCard(cardTemplate(7), 3, false, true);
             // A directory with the file's name, in the temporary folder, stops the control from
             // writing the template file there.
             QDir().mkdir("fingerprint2.tpl");
         },
         "Invalid fingerprint template data !", true},
        {"engine does not start", [this] { host.engineStarts = false; }, "Reading MF Card ... ",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The zero key is stored and loaded in each pass, so only the case's setUp can change
        // which key is used.
        storeKey("0");
        host.engine.card = SimulatedCard();
        host.engineStarts = true;
        // Loaded before setUp, so the template case writes with the zero key.
        host.Set6FPCardKey(0, 0, 0, 0, 0, 0);
        // Removes the directory that an earlier case may have left behind.
        QDir().rmdir("fingerprint2.tpl");
        c.setUp();
        messages.clear();
        host.captureResults = {true};
        host.verifyTemplate = cardTemplate(7);
        TfrmMFVer dialog(&host);
        bool open = false;
        QString status;
        run(dialog, [&] {
            dialog.btnVerify->click();
            open = dialog.isVisible();
            status = dialog.lblStatus->text();
        });
        EXPECT_TRUE(open);
        EXPECT_EQ(status, c.status);
        if (c.message)
            EXPECT_EQ(messages, std::vector<Message>({{Kind::Information, c.status}}));
        else
            EXPECT_TRUE(messages.empty());
    }
    QDir().rmdir("fingerprint2.tpl");
}

// --- emptying --------------------------------------------------------------------------------

TEST_F(CardDialogsTest, EmptyClosesWhateverTheResult) {
    // Emptying closes with Accepted both on success and on failure; only the box text differs,
    // "Empty MFCard Fail\n\r" followed by the reason.
    struct Case {
        const char* name;
        std::function<void(HostDouble&)> breakIt;
        const char* message;
    } cases[] = {
        {"done", [](HostDouble&) {}, "Empty MFCard Sucess"},
        {"key change fails", [](HostDouble& h) { h.engine.card.failBlock(7); },
         "Empty MFCard Fail\n\rChange mifare card FPCardKey fail!"},
        {"no card", [](HostDouble& h) { h.engine.card.setCardPresent(false); },
         "Empty MFCard Fail\n\rUnable to read mifare card!"},
        {"engine does not start", [](HostDouble& h) { h.engineStarts = false; },
         "Empty MFCard Fail\n\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.engine.card = SimulatedCard();
        host.engineStarts = true;
        // Applied after the card and engineStarts are reset, so each case breaks one thing only.
        c.breakIt(host);
        messages.clear();
        TfrmEmpty dialog(&host);
        EXPECT_EQ(run(dialog, [&] { dialog.btnOK->click(); }), QDialog::Accepted);
        EXPECT_FALSE(dialog.lblWork->isVisible());
        EXPECT_EQ(messages, std::vector<Message>({{Kind::Information, c.message}}));
    }
}

// Cancel closes the dialog before any member of the host is called or any box is shown.
TEST_F(CardDialogsTest, EmptyCancelTouchesNoCard) {
    TfrmEmpty dialog(&host);
    EXPECT_EQ(run(dialog, [&] { dialog.btnCancel->click(); }), QDialog::Rejected);
    EXPECT_TRUE(host.log.isEmpty());
    EXPECT_TRUE(messages.empty());
}

}  // namespace
}  // namespace lumo::app

namespace lumo::app {
namespace {

// Filling every entry with "T" and its index makes each caption show which table entry it came
// from.
TEST_F(CardDialogsTest, CaptionsComeFromTheTextTable) {
    LanguageTable table;
    for (int n = 1; n <= LanguageTable::kCount; ++n) table.setText(n, QStringLiteral("T%1").arg(n));
    TfrmCardKey cardKey;
    TfrmMFReg reg(&host);
    TfrmMFVer ver(&host);
    TfrmEmpty empty(&host);
    // Applied through the LanguageTarget base, the same way for all four dialogs.
    for (LanguageTarget* target :
         std::initializer_list<LanguageTarget*>{&cardKey, &reg, &ver, &empty})
        target->applyLanguage(table);
    const std::vector<std::pair<QString, QString>> captions = {
        {cardKey.windowTitle(), "T50"},
        {cardKey.lblCardKey->text(), "T49"},
        {cardKey.lblFPCardKey->text(), "T50"},
        {cardKey.btnOK->text(), "T42"},
        {cardKey.btnCancel->text(), "T14"},
        {empty.windowTitle(), "T52"},
        {empty.lblEmpty->text(), "T53"},
        {empty.lblWork->text(), "T54"},
        {empty.btnOK->text(), "T57"},
        {empty.btnCancel->text(), "T14"},
        {reg.windowTitle(), "T58"},
        {reg.lbl1->text(), "T65"},
        {reg.lbl5->text(), "T69"},
        {reg.cNewMF->text(), "T70"},
        {reg.lblUserID->text(), "T1"},
        {reg.btnEnroll->text(), "T71"},
        {reg.lblStatus->text(), "T72"},
        {ver.windowTitle(), "T73"},
        {ver.lbl1->text(), "T74"},
        {ver.lbl3->text(), "T76"},
        {ver.btnVerify->text(), "T77"},
        {ver.lblStatus->text(), "T78"},
    };
    for (const auto& [shown, expected] : captions) EXPECT_EQ(shown, expected);
    // Hidden parts of the design stay hidden; the memo never shows.
    EXPECT_TRUE(reg.lblStatus->isHidden());
    EXPECT_TRUE(reg.mmFP->isHidden());
    EXPECT_TRUE(ver.mmFP->isHidden());
    // The user id box allows nine characters and the card key box six, and the new card box starts
    // unchecked.
    EXPECT_EQ(reg.edtUserID->maxLength(), 9);
    EXPECT_FALSE(reg.cNewMF->isChecked());
    EXPECT_EQ(cardKey.edtCardKey->maxLength(), 6);
}

}  // namespace
}  // namespace lumo::app
