/*
 * Keeps the process-wide opener in one function-local slot, which Install swaps and Current
 * dereferences, and implements the recording default.
 */
#include "engine/platform/url_opener.h"

#include "engine/base/assert.h"

namespace engine {
namespace {

std::unique_ptr<UrlOpener>& Slot() {
    // Built on first use, so a call from another file's static initialiser also finds an opener.
    static std::unique_ptr<UrlOpener> opener = std::make_unique<HeadlessUrlOpener>();
    return opener;
}

}  // namespace

UrlOpener& UrlOpener::Current() {
    return *Slot();
}

void UrlOpener::Install(std::unique_ptr<UrlOpener> opener) {
    ENGINE_ASSERT(opener,
                  "UrlOpener::Install needs an opener; install a HeadlessUrlOpener to reset");
    Slot() = std::move(opener);
}

bool HeadlessUrlOpener::Open(const std::string& url) {
    opened_.push_back(url);
    return true;
}

bool HeadlessUrlOpener::WasOpened(const std::string& prefix) const {
    for (const std::string& url : opened_) {
        // compare shortens the count to the url's length, so a url shorter than the prefix just
        // differs.
        if (url.compare(0, prefix.size(), prefix) == 0) return true;
    }
    return false;
}

}  // namespace engine
