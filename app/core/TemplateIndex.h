// TemplateIndex: identification in Kestrel through the fingerprint control's identification
// buffer, which holds every stored template prepared once and answers with the one that
// matches a captured template best.
//
//     TemplateIndex index(control);
//     const TemplateIndex::Identification r =
//         index.identify(captured, store.GetAllUser(), showCount);
//     if (r.userId) store.locatePerson(*r.userId);
//
// Each identification first brings the buffer in step with the template rows it is given
// (USER_ID and TPL): rows that are new or whose template changed since the last call are
// added, rows that are gone are removed. So the first identification loads every template,
// later ones only what was enrolled, re-enrolled or deleted meanwhile, at this desk or at
// another desk sharing the database. Each row is known by its person and a digest of its
// template text (a 64-bit hash and the length), so the index keeps no copy of the templates.
//
// The progress callback gets the number of templates loaded so far and the number to load,
// at most every `progressInterval` and always after the last one; an identification ends
// with the number of stored templates twice. A row the control refuses (its own box names
// the fault) is remembered and not offered again until it changes. Errors of the control
// (LumoHostError) or of the set end the identification and propagate; what was loaded
// before stays loaded. GUI thread only (the control is called on it).
#pragma once

#include <QString>
#include <chrono>
#include <functional>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace lumo::app {

class Dataset;
class LumoHost;

class TemplateIndex {
public:
    using Progress = std::function<void(int done, int total)>;

    struct Identification {
        int total = 0;                  // template rows identified against
        std::optional<QString> userId;  // USER_ID of the best matching template
    };

    static constexpr std::chrono::milliseconds kProgressInterval{30};

    explicit TemplateIndex(LumoHost& control);
    // Frees the buffer; a failure then is of no use to anybody and is dropped.
    ~TemplateIndex();
    TemplateIndex(const TemplateIndex&) = delete;
    TemplateIndex& operator=(const TemplateIndex&) = delete;

    // Brings the buffer in step with every row of `templates` (the cursor does not move).
    void update(Dataset& templates, const Progress& progress,
                std::chrono::milliseconds progressInterval = kProgressInterval);
    // update(), then the person whose stored template matches `captured` best, as the control
    // decides.
    Identification identify(const QString& captured, Dataset& templates, const Progress& progress,
                            std::chrono::milliseconds progressInterval = kProgressInterval);

    // Templates held in the buffer (rows the control refused are not counted).
    int size() const { return static_cast<int>(m_userOf.size()); }

private:
    struct RowKey {
        QString userId;
        std::pair<std::size_t, std::size_t> digest;  // of TPL: hash, length
        bool operator==(const RowKey&) const = default;
    };
    struct RowKeyHash {
        std::size_t operator()(const RowKey& key) const noexcept;
    };

    int buffer();

    LumoHost& m_control;
    int m_handle = 0;  // 0 until the buffer is made
    int m_nextId = 1;
    // What became of the rows of one key (rows with the same person and template share it).
    struct Entries {
        std::vector<int> ids;  // in the buffer
        int refused = 0;       // rows the control would not take
        int seen = 0;          // rows met by the update under way
        int count() const { return static_cast<int>(ids.size()) + refused; }
    };
    std::unordered_map<RowKey, Entries, RowKeyHash> m_rows;
    std::unordered_map<int, QString> m_userOf;
};

}  // namespace lumo::app
