// MemberGuard: what every member of the control object (TLumoMain) runs in, shared by the
// files that implement its members (VIZErevorMainImpl.cpp, LumoFormProperties.cpp).
//
// guarded(body) runs a member body: any error becomes a failing HRESULT with the error's
// message as error info (E_UNEXPECTED when the error carries no COM status). requireOut()
// rejects a null result pointer with E_POINTER. LUMO_GET_FIELD defines a plain property getter
// that cannot fail apart from a null result pointer. Internal to control/core.
#pragma once

#include <utility>

#include "control/resources/Lumo_TLB.h"
#include "platform/com/ComError.h"
#include "platform/com/ErrorGuard.h"

namespace lumo::control::member {

inline constexpr const char* kSource = "Lumo.LumoMain";

inline VARIANT_BOOL toVariantBool(bool b) { return b ? VARIANT_TRUE : VARIANT_FALSE; }

template <class Body>
HRESULT guarded(Body&& body) noexcept {
    return com::guarded(std::forward<Body>(body), kSource, IID_ILumoMain);
}

template <class T>
void requireOut(T* p) {
    if (!p) throw com::ComError(E_POINTER, "A result pointer is null");
}

}  // namespace lumo::control::member

#define LUMO_GET_FIELD(Name, Type, expr)         \
    HRESULT TLumoMain::get_##Name(Type* Value) { \
        if (!Value) return E_POINTER;            \
        *Value = (expr);                         \
        return S_OK;                             \
    }
