#pragma once
// The form in which a client's address is counted by the per-address limits (the request rate,
// the log-ins): an IPv4 address as it is; an IPv6 address by its /64 prefix, the block one
// subscriber's devices share and can pick new addresses from at will ("2001:db8:1:2::/64");
// an IPv4 address written as IPv6 (::ffff:192.0.2.7) as the IPv4 address. Anything else is
// counted as it is written.

#include <string>
#include <string_view>

namespace server {

std::string CountedAddress(std::string_view address);

}  // namespace server
