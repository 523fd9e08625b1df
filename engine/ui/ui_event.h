// engine/ui/ui_event.h — the listener lists of widgets (a button's click, a toggle's change).
//
// Listeners come in two kinds: those the scene binds when it is built (ListenerKind::Scene) and
// those code adds at run time (ListenerKind::Runtime, the default). RemoveAllListeners removes
// only the run-time ones, so a screen that re-binds its buttons never loses the scene's own
// bindings. AddListener returns a handle; RemoveListener(handle) removes exactly that listener.
// Invoke calls the listeners in the order they were added; listeners added or removed during an
// Invoke take effect from the next one.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace engine {

enum class ListenerKind { Runtime, Scene };

/// Names one added listener, for RemoveListener. 0 names none.
using ListenerHandle = std::uint64_t;

template <typename... Args>
class UiEvent {
public:
    using Listener = std::function<void(Args...)>;

    /// Adds a listener and returns its handle.
    ListenerHandle AddListener(Listener listener, ListenerKind kind = ListenerKind::Runtime) {
        entries_.push_back({++lastHandle_, kind, std::move(listener)});
        return lastHandle_;
    }
    /// Removes the listener with `handle`; an unknown or 0 handle changes nothing.
    void RemoveListener(ListenerHandle handle) {
        std::erase_if(entries_, [&](const Entry& e) { return e.handle == handle; });
    }
    /// Removes every listener code added at run time; scene bindings stay.
    void RemoveAllListeners() {
        std::erase_if(entries_, [](const Entry& e) { return e.kind == ListenerKind::Runtime; });
    }
    /// How many listeners of either kind are attached.
    int ListenerCount() const { return static_cast<int>(entries_.size()); }
    /// Calls every listener with `args`.
    void Invoke(Args... args) const {
        // A copy, so that listeners may add or remove listeners (or destroy nothing else) safely.
        std::vector<Entry> snapshot = entries_;
        for (const Entry& e : snapshot)
            e.listener(args...);
    }

private:
    struct Entry {
        ListenerHandle handle;
        ListenerKind kind;
        Listener listener;
    };
    std::vector<Entry> entries_;
    ListenerHandle lastHandle_ = 0;
};

}  // namespace engine
