#include "engine/social/facebook_client.h"

#include <SDL.h>
#include <SDL_image.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <list>
#include <thread>

#include "engine/base/assert.h"
#include "engine/base/log.h"
#include "engine/base/sha256.h"
#include "engine/base/url_coding.h"
#include "engine/core/clock.h"
#include "engine/core/runtime.h"
#include "engine/net/http_client.h"
#include "engine/net/http_request.h"
#ifdef __EMSCRIPTEN__
#include "engine/social/facebook_page_web.h"
#endif
#include "engine/platform/url_opener.h"
#include "engine/storage/storage.h"

namespace engine {
namespace {

// `bytes` random bytes from the system's secure source (getentropy; in the browser it reads
// crypto.getRandomValues), base64url-encoded.
std::string RandomText(int bytes) {
    std::vector<unsigned char> raw(static_cast<std::size_t>(bytes));
    ENGINE_ASSERT(bytes <= 256 && getentropy(raw.data(), raw.size()) == 0,
                  "the system's random source failed; the login cannot make its secrets");
    return Base64Url(raw.data(), raw.size());
}

std::string S256Challenge(const std::string& verifier) {
    const Sha256Digest digest = Sha256(verifier);
    return Base64Url(digest.data(), digest.size());
}

// "a=1&b=2" with every key and value percent-encoded.
std::string FormEncode(const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string out;
    for (const auto& [key, value] : fields) {
        if (!out.empty()) out += '&';
        out += EscapeUrlPathSegment(key) + "=" + EscapeUrlPathSegment(value);
    }
    return out;
}

std::string WithQuery(const std::string& address, const std::string& query) {
    if (query.empty()) return address;
    return address + (address.find('?') == std::string::npos ? "?" : "&") + query;
}

std::string Join(const std::vector<std::string>& items, const char* separator) {
    std::string out;
    for (const std::string& item : items)
        out += (out.empty() ? "" : separator) + item;
    return out;
}

// A reply as the Graph's clients see it: a transfer failure, a Graph error body or a status
// other than 200 is an error text; otherwise the body, parsed when it is JSON.
FacebookResult GraphAnswer(const HttpResponse& response) {
    FacebookResult result;
    if (response.error) {
        result.error = "the social network could not be reached: " + *response.error;
        return result;
    }
    result.rawResult = response.body;
    result.resultDictionary = nlohmann::json::parse(response.body, nullptr, false);
    if (result.resultDictionary.is_discarded()) result.resultDictionary = nullptr;
    const nlohmann::json& d = result.resultDictionary;
    if (d.is_object() && d.contains("error")) {
        const nlohmann::json& e = d["error"];
        if (e.is_object() && e.contains("message") && e["message"].is_string())
            result.error = e["message"].get<std::string>();
        else
            result.error = "the social network answered with an error";
    } else if (response.status != 200) {
        result.error = "the social network answered with status " + std::to_string(response.status);
    }
    return result;
}

// Decodes a PNG or JPEG into RGBA pixels; null when the bytes are not a picture.
TexturePtr DecodePicture(const std::string& bytes, const std::string& name) {
    SDL_RWops* in = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (in == nullptr) return nullptr;
    SDL_Surface* loaded = IMG_Load_RW(in, 1);
    if (loaded == nullptr) return nullptr;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (rgba == nullptr) return nullptr;
    const auto width = static_cast<std::size_t>(rgba->w);
    std::vector<std::uint8_t> pixels(width * static_cast<std::size_t>(rgba->h) * 4);
    SDL_LockSurface(rgba);
    for (int y = 0; y < rgba->h; ++y)
        std::copy_n(static_cast<const std::uint8_t*>(rgba->pixels) + y * rgba->pitch, width * 4,
                    pixels.data() + static_cast<std::size_t>(y) * width * 4);
    SDL_UnlockSurface(rgba);
    TexturePtr texture = Texture::Create(name, rgba->w, rgba->h, std::move(pixels));
    SDL_FreeSurface(rgba);
    return texture;
}

#ifndef __EMSCRIPTEN__
// A one-shot HTTP receiver on 127.0.0.1 at a free port, for the redirect that ends a dialog.
// Its thread accepts requests until one reaches "/" (a browser may ask for other things, such
// as an icon, first) or the time-out passes, and leaves the query it got (or nothing, on
// time-out) for the main thread, which takes it with Take() once per frame. The thread never
// touches the runtime, so a receiver may outlive it.
class LoopbackReceiver {
public:
    ~LoopbackReceiver() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (fd_ >= 0) ::close(fd_);
    }

    // Binds and starts listening; fails when the port cannot be had.
    Result<void> Start(double timeoutSeconds) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd_ < 0) return Failure("cannot open the login receiver's socket");
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        socklen_t len = sizeof addr;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(fd_, 4) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            return Failure("cannot listen for the login's answer on 127.0.0.1");
        port_ = ntohs(addr.sin_port);
        auto deadline = std::chrono::steady_clock::now() + TimeoutFromSeconds(timeoutSeconds);
        thread_ = std::thread([this, deadline] { Serve(deadline); });
        return {};
    }

    // Once the dialog has ended: the query of its answer, or nothing after a time-out.
    std::optional<std::optional<std::string>> Take() {
        std::lock_guard lock(mutex_);
        return std::exchange(result_, std::nullopt);
    }

    // The address the dialog redirects to: this receiver.
    std::string RedirectUri() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

    // Shows the dialog at `address` in the system browser. A system browser has no full-page
    // fallback to resume from, so `resume` is not needed here.
    bool Open(const std::string& address, const std::string& /*resume*/) {
        return UrlOpener::Current().Open(address);
    }

private:
    // The answer is left before the browser gets its page, so once the page has arrived the
    // game's next frame sees the answer (the headless browser relies on it).
    void Deliver(std::optional<std::string> query) {
        std::lock_guard lock(mutex_);
        result_ = std::move(query);
    }

    void Serve(std::chrono::steady_clock::time_point deadline) {
        while (!stop_ && std::chrono::steady_clock::now() < deadline) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            std::string head = ReadHead(client);
            // "GET /?code=…&state=… HTTP/1.1"
            std::string target;
            if (auto sp = head.find(' '); sp != std::string::npos)
                target = head.substr(sp + 1, head.find(' ', sp + 1) - sp - 1);
            std::string path = target.substr(0, target.find('?'));
            bool mine = path == "/";
            if (mine) {
                auto q = target.find('?');
                Deliver(q == std::string::npos ? std::string() : target.substr(q + 1));
            }
            const char* page =
                mine ? "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n"
                       "Connection: close\r\n\r\n<!doctype html><meta charset=\"utf-8\">"
                       "<p>Listo. Ya puedes volver al juego.</p>"
                     : "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            (void)!::send(client, page, std::strlen(page), MSG_NOSIGNAL);
            ::close(client);
            if (mine) return;
        }
        if (!stop_) Deliver(std::nullopt);
    }

    static std::string ReadHead(int client) {
        std::string head;
        char buffer[2048];
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (head.find("\r\n\r\n") == std::string::npos && head.size() < 16384 &&
               std::chrono::steady_clock::now() < until) {
            pollfd p{client, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            head.append(buffer, static_cast<std::size_t>(n));
        }
        return head;
    }

    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::optional<std::optional<std::string>> result_;
};

using DialogReceiver = LoopbackReceiver;

// Nothing stays open between the steps of a log-in on a desktop: each page is the browser's.
void CloseDialogWindow() {}

#else
// The page's dialog window (facebook_page_web.h) in the shape the flows use: `window` is how it
// opens (the log-in in a pop-up, a share in a new tab).
class PageDialog {
public:
    explicit PageDialog(PageWindow window) : window_(window) {}

    Result<void> Start(double timeoutSeconds) {
        timeoutSeconds_ = timeoutSeconds;
        return {};
    }

    std::string RedirectUri() const { return PageReceiver::RedirectAddress(); }

    // `resume` is what a page that comes back after a dialog in its own tab needs to go on
    // (empty: the dialog may only open in a window of its own).
    bool Open(const std::string& address, const std::string& resume) {
        return page_.Open(address, timeoutSeconds_, window_, resume);
    }

    std::optional<std::optional<std::string>> Take() { return page_.Take(); }

private:
    PageReceiver page_;
    PageWindow window_;
    double timeoutSeconds_ = 0;
};

using DialogReceiver = PageDialog;

// Once a dialog has ended with no further step, its window goes.
void CloseDialogWindow() {
    PageReceiver::CloseWindow();
}
#endif

std::unique_ptr<FacebookClient>& CurrentClient() {
    static std::unique_ptr<FacebookClient> client;
    return client;
}

}  // namespace

bool FacebookAccessToken::Has(const std::string& permission) const {
    return std::find(permissions.begin(), permissions.end(), permission) != permissions.end();
}

struct FacebookClient::Impl {
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    std::list<HttpRequest> requests;
    std::unique_ptr<DialogReceiver> receiver;
    std::function<void(std::optional<std::string>)> onRedirect;  // the open dialog's end
    std::function<void(bool)> onHideGame;

    static MainThreadQueue& Queue() {
        ENGINE_ASSERT(Runtime::Exists(),
                      "the social network's client answers through the runtime's queue; create "
                      "a Runtime before using it");
        return Runtime::Current().Queue();
    }

    // Posts `fn` to run on the main thread unless the client is gone by then.
    void Later(std::function<void()> fn) {
        Queue().Post([weak = std::weak_ptr<bool>(alive), fn = std::move(fn)] {
            if (weak.lock()) fn();
        });
    }

    // Sends `request` and hands its response to `done` on the main thread.
    void Send(HttpRequest request, std::function<void(const HttpResponse&)> done) {
        requests.push_back(std::move(request));
        auto it = std::prev(requests.end());
        it->OnDone([this, it, done = std::move(done)] {
            Later([this, it, done] {
                HttpResponse response = it->Response();
                requests.erase(it);
                done(response);
            });
        });
        it->Send();
    }

    void Hide(bool isGameShown) {
        if (onHideGame) onHideGame(isGameShown);
    }
};

FacebookClient::FacebookClient(FacebookSettings settings)
    : settings_(std::move(settings)), impl_(std::make_unique<Impl>()) {}

FacebookClient::~FacebookClient() {
    impl_->alive.reset();
    if (Runtime::Exists()) Runtime::Current().RemoveOutsideWork(this);
}

void FacebookClient::WatchDialog() {
    // Pumped once per frame from now on; registered once.
    Runtime::Current().RemoveOutsideWork(this);
    Runtime::Current().AddOutsideWork(this);
}

void FacebookClient::Pump(double) {
    if (!impl_->receiver || !impl_->onRedirect) return;
    if (auto answer = impl_->receiver->Take()) {
        impl_->Later([fn = impl_->onRedirect, query = *answer] { fn(query); });
        impl_->onRedirect = nullptr;
    }
}

FacebookClient& FacebookClient::Current() {
    if (!CurrentClient()) CurrentClient() = std::make_unique<FacebookClient>();
    return *CurrentClient();
}

void FacebookClient::Install(std::unique_ptr<FacebookClient> client) {
    CurrentClient() = std::move(client);
}

bool FacebookClient::DialogOpen() const {
    return impl_->receiver != nullptr;
}

namespace {

// The token file: {"access_token":…,"user_id":…,"permissions":[…]}, readable only by its owner,
// replaced atomically through the storage layer (in a page it reaches the browser's storage).
Result<void> WriteTokenFile(const std::filesystem::path& path, const nlohmann::json& content) {
    std::error_code ec;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    Result<void> written =
        Storage::ReplaceAtomically(path, content.dump(), Storage::Access::OWNER_ONLY);
    if (!written)
        return Failure("cannot write the social network's session file: " + written.error);
    return {};
}

// Larger than any session the client writes (a token, a user id, a few permissions): a bigger
// file is not one of ours, and is dropped as unreadable.
constexpr std::uint64_t MAX_TOKEN_FILE_BYTES = 64 * 1024;

// Through the storage layer, so that in a page the removal reaches the browser's storage too
// (a session ended here must not come back with the next start).
void RemoveTokenFile(const std::filesystem::path& path) {
    if (Result<void> removed = Storage::Remove(path); !removed)
        Log::Warning("the ended social network session was not removed: " + removed.error);
}

std::vector<std::string> GrantedPermissions(const nlohmann::json& answer) {
    std::vector<std::string> out;
    if (!answer.is_object() || !answer.contains("data") || !answer["data"].is_array()) return out;
    for (const nlohmann::json& p : answer["data"])
        if (p.is_object() && p.value("status", "") == "granted" && p.contains("permission") &&
            p["permission"].is_string())
            out.push_back(p["permission"].get<std::string>());
    return out;
}

// A request of the session's: the token goes in the Authorization header, never in an address.
HttpRequest WithToken(HttpRequest request, const std::string& secret) {
    request.AddHeader("Authorization", "Bearer " + secret);
    return request;
}

FacebookResult Cancelled() {
    FacebookResult cancelled;
    cancelled.rawResult = R"({"cancelled":true})";
    cancelled.resultDictionary = {{"cancelled", true}};
    return cancelled;
}

}  // namespace

void FacebookClient::Init(std::function<void()> onInitComplete,
                          std::function<void(bool)> onHideGame) {
    impl_->onHideGame = std::move(onHideGame);
    auto finish = [this, onInitComplete] {
        initialized_ = true;
        if (onInitComplete) onInitComplete();
    };
#ifdef __EMSCRIPTEN__
    // A page that comes back from a full-page log-in dialog (the browser refused the pop-up)
    // finishes that log-in first; the dialog's code and this tab's secrets are read once.
    if (std::optional<std::string> text = PageReceiver::TakeResumed(); text && !initialized_) {
        nlohmann::json back = nlohmann::json::parse(*text, nullptr, false);
        nlohmann::json resume =
            back.is_object() && back.contains("resume") && back["resume"].is_string()
                ? nlohmann::json::parse(back["resume"].get<std::string>(), nullptr, false)
                : nlohmann::json();
        auto textOf = [](const nlohmann::json& o, const char* key) {
            return o.is_object() && o.contains(key) && o[key].is_string()
                       ? o[key].get<std::string>()
                       : std::string();
        };
        if (!textOf(resume, "state").empty() && back.contains("answer") &&
            back["answer"].is_string()) {
            return FinishLogIn(
                back["answer"].get<std::string>(), textOf(resume, "state"),
                textOf(resume, "verifier"), textOf(resume, "redirect"),
                [finish](const FacebookResult& result) {
                    if (result.error)
                        Log::Warning("the social network log-in failed: " + *result.error);
                    finish();
                });
        }
    }
#endif
    if (initialized_ || settings_.tokenFile.empty()) return impl_->Later(finish);
    // Only a regular file of a session's size is read: a FIFO or a device there must neither
    // hold the start nor fill the memory. It is left where it is; the next log-in replaces it.
    FileTrouble trouble = FileTrouble::NONE;
    Result<std::string> text =
        Storage::ReadAll(settings_.tokenFile, MAX_TOKEN_FILE_BYTES, &trouble);
    if (trouble == FileTrouble::MISSING) return impl_->Later(finish);
    if (!text) {
        Log::Warning("the stored social network session was skipped: " + text.error);
        return impl_->Later(finish);
    }
    nlohmann::json stored = nlohmann::json::parse(text.value, nullptr, false);
    if (!stored.is_object() || !stored.contains("access_token") ||
        !stored["access_token"].is_string() || !stored.contains("user_id") ||
        !stored["user_id"].is_string()) {
        Log::Warning("the stored social network session is unreadable; it was dropped");
        RemoveTokenFile(settings_.tokenFile);
        return impl_->Later(finish);
    }
    FacebookAccessToken token;
    token.secret_ = stored["access_token"].get<std::string>();
    token.userId = stored["user_id"].get<std::string>();
    if (stored.contains("permissions") && stored["permissions"].is_array())
        for (const auto& p : stored["permissions"])
            if (p.is_string()) token.permissions.push_back(p.get<std::string>());
    impl_->Send(WithToken(HttpRequest::Get(settings_.graphUrl + "me/permissions"), token.secret_),
                [this, token, finish](const HttpResponse& response) {
                    FacebookResult answer = GraphAnswer(response);
                    if (!response.error && answer.error) {
                        // The other side refuses the token (revoked, expired): no session.
                        Log::Info("the stored social network session was refused; logged out");
                        RemoveTokenFile(settings_.tokenFile);
                    } else {
                        token_ = token;
                        if (!answer.error)
                            token_->permissions = GrantedPermissions(answer.resultDictionary);
                    }
                    finish();
                });
}

void FacebookClient::LogInWithReadPermissions(const std::vector<std::string>& permissions,
                                              FacebookHandler handler) {
    LogIn(permissions, std::move(handler));
}

void FacebookClient::LogInWithPublishPermissions(const std::vector<std::string>& permissions,
                                                 FacebookHandler handler) {
    LogIn(permissions, std::move(handler));
}

void FacebookClient::LogIn(const std::vector<std::string>& permissions, FacebookHandler handler) {
    auto fail = [this, handler](std::string error) {
        impl_->Later([handler, error] {
            FacebookResult r;
            r.error = error;
            handler(r);
        });
    };
    if (impl_->receiver) return fail("another social network page is already open");
    if (settings_.dialogUrl.empty()) return fail("no social network login address is set");
    std::string verifier = RandomText(32);
    std::string state = RandomText(16);
#ifdef __EMSCRIPTEN__
    auto receiver = std::make_unique<DialogReceiver>(PageWindow::POPUP);
#else
    auto receiver = std::make_unique<DialogReceiver>();
#endif
    // Ends the dialog: the page is gone, so the game is shown again before the handler runs;
    // a window no further step has taken over goes too.
    auto end = [this, handler](const FacebookResult& result) {
        impl_->receiver.reset();
        impl_->Hide(true);
        handler(result);
        if (!impl_->receiver) CloseDialogWindow();
    };
    if (Result<void> listening = receiver->Start(settings_.dialogTimeoutSeconds); !listening)
        return fail(listening.error);
    const std::string redirect = receiver->RedirectUri();
    auto onRedirect = [this, end, verifier, state, redirect](std::optional<std::string> query) {
        impl_->receiver.reset();
        FinishLogIn(query, state, verifier, redirect, end);
    };
    std::string address =
        WithQuery(settings_.dialogUrl, FormEncode({{"client_id", settings_.appId},
                                                   {"redirect_uri", redirect},
                                                   {"response_type", "code"},
                                                   {"scope", Join(permissions, ",")},
                                                   {"state", state},
                                                   {"code_challenge", S256Challenge(verifier)},
                                                   {"code_challenge_method", "S256"}}));
    impl_->receiver = std::move(receiver);
    impl_->onRedirect = onRedirect;
    WatchDialog();
    impl_->Hide(false);
    const std::string resume =
        nlohmann::json{{"state", state}, {"verifier", verifier}, {"redirect", redirect}}.dump();
    if (!impl_->receiver->Open(address, resume)) {
        impl_->receiver.reset();
        impl_->onRedirect = nullptr;
        impl_->Hide(true);
        fail("the system browser could not open the login page");
    }
}

void FacebookClient::FinishLogIn(std::optional<std::string> rawQuery, const std::string& state,
                                 const std::string& verifier, const std::string& redirect,
                                 std::function<void(const FacebookResult&)> end) {
    Query q = rawQuery ? ParseQuery(*rawQuery) : Query{};
    if (!rawQuery || q.count("error") || !q.count("code")) return end(Cancelled());
    if (QueryValue(q, "state") != state) {
        FacebookResult r;
        r.error = "the login answer did not belong to this login (state mismatch)";
        Log::Warning("a social network login answer was refused: " + *r.error);
        return end(r);
    }
    std::string body = FormEncode({{"grant_type", "authorization_code"},
                                   {"client_id", settings_.appId},
                                   {"redirect_uri", redirect},
                                   {"code", QueryValue(q, "code")},
                                   {"code_verifier", verifier}});
    impl_->Send(
        HttpRequest::Post(settings_.tokenUrl, body, "Content-Type",
                          "application/x-www-form-urlencoded"),
        [this, end](const HttpResponse& response) {
            FacebookResult exchanged = GraphAnswer(response);
            const nlohmann::json& d = exchanged.resultDictionary;
            if (!exchanged.error &&
                !(d.is_object() && d.contains("access_token") && d["access_token"].is_string()))
                exchanged.error = "the token exchange answered without an access token";
            if (exchanged.error) {
                exchanged.rawResult.clear();
                exchanged.resultDictionary = nullptr;
                return end(exchanged);
            }
            std::string secret = d["access_token"].get<std::string>();
            impl_->Send(
                WithToken(HttpRequest::Get(settings_.graphUrl + "me?fields=id"), secret),
                [this, end, secret](const HttpResponse& r1) {
                    FacebookResult who = GraphAnswer(r1);
                    if (!who.error &&
                        !(who.resultDictionary.is_object() && who.resultDictionary.contains("id") &&
                          who.resultDictionary["id"].is_string()))
                        who.error = "the social network did not say who logged in";
                    if (who.error) return end(who);
                    std::string userId = who.resultDictionary["id"].get<std::string>();
                    impl_->Send(
                        WithToken(HttpRequest::Get(settings_.graphUrl + "me/permissions"), secret),
                        [this, end, secret, userId](const HttpResponse& r2) {
                            FacebookResult granted = GraphAnswer(r2);
                            if (granted.error) return end(granted);
                            FacebookAccessToken token;
                            token.secret_ = secret;
                            token.userId = userId;
                            token.permissions = GrantedPermissions(granted.resultDictionary);
                            token_ = token;
                            if (!settings_.tokenFile.empty()) {
                                if (Result<void> kept = WriteTokenFile(
                                        settings_.tokenFile, {{"access_token", secret},
                                                              {"user_id", userId},
                                                              {"permissions", token.permissions}});
                                    !kept)
                                    Log::Warning(kept.error);
                            }
                            FacebookResult ok;
                            ok.resultDictionary = {{"user_id", userId},
                                                   {"granted_permissions", token.permissions}};
                            ok.rawResult = ok.resultDictionary.dump();
                            end(ok);
                        });
                });
        });
}

void FacebookClient::LogOut() {
    token_.reset();
    if (!settings_.tokenFile.empty()) RemoveTokenFile(settings_.tokenFile);
}

void FacebookClient::API(const std::string& pathOrAddress, GraphMethod method,
                         FacebookHandler handler, const std::map<std::string, std::string>& form) {
    bool absolute =
        pathOrAddress.rfind("http://", 0) == 0 || pathOrAddress.rfind("https://", 0) == 0;
    std::string address =
        absolute ? pathOrAddress
                 : settings_.graphUrl +
                       (pathOrAddress.rfind('/', 0) == 0 ? pathOrAddress.substr(1) : pathOrAddress);
    std::vector<std::pair<std::string, std::string>> fields(form.begin(), form.end());
    // A picture is asked for by its address (redirect=false) and then fetched: the HTTP client
    // follows no redirects, and the address is what the Graph offers for that.
    std::string path = address.substr(0, address.find('?'));
    bool picture = method == GraphMethod::Get && path.size() >= 8 &&
                   path.compare(path.size() - 8, 8, "/picture") == 0;
    if (picture) fields.emplace_back("redirect", "false");
    auto answer = [this, handler, picture](const HttpResponse& response) {
        FacebookResult result = GraphAnswer(response);
        if (!picture || result.error) return handler(result);
        const nlohmann::json& d = result.resultDictionary;
        if (!(d.is_object() && d.contains("data") && d["data"].is_object() &&
              d["data"].contains("url") && d["data"]["url"].is_string())) {
            result.error = "the picture answer carried no address";
            return handler(result);
        }
        impl_->Send(HttpRequest::Get(d["data"]["url"].get<std::string>()),
                    [handler](const HttpResponse& r) {
                        FacebookResult pic;
                        if (r.error || r.status != 200) {
                            pic = GraphAnswer(r);
                            if (!pic.error) pic.error = "the picture could not be read";
                            return handler(pic);
                        }
                        pic.rawResult = r.body;
                        pic.texture = DecodePicture(r.body, "picture");
                        if (!pic.texture) pic.error = "the picture is neither PNG nor JPEG";
                        handler(pic);
                    });
    };
    HttpRequest request = method == GraphMethod::Get
                              ? HttpRequest::Get(WithQuery(address, FormEncode(fields)))
                              : HttpRequest::Post(address, FormEncode(fields), "Content-Type",
                                                  "application/x-www-form-urlencoded");
    impl_->Send(token_ ? WithToken(std::move(request), token_->secret_) : std::move(request),
                answer);
}

void FacebookClient::FeedShare(const FeedShareContent& content, FacebookHandler handler) {
    auto fail = [this, handler](std::string error) {
        impl_->Later([handler, error] {
            FacebookResult r;
            r.error = error;
            handler(r);
        });
    };
    if (impl_->receiver) return fail("another social network page is already open");
    if (settings_.feedUrl.empty()) return fail("no social network share address is set");
#ifdef __EMSCRIPTEN__
    auto receiver = std::make_unique<DialogReceiver>(PageWindow::TAB);
#else
    auto receiver = std::make_unique<DialogReceiver>();
#endif
    auto onRedirect = [this, handler](std::optional<std::string> rawQuery) {
        impl_->receiver.reset();
        impl_->Hide(true);
        Query q = rawQuery ? ParseQuery(*rawQuery) : Query{};
        FacebookResult r;
        if (q.count("post_id"))
            r.resultDictionary = {{"post_id", QueryValue(q, "post_id")}};
        else
            r.resultDictionary = {{"cancelled", true}};
        r.rawResult = r.resultDictionary.dump();
        handler(r);
        if (!impl_->receiver) CloseDialogWindow();
    };
    if (Result<void> listening = receiver->Start(settings_.dialogTimeoutSeconds); !listening)
        return fail(listening.error);
    std::string address =
        WithQuery(settings_.feedUrl, FormEncode({{"app_id", settings_.appId},
                                                 {"display", "page"},
                                                 {"redirect_uri", receiver->RedirectUri()},
                                                 {"to", content.toId},
                                                 {"link", content.link},
                                                 {"name", content.linkName},
                                                 {"caption", content.linkCaption},
                                                 {"description", content.linkDescription},
                                                 {"picture", content.picture},
                                                 {"source", content.mediaSource}}));
    impl_->receiver = std::move(receiver);
    impl_->onRedirect = onRedirect;
    WatchDialog();
    impl_->Hide(false);
    // A share never takes the game's page: it opens in a window of its own or not at all.
    if (!impl_->receiver->Open(address, "")) {
        impl_->receiver.reset();
        impl_->onRedirect = nullptr;
        impl_->Hide(true);
        fail("the system browser could not open the share page");
    }
}

Result<void> AnswerBrowserPage(const std::string& url, const std::string& userId,
                               const std::vector<std::string>& denied) {
    auto q = url.find('?');
    if (q == std::string::npos) return Failure("the page " + url + " is not a dialog");
    Query query = ParseQuery(url.substr(q + 1));
    std::vector<std::pair<std::string, std::string>> form;
    if (userId == "cancel") {
        form.emplace_back("action", "cancel");
    } else {
        form.emplace_back("action", "continue");
        form.emplace_back("user_id", userId);
        std::string scope = QueryValue(query, "scope");
        std::size_t start = 0;
        while (start < scope.size()) {
            std::size_t comma = std::min(scope.find(',', start), scope.size());
            std::string p = scope.substr(start, comma - start);
            if (!p.empty() && std::find(denied.begin(), denied.end(), p) == denied.end())
                form.emplace_back("perm", p);
            start = comma + 1;
        }
    }
    // The person's browser: its own connection, waited for here as a person would wait.
    HttpClient browser;
    auto exchange = [&browser](HttpRequest request) {
        request.Send(browser);
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!request.IsDone() && std::chrono::steady_clock::now() < until) {
            browser.WaitForActivity(0.05);
            browser.Pump();
        }
        return request.IsDone() ? request.Response() : HttpResponse{0, "no answer", ""};
    };
    HttpResponse page = exchange(HttpRequest::Post(url, FormEncode(form), "Content-Type",
                                                   "application/x-www-form-urlencoded"));
    if (page.error) return Failure("the page could not be answered: " + *page.error);
    // The emulation's redirect carries its address in the body too, for browsers (and this one)
    // that do not read the Location header.
    if (page.status != 302)
        return Failure("the page did not redirect (status " + std::to_string(page.status) + ")");
    HttpResponse back = exchange(HttpRequest::Get(page.body));
    if (back.error) return Failure("the game's receiver did not answer: " + *back.error);
    return {};
}

}  // namespace engine
