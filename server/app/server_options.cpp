/*
 * Turns the command line and an optional settings file into one ServerOptions, and works out
 * thread and connection counts that depend on the machine. A table maps each setting's key to a
 * setter that checks the text and stores the value, or answers with the range it wanted. Lines of
 * the file and arguments both pass through ApplyOption, the file's first, so the command line
 * wins. Checks that involve several options wait until both have been read. The thread defaults
 * are not part of parsing: ApplyThreadDefaults has to be called on the finished options before
 * their thread counts are used.
 */
#include "server/app/server_options.h"

#include <sched.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <functional>
#include <map>
#include <thread>

#include "engine/settings/settings_file.h"
#include "server/web/static_files.h"

namespace server {

namespace {

// The text must be a number from its first character to its last: "12 " and "+5" are refused, and
// both bounds are allowed values. Callers pass an uninitialised out, which from_chars leaves
// untouched on failure, so the test of ec has to stay ahead of the comparisons. After a refusal
// out may hold a number outside the range and must not be used.
bool ParseInt(const std::string& text, int64_t low, int64_t high, int64_t& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc{} && end == text.data() + text.size() && !text.empty() && out >= low &&
           out <= high;
}

// Applies one value; an empty text when it is taken, else the range it must lie in.
using Setter = std::function<std::string(ServerOptions&, const std::string&)>;

// Worded to follow "not" in ApplyOption's message: setting 'queue_limit' is '0', not a whole
// number from 1 to 1000000.
std::string WholeNumberRange(int64_t low, int64_t high) {
    return "a whole number from " + std::to_string(low) + " to " + std::to_string(high);
}

// Makes a setter from two member pointers: group picks a struct inside ServerOptions and member
// the field in it. The value is checked as int64_t and then cast to the field's own type, so low
// and high must fit that type; the cast would not notice a number too large for it.
template <class T>
Setter IntSetter(T ServerOptions::*group, auto member, int64_t low, int64_t high) {
    return [group, member, low, high](ServerOptions& o, const std::string& v) -> std::string {
        int64_t value;
        if (!ParseInt(v, low, high, value)) return WholeNumberRange(low, high);
        (o.*group).*member =
            static_cast<std::remove_reference_t<decltype((o.*group).*member)>>(value);
        return "";
    };
}

// Like IntSetter, for durations in milliseconds. The range is the same for each of them, from 1 ms
// to 86,400,000 ms, which is 24 hours; 0 is refused.
template <class T>
Setter MsSetter(T ServerOptions::*group, std::chrono::milliseconds T::*member) {
    return [group, member](ServerOptions& o, const std::string& v) -> std::string {
        int64_t value;
        if (!ParseInt(v, 1, 86'400'000, value)) return WholeNumberRange(1, 86'400'000);
        (o.*group).*member = std::chrono::milliseconds(value);
        return "";
    };
}

// The login limits sit one struct deeper, in auth.logins, where IntSetter's two member pointers do
// not reach. Unlike the timeouts, they may be 0.
Setter LoginSetter(int LoginLimits::*member) {
    return [member](ServerOptions& o, const std::string& v) -> std::string {
        int64_t value;
        if (!ParseInt(v, 0, 1000000, value)) return WholeNumberRange(0, 1000000);
        o.auth.logins.*member = static_cast<int>(value);
        return "";
    };
}

// A function and not a lambda in the table, because two keys share it.
Setter SocialTimeoutSetter() {
    return [](ServerOptions& o, const std::string& v) -> std::string {
        int64_t value;
        if (!ParseInt(v, 1, 86'400'000, value)) return WholeNumberRange(1, 86'400'000);
        o.auth.social.timeout = std::chrono::milliseconds(value);
        return "";
    };
}

// db_read: the replicas' URL, a PostgreSQL one or empty.
Setter ReplicasSetter() {
    return [](ServerOptions& o, const std::string& v) -> std::string {
        // Only the scheme is looked at. Whether the main database is a fitting one is checked at
        // the end of ParseServerOptions, when both URLs are known. Empty is accepted so that the
        // command line can switch off replicas named in the file.
        if (!v.empty() && !v.starts_with("postgresql://") && !v.starts_with("postgres://")) {
            return "a postgresql:// URL of the replicas (or empty for none)";
        }
        o.database.readUrl = v;
        return "";
    };
}

// ADDR:PORT, with an IPv6 address in brackets ([::1]:8443); empty when taken, else the reason.
std::string ParseListen(const std::string& v, std::string& address, uint16_t& port) {
    // The last colon divides address and port, since an IPv6 address has colons of its own:
    // [::1]:8443 gives [::1] and 8443, and the brackets are then dropped to leave ::1.
    auto colon = v.rfind(':');
    if (colon == std::string::npos) return "ADDR:PORT";
    std::string host = v.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    int64_t number;
    // Both parts are checked before either output is written, so a refused text leaves the earlier
    // address and port in place. ":8443" and "[]:8443" fail for want of a host.
    if (host.empty() || !ParseInt(v.substr(colon + 1), 0, 65535, number)) return "ADDR:PORT";
    address = host;
    port = static_cast<uint16_t>(number);
    return "";
}

// The table is a static inside a function because SETTING_KEYS reads it while the program's
// globals are still being set up; it is built on the first call, whoever makes it. After that it
// is only read. A new entry here is at once accepted in the file and by --set, and listed in the
// usage text.
const std::map<std::string, Setter>& Setters() {
    static const std::map<std::string, Setter> SETTERS = {
        {"ranking_page_size",
         IntSetter(&ServerOptions::rules, &StoreRules::rankingPageSize, 1, 100000)},
        {"users_limit", IntSetter(&ServerOptions::rules, &StoreRules::usersLimit, 1, 10000000)},
        {"clan_max_members",
         IntSetter(&ServerOptions::rules, &StoreRules::clanMaxMembers, 1, 100000)},
        {"clan_max_requests",
         IntSetter(&ServerOptions::rules, &StoreRules::clanMaxRequests, 1, 100000)},
        {"max_score", IntSetter(&ServerOptions::rules, &StoreRules::maxScore, 0, INT64_MAX)},
        {"points_per_tree",
         IntSetter(&ServerOptions::rules, &StoreRules::pointsPerTree, 1, INT32_MAX)},
        {"max_trees_per_game",
         IntSetter(&ServerOptions::rules, &StoreRules::maxTreesPerGame, 0, 1000000)},
        {"ranking_cache_ms",
         IntSetter(&ServerOptions::rules, &StoreRules::rankingCacheMs, 0, 3600000)},
        {"max_text_length",
         IntSetter(&ServerOptions::rules, &StoreRules::maxTextLength, 1, 1000000)},
        {"body_limit",
         IntSetter(&ServerOptions::http, &HttpServerSettings::bodyLimit, 64, 1 << 30)},
        {"header_limit",
         IntSetter(&ServerOptions::http, &HttpServerSettings::headerLimit, 256, 1 << 20)},
        {"max_connections",
         IntSetter(&ServerOptions::http, &HttpServerSettings::maxConnections, 0, 10000000)},
        {"max_connections_per_address",
         IntSetter(&ServerOptions::http, &HttpServerSettings::maxConnectionsPerAddress, 0,
                   10000000)},
        {"statement_timeout_ms",
         MsSetter(&ServerOptions::database, &DatabaseLimits::statementTimeout)},
        {"health_timeout_ms", MsSetter(&ServerOptions::database, &DatabaseLimits::healthTimeout)},
        {"queue_limit",
         IntSetter(&ServerOptions::database, &DatabaseLimits::queueLimit, 1, 1000000)},
        {"db_read", ReplicasSetter()},
        {"db_read_max_lag_ms", MsSetter(&ServerOptions::database, &DatabaseLimits::readMaxLag)},
        {"db_threads",
         [](ServerOptions& o, const std::string& v) -> std::string {
             int64_t n;
             if (!ParseInt(v, 1, 256, n)) return WholeNumberRange(1, 256);
             // dbThreads lies directly in ServerOptions and not in one of its groups, so IntSetter
             // does not fit. ApplyThreadDefaults turns it into the worker count later.
             o.dbThreads = static_cast<int>(n);
             return "";
         }},
        {"request_timeout_ms", MsSetter(&ServerOptions::http, &HttpServerSettings::requestTimeout)},
        {"idle_timeout_ms", MsSetter(&ServerOptions::http, &HttpServerSettings::idleTimeout)},
        {"drain_timeout_ms", MsSetter(&ServerOptions::http, &HttpServerSettings::drainTimeout)},
        {"rate_limit",
         IntSetter(&ServerOptions::http, &HttpServerSettings::rateLimit, 0, 10000000)},
        {"rate_burst",
         IntSetter(&ServerOptions::http, &HttpServerSettings::rateBurst, 0, 10000000)},
        {"auth",
         [](ServerOptions& o, const std::string& v) -> std::string {
             if (v != "required" && v != "open") return "required or open";
             o.auth.mode = v == "required" ? AuthMode::REQUIRED : AuthMode::OPEN;
             return "";
         }},
        {"session_token_bytes",
         IntSetter(&ServerOptions::rules, &StoreRules::sessionTokenBytes, 16, 64)},
        {"session_ttl_s",
         IntSetter(&ServerOptions::rules, &StoreRules::sessionTtlSeconds, 1, 31536000)},
        {"session_max_age_s",
         IntSetter(&ServerOptions::rules, &StoreRules::sessionMaxAgeSeconds, 1, 315360000)},
        {"login_limit", LoginSetter(&LoginLimits::failedPerNameAndAddress)},
        {"login_name_limit", LoginSetter(&LoginLimits::failedPerName)},
        {"social.graph_url",
         [](ServerOptions& o, const std::string& v) -> std::string {
             if (!v.starts_with("http://") && !v.starts_with("https://")) {
                 return "an http:// or https:// address";
             }
             // The stored address ends in a slash whether or not one was typed.
             o.auth.social.graphUrl = v.ends_with('/') ? v : v + "/";
             return "";
         }},
        {"social.app_id",
         [](ServerOptions& o, const std::string& v) -> std::string {
             // The empty text needs its own test, as find_first_not_of finds nothing wrong in it.
             if (v.empty() || v.find_first_not_of("0123456789") != std::string::npos)
                 return "the app's id on the social network (digits)";
             o.auth.social.appId = v;
             return "";
         }},
        {"social.app_token",
         [](ServerOptions& o, const std::string& v) -> std::string {
             // Any text is taken, also an empty one; main logs a warning when it is empty and auth
             // is required.
             o.auth.social.appToken = v;
             return "";
         }},
        {"social.check_timeout_ms", SocialTimeoutSetter()},
        // The older name of social.check_timeout_ms, still read from settings files.
        {"social_timeout_ms", SocialTimeoutSetter()},
        {"social.check_cache_s",
         [](ServerOptions& o, const std::string& v) -> std::string {
             int64_t seconds;
             if (!ParseInt(v, 0, 3600, seconds)) return WholeNumberRange(0, 3600);
             o.auth.social.cacheFor = std::chrono::seconds(seconds);
             return "";
         }},
        {"web.social_url",
         [](ServerOptions& o, const std::string& v) -> std::string {
             // The check belongs to StaticFiles, which is later given this address, so both go by
             // one rule.
             if (!StaticFiles::IsSocialUrl(v))
                 return "an http:// or https:// address ending in /, with no user part";
             o.webSocialUrl = v;
             return "";
         }},
        {"login_address_limit", LoginSetter(&LoginLimits::addressPerMinute)},
        {"access_log",
         [](ServerOptions& o, const std::string& v) -> std::string {
             if (v != "on" && v != "off") return "on or off";
             o.accessLog = v == "on";
             return "";
         }},
        {"access_log_format",
         [](ServerOptions& o, const std::string& v) -> std::string {
             if (v != "text" && v != "json") return "text or json";
             o.accessLogFormat =
                 v == "json" ? ServerOptions::LogFormat::JSON : ServerOptions::LogFormat::TEXT;
             return "";
         }},
        {"trusted_proxies",
         [](ServerOptions& o, const std::string& v) -> std::string {
             // Parsed into a value of its own first, so a list with a mistake leaves the earlier
             // one untouched.
             engine::Result<TrustedProxies> parsed = TrustedProxies::Parse(v);
             if (!parsed) return "a list of addresses and ranges, for example 10.0.0.0/8, ::1";
             o.http.trustedProxies = std::move(parsed.value);
             return "";
         }},
        {"metrics_listen",
         [](ServerOptions& o, const std::string& v) -> std::string {
             if (v.empty()) {
                 // An empty address is how main knows that no metrics listener is wanted; the port
                 // is then not looked at.
                 o.metricsAddress.clear();
                 return "";
             }
             std::string range = ParseListen(v, o.metricsAddress, o.metricsPort);
             // ParseListen's own reason is replaced, because here an empty value is allowed too.
             return range.empty() ? "" : "ADDR:PORT (or empty for none)";
         }},
    };
    return SETTERS;
}

}  // namespace

int MachineCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // Counts the processors this process may run on, not those of the machine: pinned to 2 of 16,
    // it answers 2. The call can fail, for one when the system has more processors than cpu_set_t
    // holds, and then the library's figure is used. That one may be 0 for "unknown", hence the
    // lower bound of 1.
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

int DefaultIoThreads(int cores) {
    // The same bounds that --threads accepts, so a default is never a number the option would
    // refuse.
    return std::clamp(cores, 1, 256);
}

// Counts above 0 were asked for and are kept; the rest get defaults. The database URL must be
// final by now, because the write threads depend on it.
void ApplyThreadDefaults(ServerOptions& o, int cores) {
    o.http.ioThreads = o.ioThreads > 0 ? o.ioThreads : DefaultIoThreads(cores);
    o.http.workerThreads = o.dbThreads > 0 ? o.dbThreads : DEFAULT_DB_THREADS;
    // SQLite lets one writer in at a time, so more write threads would only wait for each other.
    // Other databases get as many as there are workers.
    o.writeThreads = o.databaseUrl.starts_with("sqlite:") ? 1 : o.http.workerThreads;
}

size_t DefaultMaxConnections(uint64_t descriptorLimit, int databaseConnections, int ioThreads) {
    constexpr uint64_t MARGIN = 64;
    constexpr uint64_t LOWEST = 16;
    constexpr uint64_t HIGHEST = 10'000'000;
    // Sets aside 64 descriptors, 3 for each database connection and 4 for each I/O thread. With 6
    // connections and 2 threads that is 64 + 18 + 8 = 90, so a limit of 1024 leaves 934 for
    // clients.
    uint64_t reserved = MARGIN + 3 * static_cast<uint64_t>(std::max(0, databaseConnections)) +
                        4 * static_cast<uint64_t>(std::max(1, ioThreads));
    // The numbers are unsigned, so subtracting more than the limit would wrap round to a huge one;
    // the comparison turns that case into 0. The clamp then lifts it to 16: a limit of 100 with 90
    // set aside has room for 10 and still gives 16.
    uint64_t room = descriptorLimit > reserved ? descriptorLimit - reserved : 0;
    return static_cast<size_t>(std::clamp(room, LOWEST, HIGHEST));
}

size_t DefaultMaxConnectionsPerAddress(size_t maxConnections) {
    // One address may hold a sixteenth of all connections, but at least 32 and no more than the
    // total: 10,000 gives 625, 320 gives 32 instead of 20, and 16 gives 16.
    return std::min(maxConnections, std::max<size_t>(32, maxConnections / 16));
}

// Taken from the table so that the two cannot drift apart; the map keeps the keys in alphabetical
// order. Names that ApplyOption handles itself, such as db or listen, are not among them.
const std::vector<std::string> SETTING_KEYS = [] {
    std::vector<std::string> keys;
    for (const auto& [key, setter] : Setters())
        keys.push_back(key);
    return keys;
}();

std::string ServerUsage() {
    std::string usage =
        "usage: arbolada-server [--db URL] [--listen ADDR:PORT] (--cert FILE --key FILE | "
        "--plain)\n"
        "                       [--threads N] [--web DIR] [--config FILE] [--set KEY=VALUE]...\n"
        "       arbolada-server backup --db sqlite:PATH --to FILE\n"
        "       arbolada-server sessions revoke --user ID [--db URL] [--config FILE]\n"
        "\n"
        "The game's backend service, JSON over HTTPS (docs/server.md).\n"
        "  --db URL           sqlite:PATH or postgresql://USER@HOST:PORT/NAME\n"
        "                     (default: sqlite:arbolada-server.db)\n"
        "  --listen ADDR:PORT where the players reach it, an IPv6 address in brackets\n"
        "                     (default: 0.0.0.0:8443; port 0 lets the system pick)\n"
        "  --cert FILE        the PEM certificate chain of HTTPS (no default)\n"
        "  --key FILE         its PEM private key (no default)\n"
        "  --plain            plain HTTP instead, behind a proxy that terminates TLS\n"
        "  --threads N        threads running the connections (default: one per core, 1-256)\n"
        "  --web DIR          also serves the game's page from DIR, at / (default: none)\n"
        "  --config FILE      (or --settings FILE) reads 'key = value' lines: db, listen, cert,\n"
        "                     key, threads, plain = on|off, web, and every setting; the command "
        "line\n"
        "                     overrides the file\n"
        "  --set KEY=VALUE    one setting (docs/server.md gives each one's range and default):\n"
        "                    ";
    // The text above ends in 20 spaces, which is where the first key goes; the indent and this
    // number have to change together.
    std::size_t column = 20;
    for (const std::string& key : SETTING_KEYS) {
        // Wraps before a key that would pass column 94. At column 85, "auth" still fits (85 + 1 +
        // 4 = 90), while "body_limit" would reach 96 and starts a new line.
        if (column + 1 + key.size() > 94) {
            usage += "\n                    ";
            column = 20;
        }
        usage += " " + key;
        column += 1 + key.size();
    }
    usage +=
        "\n  backup             a consistent copy of a live SQLite database, written beside "
        "FILE\n"
        "                     and renamed over it\n"
        "  sessions revoke    ends every session of the player ID (a lost device)\n";
    return usage;
}

namespace {

// Applies one option by its name, from the command line or the settings file: db, listen,
// cert, key, threads, plain, or a --set key. Fails with the reason when the value is refused.
engine::Result<void> ApplyOption(ServerOptions& o, const std::string& name, const std::string& v) {
    if (name == "db") {
        o.databaseUrl = v;
    } else if (name == "cert") {
        o.http.certFile = v;
    } else if (name == "key") {
        o.http.keyFile = v;
    } else if (name == "web") {
        o.webDir = v;
    } else if (name == "plain") {
        // Only a settings file comes this way with plain; the bare --plain is dealt with in
        // ParseServerOptions.
        if (v != "on" && v != "off") return engine::Failure("plain is '" + v + "', not on or off");
        o.plainHttp = v == "on";
    } else if (name == "threads") {
        int64_t n;
        if (!ParseInt(v, 1, 256, n))
            return engine::Failure("--threads needs a number from 1 to 256");
        o.ioThreads = static_cast<int>(n);
    } else if (name == "listen") {
        // ParseListen's short reason is used only as a sign of failure. The message adds an
        // example when there was a colon, since then the form was nearly right.
        if (!ParseListen(v, o.http.address, o.http.port).empty()) {
            return engine::Failure(v.find(':') == std::string::npos
                                       ? "--listen needs ADDR:PORT"
                                       : "--listen needs ADDR:PORT, for example 0.0.0.0:8443");
        }
    } else {
        // Whatever is not named above must be a key of the table, so a misspelt name in the file
        // is an error and is not passed over.
        auto it = Setters().find(name);
        if (it == Setters().end()) return engine::Failure("unknown setting '" + name + "'");
        // This call both checks and stores: an empty answer means the value is already in o.
        if (std::string range = it->second(o, v); !range.empty()) {
            return engine::Failure("setting '" + name + "' is '" + v + "', not " + range);
        }
    }
    return {};
}

// Reads a settings file (engine/settings/settings_file.h, the game's reader): db, listen, cert,
// key, threads, plain, web and every --set key.
engine::Result<void> LoadConfig(const std::string& path, ServerOptions& o) {
    const std::vector<engine::SettingsLine> lines = ENGINE_TRY(engine::ReadSettingsFile(path));
    // Kept for one file only, so a key repeated in a second --config file brings no warning.
    std::map<std::string, int> seen;  // each key's line
    for (const engine::SettingsLine& line : lines) {
        const std::string where = engine::SettingsLinePlace(path, line);
        // One file naming another is refused here, so reading never nests and cannot go in a
        // circle.
        if (line.key == "config" || line.key == "settings")
            return engine::Failure(where + "a settings file cannot name another");
        // The later line wins, as on the command line; in one file it is most likely a slip
        // (a line uncommented beside another), so it is said.
        if (auto [before, first] = seen.try_emplace(line.key, line.number); !first) {
            // Warnings are collected and not logged, because main chooses the log's format only
            // after parsing.
            o.warnings.push_back(where + line.key + " is given again (line " +
                                 std::to_string(before->second) + " too): this line counts");
            before->second = line.number;
        }
        // Reading stops at the first refused line. Earlier lines have then already changed o, but
        // the caller returns the failure and drops it.
        if (engine::Result<void> applied = ApplyOption(o, line.key, line.value); !applied)
            return engine::Failure(where + applied.error);
    }
    return {};
}

}  // namespace

// Each call starts from fresh options and reads the files again, which is what lets main call it a
// second time on SIGHUP.
engine::Result<ServerOptions> ParseServerOptions(const std::vector<std::string>& args) {
    ServerOptions o;
    // Set before anything is read, so that a rate_limit from the file or the command line, 0
    // included, replaces it.
    o.http.rateLimit = DEFAULT_RATE_LIMIT;
    // The settings file first, wherever --config (or its other name, the game's --settings)
    // stands: the command line overrides it.
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "--config" && args[i] != "--settings") continue;
        if (i + 1 >= args.size()) return engine::Failure(args[i] + " needs a value");
        // Several files are applied in the order given, a later one overriding an earlier one;
        // configFile remembers the last.
        ENGINE_TRY(LoadConfig(args[i + 1], o));
        o.configFile = args[i + 1];
    }
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--plain") {
            o.plainHttp = true;
            continue;
        }
        // Maps each argument to its name in ApplyOption. The empty name marks --set, whose key
        // comes from its value, and "config" marks the two arguments already handled by the first
        // loop.
        static const std::map<std::string, std::string> WITH_VALUE = {
            {"--db", "db"},         {"--listen", "listen"},   {"--cert", "cert"},
            {"--key", "key"},       {"--threads", "threads"}, {"--set", ""},
            {"--config", "config"}, {"--settings", "config"}, {"--web", "web"}};
        auto option = WITH_VALUE.find(arg);
        if (option == WITH_VALUE.end()) return engine::Failure("unknown argument '" + arg + "'");
        if (i + 1 >= args.size()) return engine::Failure(arg + " needs a value");
        const std::string& v = args[++i];
        if (option->second == "config") continue;  // read above
        engine::Result<void> applied;
        if (option->second.empty()) {
            // Split at the first equals sign, so the value may contain more of them: KEY=a=b sets
            // KEY to "a=b".
            auto equals = v.find('=');
            if (equals == std::string::npos) return engine::Failure("--set needs KEY=VALUE");
            std::string key = v.substr(0, equals);
            // Looked up here as well because ApplyOption would also take names such as db or cert;
            // --set is meant for the table's keys only.
            if (!Setters().contains(key)) return engine::Failure("unknown setting '" + key + "'");
            applied = ApplyOption(o, key, v.substr(equals + 1));
        } else {
            applied = ApplyOption(o, option->second, v);
        }
        if (!applied) return applied.AsError();
    }
    // Checked only now because the certificate may be named in the file and the key on the command
    // line, or --plain may come last.
    if (!o.plainHttp && (o.http.certFile.empty() || o.http.keyFile.empty())) {
        return engine::Failure(
            "HTTPS needs --cert FILE and --key FILE (or --plain for plain HTTP)");
    }
    if (!o.database.readUrl.empty() && o.databaseUrl.starts_with("sqlite:")) {
        return engine::Failure(
            "db_read (replicas for the reads that may lag) needs a db on "
            "PostgreSQL, not SQLite");
    }
    // With plain HTTP the paths are dropped, so certificate lines left in a settings file have no
    // effect under --plain.
    if (o.plainHttp) {
        o.http.certFile.clear();
        o.http.keyFile.clear();
    }
    const std::string& address = o.http.address;
    // Compared as text, covering 127.x.x.x, ::1 and the IPv6 form of the former, such as
    // ::ffff:127.0.0.1. A host name like localhost does not match and gets the warning.
    const bool loopback =
        address.starts_with("127.") || address == "::1" || address.starts_with("::ffff:127.");
    // A warning and not a failure: the server still starts with these options, and main logs the
    // text.
    if (o.auth.mode == AuthMode::OPEN && !loopback) {
        o.warnings.push_back("auth=open on " + address +
                             ": anyone who reaches this address may act for any player (use "
                             "auth=required, or listen on a loopback address)");
    }
    return o;
}

}  // namespace server
