/*
 * Maps an address's text to the key under which its connections and requests are counted, parsing
 * it to bytes and printing those back in one canonical spelling.
 */
#include "server/http/client_address.h"

#include <arpa/inet.h>

#include <cstring>

namespace server {

std::string CountedAddress(std::string_view address) {
    const std::string text(address);
    in6_addr v6{};
    if (text.find(':') == std::string::npos || inet_pton(AF_INET6, text.c_str(), &v6) != 1)
        return text;
    char out[INET6_ADDRSTRLEN] = {};
    const unsigned char* bytes = v6.s6_addr;
    static constexpr unsigned char MAPPED[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    if (std::memcmp(bytes, MAPPED, sizeof MAPPED) == 0) {
        in_addr v4{};
        std::memcpy(&v4, bytes + 12, 4);
        inet_ntop(AF_INET, &v4, out, sizeof out);
        return out;
    }
    // 2001:db8:1:2::7 and 2001:db8:1:2::9 both become 2001:db8:1:2::/64.
    std::memset(v6.s6_addr + 8, 0, 8);
    inet_ntop(AF_INET6, &v6, out, sizeof out);
    return std::string(out) + "/64";
}

}  // namespace server
