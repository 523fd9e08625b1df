// SdlUrlOpener: opens addresses with the desktop's own handler (SDL_OpenURL, which runs
// xdg-open without a shell). Only web addresses and store links are opened; a store link
// ("market://details?id=…") has no handler on a desktop and is shown as the store's web page.
#pragma once

#include <string>

#include "engine/platform/url_opener.h"

namespace engine {

class SdlUrlOpener : public UrlOpener {
public:
    bool Open(const std::string& url) override;
    // The address actually handed to the desktop, or empty text when it is refused.
    static std::string DesktopAddress(const std::string& url);
};

}  // namespace engine
