// engine/core/scene.h — a scene: the objects built for one screen flow, owned together.
//
// Scenes are built by code: a builder function (registered with `Runtime::RegisterScene`) creates
// the objects, adds components and sets their values. Objects are found by name or path
// (`Find("gameOver/puntajeJuego")`: each name found anywhere below the previous one). A bare name
// that several objects carry is a mistake in a script or test: `FindUnique` reports it with the
// paths of all of them.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/result.h"

namespace engine {

class GameObject;

class Scene {
public:
    explicit Scene(std::string name);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& Name() const { return name_; }

    // Creates a shown object, as the last child of `parent` or as the last root.
    GameObject& CreateObject(std::string name, GameObject* parent = nullptr);
    const std::vector<GameObject*>& Roots() const { return roots_; }

    // The first object (depth first over the roots, in order) matching `path`, or nullptr.
    GameObject* Find(std::string_view path) const;
    // Every object matching `path`.
    std::vector<GameObject*> FindAll(std::string_view path) const;
    // The one object matching `path`; an error when none or several match (it lists the paths
    // of all matches).
    Result<GameObject*> FindUnique(std::string_view path) const;
    // Number of objects in the scene.
    int ObjectCount() const { return static_cast<int>(objects_.size()); }

private:
    friend class GameObject;
    friend class Runtime;
    std::unique_ptr<GameObject> Take(GameObject& object);
    void Adopt(std::unique_ptr<GameObject> object);
    void Remove(GameObject& object);
    void DestroyAll();

    std::string name_;
    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<GameObject*> roots_;
};

// A template ("prefab"): a function that builds an object tree under `parent` and returns its
// root. Copying a template calls it again.
using Template = std::function<GameObject&(GameObject& parent)>;
inline GameObject& Instantiate(const Template& tmpl, GameObject& parent) {
    return tmpl(parent);
}

}  // namespace engine
