#include "app/core/TemplateIndex.h"

#include <QElapsedTimer>
#include <QHash>
#include <algorithm>

#include "app/core/DatabaseError.h"
#include "app/core/Dataset.h"
#include "app/core/LumoHost.h"

namespace lumo::app {

namespace {

// Notices a changed template without keeping a copy of it: a 64-bit hash and the length (the
// rows come from the control and the desks, not from anybody choosing collisions).
std::pair<std::size_t, std::size_t> digestOf(const QString& tpl) {
    return {qHash(QStringView(tpl), std::size_t{0x9E3779B97F4A7C15u}),
            static_cast<std::size_t>(tpl.size())};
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
    const int tplColumn = templates.fieldIndex(QStringLiteral("TPL"));
    const int userColumn = templates.fieldIndex(QStringLiteral("USER_ID"));
    if (tplColumn < 0 || userColumn < 0)
        throw DatabaseError("The template rows lack their USER_ID or TPL field");

    // Each row is counted against what the index holds for its key; rows beyond that are to be
    // added, and keys with fewer rows than the index holds lose the surplus.
    std::vector<std::pair<RowKey, QString>> toAdd;
    for (int row = 0; row < templates.recordCount(); ++row) {
        QString tpl = templates.valueAt(row, tplColumn).toString();
        RowKey key{templates.valueAt(row, userColumn).toString(), digestOf(tpl)};
        const auto known = m_rows.find(key);
        if (known == m_rows.end() || ++known->second.seen > known->second.count())
            toAdd.emplace_back(std::move(key), std::move(tpl));
    }

    std::vector<int> gone;
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        Entries& entries = it->second;
        const int keep = std::min(entries.seen, entries.count());
        entries.seen = 0;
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

TemplateIndex::Identification TemplateIndex::identify(const QString& captured, Dataset& templates,
                                                      const Progress& progress,
                                                      std::chrono::milliseconds progressInterval) {
    update(templates, progress, progressInterval);
    Identification result;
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
