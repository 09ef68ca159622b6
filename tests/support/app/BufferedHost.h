// The fingerprint control's identification buffer for host doubles, over the double's own
// MatchFinger: an identification answers the lowest identifier whose template MatchFinger
// accepts, -1 when none does. Every buffer call is logged ("Create", "Add 3 t1", "Remove 3",
// "Identify probe", "Free 1").
#pragma once

#include <QStringList>
#include <map>

#include "app/core/LumoHost.h"

class BufferedHost : public lumo::app::LumoHost {
public:
    std::map<int, QString> buffer;
    QStringList bufferCalls;
    // An add of this template is refused, as the control refuses a damaged one (status 0).
    QString refusedTemplate;

    int CreateBuffer() override {
        bufferCalls << "Create";
        return kHandle;
    }
    int AddRegTemplateToBuffer(int handle, int id, const QString& tpl) override {
        checkHandle(handle);
        bufferCalls << QString("Add %1 %2").arg(id).arg(tpl);
        if (!refusedTemplate.isEmpty() && tpl == refusedTemplate) return 0;
        const bool replaced = buffer.count(id) != 0;
        buffer[id] = tpl;
        return replaced ? 2 : 1;
    }
    int RemoveRegTemplateFromBuffer(int handle, int id) override {
        checkHandle(handle);
        bufferCalls << QString("Remove %1").arg(id);
        return buffer.erase(id) != 0 ? 1 : 0;
    }
    int IdentificationTemplateFromBuffer(int handle, const QString& probe) override {
        checkHandle(handle);
        bufferCalls << "Identify " + probe;
        for (const auto& [id, tpl] : buffer)
            if (MatchFinger(tpl, probe)) return id;
        return -1;
    }
    void FreeBuffer(int handle) override {
        checkHandle(handle);
        bufferCalls << QString("Free %1").arg(handle);
    }

    // The stored templates in identifier order.
    QStringList storedTemplates() const {
        QStringList out;
        for (const auto& entry : buffer) out << entry.second;
        return out;
    }

private:
    static constexpr int kHandle = 1;
    static void checkHandle(int handle) {
        if (handle != kHandle) throw lumo::app::LumoHostError("unknown buffer handle");
    }
};
