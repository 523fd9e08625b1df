/*
 * Owns a scene's objects and looks them up by name or path. objects_ holds the ownership, while
 * roots_ and each parent's children_ are plain pointers into it that give the tree its shape and
 * the lookups their starting points. Take and Adopt move ownership by editing objects_ alone, so
 * the links in roots_ and children_ stay as they were.
 */
#include "engine/core/scene.h"

#include <algorithm>

#include "engine/core/game_object.h"

namespace engine {

Scene::Scene(std::string name) : name_(std::move(name)) {}

Scene::~Scene() {
    DestroyAll();
}

GameObject& Scene::CreateObject(std::string name, GameObject* parent) {
    auto owned = std::make_unique<GameObject>(*this, std::move(name));
    // The reference is taken before the pointer is moved; it stays good because the object itself
    // stays put on the heap, even when objects_ grows.
    GameObject& obj = *owned;
    objects_.push_back(std::move(owned));
    obj.parent_ = parent;
    (parent ? parent->children_ : roots_).push_back(&obj);
    obj.activeInHierarchy_ = parent ? parent->ActiveInHierarchy() : true;
    return obj;
}

GameObject* Scene::Find(std::string_view path) const {
    for (GameObject* root : roots_) {
        const size_t slash = path.find('/');
        if (root->Name() == path.substr(0, slash)) {
            if (slash == std::string_view::npos) return root;
            if (GameObject* found = root->Find(path.substr(slash + 1))) return found;
        }
        // Reached also when the root's name matched but the rest was not found below it, so the
        // whole path is tried again deeper in this root before the next root gets its turn.
        if (GameObject* found = root->Find(path)) return found;
    }
    return nullptr;
}

std::vector<GameObject*> Scene::FindAll(std::string_view path) const {
    std::vector<GameObject*> out;
    const size_t slash = path.find('/');
    const std::string_view head = path.substr(0, slash);
    std::vector<GameObject*> heads;
    for (GameObject* root : roots_) {
        if (root->Name() == head) heads.push_back(root);
        root->FindAllNamed(head, heads);
    }
    for (GameObject* h : heads) {
        if (slash == std::string_view::npos) {
            out.push_back(h);
            continue;
        }
        std::string_view rest = path.substr(slash + 1);
        // Match the rest below h, collecting every match.
        std::vector<GameObject*> frontier{h};
        while (!rest.empty()) {
            const size_t s = rest.find('/');
            const std::string_view name = rest.substr(0, s);
            std::vector<GameObject*> next;
            for (GameObject* f : frontier)
                f->FindAllNamed(name, next);
            // Each pass replaces the frontier by the matches one name further down; an empty
            // frontier stays empty, so a path that breaks off adds nothing.
            frontier.swap(next);
            rest = s == std::string_view::npos ? std::string_view() : rest.substr(s + 1);
        }
        out.insert(out.end(), frontier.begin(), frontier.end());
    }
    // Nested heads can reach the same object: with a/a/b, the path "a/b" finds b from both a's.
    // Sorting by address brings the duplicates together for unique, so the result is not in
    // hierarchy order.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

Result<GameObject*> Scene::FindUnique(std::string_view path) const {
    std::vector<GameObject*> all = FindAll(path);
    if (all.size() == 1) return all.front();
    if (all.empty()) return Failure("no object named '" + std::string(path) + "'");
    std::string error =
        "'" + std::string(path) + "' names " + std::to_string(all.size()) + " objects:";
    for (GameObject* o : all)
        error += " " + o->Path();
    return Failure(std::move(error));
}

std::unique_ptr<GameObject> Scene::Take(GameObject& object) {
    auto it = std::find_if(objects_.begin(), objects_.end(),
                           [&](const auto& p) { return p.get() == &object; });
    if (it == objects_.end()) return nullptr;
    std::unique_ptr<GameObject> owned = std::move(*it);
    // The moved-from slot is null by now; erasing it keeps ObjectCount right and null entries out
    // of objects_.
    objects_.erase(it);
    return owned;
}

void Scene::Adopt(std::unique_ptr<GameObject> object) {
    object->scene_ = this;
    objects_.push_back(std::move(object));
}

void Scene::Remove(GameObject& object) {
    std::unique_ptr<GameObject> owned = Take(object);
    // `owned` dies here: its components are destroyed with it.
}

void Scene::DestroyAll() {
    // Children before parents, newest first, so no object outlives what it points at.
    while (!objects_.empty())
        objects_.pop_back();
    roots_.clear();
}

}  // namespace engine
