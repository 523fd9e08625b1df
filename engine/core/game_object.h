// engine/core/game_object.h — scene objects: a name, a tag, a layer, a place in the hierarchy,
// a transform, a shown flag and the components that give it behaviour.
//
// Shown and hidden: `ActiveSelf()` is the object's own flag; `ActiveInHierarchy()` is true when
// the object and all its parents are shown. `SetActive` changes the own flag at once and
// notifies the components of every object whose shown-in-hierarchy state changes (see
// component.h for the order). Hiding stops every timed task and cancels every scheduled call of
// the components on the object and below it. `SetActiveSafe` is the game's usual way: it only
// acts when the own flag differs.
//
// Objects are created by a scene (`Scene::CreateObject`) or as a child (`CreateChild`) and owned
// by the scene; `Destroy` removes one (and its subtree) at the end of the frame (when called
// between frames, at the start of the next one), never while its own callbacks may still run.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/transform.h"

namespace engine {

class Scene;

enum class IncludeHidden { No, Yes };

class GameObject {
public:
    GameObject(Scene& scene, std::string name);
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    // ---- identity
    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const std::string& Tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }
    int Layer() const { return layer_; }
    void SetLayer(int layer) { layer_ = layer; }
    Scene& GetScene() const { return *scene_; }

    // ---- hierarchy
    GameObject* Parent() const { return parent_; }
    const std::vector<GameObject*>& Children() const { return children_; }
    int ChildCount() const { return static_cast<int>(children_.size()); }
    GameObject* Child(int index) const { return children_.at(static_cast<size_t>(index)); }
    // Position among the parent's children (or the scene's roots).
    int SiblingIndex() const;
    // Moves under `parent` (nullptr: a root of its scene) as the last child. With
    // `worldPositionStays`, the world position is kept; else the local values are.
    void SetParent(GameObject* parent, bool worldPositionStays = true);
    // Creates a shown child named `name` as the last child.
    GameObject& CreateChild(std::string name);
    // The first object below this one (depth first, in child order) matching `path`: a name, or
    // names joined by '/' where each is found anywhere below the previous one.
    GameObject* Find(std::string_view path) const;
    // Every descendant named `name`, depth first.
    void FindAllNamed(std::string_view name, std::vector<GameObject*>& out) const;
    // "root/child/grandchild": the names from the scene root down to this object.
    std::string Path() const;
    // True when `other` is this object or one of its ancestors.
    bool IsChildOf(const GameObject& other) const;

    // ---- shown flag
    bool ActiveSelf() const { return activeSelf_; }
    bool ActiveInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool value);
    // When the object last became shown in the hierarchy (or was created shown), as a number
    // that grows with every such change in the process: of two objects, the one with the larger
    // number came on screen later. The layout check uses it to tell a panel opened over another
    // from one left under it.
    std::uint64_t ShownSerial() const { return shownSerial_; }

    // ---- transform
    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    // ---- components
    // Adds a component; if the object is shown in the hierarchy, it is created and shown at once.
    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>,
                      "AddComponent<T>: T must derive from Component");
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *owned;
        Attach(std::move(owned));
        return ref;
    }
    template <class T>
    T* GetComponent() const {
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    // This object first, then its descendants depth first; hidden ones only with IncludeHidden.
    template <class T>
    T* GetComponentInChildren(IncludeHidden hidden = IncludeHidden::No) const {
        if (hidden == IncludeHidden::No && !activeInHierarchy_) return nullptr;
        if (T* t = GetComponent<T>()) return t;
        for (GameObject* child : children_)
            if (T* t = child->GetComponentInChildren<T>(hidden)) return t;
        return nullptr;
    }
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out,
                                 IncludeHidden hidden = IncludeHidden::No) const {
        if (hidden == IncludeHidden::No && !activeInHierarchy_) return;
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        for (GameObject* child : children_)
            child->GetComponentsInChildren<T>(out, hidden);
    }
    // This object first, then its ancestors.
    template <class T>
    T* GetComponentInParent() const {
        for (const GameObject* o = this; o; o = o->parent_)
            if (T* t = o->GetComponent<T>()) return t;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

    // Calls the call registered as `name` (Component::RegisterCall) on every component of this
    // object and of each ancestor, nearest first, on objects shown in the hierarchy. Returns how
    // many components answered.
    int SendMessageUpwards(std::string_view name);
    // The same on this object only.
    int SendMessage(std::string_view name);

    // Removes the object and its subtree at the end of the frame, or at the start of the next
    // one between frames (hidden first, then OnDestroy). `IsDestroyed` is true from this call.
    static void Destroy(GameObject* object);
    bool IsDestroyed() const { return destroyed_; }

private:
    friend class Scene;
    friend class Runtime;
    void Attach(std::unique_ptr<Component> component);
    void UpdateHierarchyState(bool parentActive);
    void DetachFromParent();

    Scene* scene_;
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    GameObject* parent_ = nullptr;
    std::vector<GameObject*> children_;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool destroyed_ = false;
    std::uint64_t shownSerial_ = 0;
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
};

// Shows (`value` true) or hides `object`, only when its own flag differs. Null is ignored.
void SetActiveSafe(GameObject* object, bool value);

template <class T>
T* Component::GetComponent() const {
    return gameObject_->GetComponent<T>();
}

}  // namespace engine
