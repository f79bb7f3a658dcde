#pragma once

#include <string>
#include <utility>
#include <variant>

namespace brelk {

// A value, or the reason why there is none.
template <class T> class Result {
public:
    static Result success(T value) { return Result(std::in_place_index<0>, std::move(value)); }
    static Result failure(std::string reason) {
        return Result(std::in_place_index<1>, std::move(reason));
    }

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }
    const T& value() const { return std::get<0>(state_); }
    T& value() { return std::get<0>(state_); }
    const std::string& reason() const { return std::get<1>(state_); }

private:
    template <std::size_t I, class V>
    Result(std::in_place_index_t<I> index, V&& v) : state_(index, std::forward<V>(v)) {}

    std::variant<T, std::string> state_;
};

// Success without a value, or the reason of a failure.
using Status = Result<std::monostate>;
inline Status succeeded() {
    return Status::success(std::monostate{});
}

} // namespace brelk
