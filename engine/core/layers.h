// engine/core/layers.h — named layers of scene objects. Layer 0 is "Default" (touchable),
// layer 2 is "Ignore Raycast" (skipped by touches and point queries); a project may name more.
#pragma once

#include <string>
#include <string_view>

namespace engine::Layers {
inline constexpr int DEFAULT = 0;
inline constexpr int IGNORE_RAYCAST = 2;
inline constexpr int COUNT = 32;

// The layer's number, or -1 for a name nobody registered.
int NameToLayer(std::string_view name);
// The layer's name, or empty text for an unnamed layer.
std::string LayerToName(int layer);
// Names a further layer (8 to 31), for scenes that need their own.
void Define(int layer, std::string name);
}  // namespace engine::Layers
