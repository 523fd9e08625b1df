/*
 * Shows the native alert and turns each of its three buttons into an action. The button callbacks
 * capture nothing and call static handlers, so an answer does not need the RateUs object that
 * asked. Accepting opens the store page, and both accepting and refusing then go through
 * RecordRated, which sets a flag in the player record and saves it; the "later" answer only logs.
 * The store link uses one string shared by the setter and the getter.
 */
#include "game/shell/base/rate_us.h"

#include "engine/base/log.h"
#include "engine/platform/native_dialog.h"
#include "engine/platform/url_opener.h"
#include "engine/settings/settings.h"
#include "game/shell/base/data_manager.h"

namespace game {
namespace {

// The setting is read once, on the first call. SetStorePackageId then replaces the string in
// place, so references handed out earlier see the new id.
std::string& PackageId() {
    static std::string id = engine::Settings().Get("store.package_id");
    return id;
}

// Both "Calificar" and "No, gracias" end the prompt for good.
void RecordRated() {
    DataManager* record = DataManager::dataControl;
    if (record == nullptr) {
        engine::Log::Warning("RateUs: no player record to store the answer in");
        return;
    }
    record->seemsToHaveRated = true;
    record->Save();
}

}  // namespace

void RateUs::SetStorePackageId(std::string packageId) {
    PackageId() = std::move(packageId);
}

const std::string& RateUs::StorePackageId() {
    return PackageId();
}

void RateUs::ShowRatePopup() {
    showDialog();
}

void RateUs::showDialog() {
    engine::Log::Detail("showDialog");
    engine::AlertDialog dialog;
    dialog.title = titulo;
    dialog.message = mensaje;
    dialog.cancelable = true;
    dialog.positive = {si, [] {
                           engine::Log::Detail("value");
                           Acepta();
                       }};
    dialog.neutral = {despues, [] { Despues(); }};
    dialog.negative = {no, [] { NoAcepta(); }};
    engine::NativeDialog::Current().ShowAlert(std::move(dialog));
}

void RateUs::Acepta() {
    engine::Log::Info("Accept was pressed");
    // The answer is recorded even when the store cannot be opened, so the player is not asked
    // again.
    engine::UrlOpener::Current().Open("market://details?id=" + StorePackageId());
    RecordRated();
}

void RateUs::Despues() {
    engine::Log::Info("Later was pressed");
}

void RateUs::NoAcepta() {
    engine::Log::Info("No was pressed");
    RecordRated();
}

}  // namespace game
