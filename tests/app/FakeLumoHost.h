// A scripted stand-in for the fingerprint control: records what Kestrel asks of it and gives
// the answers a test scripted; its identification buffer matches by its MatchFinger.
#pragma once

#include <QStringList>
#include <deque>

#include "tests/app/BufferedHost.h"

// Each scripted answer is taken from the front of its queue. When a queue runs out, or no script
// was given, the member answers with a fixed default instead.
class FakeLumoHost final : public BufferedHost {
public:
    struct Script {
        std::deque<bool> registerResults;
        std::deque<QString> registerTemplates;
        std::deque<int> fingerIndexes;
        std::deque<bool> captureResults;
        // Returned by VerifyTemplate for every capture; it is not consumed like the queues.
        QString verifyTemplate = "captured";
        // MatchFinger is true when the stored template equals this text.
        QString matchingTemplate;
    };

    // The log must outlive the host. A null script makes every answer its default.
    explicit FakeLumoHost(QStringList* log, Script* script = nullptr)
        : m_log(log), m_script(script) {}

    void setVisible(bool visible) override { m_log->append(QString("Visible=%1").arg(visible)); }
    void SetLanguageFile(const QString& fileName) override {
        m_log->append("SetLanguageFile " + fileName);
    }
    void setIsAutoRegister(bool value) override {
        m_log->append(QString("IsAutoRegister=%1").arg(value));
    }
    bool Register() override {
        m_log->append("Register");
        // An empty queue makes Register fail.
        return pop(m_script ? &m_script->registerResults : nullptr, false);
    }
    QString RegisterTemplate() override {
        return pop(m_script ? &m_script->registerTemplates : nullptr, QString());
    }
    // The default finger index is 1.
    int FingerIndex() override { return pop(m_script ? &m_script->fingerIndexes : nullptr, 1); }
    bool GetVerTemplate() override {
        m_log->append("GetVerTemplate");
        return pop(m_script ? &m_script->captureResults : nullptr, false);
    }
    // Without a script the capture's template is empty.
    QString VerifyTemplate() override { return m_script ? m_script->verifyTemplate : QString(); }
    bool MatchFinger(const QString& reg, const QString& ver) override {
        m_log->append("MatchFinger " + reg + " " + ver);
        // Only the stored template is compared; ver is logged but not checked.
        return m_script && reg == m_script->matchingTemplate;
    }

private:
    template <class T>
    static T pop(std::deque<T>* queue, T fallback) {
        if (!queue || queue->empty()) return fallback;
        T value = queue->front();
        queue->pop_front();
        return value;
    }
    QStringList* m_log;
    Script* m_script;
};
