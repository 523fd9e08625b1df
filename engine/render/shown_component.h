// engine/render/shown_component.h — components that keep a list of those of their kind that are
// shown right now: what the renderer walks each frame (cameras, sprite renderers, canvases).
//
// Derive as `class Camera : public ShownComponent<Camera>`: the component joins the list when it
// is shown (and enabled) and leaves it when hidden, disabled or destroyed. AllShown() lists them
// in the order they were shown; Sorted() gives a stable copy in another order.
#pragma once

#include <algorithm>
#include <vector>

#include "engine/core/component.h"

namespace engine {

template <typename T>
class ShownComponent : public Component {
public:
    /// Every shown component of kind T, in the order they were shown.
    static std::vector<T*> AllShown() {
        return Sorted([](const T*, const T*) { return false; });
    }

    /// A copy of AllShown() sorted by `less`; equal ones keep the order they were shown in.
    template <typename Less>
    static std::vector<T*> Sorted(Less less) {
        std::vector<T*> out;
        out.reserve(List().size());
        for (ShownComponent* c : List())
            out.push_back(static_cast<T*>(c));
        std::stable_sort(out.begin(), out.end(), less);
        return out;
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
