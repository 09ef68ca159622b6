/*
 * Keeps one Index per handle in a map, with handles taken from a counter that only goes up. Every
 * operation looks its handle up through index(), which throws EngineError for a handle that is not
 * open. It then forwards to that Index and turns the Index's true or false answers into the status
 * constants.
 */
#include "engine/runtime/TemplateCache.h"

#include <string>

namespace lumo::engine {

int TemplateCache::create() {
    const int handle = m_nextHandle++;
    m_indexes.emplace(handle, std::make_unique<Index>());
    return handle;
}

void TemplateCache::release(int handle) {
    // Called only for its throw, so that releasing an unknown or already released handle fails
    // rather than erasing nothing.
    index(handle);
    m_indexes.erase(handle);
}

int TemplateCache::add(int handle, int id, const FeatureSet& features) {
    return index(handle).add(id, features) ? kReplaced : kAdded;
}

int TemplateCache::remove(int handle, int id) {
    return index(handle).remove(id) ? kRemoved : kNotStored;
}

IdentifyResult TemplateCache::identify(int handle, const FeatureSet& probe, int threshold) const {
    const Index& found = index(handle);
    // The caller's threshold goes through Index::threshold first, which gives the score actually
    // required for this buffer.
    return found.identify(probe, found.threshold(static_cast<float>(threshold)));
}

std::size_t TemplateCache::size(int handle) const { return index(handle).size(); }

Index& TemplateCache::index(int handle) const {
    auto it = m_indexes.find(handle);
    if (it == m_indexes.end()) {
        throw EngineError("Unknown cache handle " + std::to_string(handle));
    }
    return *it->second;
}

}  // namespace lumo::engine
