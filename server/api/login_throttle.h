#pragma once
// LoginThrottle: slows the guessing of a player's e-mail (which with the public names logs them
// in) and locks nobody out. It counts, per server process:
//   - every log-in from one address (ADDRESS_PER_MINUTE);
//   - the failed log-ins of one player's name from one address (FAILED_PER_NAME_AND_ADDRESS a
//     minute): a stranger guessing from one address is stopped, the player's own address is not
//     (a successful log-in counts nothing);
//   - the failed log-ins of one name from every address (FAILED_PER_NAME an hour): past it,
//     every further failure makes the addresses where this name never logged in wait longer
//     before they may try it again (two seconds, then twice as long each time, at most five
//     minutes), which slows guessing spread over many addresses. The addresses where the name
//     logged in before (the player's own) are never held back; a player on a new address waits
//     at most the delay.
// A name is the first name and surname as the log-in compares them; addresses come in their
// counted form (CountedAddress). 0 turns a limit off. Thread-safe.

#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

namespace server {

struct LoginLimits {
    int addressPerMinute = 60;
    int failedPerNameAndAddress = 10;  // a minute
    int failedPerName = 100;           // an hour
};

class LoginThrottle {
public:
    explicit LoginThrottle(LoginLimits limits);

    // Before a log-in of NAME from ADDRESS: false when it must not be tried now (the throttled
    // message is answered and nothing is looked up).
    bool Allows(const std::string& name, const std::string& address);
    // After it: whether the name, surname and e-mail matched a player.
    void Failed(const std::string& name, const std::string& address);
    void Succeeded(const std::string& name, const std::string& address);

private:
    using Clock = std::chrono::steady_clock;
    // A token bucket: TOKENS refill at a rate up to a size.
    struct Bucket {
        double tokens = 0;
        Clock::time_point last;
    };
    struct NameState {
        double failures = 0;  // failed log-ins of the hour, decaying
        Clock::time_point last;
        Clock::time_point closedUntil;  // for addresses where the name never logged in
        int steps = 0;                  // failures past the limit: the delay doubles with each
    };
    static double Refill(Bucket& bucket, double perSecond, double size, Clock::time_point now);
    void PruneLocked(Clock::time_point now);

    LoginLimits limits_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> addresses_;      // all log-ins, by address
    std::unordered_map<std::string, Bucket> nameAddresses_;  // failures, by name and address
    std::unordered_map<std::string, NameState> names_;       // failures, by name
    std::unordered_map<std::string, Clock::time_point> knownAddresses_;  // successes
};

}  // namespace server
