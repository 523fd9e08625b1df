/*
 * Sorts an address by its prefix before SDL sees it; a refused address and a failed SDL call both
 * end in a logged warning and false.
 */
#include "engine/app/sdl/sdl_url_opener.h"

#include <SDL.h>

#include "engine/base/log.h"

namespace engine {

std::string SdlUrlOpener::DesktopAddress(const std::string& url) {
    static const std::string MARKET = "market://details?id=";
    if (url.rfind(MARKET, 0) == 0)
        return "https://play.google.com/store/apps/details?id=" + url.substr(MARKET.size());
    if (url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0) return url;
    return {};
}

bool SdlUrlOpener::Open(const std::string& url) {
    std::string address = DesktopAddress(url);
    if (address.empty()) {
        Log::Warning("not opening an address of an unknown kind: " + url);
        return false;
    }
    if (SDL_OpenURL(address.c_str()) != 0) {
        Log::Warning("cannot open " + address + ": " + SDL_GetError());
        return false;
    }
    return true;
}

}  // namespace engine
