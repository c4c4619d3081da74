// Which values may be moved as their bytes: the property the arrays of records rely on.
#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>

// Whether a value may be moved by copying its bytes and forgetting the original, without its
// constructors or its destructor running: the record array grows so (its pages move, or its bytes
// are copied) and its sort places records so (memcpy). True of whatever is trivially copyable;
// a type that owns something, but never points into itself, says so beside it. A type that points
// into itself must never be moved so: std::string keeps a short text in itself, and a copy of its
// bytes would point into the original.
template <typename T>
inline constexpr bool movesasbytes = std::is_trivially_copyable_v<T>;

namespace bytewise {

// Converts to anything: an aggregate takes as many of these as it has members.
struct anyvalue {
    template <typename T>
    operator T() const;
};

template <typename T, typename... Taken>
constexpr std::size_t membercount() {
    if constexpr (requires { T{Taken{}..., anyvalue{}}; }) {
        return membercount<T, Taken..., anyvalue>();
    } else {
        return sizeof...(Taken);
    }
}

template <typename... Member>
constexpr std::bool_constant<(movesasbytes<std::remove_cv_t<Member>> && ...)> each() {
    return {};
}

// Whether every member of T moves as bytes, told by binding them by name: never called, only its
// type is looked at. A type with more members than are written here is not known to: add a line.
template <typename T>
auto membersof(T& t) {
    constexpr std::size_t n = membercount<T>();
    if constexpr (n == 1) {
        auto& [a] = t;
        return each<decltype(a)>();
    } else if constexpr (n == 2) {
        auto& [a, b] = t;
        return each<decltype(a), decltype(b)>();
    } else if constexpr (n == 3) {
        auto& [a, b, c] = t;
        return each<decltype(a), decltype(b), decltype(c)>();
    } else if constexpr (n == 4) {
        auto& [a, b, c, d] = t;
        return each<decltype(a), decltype(b), decltype(c), decltype(d)>();
    } else if constexpr (n == 5) {
        auto& [a, b, c, d, e] = t;
        return each<decltype(a), decltype(b), decltype(c), decltype(d), decltype(e)>();
    } else if constexpr (n == 6) {
        auto& [a, b, c, d, e, f] = t;
        return each<decltype(a), decltype(b), decltype(c), decltype(d), decltype(e), decltype(f)>();
    } else if constexpr (n == 7) {
        auto& [a, b, c, d, e, f, g] = t;
        return each<decltype(a), decltype(b), decltype(c), decltype(d), decltype(e), decltype(f), decltype(g)>();
    } else if constexpr (n == 8) {
        auto& [a, b, c, d, e, f, g, h] = t;
        return each<decltype(a), decltype(b), decltype(c), decltype(d), decltype(e), decltype(f), decltype(g),
                    decltype(h)>();
    } else if constexpr (n == 9) {
        auto& [a, b, c, d, e, f, g, h, i] = t;
        return each<decltype(a), decltype(b), decltype(c), decltype(d), decltype(e), decltype(f), decltype(g),
                    decltype(h), decltype(i)>();
    } else if constexpr (n == 10) {
        auto& [a, b, c, d, e, f, g, h, i, j] = t;
        return each<decltype(a), decltype(b), decltype(c), decltype(d), decltype(e), decltype(f), decltype(g),
                    decltype(h), decltype(i), decltype(j)>();
    } else if constexpr (n == 11) {
        auto& [a, b, c, d, e, f, g, h, i, j, k] = t;
        return each<decltype(a), decltype(b), decltype(c), decltype(d), decltype(e), decltype(f), decltype(g),
                    decltype(h), decltype(i), decltype(j), decltype(k)>();
    } else if constexpr (n == 12) {
        auto& [a, b, c, d, e, f, g, h, i, j, k, l] = t;
        return each<decltype(a), decltype(b), decltype(c), decltype(d), decltype(e), decltype(f), decltype(g),
                    decltype(h), decltype(i), decltype(j), decltype(k), decltype(l)>();
    } else {
        return std::false_type{};
    }
}

template <typename T>
constexpr bool aggregatemovesasbytes() {
    if constexpr (std::is_aggregate_v<T>) {
        return decltype(membersof(std::declval<T&>()))::value;
    } else {
        return false;
    }
}

}  // namespace bytewise

// Whether a plain record (an aggregate: public members, no constructor of its own) moves as
// bytes because each of its members does. A member added that does not (a std::string, a
// std::function) makes it false, and with it the check of the array that holds such records.
template <typename T>
inline constexpr bool membersmoveasbytes = bytewise::aggregatemovesasbytes<T>();
