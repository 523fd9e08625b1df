#include "server/app/access_log.h"

#include <spdlog/pattern_formatter.h>
#include <spdlog/spdlog.h>

#include <utility>

#include <pthread.h>

#include "server/app/log_lines.h"

namespace server {

AccessLog::AccessLog(Format format, std::FILE* out, size_t queueLimit)
    : format_(format),
      out_(out),
      queueLimit_(queueLimit),
      textFormatter_(std::make_unique<spdlog::pattern_formatter>()) {
    writer_ = std::thread([this] { Write(); });
}

AccessLog::~AccessLog() {
    Stop();
}

void AccessLog::Add(const AccessLogEntry& entry) {
    const auto now = std::chrono::system_clock::now();
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        if (pendingCount_ >= queueLimit_) {
            ++dropped_;
            return;
        }
        if (pendingCount_ == pending_.size()) pending_.emplace_back();
        Queued& queued = pending_[pendingCount_++];
        // into the room the strings kept from an earlier batch: no allocation once warm
        queued.entry.method.assign(entry.method);
        queued.entry.route.assign(entry.route);
        queued.entry.path.assign(entry.path);
        queued.entry.status = entry.status;
        queued.entry.milliseconds = entry.milliseconds;
        queued.when = now;
        // the writer waits for the first line of a batch, then for a full one or BATCH_WAIT
        wake = pendingCount_ == 1 || pendingCount_ == BATCH_LINES;
    }
    if (wake) ready_.notify_one();
}

void AccessLog::Stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    ready_.notify_one();
    if (writer_.joinable()) writer_.join();
}

void AccessLog::AppendLine(const Queued& line) {
    if (format_ == Format::JSON) {
        text_ += JsonAccessLine(line.entry, line.when);
        return;
    }
    // The server's own log line form (spdlog's default pattern), stamped when the request
    // ended rather than when the batch is written.
    const std::string message = TextAccessLine(line.entry);
    const spdlog::details::log_msg msg(line.when, spdlog::source_loc{}, spdlog::string_view_t{},
                                       spdlog::level::info,
                                       spdlog::string_view_t(message.data(), message.size()));
    formatted_.clear();
    textFormatter_->format(msg, formatted_);
    text_.append(formatted_.data(), formatted_.size());
}

void AccessLog::Write() {
#ifdef __linux__
    pthread_setname_np(pthread_self(), "access-log");  // as top and /proc show it
#endif
    std::unique_lock lock(mutex_);
    for (;;) {
        ready_.wait(lock, [&] { return stopping_ || pendingCount_ > 0; });
        if (pendingCount_ == 0) break;  // stopping, nothing left
        // a moment for more lines to join this one write
        ready_.wait_for(lock, BATCH_WAIT,
                        [&] { return stopping_ || pendingCount_ >= BATCH_LINES; });
        std::swap(pending_, batch_);
        const size_t count = std::exchange(pendingCount_, 0);
        const size_t dropped = std::exchange(dropped_, 0);
        lock.unlock();
        text_.clear();
        for (size_t i = 0; i < count; ++i)
            AppendLine(batch_[i]);
        // whole lines in one write: the server's own messages (spdlog, also on standard
        // output) fall between lines, never into one
        std::fwrite(text_.data(), 1, text_.size(), out_);
        std::fflush(out_);
        if (dropped > 0) {
            spdlog::warn(
                "access log: {} lines left out while the output did not take them fast enough",
                dropped);
        }
        lock.lock();
    }
}

}  // namespace server
