// engine/platform/url_opener.h — opens an address outside the game: a web page in the system
// browser, a store page ("market://details?id=…"), a tweet page.
//
// The game calls `UrlOpener::Current().Open(url)`; which opener answers is chosen once at start:
// the window installs one that hands the address to the system, headless runs keep the default
// `HeadlessUrlOpener`, which only records the addresses for tests and the script driver.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace engine {

class UrlOpener {
public:
    virtual ~UrlOpener() = default;

    // Asks the platform to open `url`. Returns false when the platform refused it; callers that
    // must go on anyway (the rate prompt) ignore the result.
    virtual bool Open(const std::string& url) = 0;

    // The opener the game uses; a `HeadlessUrlOpener` until another is installed.
    static UrlOpener& Current();
    // Replaces the current opener (at start-up, or in a test); the previous one is destroyed.
    static void Install(std::unique_ptr<UrlOpener> opener);
};

// Records every address instead of opening it; main thread only.
class HeadlessUrlOpener : public UrlOpener {
public:
    bool Open(const std::string& url) override;

    // Every address opened so far, oldest first.
    const std::vector<std::string>& Opened() const { return opened_; }
    // The last address opened, or empty text when none was.
    std::string LastOpened() const { return opened_.empty() ? std::string() : opened_.back(); }
    // True when some opened address starts with `prefix` (the script's `expect-opened-url`).
    bool WasOpened(const std::string& prefix) const;
    void Clear() { opened_.clear(); }

private:
    std::vector<std::string> opened_;
};

}  // namespace engine
