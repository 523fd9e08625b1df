/*
 * Starts scene loads for named packages by checking a request against a registered manifest and
 * handing it to the game's scene loader. One process-wide state holds the settings, and LoadScene
 * works only after SetManifest has given a loader and Initialize has run. The operation LoadScene
 * returns is shared with the scene loader, which marks it finished.
 */
#include "engine/platform/package_loader.h"

#include <algorithm>

namespace engine {

namespace {

struct LoaderState {
    std::vector<PackageEntry> pending;  // registered, read by Initialize
    std::vector<PackageEntry> manifest;
    PackageLoader::SceneLoader sceneLoader;
    std::string baseLocation;
    std::vector<std::string> variants;
    bool initialised = false;
};

LoaderState& State() {
    static LoaderState state;
    return state;
}

bool Contains(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

}  // namespace

void PackageLoader::SetManifest(std::vector<PackageEntry> manifest, SceneLoader loader) {
    // New entries wait here until Initialize, while the scene loader on the next line takes effect
    // at once.
    State().pending = std::move(manifest);
    State().sceneLoader = std::move(loader);
}

void PackageLoader::SetBaseLocation(const std::string& location) {
    State().baseLocation = location;
}

const std::string& PackageLoader::BaseLocation() {
    return State().baseLocation;
}

std::shared_ptr<PackageOperation> PackageLoader::Initialize() {
    // Copied rather than moved, so a second Initialize without a new SetManifest reads the same
    // entries again.
    State().manifest = State().pending;
    State().initialised = true;
    auto op = std::make_shared<PackageOperation>();
    op->Finish();
    return op;
}

void PackageLoader::SetActiveVariants(std::vector<std::string> variants) {
    State().variants = std::move(variants);
}

const std::vector<std::string>& PackageLoader::ActiveVariants() {
    return State().variants;
}

std::shared_ptr<PackageOperation> PackageLoader::LoadScene(const std::string& package,
                                                           const std::string& scene,
                                                           bool additive) {
    LoaderState& s = State();
    if (!s.initialised || !s.sceneLoader) return nullptr;
    auto entry = std::find_if(s.manifest.begin(), s.manifest.end(),
                              [&](const PackageEntry& e) { return e.name == package; });
    if (entry == s.manifest.end() || !Contains(entry->scenes, scene)) return nullptr;
    // the first active variant the package comes in; a package without variants takes any
    std::string variant;
    // The order of the active variants decides, not the package's own: with hd, sd active and a
    // package in sd, md, hd is passed over and sd is chosen.
    for (const std::string& v : s.variants)
        if (entry->variants.empty() || Contains(entry->variants, v)) {
            variant = v;
            break;
        }
    // An empty variant is refused only when the package lists variants; a package without any
    // still loads when no variant is active.
    if (variant.empty() && !entry->variants.empty()) return nullptr;
    auto op = std::make_shared<PackageOperation>();
    s.sceneLoader(scene, variant, additive, op);
    return op;
}

void PackageLoader::Reset() {
    State() = LoaderState{};
}

}  // namespace engine
