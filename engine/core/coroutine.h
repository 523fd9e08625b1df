// engine/core/coroutine.h — the C++20 coroutine library types, wherever the standard library
// keeps them.
//
// The standard library of the browser build (emscripten's libc++ on clang 14) still ships them
// only as <experimental/coroutine>, in std::experimental; clang accepts C++20 coroutines
// against that header. Include this one instead of <coroutine> so that the same code finds
// coroutine_handle, suspend_always, suspend_never and noop_coroutine in std on both.
#pragma once

#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <experimental/coroutine>
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#endif
