// engine/render/shown_component.h — components that keep a list of those of their kind that are
// shown right now: what the renderer walks each frame (cameras, sprite renderers, canvases).
//
// Derive as `class Camera : public ShownComponent<Camera>`: the component joins the list when it
// is shown (and enabled) and leaves it when hidden, disabled or destroyed. ForEachShown() walks
// them in the order they were shown; CollectShown() gives a stable copy in another order.
#pragma once

#include <algorithm>
#include <vector>

#include "engine/core/component.h"

namespace engine {

template <typename T>
class ShownComponent : public Component {
public:
    /// Calls `fn(T&)` for every shown component of kind T, in the order they were shown; `fn`
    /// must not show or hide components of that kind.
    template <typename Fn>
    static void ForEachShown(Fn fn) {
        for (ShownComponent* c : List())
            fn(*static_cast<T*>(c));
    }

    /// Fills `out` (cleared first) with every shown component of kind T sorted by `less`; equal
    /// ones keep the order they were shown in. Reusing `out` each frame allocates nothing.
    template <typename Less>
    static void CollectShown(std::vector<T*>& out, Less less) {
        out.clear();
        for (ShownComponent* c : List())
            out.push_back(static_cast<T*>(c));
        std::stable_sort(out.begin(), out.end(), less);
    }

    ~ShownComponent() override { std::erase(List(), this); }

protected:
    void OnEnable() override { List().push_back(this); }
    void OnDisable() override { std::erase(List(), this); }

private:
    static std::vector<ShownComponent*>& List() {
        static std::vector<ShownComponent*> list;
        return list;
    }
};

}  // namespace engine
