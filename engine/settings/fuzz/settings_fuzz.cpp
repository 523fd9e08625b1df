// libFuzzer target over --set KEY=VALUE: each line of the input is one assignment. Besides
// crashes it stops on a broken promise of the settings: a refusal is one line and changes
// nothing, and every number held is finite and inside its documented range.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/settings/settings.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

void CheckNumbers(const engine::Settings& settings) {
    for (const engine::SettingInfo& info : engine::KnownSettings()) {
        if (info.kind == engine::SettingKind::Text) continue;
        const double value = info.kind == engine::SettingKind::Seconds
                                 ? settings.GetSeconds(info.key)
                                 : static_cast<double>(settings.GetCount(info.key));
        Check(std::isfinite(value) && value >= info.minimum && value <= info.maximum);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    engine::Settings settings;
    while (!input.empty()) {
        const std::size_t end = input.find('\n');
        const std::string_view line = input.substr(0, end);
        input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
        const engine::Settings before = settings;
        if (auto set = settings.Set(line); !set) {
            Check(set.error.find('\n') == std::string::npos);
            for (const engine::SettingInfo& info : engine::KnownSettings())
                Check(settings.Get(info.key) == before.Get(info.key));
        }
        CheckNumbers(settings);
    }
    return 0;
}
