// A stand-in for the fingerprint control in Kestrel's tests: records every member called
// (log: "Visible=0", "Register", "MatchFinger t1 captured", "Set6FPCardKey(1,2,3,0,0,0)", ...),
// gives the answers a test scripted for enrollment and capture, and runs the card members as
// the control does, through its card operations over the engine double with a simulated MIFARE
// card, so that a card's bytes and keys are the real outcome. Its identification buffer
// matches by its MatchFinger.
//
// The log may live outside the double (HostDouble(&log)), so that a test reads it after
// Kestrel destroyed the control.
#pragma once

#include <QStringList>
#include <deque>
#include <string>
#include <vector>

#include "control/card/CardOperations.h"
#include "tests/support/app/BufferedHost.h"
#include "tests/support/card/SimulatedCardModule.h"

class HostDouble final : public BufferedHost {
private:
    QStringList m_ownLog;  // before `log`, which may refer to it

public:
    explicit HostDouble(QStringList* externalLog = nullptr)
        : log(externalLog ? *externalLog : m_ownLog) {}

    // Every member called, in order.
    QStringList& log;

    // Answers of Register and GetVerTemplate in turn; false once a queue is empty.
    std::deque<bool> registerResults;
    std::deque<bool> captureResults;
    // Each successful Register takes the next template and finger, if any, as the control's
    // RegisterTemplate and FingerIndex (they stay until the next one), and marks the finger
    // enrolled in the finger status, which the next enrollment dialog starts from.
    std::deque<QString> registerTemplates;
    std::deque<int> registerFingers;
    QString registerTemplate;
    int fingerIndex = 1;
    QString verifyTemplate = "captured";
    QString checkFinger = "1100000000";
    // Finger status at the start of each enrollment dialog.
    QStringList flagsSeen;
    // MatchFinger accepts a stored template equal to the capture or to this text.
    QString matchingTemplate;

    // The card members' engine, keys and the boxes the control would show itself.
    lumo::test::SimulatedCardModule engine;
    lumo::card::CardKey cardKey = lumo::card::kFactoryCardKey;
    lumo::card::CardKey newCardKey = lumo::card::kFactoryCardKey;
    bool engineStarts = true;
    std::vector<std::string> controlBoxes;

    void setVisible(bool visible) override { log << QString("Visible=%1").arg(visible); }
    void SetLanguageFile(const QString& fileName) override { log << "SetLanguageFile " + fileName; }
    void setIsAutoRegister(bool value) override { log << QString("IsAutoRegister=%1").arg(value); }
    void setCheckFinger(const QString& value) override {
        checkFinger = value;
        log << "CheckFinger=" + value;
    }
    bool Register() override {
        log << "Register";
        flagsSeen << checkFinger;
        const bool ok = pop(registerResults);
        if (ok && !registerFingers.empty()) {
            fingerIndex = registerFingers.front();
            registerFingers.pop_front();
            checkFinger[fingerIndex - 1] = '1';
        }
        if (ok && !registerTemplates.empty()) {
            registerTemplate = registerTemplates.front();
            registerTemplates.pop_front();
        }
        return ok;
    }
    QString RegisterTemplate() override { return registerTemplate; }
    int FingerIndex() override { return fingerIndex; }
    bool GetVerTemplate() override {
        log << "GetVerTemplate";
        return pop(captureResults);
    }
    QString VerifyTemplate() override { return verifyTemplate; }
    bool MatchFinger(const QString& reg, const QString& ver) override {
        log << "MatchFinger " + reg + " " + ver;
        return !reg.isEmpty() && (reg == ver || reg == matchingTemplate);
    }
    bool Set6FPCardKey(int k1, int k2, int k3, int k4, int k5, int k6) override {
        log << keyCall("Set6FPCardKey", {k1, k2, k3, k4, k5, k6});
        return m_ops.Set6FPCardKey(k1, k2, k3, k4, k5, k6);
    }
    bool SetNew6FPCardKey(int k1, int k2, int k3, int k4, int k5, int k6) override {
        log << keyCall("SetNew6FPCardKey", {k1, k2, k3, k4, k5, k6});
        return m_ops.SetNew6FPCardKey(k1, k2, k3, k4, k5, k6);
    }
    int WriteTemplateToCard(const QString& tpl, int userId, bool changePwd, bool ext) override {
        log << QString("WriteTemplateToCard(%1,%2,%3)").arg(userId).arg(changePwd).arg(ext);
        try {
            return m_ops.WriteTemplateToCard(tpl.toStdString(), userId, changePwd, ext);
        } catch (const std::exception& e) {
            throw lumo::app::LumoHostError(e.what());  // the member's failure status
        }
    }
    int ReadTemplateFromCard(QString& tpl, int& userId, bool ext) override {
        log << QString("ReadTemplateFromCard(%1)").arg(ext);
        std::string text;
        std::int32_t id = 0;
        const int result = m_ops.ReadTemplateFromCard(text, id, ext);
        tpl = QString::fromStdString(text);
        userId = id;
        return result;
    }
    int EmptyMFCard(bool ext) override {
        log << QString("EmptyMFCard(%1)").arg(ext);
        try {
            return m_ops.EmptyMFCard(ext);
        } catch (const std::exception& e) {
            throw lumo::app::LumoHostError(e.what());
        }
    }

    // The card members called, in order.
    QStringList cardMembers() const {
        QStringList members;
        for (const QString& line : log)
            if (line.contains("Card")) members << line;
        return members;
    }

private:
    static bool pop(std::deque<bool>& queue) {
        if (queue.empty()) return false;
        const bool value = queue.front();
        queue.pop_front();
        return value;
    }
    static QString keyCall(const char* member, std::initializer_list<int> key) {
        QStringList digits;
        for (int k : key) digits << QString::number(k);
        return QString("%1(%2)").arg(member, digits.join(','));
    }

    lumo::card::CardOperations m_ops{
        engine, cardKey, newCardKey, [this] { return engineStarts; },
        [this](const std::string& text) { controlBoxes.push_back(text); }};
};
