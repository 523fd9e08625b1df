/*
 * Ties the game to Facebook: session check at start-up, login and logout, the player's profile,
 * best-score sync, friends' scores, pictures and sharing. Requests go through the installed
 * FacebookClient, and their answers come back in callbacks that inform the host or the login
 * listener, fill loginUser or change the player record. Waits run as tasks: the start-up and
 * logout ones are started on the host's task owner. Configure has to run first, so that the
 * settings and the client are in place. The static savingScore flag links the score methods: while
 * it is set, LoadGameScores asks for nothing.
 */
#include "game/social/social_controller.h"

#include <limits>
#include <memory>

#include <nlohmann/json.hpp>

#include "engine/base/assert.h"
#include "engine/base/log.h"
#include "engine/base/url_coding.h"
#include "engine/core/component.h"
#include "engine/platform/url_opener.h"
#include "engine/settings/settings.h"
#include "game/service/client/web_service.h"
#include "game/shell/base/data_manager.h"

namespace game {

// Shared by all controllers. Raised when a score request starts and lowered once its outcome is
// settled; a path that left it set would block LoadGameScores until a new controller is made.
bool SocialController::savingScore = false;
bool SocialController::checkingLogin = false;
// Filled by ObtenerDatosUser and emptied by CheckLoggedOut. The constructor leaves it alone, so a
// known profile outlasts the controller that asked for it.
std::optional<ParcialUserConFN> SocialController::loginUser;

namespace {

const std::vector<std::string> READ_PERMISSIONS = {"public_profile", "email", "user_friends",
                                                   "user_location", "user_birthday"};

// Designated initialisers must follow the order in which SocialSettings declares its members, so a
// new setting goes in at its declared place.
SocialSettings FromSettings(const engine::Settings& s) {
    return SocialSettings{
        .APP_ID = s.Get("social.app_id"),
        .graphUrl = s.Get("social.graph_url"),
        .TWITTER_ADDRESS = s.Get("twitter.url"),
        .landingPage = s.Get("social.landing_page"),
        .sharePicture = s.Get("social.share_picture"),
        .gameShortLink = s.Get("social.game_link"),
        .storeShortLink = s.Get("social.store_link"),
    };
}

// Built on first use from a default Settings, then assigned over by Configure. The object itself
// stays put, so references handed out by Settings() remain valid and see the new values.
SocialSettings& CurrentSettings() {
    static SocialSettings settings = FromSettings(engine::Settings());
    return settings;
}

// Looked up at every call, not cached, so that code running after Configure reaches the client
// installed there.
engine::FacebookClient& FB() {
    return engine::FacebookClient::Current();
}

// An entry's text form: the text itself, empty for a missing or null entry, else its JSON.
std::string TextOf(const nlohmann::json& dictionary, const char* key) {
    // The key is tested before it is read because operator[] on a const JSON object must not be
    // given a missing key.
    if (!dictionary.is_object() || !dictionary.contains(key)) return "";
    const nlohmann::json& v = dictionary[key];
    if (v.is_null()) return "";
    return v.is_string() ? v.get<std::string>() : v.dump();
}

// A missing score, a text or a fraction counts as 0, so one odd entry does not upset the rest of
// the list.
std::int64_t ScoreOf(const nlohmann::json& entry) {
    if (!entry.is_object() || !entry.contains("score")) return 0;
    const nlohmann::json& s = entry["score"];
    if (s.is_number_integer()) return s.get<std::int64_t>();
    if (s.is_number_unsigned())
        return static_cast<std::int64_t>(std::min<std::uint64_t>(
            s.get<std::uint64_t>(), std::numeric_limits<std::int64_t>::max()));
    return 0;
}

// An error that is present but empty does not count as one here. Login and ObtenerDatosUser are
// stricter: they test presence alone.
bool HasError(const engine::FacebookResult& r) {
    return r.error && !r.error->empty();
}

}  // namespace

void SocialController::Configure(const engine::Settings& settings,
                                 const std::filesystem::path& dataDir) {
    // The copy read through Settings() and the client's own settings both come from the same
    // source here; a change to app_id or graph_url has to reach both.
    CurrentSettings() = FromSettings(settings);
    engine::FacebookSettings fb;
    fb.appId = settings.Get("social.app_id");
    fb.graphUrl = settings.Get("social.graph_url");
    fb.dialogUrl = settings.Get("social.dialog_url");
    fb.tokenUrl = settings.Get("social.token_url");
    fb.feedUrl = settings.Get("social.feed_url");
    fb.dialogTimeoutSeconds = settings.GetSeconds("social.dialog_timeout");
    fb.tokenFile = dataDir / "social_session.json";
    engine::FacebookClient::Install(std::make_unique<engine::FacebookClient>(fb));
}

const SocialSettings& SocialController::Settings() {
    return CurrentSettings();
}

SocialController::SocialController(SocialHost* callback, SocialLoginListener* loginCallback)
    : callback_(callback), loginCallback_(loginCallback) {
    ENGINE_ASSERT(callback_ != nullptr && loginCallback_ != nullptr,
                  "SocialController needs its GameController and its SessionManager");
    // The flags are static, so a request left open under an earlier controller would otherwise
    // still count as running for this one.
    savingScore = false;
    checkingLogin = false;
}

bool SocialController::isCheckingLogin() {
    return checkingLogin;
}

// Stricter than the start-up check: a session without "publish_actions" gives false here, though
// WaitAndCheckLogin reports it as logged in.
bool SocialController::IsLoggedInWithPermissions() const {
    const engine::FacebookAccessToken* token = FB().CurrentAccessToken();
    return FB().IsLoggedIn() && token != nullptr && token->Has("publish_actions");
}

std::string SocialController::GetLoginID() const {
    const engine::FacebookAccessToken* token = FB().CurrentAccessToken();
    return token ? token->userId : std::string();
}

// Empty when there is no token, so callers can tell a missing session without a separate test.
std::string SocialController::GetLoginToken() const {
    const engine::FacebookAccessToken* token = FB().CurrentAccessToken();
    return token ? token->SecretForOwnService() : std::string();
}

const std::optional<ParcialUserConFN>& SocialController::GetLoginUser() {
    return loginUser;
}

// ---- start-up check

void SocialController::Activate() {
    // Raised before Init, because the outcome arrives later: InitCallback lowers it on failure,
    // WaitAndCheckLogin at the end of the check.
    checkingLogin = true;
    if (FB().IsInitialized()) return StartCheckLogin();
    FB().Init([this] { InitCallback(); }, [this](bool shown) { OnHideGame(shown); });
}

// Reached from Activate when the client is already initialised, else from InitCallback; both ways
// lead to the same delayed check.
void SocialController::StartCheckLogin() {
    FB().ActivateApp();
    callback_->SocialTaskOwner().StartTask(WaitAndCheckLogin(), "WaitAndCheckLogin");
}

void SocialController::InitCallback() {
    if (FB().IsInitialized()) return StartCheckLogin();
    // Lowered before the listener is called, as no check follows a failed initialisation.
    checkingLogin = false;
    loginCallback_->SocialLoginResult(false);
    engine::Log::Warning("failed to initialize fb in the app");
}

engine::Task SocialController::WaitAndCheckLogin() {
    co_await engine::Wait(0.8f);
    // The session alone counts here, not its permissions.
    loginCallback_->SocialLoginResult(FB().IsLoggedIn());
    // Lowered after the listener has run, so isCheckingLogin() still answers true during that
    // SocialLoginResult call.
    checkingLogin = false;
}

void SocialController::OnHideGame(bool isGameShown) {
    callback_->OnHideGame(isGameShown);
}

// ---- login and logout

void SocialController::Login() {
    loginCallback_->StartedSocialLogin();
    // Login takes two steps: read permissions first, then the publish permission, asked for only
    // if "user_friends" was granted. Each branch ends in one SocialLoginResult, the last by way of
    // PublishCallback. The callbacks capture this, so the controller has to be alive when they
    // run.
    FB().LogInWithReadPermissions(READ_PERMISSIONS, [this](const engine::FacebookResult& result) {
        if (result.error) {
            engine::Log::Warning("error ocurred on login");
            loginCallback_->SocialLoginResult(false);
        } else if (!FB().IsLoggedIn()) {
            // No error and yet no session is taken as the player having closed the dialog.
            loginCallback_->SocialLoginResult(false);
            engine::Log::Warning("user cancelled login");
        } else if (FB().CurrentAccessToken()->Has("user_friends")) {
            FB().LogInWithPublishPermissions(
                {"publish_actions"},
                [this](const engine::FacebookResult& r) { PublishCallback(r); });
        } else {
            // Refusing "user_friends" makes the login fail for the listener, but nothing here ends
            // the session that was opened.
            loginCallback_->SocialLoginResult(false);
        }
    });
}

// The answer itself is ignored and the token decides: a player who declines to publish counts as
// not logged in, even though the read step succeeded.
void SocialController::PublishCallback(const engine::FacebookResult&) {
    const engine::FacebookAccessToken* token = FB().CurrentAccessToken();
    loginCallback_->SocialLoginResult(token != nullptr && token->Has("publish_actions"));
}

void SocialController::LogOut() {
    logingOut = true;
    FB().LogOut();
    // The session may not be gone when LogOut returns, so the rest waits in a task until the
    // client reports it closed.
    callback_->SocialTaskOwner().StartTask(CheckLoggedOut(), "CheckLoggedOut");
}

engine::Task SocialController::CheckLoggedOut() {
    co_await engine::WaitUntil([] { return !FB().IsLoggedIn(); });
    loginCallback_->SocialLoggedOut();
    // Cleared after the listener's call, so SocialLoggedOut can still read the profile of the
    // player who left.
    loginUser.reset();
    logingOut = false;
}

// ---- profile

void SocialController::ObtenerDatosUser(std::function<void()> Terminado) {
    // Terminado runs on failure too, and loginUser then keeps what it held before; a caller has to
    // look at GetLoginUser() and not take the call as success.
    FB().API("/me?fields=first_name,middle_name,last_name,email,birthday,location",
             engine::GraphMethod::Get, [this, Terminado](const engine::FacebookResult& result) {
                 if (result.error) {
                     engine::Log::Warning("Error Response: " + *result.error);
                 } else if (!FB().IsLoggedIn()) {
                     engine::Log::Warning("Login cancelled by Player");
                 } else {
                     // Parsing with exceptions off turns a malformed answer into a discarded
                     // value, which is not an object, so each TextOf below gives an empty text.
                     nlohmann::json d = nlohmann::json::parse(result.rawResult, nullptr, false);
                     std::string firstName = TextOf(d, "first_name");
                     std::string middleName = TextOf(d, "middle_name");
                     std::string lastName = TextOf(d, "last_name");
                     std::string email = TextOf(d, "email");
                     std::string birthday = TextOf(d, "birthday");
                     // The social network sends month/day/year; the service keeps day/month/year.
                     if (!birthday.empty()) {
                         std::vector<std::string> parts;
                         std::size_t start = 0;
                         for (;;) {
                             std::size_t slash = birthday.find('/', start);
                             // At the last part slash is npos; the count is then larger than what
                             // remains, and substr stops at the end of the text.
                             parts.push_back(birthday.substr(start, slash - start));
                             if (slash == std::string::npos) break;
                             start = slash + 1;
                         }
                         // "12/31/1990" splits into 12, 31 and 1990 and becomes "31/12/1990". A
                         // date with another number of parts, such as "12/31", stays as it came.
                         if (parts.size() == 3)
                             birthday = parts[1] + "/" + parts[0] + "/" + parts[2];
                     }
                     std::string country, city;
                     // Country and city sit two levels down, in the "location" object inside
                     // "location". Each level is checked first, since operator[] on this non-const
                     // value would insert a missing key.
                     if (d.is_object() && d.contains("location") && d["location"].is_object() &&
                         !d["location"].empty() && d["location"].contains("location") &&
                         d["location"]["location"].is_object()) {
                         country = TextOf(d["location"]["location"], "country");
                         city = TextOf(d["location"]["location"], "city");
                     }
                     std::string name =
                         firstName.empty() ? middleName : firstName + " " + middleName;
                     // An empty birthday is passed as no value, which keeps "not given" apart from
                     // a text.
                     loginUser = ParcialUserConFN(
                         GetLoginID(), name, lastName, email,
                         birthday.empty() ? std::nullopt : std::optional<std::string>(birthday),
                         country + ", " + city, std::string(WebService::SI_PUBLICIDAD),
                         std::string(WebService::SI_PUBLICIDAD));
                 }
                 if (Terminado) Terminado();
             });
}

// ---- scores

void SocialController::SaveBestScoreIfLowerIsThere() {
    // Raised before the request goes out, so that scores are not loaded while the player's own may
    // still change.
    savingScore = true;
    FB().API("/me/scores", engine::GraphMethod::Get,
             [this](const engine::FacebookResult& r) { ObtenerUserPuntajeCallback(r); });
}

void SocialController::ObtenerUserPuntajeCallback(const engine::FacebookResult& result) {
    const nlohmann::json& d = result.resultDictionary;
    bool hasData = d.is_object() && d.contains("data") && d["data"].is_array();
    if (HasError(result) || !hasData) {
        // An answer without a "data" list is as useless as an error.
        savingScore = false;
        // The host gets this call on failure as well as after a confirmed write, followed here by
        // the connection error.
        callback_->MejorPuntajeGuardado();
        callback_->ErrorConexionCargandoPuntajes();
        engine::Log::Warning(
            "received error=" +
            (HasError(result) ? *result.error : std::string("the answer carried no data list")));
        return;
    }
    ENGINE_ASSERT(DataManager::dataControl != nullptr,
                  "the best score sync needs the player record: create the DataManager first");
    DataManager& data = *DataManager::dataControl;
    const nlohmann::json& entries = d["data"];
    // An empty list means the network holds no score for this player, so the record's best is sent
    // without comparing.
    if (entries.empty()) {
        SaveScore(data.bestScore);
        savingScore = false;  // the write's answer clears it again
        return;
    }
    for (const nlohmann::json& entry : entries) {
        std::int64_t s = ScoreOf(entry);
        // Read again for each entry, since an earlier one may have raised it. With 120 in the
        // record, an entry of 90 posts 120, one of 300 puts 300 into the record and saves it, and
        // one of 120 just lowers the flag.
        std::int32_t b = data.bestScore;
        if (s < b) {
            SaveScore(b);  // the flag stays set until that write is answered
        } else if (s > b) {
            // A score beyond the 32-bit range is kept as the largest one, not wrapped around.
            data.bestScore = static_cast<std::int32_t>(
                std::min<std::int64_t>(s, std::numeric_limits<std::int32_t>::max()));
            data.Save();
            savingScore = false;
        } else {
            savingScore = false;
        }
    }
}

void SocialController::SaveScore(std::int32_t score) {
    savingScore = true;
    FB().API(
        "/me/scores", engine::GraphMethod::Post,
        [this](const engine::FacebookResult& result) {
            // Only a boolean true under "success" counts as saved. TheresSomethingInKey comes
            // first so that the const lookups after it find their key.
            const nlohmann::json& d = result.resultDictionary;
            if (!HasError(result) && TheresSomethingInKey(d, "success") &&
                d["success"].is_boolean() && d["success"].get<bool>()) {
                engine::Log::Info("SaveScore - guardado en FB");
                callback_->MejorPuntajeGuardado();
            } else if (!HasError(result)) {
                engine::Log::Warning(
                    "no fue posible guardar puntaje, no se recibio mensaje de confirmacion desde "
                    "facebook");
            } else {
                engine::Log::Warning("no fue posible guardar puntaje, received error=" +
                                     *result.error);
            }
            // Lowered whatever the answer was; a failed write is logged but not sent again from
            // here.
            savingScore = false;
        },
        {{"score", std::to_string(score)}});
}

void SocialController::LoadGameScores(
    std::function<void(std::optional<std::vector<User>>)> usersDescargados) {
    // Returns without calling usersDescargados, so a caller must not wait for an answer to each
    // request.
    if (savingScore) {
        engine::Log::Detail("savingScore");
        return;
    }
    engine::Log::Detail("!savingScore");
    FB().API(Settings().APP_ID + "/scores", engine::GraphMethod::Get,
             [usersDescargados](const engine::FacebookResult& result) {
                 engine::Log::Detail("result2: " + result.rawResult);
                 const nlohmann::json& d = result.resultDictionary;
                 bool hasData = d.is_object() && d.contains("data") && d["data"].is_array();
                 if (HasError(result) || !hasData) {
                     engine::Log::Warning("scores, received error=" +
                                          (HasError(result)
                                               ? *result.error
                                               : std::string("the answer carried no data list")));
                     // No value means the request failed; an empty vector means it succeeded and
                     // nobody has a score.
                     if (usersDescargados) usersDescargados(std::nullopt);
                     return;
                 }
                 engine::Log::Info("scores, the answer carried no error");
                 std::vector<User> users;
                 for (const nlohmann::json& entry : d["data"]) {
                     User u;
                     // An entry without a "user" object still gives a row, with blank name and id
                     // and whatever score it carries.
                     const nlohmann::json user = entry.is_object() && entry.contains("user")
                                                     ? entry["user"]
                                                     : nlohmann::json::object();
                     u.userNombre = TextOf(user, "name");
                     u.userFacebookId = TextOf(user, "id");
                     u.userPuntosFB = ScoreOf(entry);
                     users.push_back(std::move(u));
                 }
                 if (usersDescargados) usersDescargados(std::move(users));
             });
}

// ---- pictures and sharing

engine::Task SocialController::LoadPicture(std::string id,
                                           std::function<void(engine::SpritePtr)> Imagen) {
    co_await engine::NextFrame();
    // Shared between this task and the callback: if the task is dropped first, a late answer still
    // has a live place to be written to.
    auto answer = std::make_shared<std::optional<engine::FacebookResult>>();
    // The id comes from the social network's answers: it may only ever name one path segment.
    FB().API(Settings().graphUrl + engine::EscapeUrlPathSegment(id) + "/picture?type=square",
             engine::GraphMethod::Get, [answer](const engine::FacebookResult& r) { *answer = r; });
    // Waiting here ties the answer to this task: a row hidden meanwhile is never called.
    // A named wait holding a plain pointer: the frame keeps `answer` alive meanwhile.
    const std::optional<engine::FacebookResult>* slot = answer.get();
    engine::WaitUntil arrived([slot] { return slot->has_value(); });
    co_await arrived;
    const engine::FacebookResult& result = **answer;
    // Without a picture Imagen is not called, so whatever the caller shows meanwhile stays; the
    // log gives the reason.
    if (!result.texture) {
        engine::Log::Warning("picture of " + id +
                             " not loaded: " + result.error.value_or("no picture in the answer"));
        co_return;
    }
    engine::SpritePtr sprite =
        engine::Sprite::Create(result.texture, engine::Rect{0, 0, 50, 50}, {0.5f, 0.5f}, 100.0f);
    if (sprite && Imagen) Imagen(sprite);
}

// The score parameter is unnamed because the post does not use it: the text is the same for any
// result.
void SocialController::ShareOnFB(std::int32_t) {
    const SocialSettings& s = Settings();
    engine::FeedShareContent content;
    content.link = s.landingPage;
    content.linkName = "#Brillora";
    content.linkCaption = "@corvana.energia";
    content.linkDescription = SHARE_TEXT + s.gameShortLink + " " + s.storeShortLink;
    content.picture = s.sharePicture;
    FB().FeedShare(content, [this](const engine::FacebookResult& r) { FBShareCallback(r); });
}

void SocialController::FBShareCallback(const engine::FacebookResult& result) {
    engine::Log::Info("result FBShareCallback: " + result.rawResult);
}

void SocialController::ShareOnTwitter(std::int32_t) {
    const SocialSettings& s = Settings();
    using engine::EscapeUrlPathSegment;
    // The configured address must not carry a query of its own, as "?text=" is appended to it.
    // Each value is escaped separately, leaving the separators between parameters as written.
    std::string address = s.TWITTER_ADDRESS +
                          "?text=" + EscapeUrlPathSegment(SHARE_TEXT + s.gameShortLink) +
                          "&url=" + EscapeUrlPathSegment(s.storeShortLink) +
                          "&hashtags=" + EscapeUrlPathSegment("Brillora") +
                          "&via=" + EscapeUrlPathSegment("Corvana_Energia") +
                          "&lang=" + EscapeUrlPathSegment(TWEET_LANGUAGE);
    engine::UrlOpener::Current().Open(address);
}

// Missing, null and empty text give false. Other values are judged by their JSON text, so false, 0
// and {} give true; SaveScore therefore checks the boolean itself afterwards.
bool SocialController::TheresSomethingInKey(const nlohmann::json& queryWhere,
                                            const std::string& key) {
    if (!queryWhere.is_object() || !queryWhere.contains(key)) return false;
    const nlohmann::json& v = queryWhere[key];
    if (v.is_null()) return false;
    return !(v.is_string() ? v.get<std::string>() : v.dump()).empty();
}

}  // namespace game
