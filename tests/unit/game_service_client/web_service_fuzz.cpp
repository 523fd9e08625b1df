// libFuzzer target over the reply decoders: any status, body, network error and operation.
// Besides crashes and sanitizer reports it stops on a broken promise of the decoders: each calls
// back exactly once, and a result without an error text is a real result (a record or a list is
// present).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "game/service/client/web_service.h"

namespace {

using game::WebService;

// The name is drawn independently of the decoder, so a decoder also meets operations that belong
// to another one.
constexpr std::string_view OPERATIONS[] = {
    WebService::POST_LOGIN,         WebService::GET_USUARIOS,        WebService::GET_CLAN,
    WebService::GET_CLANS_RANK,     WebService::GET_CLAN_PETICIONES, WebService::POST_CREAR_CLAN,
    WebService::POST_ELIMINAR_CLAN,
};

// abort() makes the fuzzer keep the input as a crash, and unlike assert it also works in builds
// with NDEBUG.
void Check(bool condition) {
    if (!condition) std::abort();
}

// The callback keeps a reference to calls, which therefore has to outlive it. Callers spell out
// Result, since it cannot be deduced from a lambda; once given, a lambda without captures converts
// to the function pointer.
template <typename Result>
auto Expect(int& calls, bool (*valid)(const Result&, const std::optional<std::string>&)) {
    return [&calls, valid](Result result, std::optional<std::string> error) {
        ++calls;
        Check(valid(result, error));
    };
}

template <typename Optional>
bool PresentUnlessFailed(const Optional& result, const std::optional<std::string>& error) {
    // True when exactly one of the two is present: both together, or neither, breaks the promise.
    return error.has_value() != result.has_value();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first three bytes choose decoder, operation and kind of reply. Shorter inputs are
    // dropped, which also keeps size - 3 from wrapping below.
    if (size < 3) return 0;
    const std::uint8_t decoder = data[0] % 7;
    const std::string_view mainName = OPERATIONS[data[1] % std::size(OPERATIONS)];
    engine::HttpResponse www;
    // Remainders 3 to 7 give status 200, five of the eight, so a larger share of inputs gets to
    // the parsing of the body.
    switch (data[2] % 8) {
        case 0:
            www.error = "Failed to connect";
            break;
        case 1:
            www.status = 500;
            break;
        case 2:
            www.status = 201;
            break;
        default:
            www.status = 200;
            break;
    }
    // A response with a network error keeps an empty body. Passing the length keeps zero bytes in
    // the text.
    if (!www.error) www.body.assign(reinterpret_cast<const char*>(data + 3), size - 3);

    int calls = 0;
    switch (decoder) {
        case 0:
            WebService::DevolverUsuario(
                www, mainName, Expect<std::optional<game::User>>(calls, PresentUnlessFailed));
            break;
        case 1:
            WebService::DevolverUsuarios(
                www, mainName,
                Expect<std::optional<std::vector<game::User>>>(calls, PresentUnlessFailed));
            break;
        case 2:
            WebService::DevolverClan(www, mainName,
                                     Expect<std::optional<game::Clan>>(calls, PresentUnlessFailed));
            break;
        case 3:
            WebService::DevolverClanes(
                www, mainName,
                Expect<std::optional<std::vector<game::Clan>>>(calls, PresentUnlessFailed));
            break;
        case 4:
            WebService::DevolverPeticiones(
                www, mainName,
                Expect<std::optional<std::vector<game::Peticion>>>(calls, PresentUnlessFailed));
            break;
        case 5:
            WebService::DevolverEntero(
                www, mainName,
                Expect<std::int32_t>(
                    calls, [](const std::int32_t& value, const std::optional<std::string>& error) {
                        // An error has to come with -1, but -1 without an error is allowed, as the
                        // service may answer with that number.
                        return !error || value == -1;
                    }));
            break;
        default:
            WebService::DevolverConfirmacion(
                www, mainName,
                Expect<bool>(calls,
                             [](const bool& confirmed, const std::optional<std::string>& error) {
                                 // Only the empty reply pairs true with an error text.
                                 return confirmed || error.has_value();
                             }));
            break;
    }
    // Checked right after the call, so the callback must have run before the decoder returned;
    // none and two calls both stop the run.
    Check(calls == 1);
    return 0;
}
