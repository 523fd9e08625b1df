/*
 * Counts answered requests in atomic counters and writes them out as the metrics page. Record
 * finds the route's counters through RouteFor and adds to four of them; Text later walks the same
 * map and then lets the added sources append their lines. The mutex guards the map alone, so
 * threads that record known routes share it and change the counters without it.
 */
#include "server/app/metrics.h"

#include <mutex>

namespace server {

std::string MetricsLabel(const std::string& value) {
    std::string escaped;
    for (char c : value) {
        if (c == '\\' || c == '"') {
            escaped += '\\';
            escaped += c;
        } else if (c == '\n') {
            escaped += "\\n";
        } else {
            escaped += c;
        }
    }
    return escaped;
}

Metrics::Route& Metrics::RouteFor(const std::string& name) {
    {
        std::shared_lock lock(routesMutex_);
        auto it = routes_.find(name);
        if (it != routes_.end()) return *it->second;
    }
    // Another thread may have added the route between the two locks, so the map is asked again.
    // Entries are never removed here, so the reference stays good after the lock is gone.
    std::unique_lock lock(routesMutex_);
    auto& slot = routes_[name];
    if (!slot) slot = std::make_unique<Route>();
    return *slot;
}

void Metrics::Record(const AccessLogEntry& entry) {
    Route& route = RouteFor(entry.route);
    // Codes outside 1 to 599 share slot 0, written as other.
    size_t status = entry.status > 0 && entry.status < 600 ? static_cast<size_t>(entry.status) : 0;
    route.statuses[status].fetch_add(1, std::memory_order_relaxed);
    double seconds = entry.milliseconds / 1000.0;
    size_t bucket = 0;
    // Bounds are inclusive: 3 ms passes 0.0005, 0.001 and 0.0025 and lands in index 3, up to
    // 0.005; 12 s passes all 14 and lands in the last, +Inf.
    while (bucket < BUCKETS.size() && seconds > BUCKETS[bucket])
        ++bucket;
    route.buckets[bucket].fetch_add(1, std::memory_order_relaxed);
    route.nanoseconds.fetch_add(static_cast<uint64_t>(entry.milliseconds * 1e6),
                                std::memory_order_relaxed);
    route.count.fetch_add(1, std::memory_order_relaxed);
}

std::string Metrics::Text() const {
    std::string text;
    text +=
        "# HELP arbolada_http_requests_total Requests answered, by route and status.\n"
        "# TYPE arbolada_http_requests_total counter\n";
    std::shared_lock lock(routesMutex_);
    for (const auto& [name, route] : routes_) {
        for (size_t status = 0; status < route->statuses.size(); ++status) {
            uint64_t n = route->statuses[status].load(std::memory_order_relaxed);
            if (n == 0) continue;
            text += "arbolada_http_requests_total{route=\"" + MetricsLabel(name) + "\",status=\"" +
                    (status == 0 ? std::string("other") : std::to_string(status)) + "\"} " +
                    std::to_string(n) + "\n";
        }
    }
    text +=
        "# HELP arbolada_http_request_duration_seconds Time from the whole request read to the "
        "whole reply written.\n"
        "# TYPE arbolada_http_request_duration_seconds histogram\n";
    for (const auto& [name, route] : routes_) {
        const std::string label = "route=\"" + MetricsLabel(name) + "\"";
        uint64_t cumulative = 0;
        for (size_t b = 0; b <= BUCKETS.size(); ++b) {
            // Slots hold separate counts, but the format wants running sums: 2 in the 0.005 slot
            // and 1 in the next, the earlier ones empty, print as 2 and 3.
            cumulative += route->buckets[b].load(std::memory_order_relaxed);
            std::string le = b < BUCKETS.size() ? std::to_string(BUCKETS[b]) : "+Inf";
            // Cuts trailing zeros: 0.000500 becomes 0.0005. The point stops the cut, so 10 keeps
            // its zero.
            if (b < BUCKETS.size()) le.erase(le.find_last_not_of('0') + 1);
            text += "arbolada_http_request_duration_seconds_bucket{" + label + ",le=\"" + le +
                    "\"} " + std::to_string(cumulative) + "\n";
        }
        text += "arbolada_http_request_duration_seconds_sum{" + label + "} " +
                std::to_string(
                    static_cast<double>(route->nanoseconds.load(std::memory_order_relaxed)) / 1e9) +
                "\n";
        text += "arbolada_http_request_duration_seconds_count{" + label + "} " +
                std::to_string(route->count.load(std::memory_order_relaxed)) + "\n";
    }
    // The sources need no route, so the map is free again before they run.
    lock.unlock();
    text +=
        "# HELP arbolada_storage_errors_total Operations that failed in the database.\n"
        "# TYPE arbolada_storage_errors_total counter\n"
        "arbolada_storage_errors_total " +
        std::to_string(storageErrors_.load(std::memory_order_relaxed)) + "\n";
    for (const auto& source : sources_)
        source(text);
    return text;
}

}  // namespace server
