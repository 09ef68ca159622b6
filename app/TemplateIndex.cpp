#include "app/TemplateIndex.h"

#include <QCryptographicHash>
#include <QElapsedTimer>

#include "app/Dataset.h"
#include "app/LumoHost.h"

namespace lumo::app {

namespace {

// Notices a changed template without keeping a copy of it; not a security measure.
QByteArray digestOf(const QString& tpl) {
    return QCryptographicHash::hash(tpl.toUtf8(), QCryptographicHash::Md5);
}

}  // namespace

TemplateIndex::TemplateIndex(LumoHost& control) : m_control(control) {}

TemplateIndex::~TemplateIndex() {
    if (m_handle == 0) return;
    try {
        m_control.FreeBuffer(m_handle);
    } catch (...) {
    }
}

int TemplateIndex::buffer() {
    if (m_handle == 0) {
        m_handle = m_control.CreateBuffer();
        // The control names an engine failure in its own box and leaves the handle unset.
        if (m_handle == 0)
            throw LumoHostError("The fingerprint control could not make an identification buffer");
    }
    return m_handle;
}

void TemplateIndex::update(Dataset& templates, const Progress& progress,
                           std::chrono::milliseconds progressInterval) {
    const int handle = buffer();
    const QString tplField = QStringLiteral("TPL");
    const QString userField = QStringLiteral("USER_ID");

    // Rows beyond what the index holds for their key are to be added; keys with fewer rows
    // than the index holds lose the surplus.
    std::map<RowKey, int> seen;
    std::vector<std::pair<RowKey, QString>> toAdd;
    templates.first();
    while (!templates.eof()) {
        const QString tpl = templates.text(tplField);
        RowKey key{templates.text(userField), digestOf(tpl)};
        const int n = ++seen[key];
        const auto known = m_rows.find(key);
        if (known == m_rows.end() || known->second.count() < n) toAdd.emplace_back(key, tpl);
        templates.next();
    }

    for (auto it = m_rows.begin(); it != m_rows.end();) {
        Entries& entries = it->second;
        const auto now = seen.find(it->first);
        const int keep = now == seen.end() ? 0 : now->second;
        while (entries.count() > keep && entries.refused > 0) --entries.refused;
        while (entries.count() > keep) {
            const int id = entries.ids.back();
            m_control.RemoveRegTemplateFromBuffer(handle, id);
            entries.ids.pop_back();
            m_userOf.erase(id);
        }
        it = entries.count() == 0 ? m_rows.erase(it) : std::next(it);
    }

    QElapsedTimer sinceShown;
    sinceShown.start();
    const int total = static_cast<int>(toAdd.size());
    for (int i = 0; i < total; ++i) {
        const auto& [key, tpl] = toAdd[static_cast<std::size_t>(i)];
        const int id = m_nextId++;
        Entries& entries = m_rows[key];
        // The status is 0 when the control refused the template and showed why.
        if (m_control.AddRegTemplateToBuffer(handle, id, tpl) > 0) {
            entries.ids.push_back(id);
            m_userOf.emplace(id, key.first);
        } else {
            ++entries.refused;
        }
        const bool last = i + 1 == total;
        if (progress && (last || sinceShown.elapsed() >= progressInterval.count())) {
            progress(i + 1, total);
            sinceShown.restart();
        }
    }
}

TemplateIndex::Result TemplateIndex::identify(const QString& captured, Dataset& templates,
                                              const Progress& progress,
                                              std::chrono::milliseconds progressInterval) {
    update(templates, progress, progressInterval);
    Result result;
    result.total = templates.recordCount();
    if (!m_userOf.empty()) {
        const int id = m_control.IdentificationTemplateFromBuffer(m_handle, captured);
        if (const auto found = m_userOf.find(id); found != m_userOf.end())
            result.userId = found->second;
    }
    if (progress && result.total > 0) progress(result.total, result.total);
    return result;
}

}  // namespace lumo::app
