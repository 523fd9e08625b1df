// The access log's writer: every line out, whole and in order, in both forms; an output that
// stops taking lines never holds up the threads that hand lines over.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "server/app/access_log.h"

namespace server {
namespace {

// Everything FILE holds, from its start.
std::string Contents(std::FILE* file) {
    std::fflush(file);
    std::rewind(file);
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, n);
    return text;
}

// Lines of several threads at once, in both forms: each arrives once, whole, after the lines its
// thread handed over before it, in the form the server's log has always had.
TEST(AccessLog, EveryLineArrivesWholeAndInTheOrderItsThreadGaveIt) {
    for (AccessLog::Format format : {AccessLog::Format::TEXT, AccessLog::Format::JSON}) {
        SCOPED_TRACE(format == AccessLog::Format::JSON ? "json" : "text");
        std::FILE* out = std::tmpfile();
        ASSERT_NE(out, nullptr);
        const int threads = 4, each = 3000;
        {
            AccessLog log(format, out);
            std::vector<std::thread> senders;
            for (int t = 0; t < threads; ++t)
                senders.emplace_back([&log, t] {
                    for (int i = 0; i < each; ++i) {
                        log.Add(
                            {"GET", "/r/" + std::to_string(t) + "/" + std::to_string(i), 200, 0.5});
                    }
                });
            for (auto& sender : senders)
                sender.join();
            log.Add({"POST", "-", 413, 1.25, "/a \"quoted\" path"});
        }  // the last lines are out once the log is gone
        std::istringstream lines(Contents(out));
        std::fclose(out);
        const std::regex text(
            R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\] \[info\] (GET|POST) (\S+|/a "quoted" path) (\d+) ([\d.]+) ms)");
        std::vector<int> next(threads, 0);
        std::string line, last;
        int count = 0;
        while (std::getline(lines, line)) {
            ++count;
            last = line;
            std::string route;
            if (format == AccessLog::Format::JSON) {
                nlohmann::json entry = nlohmann::json::parse(line, nullptr, false);
                ASSERT_TRUE(entry.is_object()) << line;
                ASSERT_TRUE(entry["time"].is_string()) << line;
                route = entry.value("route", "");
            } else {
                std::smatch parts;
                ASSERT_TRUE(std::regex_match(line, parts, text)) << line;
                route = parts[2];
            }
            if (route.rfind("/r/", 0) != 0) continue;
            const auto t = static_cast<size_t>(std::stoi(route.substr(3)));
            const int i = std::stoi(route.substr(route.find('/', 3) + 1));
            EXPECT_EQ(i, next[t]) << line;
            next[t] = i + 1;
        }
        EXPECT_EQ(count, threads * each + 1);
        for (int n : next)
            EXPECT_EQ(n, each);
        if (format == AccessLog::Format::JSON) {
            const nlohmann::json entry = nlohmann::json::parse(last);
            EXPECT_EQ(entry["route"], "-");
            EXPECT_EQ(entry["path"], "/a \"quoted\" path");
            EXPECT_EQ(entry["status"], 413);
            EXPECT_EQ(entry["ms"], 1.25);
        } else {
            EXPECT_NE(last.find("[info] POST /a \"quoted\" path 413 1.25 ms"), std::string::npos)
                << last;
        }
    }
}

// A pipe nobody reads: handing lines over never waits for it. Past the queue's room lines are
// left out, and once the pipe is read again the server's own log says how many; what was kept
// arrives whole.
TEST(AccessLog, AnOutputThatStopsTakingLinesNeverHoldsUpTheCallers) {
    std::ostringstream messages;
    auto previous = spdlog::default_logger();
    spdlog::set_default_logger(std::make_shared<spdlog::logger>(
        "test", std::make_shared<spdlog::sinks::ostream_sink_mt>(messages)));
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::FILE* out = fdopen(fds[1], "w");
    ASSERT_NE(out, nullptr);
    const int total = 20000;
    std::string received;
    {
        AccessLog log(AccessLog::Format::TEXT, out, 500);
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < total; ++i)
            log.Add({"GET", "/VIVERERIDADIREDIVE/Services/UsuarioServices.svc/getRankingFromUser",
                     200, 0.42});
        // far less than the pipe would take to drain, were anyone reading it
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
        std::thread reader([&] {
            char buffer[4096];
            ssize_t n;
            while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
                received.append(buffer, static_cast<size_t>(n));
        });
        log.Stop();
        std::fclose(out);  // the reader sees the end
        reader.join();
    }
    close(fds[0]);
    spdlog::set_default_logger(previous);
    int kept = 0;
    std::istringstream lines(received);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_NE(line.find("getRankingFromUser 200 0.42 ms"), std::string::npos) << line;
        ++kept;
    }
    EXPECT_LT(kept, total);
    // The drops may be told in more than one line (a batch written while more were left out).
    const std::regex said(R"(access log: (\d+) lines left out)");
    const std::string logged = messages.str();
    int left = 0;
    for (auto m = std::sregex_iterator(logged.begin(), logged.end(), said);
         m != std::sregex_iterator(); ++m)
        left += std::stoi((*m)[1]);
    EXPECT_GT(left, 0) << logged;
    EXPECT_EQ(kept + left, total) << logged;
}

}  // namespace
}  // namespace server
