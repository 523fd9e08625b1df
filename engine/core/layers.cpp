/*
 * Holds one table of layer names, filled with the built-in ones on first use, which Define extends
 * and the two lookups read.
 */
#include "engine/core/layers.h"

#include <array>

#include "engine/base/assert.h"

namespace engine {
namespace {
std::array<std::string, Layers::COUNT>& Names() {
    static std::array<std::string, Layers::COUNT> names = [] {
        std::array<std::string, Layers::COUNT> n;
        n[0] = "Default";
        n[1] = "TransparentFX";
        n[2] = "Ignore Raycast";
        n[4] = "Water";
        n[5] = "UI";
        return n;
    }();
    return names;
}
}  // namespace

int Layers::NameToLayer(std::string_view name) {
    const auto& names = Names();
    // Unnamed slots are skipped, so an empty name gives -1 rather than the first free slot.
    for (int i = 0; i < COUNT; ++i)
        if (!names[static_cast<size_t>(i)].empty() && names[static_cast<size_t>(i)] == name)
            return i;
    return -1;
}

std::string Layers::LayerToName(int layer) {
    if (layer < 0 || layer >= COUNT) return {};
    return Names()[static_cast<size_t>(layer)];
}

void Layers::Define(int layer, std::string name) {
    ENGINE_ASSERT(layer >= 8 && layer < COUNT, "Layers::Define: user layers are 8 to 31");
    // Replaces an earlier name. If two layers share a name, NameToLayer returns the lower number.
    Names()[static_cast<size_t>(layer)] = std::move(name);
}

}  // namespace engine
