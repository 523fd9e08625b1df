// game/shell/base/rate_us.h — the rate prompt shown at game over until the player rates the game
// or declines for good.
//
// A plain class; `Games` owns the one instance. `ShowRatePopup` asks the platform for its native
// alert dialog ("Califícanos", three buttons) and returns at once. The answer reaches the main
// thread through the runtime's queue: "Calificar" opens the store page and records that the
// player rated; "No, gracias" records that the player declined; "Recordarme después", the back
// key or a touch outside store nothing, so the prompt comes again after the next game.
#pragma once

#include <string>

namespace game {

class RateUs {
public:
    RateUs() = default;

    // Shows the dialog (asynchronously); the player's answer is handled later.
    void ShowRatePopup();

    // The answers, run on the main thread.
    static void Acepta();
    static void Despues();
    static void NoAcepta();

    // The store package id the store link points at ("market://details?id=" + id); the app sets
    // it from the "store.package_id" setting at start.
    static void SetStorePackageId(std::string packageId);
    static const std::string& StorePackageId();

    // The dialog's texts, exactly as the player reads them.
    static constexpr const char* titulo = "Califícanos";
    static constexpr const char* mensaje =
        "Si te ha gustado nuestra app, por favor tómate un momento para calificarla";
    static constexpr const char* si = "Calificar";
    static constexpr const char* despues = "Recordarme después";
    static constexpr const char* no = "No, gracias";

private:
    void showDialog();
};

}  // namespace game
