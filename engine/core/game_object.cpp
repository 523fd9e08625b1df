/*
 * Keeps the object tree and the shown state of its objects in step, and turns changes of that
 * state into component callbacks. SetActive and SetParent both end in UpdateHierarchyState, which
 * walks down the tree, calls Awake, OnEnable or OnDisable, and adds components to the runtime's
 * update list or takes them off it. An object without a parent is listed in its scene's roots, so
 * code that deals with siblings first picks one of two lists. Destruction is merely requested
 * here; the runtime carries it out later.
 */
#include "engine/core/game_object.h"

#include <algorithm>

#include "engine/base/assert.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"

namespace engine {
namespace {

// Walks `path` ("a/b/c") below `from`: each name is looked for anywhere below the previous match.
void FindPath(const GameObject& from, std::string_view path, std::vector<GameObject*>& out,
              bool firstOnly) {
    // Without a slash, `slash` is npos and substr takes the whole path as the last name. "a/b/c"
    // gives head "a", and the recursion goes on with "b/c".
    const size_t slash = path.find('/');
    const std::string_view head = path.substr(0, slash);
    std::vector<GameObject*> matches;
    from.FindAllNamed(head, matches);
    for (GameObject* m : matches) {
        if (slash == std::string_view::npos) {
            out.push_back(m);
        } else {
            FindPath(*m, path.substr(slash + 1), out, firstOnly);
        }
        // Checked after each match, so a first "a" with no "b" below it does not end the search:
        // the next "a" is tried.
        if (firstOnly && !out.empty()) return;
    }
}

// The source of ShownSerial: every object coming on screen takes the next number.
std::uint64_t NextShownSerial() {
    static std::uint64_t serial = 0;
    return ++serial;
}

}  // namespace

GameObject::GameObject(Scene& scene, std::string name)
    : scene_(&scene), name_(std::move(name)), shownSerial_(NextShownSerial()), transform_(*this) {}

GameObject::~GameObject() {
    // Components go first, newest last added first, while the object is still whole.
    while (!components_.empty())
        components_.pop_back();
}

// An object missing from its list would get the list's length, not -1.
int GameObject::SiblingIndex() const {
    const auto& list = parent_ ? parent_->children_ : scene_->roots_;
    auto it = std::find(list.begin(), list.end(), this);
    return static_cast<int>(it - list.begin());
}

// Leaves the object in no list at all, so the caller must link it again (SetParent) or free it
// (Runtime::FlushDestroyed).
void GameObject::DetachFromParent() {
    auto& list = parent_ ? parent_->children_ : scene_->roots_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    parent_ = nullptr;
}

void GameObject::SetParent(GameObject* parent, bool worldPositionStays) {
    // IsChildOf counts the object itself, so this also refuses making an object its own parent.
    ENGINE_ASSERT(!parent || !parent->IsChildOf(*this),
                  "SetParent: an object cannot become a child of its own subtree");
    ENGINE_ASSERT(
        !parent || &parent->GetScene() == scene_,
        "SetParent: parent and child must be in the same scene (DontDestroyOnLoad the root)");
    // Read before the links change, as the world values depend on the old parent.
    const Vector3 world = transform_.Position();
    const Vector3 worldEuler = transform_.EulerAngles();
    DetachFromParent();
    parent_ = parent;
    (parent ? parent->children_ : scene_->roots_).push_back(this);
    if (worldPositionStays) {
        transform_.SetPosition(world);
        transform_.SetEulerAngles(worldEuler);
    }
    // Comes last, so callbacks find the new links and position in place. A root counts as having a
    // shown parent.
    UpdateHierarchyState(parent ? parent->activeInHierarchy_ : true);
}

GameObject& GameObject::CreateChild(std::string name) {
    return scene_->CreateObject(std::move(name), this);
}

void GameObject::FindAllNamed(std::string_view name, std::vector<GameObject*>& out) const {
    for (GameObject* child : children_) {
        if (child->name_ == name) out.push_back(child);
        child->FindAllNamed(name, out);
    }
}

GameObject* GameObject::Find(std::string_view path) const {
    std::vector<GameObject*> out;
    FindPath(*this, path, out, true);
    return out.empty() ? nullptr : out.front();
}

std::string GameObject::Path() const {
    return parent_ ? parent_->Path() + "/" + name_ : name_;
}

bool GameObject::IsChildOf(const GameObject& other) const {
    for (const GameObject* o = this; o; o = o->parent_)
        if (o == &other) return true;
    return false;
}

void GameObject::SetActive(bool value) {
    if (destroyed_) return;
    // Under a hidden parent just this flag changes; the callbacks wait until the parent is shown.
    activeSelf_ = value;
    UpdateHierarchyState(parent_ ? parent_->activeInHierarchy_ : true);
}

void GameObject::UpdateHierarchyState(bool parentActive) {
    const bool now = parentActive && activeSelf_;
    if (now == activeInHierarchy_) return;
    // Set before the callbacks run: one that calls SetActive again changes this field, and the
    // checks in the loop then end the outdated walk.
    activeInHierarchy_ = now;
    if (now) shownSerial_ = NextShownSerial();
    Runtime* rt = Runtime::Exists() ? &Runtime::Current() : nullptr;
    // A callback may add components or children: walk copies (by index for components, which
    // only grow during the walk).
    for (size_t i = 0; i < components_.size(); ++i) {
        Component& c = *components_[i];
        if (now) {
            if (!c.awoken_) {
                c.awoken_ = true;
                c.Awake();
                if (!activeInHierarchy_) return;  // Awake hid the object again
            }
            if (c.enabled_ && rt) {
                rt->ComponentBecameLive(c);
                c.OnEnable();
                if (!activeInHierarchy_) return;
            }
        } else {
            if (c.live_ && rt) {
                rt->ComponentStoppedLive(c);
                c.OnDisable();
            }
            // Outside the live check, so tasks and scheduled calls of a disabled component end
            // too.
            c.StopAllTasks();
            c.CancelInvoke();
            if (activeInHierarchy_) return;  // OnDisable showed the object again
        }
    }
    const std::vector<GameObject*> children = children_;
    for (GameObject* child : children) {
        // A callback may have moved the child elsewhere; its state then follows its new parent.
        if (child->parent_ == this) child->UpdateHierarchyState(activeInHierarchy_);
    }
}

void GameObject::Attach(std::unique_ptr<Component> component) {
    Component& c = *component;
    c.gameObject_ = this;
    components_.push_back(std::move(component));
    // On a hidden object Awake is put off until UpdateHierarchyState first shows it.
    if (!activeInHierarchy_) return;
    c.awoken_ = true;
    c.Awake();
    // Awake may have hidden the object or disabled the component, so both are checked again.
    if (activeInHierarchy_ && c.enabled_ && Runtime::Exists()) {
        Runtime::Current().ComponentBecameLive(c);
        c.OnEnable();
    }
}

int GameObject::SendMessage(std::string_view name) {
    if (!activeInHierarchy_) return 0;
    int answered = 0;
    for (size_t i = 0; i < components_.size(); ++i) {
        if (components_[i]->Call(name)) ++answered;
    }
    return answered;
}

// A hidden object adds 0, but the climb goes on to ancestors that may be shown.
int GameObject::SendMessageUpwards(std::string_view name) {
    int answered = 0;
    for (GameObject* o = this; o; o = o->parent_)
        answered += o->SendMessage(name);
    return answered;
}

void GameObject::Destroy(GameObject* object) {
    if (!object || object->destroyed_) return;
    Runtime::Current().RequestDestroy(*object);
}

void SetActiveSafe(GameObject* object, bool value) {
    if (object && object->ActiveSelf() != value) object->SetActive(value);
}

}  // namespace engine
