// PackageLoader: our stand-in for a loader of content packages in variants.
//
// The game's scenes are built by code, so a "package" is a named group of scenes listed in a
// manifest that the game registers at start-up, and a "variant" ("hd", "md", "sd") is the
// texture resolution the scenes are built with. The four operations the start-up screens use
// are those of a real package loader: set the base location, initialise (read the manifest),
// set the active variants, and load a scene of a package. Initialise and load are asynchronous:
// they return a PackageOperation that a timed task waits for, or null when the request cannot
// be made (no manifest yet, unknown package or scene, no active variant the package offers).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// An asynchronous request; done once the work has happened.
class PackageOperation {
public:
    bool IsDone() const { return done_; }
    // Marks the request finished (called by the loader, or by the scene loader once the scene
    // is in place).
    void Finish() { done_ = true; }

private:
    bool done_ = false;
};

// One package of the manifest: its name, its scenes and the variants it comes in.
struct PackageEntry {
    std::string name;
    std::vector<std::string> scenes;
    std::vector<std::string> variants;
};

class PackageLoader {
public:
    // Loads `scene` built in `variant`, replacing the current scene (additive false) or adding
    // to it; calls `operation->Finish()` once the new scene is in place.
    using SceneLoader = std::function<void(const std::string& scene, const std::string& variant,
                                           bool additive, std::shared_ptr<PackageOperation>)>;

    // Registers the manifest the next Initialize reads, and how scenes are put in place.
    static void SetManifest(std::vector<PackageEntry> manifest, SceneLoader loader);

    // 1. The folder the packages are read from (a setting; logged by the start-up screen).
    static void SetBaseLocation(const std::string& location);
    static const std::string& BaseLocation();
    // 2. Reads the manifest; the operation finishes at once (our manifest is in memory).
    static std::shared_ptr<PackageOperation> Initialize();
    // 3. The variants to read packages in, best first.
    static void SetActiveVariants(std::vector<std::string> variants);
    static const std::vector<std::string>& ActiveVariants();
    // 4. Asks for `scene` of `package`; null when the request cannot be made.
    static std::shared_ptr<PackageOperation> LoadScene(const std::string& package,
                                                       const std::string& scene, bool additive);

    // Forgets everything (tests, and a fresh start of the program).
    static void Reset();
};

}  // namespace engine
