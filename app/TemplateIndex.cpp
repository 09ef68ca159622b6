#include "app/TemplateIndex.h"

#include <QElapsedTimer>
#include <QHash>
#include <algorithm>

#include "app/Dataset.h"
#include "app/LumoHost.h"

namespace lumo::app {

namespace {

// Notices a changed template without keeping a copy of it: two independent 64-bit hashes
// (the rows come from the control and the desks, not from anybody choosing collisions).
std::pair<std::size_t, std::size_t> digestOf(const QString& tpl) {
    return {qHash(QStringView(tpl), std::size_t{0x9E3779B97F4A7C15u}),
            qHash(QStringView(tpl), std::size_t{0xC2B2AE3D27D4EB4Fu})};
}

}  // namespace

std::size_t TemplateIndex::RowKeyHash::operator()(const RowKey& key) const noexcept {
    return qHash(key.userId, key.digest.first);
}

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
    std::unordered_map<RowKey, int, RowKeyHash> seen;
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

    std::vector<int> gone;
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        Entries& entries = it->second;
        const auto now = seen.find(it->first);
        const int keep = now == seen.end() ? 0 : now->second;
        while (entries.count() > keep && entries.refused > 0) --entries.refused;
        while (entries.count() > keep) {
            gone.push_back(entries.ids.back());
            entries.ids.pop_back();
        }
        it = entries.count() == 0 ? m_rows.erase(it) : std::next(it);
    }
    // Oldest first, so that the calls do not depend on the order of the table.
    std::sort(gone.begin(), gone.end());
    for (const int id : gone) {
        m_userOf.erase(id);
        m_control.RemoveRegTemplateFromBuffer(handle, id);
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
            m_userOf.emplace(id, key.userId);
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
