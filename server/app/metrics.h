#pragma once
// The figures of GET /metrics, in Prometheus' text exposition format (version 0.0.4):
//
//   arbolada_http_requests_total{route,status}        requests answered
//   arbolada_http_request_duration_seconds{route}     histogram, request read to reply written
//   arbolada_ranking_cache_total{ranking,outcome}     global rankings from the cache (hit) or made
//   arbolada_db_connections{pool,state}               database connections in use and idle
//   arbolada_db_retries_total                         transactions run again after a conflict
//   arbolada_storage_errors_total                     operations that failed in the database
//   arbolada_http_connections_open                    connections open on the players' listener
//   arbolada_http_refusals_total{cause}               what the HTTP layer refused itself
//
// Requests are recorded from the access log's hook (any I/O thread, without a lock once a
// route has been seen); the other figures are read when the page is made.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <shared_mutex>
#include <string>

#include "server/http/http_server.h"

namespace server {

class Metrics {
public:
    // Counts one answered request.
    void Record(const AccessLogEntry& entry);
    // Counts one operation that failed in the database.
    void CountStorageError() { storageErrors_.fetch_add(1, std::memory_order_relaxed); }
    // Adds a writer of further lines (read when the page is made).
    void AddSource(std::function<void(std::string&)> source) {
        sources_.push_back(std::move(source));
    }
    // The whole page.
    std::string Text() const;

    // Upper bounds of the latency histogram's buckets, in seconds (+Inf follows).
    static constexpr std::array<double, 14> BUCKETS = {
        0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2.5, 5, 10};

private:
    struct Route {
        std::array<std::atomic<uint64_t>, 600> statuses{};  // by status code (0 for others)
        std::array<std::atomic<uint64_t>, BUCKETS.size() + 1> buckets{};
        std::atomic<uint64_t> nanoseconds{0};
        std::atomic<uint64_t> count{0};
    };
    Route& RouteFor(const std::string& name);

    mutable std::shared_mutex routesMutex_;
    std::map<std::string, std::unique_ptr<Route>> routes_;
    std::atomic<uint64_t> storageErrors_{0};
    std::vector<std::function<void(std::string&)>> sources_;
};

// A label value as the format writes it: backslash, double quote and line feed escaped.
std::string MetricsLabel(const std::string& value);

}  // namespace server
