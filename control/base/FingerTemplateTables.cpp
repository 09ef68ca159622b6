/*
 * Bounds-checked reads of the two ten-entry template tables, their reset, and the one process-wide
 * instance every caller shares.
 */
#include "control/base/FingerTemplateTables.h"

namespace lumo::control {

std::optional<std::string> FingerTemplateTables::entry(const std::array<std::string, 10>& table,
                                                       int finger) {
    if (finger < 1 || finger > 10) return std::nullopt;
    // Finger 1 reads index 0 and finger 10 reads index 9.
    return table[std::size_t(finger - 1)];
}

void FingerTemplateTables::clear() {
    registration.fill({});
    verification.fill({});
}

FingerTemplateTables& fingerTemplateTables() {
    static FingerTemplateTables tables;
    return tables;
}

}  // namespace lumo::control
