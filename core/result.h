// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/failure.h"

#include <string>
#include <utility>
#include <variant>

namespace brelk {

// A value, or the failure that left none.
template <class T> class [[nodiscard]] Result {
public:
    // Alternatives are chosen by position, not by type, so success and failure stay distinct even
    // where T is itself Failure.
    static Result success(T value) { return Result(std::in_place_index<0>, std::move(value)); }
    static Result failure(Failure reason) {
        return Result(std::in_place_index<1>, std::move(reason));
    }

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }
    // Needs ok() to be true first: on a failure std::get throws std::bad_variant_access. reason()
    // is the mirror case and throws on a success.
    const T& value() const { return std::get<0>(state_); }
    T& value() { return std::get<0>(state_); }
    const Failure& reason() const { return std::get<1>(state_); }

private:
    // Private, so success() and failure() alone decide which alternative is built.
    template <std::size_t I, class V>
    Result(std::in_place_index_t<I> index, V&& v) : state_(index, std::forward<V>(v)) {}

    std::variant<T, Failure> state_;
};

// Success without a value, or its failure.
using Status = Result<std::monostate>;
inline Status succeeded() {
    return Status::success(std::monostate{});
}

} // namespace brelk
