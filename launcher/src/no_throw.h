// The completion token of every awaited Asio operation in the launcher: the
// operation's error comes back as a value beside its result instead of as an
// exception, so a failed read or write is an ordinary branch.
#pragma once

#include <asio/experimental/as_tuple.hpp>
#include <asio/use_awaitable.hpp>

namespace zelvo {

inline constexpr auto no_throw = asio::experimental::as_tuple(asio::use_awaitable);

}  // namespace zelvo
