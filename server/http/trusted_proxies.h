#pragma once
// Behind a load balancer every request comes from the balancer's address; the client's own
// arrives in the X-Forwarded-For header, which anyone can also write. TrustedProxies names the
// peers whose header is believed (addresses and CIDR ranges): for a request from one of them
// the client is the right-most address of the header that is not itself a trusted proxy, so a
// client cannot pass for another by writing the header's left part. Requests from any other
// peer are taken at their own address, whatever their header says.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/result.h"

namespace server {

class TrustedProxies {
public:
    // Reads a comma-separated list ("10.0.0.0/8, 192.168.1.5, ::1"); "" = none. Fails with the
    // reason when a part is not an IPv4 or IPv6 address with an optional /prefix.
    static engine::Result<TrustedProxies> Parse(std::string_view list);

    bool Empty() const { return ranges_.empty(); }
    // True when ADDRESS (a literal) lies in one of the ranges.
    bool Contains(std::string_view address) const;
    // The client of a request from PEER whose X-Forwarded-For fields, joined with commas, are
    // FORWARDED ("" when it has none).
    std::string ClientAddress(const std::string& peer, std::string_view forwarded) const;

private:
    struct Range {
        bool v6 = false;
        std::array<uint8_t, 16> bytes{};
        int prefix = 0;
    };
    static std::optional<Range> ParseAddress(std::string_view text);
    std::vector<Range> ranges_;
};

}  // namespace server
