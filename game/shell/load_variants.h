// game/shell/load_variants.h — the first scene's component: sizes the device up, picks the
// content variant ("hd", "md" or "sd") and the rendering quality to match, and loads the
// loading scene in that variant.
//
// It runs by itself from creation: before its first frame it logs the device's facts, then a
// timed task initialises the package loader, chooses the variant by system memory and screen
// width (both limits strictly exceeded) and loads "loading" from "variants/loadingscene". Its
// object survives the scene loads.
#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/task.h"

namespace game {

// The variant for a device and the rendering quality level that goes with it.
struct VariantChoice {
    const char* variant;
    int qualityLevel;
};

class LoadVariants : public engine::Component {
public:
    static constexpr const char* LOADING_SCENE_PACKAGE = "variants/loadingscene";
    static constexpr const char* variantSceneName = "loading";
    static constexpr int minMemForHD = 1800;
    static constexpr int minWidthForHD = 1900;
    static constexpr int minMemForMD = 900;
    static constexpr int minWidthForMD = 1000;

    // The rule of the choice: hd above 1800 MB and 1900 pixels, md above 900 MB and 1000
    // pixels, sd otherwise; quality 3 for hd, 2 for the others.
    static VariantChoice ChooseVariant(int systemMemoryMb, int screenWidth);

    // Scene setting: the folder of the content packages (from the installation settings).
    std::string packagesLocation;
    // The chosen variant, handed to the package loader.
    std::vector<std::string> activeVariants;

    void Awake() override;
    void Start() override;

private:
    engine::Task BeginExample();
    engine::Task Initialize();
    engine::Task InitializeLevelAsync(std::string levelName, bool isAdditive);
    void InitializeSourceURL();
};

}  // namespace game
