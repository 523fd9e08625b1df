#pragma once
// AccessLog: the access log's lines, written by a thread of their own.
//
// An I/O thread only hands its request's entry over (a lock and a copy into room kept from one
// batch to the next) and never formats or writes: a log line written and flushed on the I/O
// thread cost 10–25 % of the requests a second, and an output that stops taking lines (a log
// collector that stalls, a pipe nobody reads) stopped every connection. The writer takes
// what has queued up, formats it into one buffer and writes it in one go, at most
// BATCH_WAIT after the first line of the batch arrived: a busy server writes a few times a
// second, a quiet one each line soon after its request.
//
//     server::AccessLog log(server::AccessLog::Format::TEXT);
//     settings.accessLog = [&log](const server::AccessLogEntry& e) { log.Add(e); };
//     …
//     log.Stop();  // every line queued is out; then the server's last messages

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <spdlog/formatter.h>

#include "server/http/http_server.h"

namespace server {

class AccessLog {
public:
    // TEXT: the lines of the server's own log ("[time] [info] GET … 200 0.42 ms"); JSON: one
    // object a line (log_lines.h).
    enum class Format { TEXT, JSON };
    // Lines wait at most this long for others to join them in one write.
    static constexpr std::chrono::milliseconds BATCH_WAIT{10};
    // A batch this large is written at once.
    static constexpr size_t BATCH_LINES = 1024;

    // Writes to OUT. At most QUEUE_LIMIT lines wait for the output; while it does not keep up,
    // further lines are left out and counted, and one line of the server's own log says how
    // many once it takes lines again.
    explicit AccessLog(Format format, std::FILE* out = stdout, size_t queueLimit = 65536);
    ~AccessLog();  // Stop()
    AccessLog(const AccessLog&) = delete;
    AccessLog& operator=(const AccessLog&) = delete;

    // Queues the line of ENTRY, stamped now; from any thread, never waiting for the output.
    void Add(const AccessLogEntry& entry);
    // Writes every line queued, then ends the writer; later Adds are dropped silently.
    void Stop();

private:
    struct Queued {
        AccessLogEntry entry;
        std::chrono::system_clock::time_point when;
    };
    void Write();
    void AppendLine(const Queued& line);  // to text_

    const Format format_;
    std::FILE* const out_;
    const size_t queueLimit_;
    std::mutex mutex_;
    std::condition_variable ready_;
    // The lines waiting (the first pendingCount_ of pending_); the writer swaps the vector with
    // its own, so both keep their strings' room from one batch to the next.
    std::vector<Queued> pending_;
    size_t pendingCount_ = 0;
    size_t dropped_ = 0;
    bool stopping_ = false;
    std::vector<Queued> batch_;                         // the writer's
    std::string text_;                                  // the writer's: one batch formatted
    std::unique_ptr<spdlog::formatter> textFormatter_;  // the writer's: spdlog's default lines
    spdlog::memory_buf_t formatted_;                    // the writer's: one of them
    std::thread writer_;
};

}  // namespace server
