#include "server/http/http_server.h"

// Before Asio: its coroutine header uses std::exchange without including <utility>.
#include <utility>

#include <fcntl.h>
#include <sys/socket.h>

#include <array>
#include <atomic>
#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <list>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "server/http/client_address.h"
#include "server/http/content_coding.h"
#include "server/http/rate_limiter.h"

namespace server {

std::string AddressAndPort(const std::string& address, unsigned port) {
    const bool v6 = address.find(':') != std::string::npos;
    return (v6 ? "[" + address + "]" : address) + ":" + std::to_string(port);
}

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
// A connection's socket names its own I/O context's executor type, not Asio's type-erased one:
// every operation on it would otherwise copy and call through a polymorphic executor.
using IoExecutor = asio::io_context::executor_type;
using Socket = asio::basic_stream_socket<tcp, IoExecutor>;
using TcpStream = beast::basic_stream<tcp, IoExecutor, beast::unlimited_rate_policy>;
using TlsStream = beast::ssl_stream<TcpStream>;

namespace {

// Replies the server makes itself, before or instead of a handler: always JSON with a message.
HttpResponse ErrorReply(int status, std::string_view message) {
    std::string body = "{\"mensaje\":\"";
    body += message;
    body += "\"}";
    return HttpResponse{status, std::move(body)};
}

// True when the head frames its body in one way only, so that no body can pass for the next
// request (request smuggling): a Transfer-Encoding must be exactly "chunked", the one coding we
// read, on HTTP/1.1 and without a Content-Length; several Content-Lengths must agree (the parser
// refuses those that differ, and a Content-Length after a chunked one).
template <class Header>
bool FramingIsSafe(const Header& header) {
    std::vector<std::string_view> codings;
    auto [first, last] = header.equal_range(http::field::transfer_encoding);
    for (auto field = first; field != last; ++field) {
        std::string_view value(field->value().data(), field->value().size());
        while (!value.empty()) {
            size_t comma = value.find(',');
            std::string_view coding = value.substr(0, comma);
            value = comma == std::string_view::npos ? std::string_view() : value.substr(comma + 1);
            while (!coding.empty() && (coding.front() == ' ' || coding.front() == '\t'))
                coding.remove_prefix(1);
            while (!coding.empty() && (coding.back() == ' ' || coding.back() == '\t'))
                coding.remove_suffix(1);
            if (!coding.empty()) codings.push_back(coding);
        }
        if (field->value().empty()) return false;  // an empty coding list frames nothing
    }
    bool hasLength = header.find(http::field::content_length) != header.end();
    bool hasCoding = header.find(http::field::transfer_encoding) != header.end();
    if (!hasCoding) return true;
    return !hasLength && header.version() == 11 && codings.size() == 1 &&
           beast::iequals(beast::string_view(codings[0].data(), codings[0].size()), "chunked");
}

// PATH as the access log shows it: printable ASCII as it is, other bytes as %XX, at most 256
// bytes (and "..." when cut), so that no path can break a log line or flood the log.
std::string LoggedPath(std::string_view path) {
    constexpr size_t MOST = 256;
    std::string shown;
    for (char c : path) {
        if (shown.size() >= MOST) {
            shown += "...";
            break;
        }
        auto byte = static_cast<unsigned char>(c);
        if (byte > 0x20 && byte < 0x7F) {
            shown += c;
        } else {
            static constexpr char HEX[] = "0123456789ABCDEF";
            shown += '%';
            shown += HEX[byte >> 4];
            shown += HEX[byte & 15];
        }
    }
    return shown;
}

}  // namespace

// The threads of one WorkerLane and the bounded queue in front of them.
class LanePool {
public:
    // A job learns whether it waited too long (it should then answer busy, not run).
    using Job = std::function<void(bool late)>;

    explicit LanePool(const WorkerLane& settings) : settings_(settings) {
        for (int i = 0; i < std::max(1, settings.threads); ++i)
            threads_.emplace_back([this] { Work(); });
        // With a time limit, a request still queued at its limit is answered then, not when a
        // worker comes free: workers that all wait on a hung database may never.
        if (settings.queueTimeout.count() > 0) threads_.emplace_back([this] { Expire(); });
    }
    ~LanePool() { Join(); }

    // False when the queue is full: the caller answers busy at once.
    bool Post(Job job) {
        {
            std::lock_guard lock(mutex_);
            if (joining_ || (settings_.queueLimit > 0 && queue_.size() >= settings_.queueLimit)) {
                return false;
            }
            queue_.push_back({std::move(job), Clock::now()});
        }
        ready_.notify_one();
        queued_.notify_one();
        return true;
    }

    // From now on what is queued, and what comes, is answered as late without running (a stop
    // past its drain time: the connections are closed anyway).
    void Abandon() {
        {
            std::lock_guard lock(mutex_);
            abandoned_ = true;
        }
        ready_.notify_all();
        queued_.notify_all();
    }

    // Runs what is queued, then ends the threads.
    void Join() {
        {
            std::lock_guard lock(mutex_);
            joining_ = true;
        }
        ready_.notify_all();
        queued_.notify_all();
        for (auto& thread : threads_) {
            if (thread.joinable()) thread.join();
        }
    }

private:
    struct Queued {
        Job job;
        Clock::time_point since;
    };

    void Work() {
        for (;;) {
            Queued next;
            bool abandoned;
            {
                std::unique_lock lock(mutex_);
                ready_.wait(lock, [&] { return joining_ || !queue_.empty(); });
                if (queue_.empty()) return;
                next = std::move(queue_.front());
                queue_.pop_front();
                abandoned = abandoned_;
            }
            bool late = abandoned || (settings_.queueTimeout.count() > 0 &&
                                      Clock::now() - next.since > settings_.queueTimeout);
            next.job(late);
        }
    }

    // Answers, as late, each request that is still queued when its time limit passes.
    void Expire() {
        std::unique_lock lock(mutex_);
        for (;;) {
            // Once joining, the workers run what is left (late or not) and end.
            if (joining_) return;
            if (queue_.empty()) {
                queued_.wait(lock);
                continue;
            }
            const Clock::time_point limit = queue_.front().since + settings_.queueTimeout;
            if (Clock::now() < limit) {
                queued_.wait_until(lock, limit);
                continue;
            }
            Queued late = std::move(queue_.front());
            queue_.pop_front();
            lock.unlock();
            late.job(true);
            lock.lock();
        }
    }

    WorkerLane settings_;
    std::mutex mutex_;
    std::condition_variable ready_;   // for the workers: something is queued, or the end
    std::condition_variable queued_;  // for Expire: the same
    std::deque<Queued> queue_;
    bool joining_ = false;
    bool abandoned_ = false;
    std::vector<std::thread> threads_;
};

// What the server keeps of a connection so that a stop, or a newcomer at the limit, can close it.
class SessionBase {
public:
    virtual ~SessionBase() = default;
    // Closes the connection when it waits for a request (a stop).
    virtual void CloseIfIdle() = 0;
    // Closes it unless it runs a handler or writes a reply (room for a newcomer).
    virtual void CloseUnlessBusy() = 0;
};

// The connections of one I/O context, in three lists by state. Idle: waiting for the first byte
// of a request (or for the TLS handshake); receiving: a request has begun and is not read whole
// yet; busy: running its handler or writing its reply. The context's own thread moves a
// connection between the lists three times a request, under a lock of the lists' own: no other
// I/O thread takes it but to make room or to stop, so it is never contended on the way of a
// request.
struct ConnectionList {
    enum State : size_t { IDLE = 0, RECEIVING = 1, BUSY = 2 };
    struct Entry {
        std::weak_ptr<SessionBase> session;
        State state = IDLE;
        Clock::time_point since;  // when it entered its state
    };
    using Place = std::list<Entry>::iterator;
    std::mutex mutex;
    std::array<std::list<Entry>, 3> lists;  // by State, the longest in its state first
};

class HttpServerImpl {
public:
    HttpServerImpl(HttpServerSettings s, Router r)
        : settings(std::move(s)),
          router(std::move(r)),
          limiter(settings.rateLimit,
                  settings.rateBurst > 0 ? settings.rateBurst : 2 * settings.rateLimit),
          connections(static_cast<size_t>(std::max(1, settings.ioThreads))),
          contexts(MakeContexts(settings.ioThreads)),
          ioc(*contexts[0]),
          lanes(MakeLanes(settings)),
          signals(ioc),
          drainTimer(ioc) {
        for (auto& context : contexts)
            guards.emplace_back(context->get_executor());
    }

    // Once the contexts have stopped and the workers are gone. A pending accept on one context
    // holds the socket it will give to another: the listeners are closed and the accepts'
    // aborted handlers run while every context lives, so no context ends holding a socket of
    // one already gone. The connections the contexts still hold go with them, and find their
    // lists alive (declared first).
    ~HttpServerImpl() {
        signals.cancel();
        drainTimer.cancel();
        for (auto& listener : listeners) {
            beast::error_code ignored;
            listener->acceptor.close(ignored);
            listener->retry.cancel();
        }
        for (auto& context : contexts) {
            context->restart();
            context->poll();
        }
        listeners.clear();
    }

    // The worker lanes of the settings; without any, one lane of workerThreads threads.
    static std::vector<std::unique_ptr<LanePool>> MakeLanes(const HttpServerSettings& s) {
        std::vector<WorkerLane> wanted = s.lanes;
        if (wanted.empty()) wanted.push_back(WorkerLane{s.workerThreads, 0, {}});
        std::vector<std::unique_ptr<LanePool>> made;
        for (const WorkerLane& lane : wanted)
            made.push_back(std::make_unique<LanePool>(lane));
        return made;
    }
    void JoinLanes() {
        for (auto& lane : lanes)
            lane->Join();
    }

    // One io_context per I/O thread: a connection lives on one of them and needs no strand, and
    // the threads never contend for one shared queue.
    static std::vector<std::unique_ptr<asio::io_context>> MakeContexts(int count) {
        std::vector<std::unique_ptr<asio::io_context>> made;
        for (int i = 0; i < std::max(1, count); ++i) {
            made.push_back(std::make_unique<asio::io_context>());
        }
        return made;
    }
    void StopContexts() {
        guards.clear();
        for (auto& context : contexts)
            context->stop();
    }

    engine::Result<void> Start();
    // One listening socket, shared by every I/O context through a duplicate descriptor: each
    // context accepts and serves its own connections without handing sockets across threads.
    struct Listener {
        explicit Listener(asio::io_context& context) : acceptor(context), retry(context) {}
        tcp::acceptor acceptor;
        asio::steady_timer retry;
    };
    void Accept(Listener& listener);
    void Stop();
    void CheckDrained();

    // A new connection starts idle (it has sent no request yet).
    static ConnectionList::Place Register(ConnectionList& list, std::weak_ptr<SessionBase> session,
                                          std::atomic<size_t>& open) {
        ++open;
        std::lock_guard lock(list.mutex);
        auto& idle = list.lists[ConnectionList::IDLE];
        return idle.insert(idle.end(), {std::move(session), ConnectionList::IDLE, Clock::now()});
    }
    static void Unregister(ConnectionList& list, ConnectionList::Place place,
                           std::atomic<size_t>& open) {
        {
            std::lock_guard lock(list.mutex);
            list.lists[place->state].erase(place);
        }
        --open;
    }
    // Three times a request: the entry moves between the lists, nothing is allocated.
    static void SetState(ConnectionList& list, ConnectionList::Place place,
                         ConnectionList::State state) {
        std::lock_guard lock(list.mutex);
        if (place->state == state) return;
        ConnectionList::State from = place->state;
        place->state = state;
        place->since = Clock::now();
        list.lists[state].splice(list.lists[state].end(), list.lists[from], place);
    }
    // Makes room for one more connection: at the limit, the connection idle for the longest
    // time, on whichever I/O context, is closed; when none is idle, the one that has been
    // receiving its request for the longest time (a slow sender holds a place no longer than
    // a waiting one). False when the limit is reached and every connection is busy with a
    // request it has whole: the new one is refused.
    bool MakeRoom() {
        if (settings.maxConnections == 0 || openConnections < settings.maxConnections) return true;
        std::shared_ptr<SessionBase> oldest;
        {
            // Every list at once, always in the same order (this is rare: only at the limit).
            std::vector<std::unique_lock<std::mutex>> locks;
            for (ConnectionList& list : connections)
                locks.emplace_back(list.mutex);
            for (ConnectionList::State state : {ConnectionList::IDLE, ConnectionList::RECEIVING}) {
                while (!oldest) {
                    ConnectionList* from = nullptr;
                    for (ConnectionList& list : connections) {
                        if (!list.lists[state].empty() &&
                            (from == nullptr ||
                             list.lists[state].front().since < from->lists[state].front().since)) {
                            from = &list;
                        }
                    }
                    if (from == nullptr) break;
                    // Listed busy from now on, so that no other newcomer picks it too.
                    ConnectionList::Place place = from->lists[state].begin();
                    place->state = ConnectionList::BUSY;
                    auto& busy = from->lists[ConnectionList::BUSY];
                    busy.splice(busy.end(), from->lists[state], place);
                    oldest = place->session.lock();
                }
            }
        }
        if (!oldest) return false;
        oldest->CloseUnlessBusy();
        return true;
    }

    // The per-address cap: whether ADDRESS may open one more connection and it is counted
    // (TAKEN, until ReleaseAddress), or it has its share open (FULL). Trusted proxies carry many
    // clients each: they have no cap (UNCAPPED), nor has anyone without a cap set.
    enum class AddressSlot { UNCAPPED, TAKEN, FULL };
    AddressSlot TakeAddress(const std::string& address) {
        if (settings.maxConnectionsPerAddress == 0 || settings.trustedProxies.Contains(address)) {
            return AddressSlot::UNCAPPED;
        }
        std::lock_guard lock(addressMutex);
        size_t& open = perAddress[CountedAddress(address)];
        if (open >= settings.maxConnectionsPerAddress) return AddressSlot::FULL;
        ++open;
        return AddressSlot::TAKEN;
    }
    void ReleaseAddress(const std::string& address) {
        std::lock_guard lock(addressMutex);
        auto found = perAddress.find(CountedAddress(address));
        if (found != perAddress.end() && --found->second == 0) perAddress.erase(found);
    }

    // Counts one refusal of CAUSE (for the metrics).
    void Count(Refusal cause) {
        refusals[static_cast<size_t>(cause)].fetch_add(1, std::memory_order_relaxed);
    }

    HttpServerSettings settings;
    Router router;
    RateLimiter limiter;
    // What a connection touches as it goes comes before the contexts, so that it outlives them:
    // a context's end destroys the connections still held by its handlers.
    std::vector<ConnectionList> connections;  // those of each context, in the same order
    std::atomic<size_t> openConnections{0};
    std::mutex addressMutex;
    std::unordered_map<std::string, size_t> perAddress;  // open connections of capped addresses
    std::array<std::atomic<uint64_t>, REFUSAL_CAUSES> refusals{};
    std::vector<std::unique_ptr<asio::io_context>> contexts;
    asio::io_context& ioc;  // the first context: the signals and the stop
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> guards;
    std::vector<std::unique_ptr<Listener>> listeners;
    // The certificate and key in use: new connections take the current one, a reload swaps it
    // (connections already open keep the one they started with).
    std::shared_ptr<ssl::context> tls;
    std::mutex tlsMutex;
    std::shared_ptr<ssl::context> CurrentTls() {
        std::lock_guard lock(tlsMutex);
        return tls;
    }
    static engine::Result<std::shared_ptr<ssl::context>> LoadTls(const std::string& cert,
                                                                 const std::string& key);
    void WaitForSignal();
    std::vector<std::unique_ptr<LanePool>> lanes;
    asio::signal_set signals;
    asio::steady_timer drainTimer;
    Clock::time_point drainDeadline;
    std::atomic<bool> stopping{false};
    std::atomic<size_t> nextContext{0};  // the I/O context that serves the next connection
    uint16_t port = 0;
};

namespace {

template <class Stream>
class Session : public SessionBase, public std::enable_shared_from_this<Session<Stream>> {
public:
    // ADDRESS_TAKEN: the connection counts against its address's cap (HttpServerImpl's
    // TakeAddress) until it is gone.
    Session(HttpServerImpl& server, ConnectionList& list, std::shared_ptr<ssl::context> tls,
            Stream stream, std::string address, bool addressTaken)
        : server_(server),
          list_(list),
          tls_(std::move(tls)),
          stream_(std::move(stream)),
          address_(std::move(address)),
          addressTaken_(addressTaken),
          // The head, or a chunk's size line or the trailer, must fit in the read buffer whole;
          // the body passes through it into the request.
          buffer_(server.settings.headerLimit + READ_SLACK) {}

    ~Session() override {
        if (listed_) HttpServerImpl::Unregister(list_, place_, server_.openConnections);
        if (addressTaken_) server_.ReleaseAddress(address_);
    }

    void Begin() {
        place_ = HttpServerImpl::Register(list_, this->weak_from_this(), server_.openConnections);
        listed_ = true;
        if constexpr (IS_TLS) {
            Lowest().expires_after(server_.settings.requestTimeout);
            stream_.async_handshake(ssl::stream_base::server,
                                    [self = this->shared_from_this()](beast::error_code ec) {
                                        if (!ec) self->ReadNext();
                                    });
        } else {
            asio::dispatch(stream_.get_executor(),
                           [self = this->shared_from_this()] { self->ReadNext(); });
        }
    }

    void CloseIfIdle() override { CloseIn(ConnectionList::IDLE); }
    void CloseUnlessBusy() override { CloseIn(ConnectionList::RECEIVING); }

private:
    static constexpr bool IS_TLS = !std::is_same_v<Stream, TcpStream>;
    // The most plain text one TLS record carries.
    static constexpr size_t TLS_RECORD = 16 * 1024;
    // Room in the read buffer beyond the head's limit: the blank line that ends a head, and the
    // start of a request sent right behind it.
    static constexpr size_t READ_SLACK = 1024;

    TcpStream& Lowest() { return beast::get_lowest_layer(stream_); }

    // Closes the connection, on its own thread, when its state is at most UP_TO (idle, or idle
    // or receiving).
    void CloseIn(ConnectionList::State upTo) {
        asio::post(stream_.get_executor(), [self = this->shared_from_this(), upTo] {
            if (self->state_ <= upTo) {
                beast::error_code ignored;
                self->Lowest().socket().close(ignored);
            }
        });
    }

    // Tells the server when the connection changes state (only on a change: it locks).
    void SetState(ConnectionList::State state) {
        state_ = state;
        if (listedState_ == state) return;
        listedState_ = state;
        HttpServerImpl::SetState(list_, place_, state);
    }

    void ReadNext() {
        if (server_.stopping) return Close();
        SetState(ConnectionList::IDLE);
        parser_.emplace();
        parser_->header_limit(static_cast<uint32_t>(server_.settings.headerLimit));
        parser_->body_limit(server_.settings.bodyLimit);
        // The head first, alone: it is checked before any of the body is read.
        parser_->eager(false);
        // An idle connection keeps no room it no longer needs (a body's, or a long head's).
        if (buffer_.size() == 0) buffer_.shrink_to_fit();
        headChecked_ = false;
        // The first request of a connection must come whole within the request time of the
        // connection's start; a later one waits idle first, and its time starts with its first
        // byte.
        requestDeadline_ = served_ == 0 ? Clock::now() + server_.settings.requestTimeout
                                        : Clock::time_point::max();
        Parse();
    }

    // Feeds what the read buffer holds to the parser, and reads more while it needs more.
    void Parse() {
        const HttpServerSettings& settings = server_.settings;
        for (;;) {
            if (state_ == ConnectionList::IDLE && buffer_.size() > 0) {
                SetState(ConnectionList::RECEIVING);
                if (served_ > 0) requestDeadline_ = Clock::now() + settings.requestTimeout;
            }
            if (!parser_->is_header_done()) {
                // The parser is given the head only once it is here whole, so that it can be
                // looked at as sent first.
                const auto* data = static_cast<const char*>(buffer_.data().data());
                std::string_view held(data, buffer_.size());
                const size_t end = held.find("\r\n\r\n");
                if (end == std::string_view::npos) {
                    if (held.size() >= settings.headerLimit) {
                        return OnReadError(http::error::header_limit);
                    }
                    return ReadMore();
                }
                // A field folded over lines (obs-fold) is refused, as nginx does: a proxy in
                // front may read it otherwise than we would (a Transfer-Encoding above all).
                const std::string_view head = held.substr(0, end + 2);
                if (head.find("\r\n ") != std::string_view::npos ||
                    head.find("\r\n\t") != std::string_view::npos) {
                    return RefuseBadRequest();
                }
            }
            beast::error_code ec;
            const size_t used = parser_->put(buffer_.data(), ec);
            buffer_.consume(used);
            if (ec == http::error::need_more) {
                // A chunk's size line (with its extensions) or the trailer that does not fit
                // in the buffer: nobody sends those but to fill the server's memory.
                if (buffer_.size() + READ_SLACK > buffer_.max_size()) return RefuseBadRequest();
                return ReadMore();
            }
            if (ec) return OnReadError(ec);
            if (parser_->is_header_done() && !headChecked_) {
                headChecked_ = true;
                if (!CheckHead()) return;
                parser_->eager(true);
            }
            if (parser_->is_done()) return OnRequest();
            if (buffer_.size() == 0 || used == 0) return ReadMore();
        }
    }

    // The checks of a whole head before its body is read; false when it was refused.
    bool CheckHead() {
        const auto& message = parser_->get();
        // A body we cannot delimit for sure is refused, and the connection closed: what follows
        // on it could be read as a request nobody sent.
        if (!FramingIsSafe(message)) {
            RefuseBadRequest();
            return false;
        }
        // HTTP/1.1 requires one Host field; a request without one, or with two, is not a
        // browser's or the game's, and a proxy may route it otherwise than we read it.
        auto [first, last] = message.equal_range(http::field::host);
        if (message.version() == 11 && std::distance(first, last) != 1) {
            RefuseBadRequest();
            return false;
        }
        return true;
    }

    void RefuseBadRequest() {
        server_.Count(Refusal::BAD_REQUEST);
        std::string method = parser_->is_header_done() ? std::string(parser_->get().method_string())
                                                       : std::string("-");
        Reply(ErrorReply(400, "Solicitud no válida."), method, "-", false);
    }

    // Reads more of the request into the buffer, within its time: the whole request within the
    // request time, and once begun no more than receiveStall without a byte. An idle keep-alive
    // connection waits up to the idle time for the next request's first byte.
    void ReadMore() {
        const HttpServerSettings& settings = server_.settings;
        const Clock::time_point now = Clock::now();
        Clock::time_point deadline = requestDeadline_;
        if (state_ == ConnectionList::RECEIVING) {
            deadline =
                std::min(deadline, now + std::min(settings.receiveStall, settings.requestTimeout));
        } else if (served_ > 0) {
            deadline = now + settings.idleTimeout;
        }
        Lowest().expires_at(deadline);
        // Waiting for a request's start, a connection holds a small buffer only (a request's
        // head is mostly a few hundred bytes); once one has begun, reads take what there is.
        const size_t most = state_ == ConnectionList::IDLE ? 1024 : 16 * 1024;
        const size_t room = std::min(buffer_.max_size() - buffer_.size(), most);
        stream_.async_read_some(buffer_.prepare(room), [self = this->shared_from_this()](
                                                           beast::error_code ec, size_t read) {
            self->buffer_.commit(read);
            if (ec) return self->OnReadFailed(ec);
            self->Parse();
        });
    }

    // The connection ended, or failed, or its time ran out, before the request was whole:
    // nothing to answer.
    void OnReadFailed(beast::error_code ec) {
        if (ec == beast::error::timeout && state_ == ConnectionList::RECEIVING) {
            server_.Count(Refusal::REQUEST_TIMEOUT);
        }
        Close();
    }

    void OnReadError(beast::error_code ec) {
        if (ec == http::error::body_limit) {
            server_.Count(Refusal::BODY_TOO_LARGE);
            return Reply(ErrorReply(413, "La solicitud es demasiado grande."), "-", "-", false);
        }
        if (ec == http::error::header_limit) {
            server_.Count(Refusal::HEAD_TOO_LARGE);
            return Reply(ErrorReply(431, "La cabecera de la solicitud es demasiado grande."), "-",
                         "-", false);
        }
        // Every other error of the parser: a request it cannot read.
        RefuseBadRequest();
    }

    void OnRequest() {
        SetState(ConnectionList::BUSY);
        started_ = Clock::now();
        auto& message = parser_->get();
        HttpRequest request;
        request.method = std::string(message.method_string());
        std::string_view target(message.target().data(), message.target().size());
        request.path = std::string(target.substr(0, target.find('?')));
        if (auto q = target.find('?'); q != std::string_view::npos)
            request.query = std::string(target.substr(q + 1));
        request.body = std::move(message.body());
        for (const auto& field : message)
            request.headers.emplace_back(std::string(field.name_string()),
                                         std::string(field.value()));
        if (auto field = message.find(http::field::if_none_match); field != message.end())
            request.ifNoneMatch = std::string(field->value());
        if (auto field = message.find(http::field::accept_encoding); field != message.end())
            request.acceptEncoding = std::string(field->value());
        if (auto field = message.find(http::field::origin); field != message.end())
            request.origin = std::string(field->value());
        if (auto field = message.find(http::field::authorization); field != message.end())
            request.authorization = std::string(field->value());
        bool keepAlive = message.keep_alive();
        head_ = message.method() == http::verb::head;

        // Behind trusted proxies the client is the one they name; from anyone else the peer.
        std::string client = address_;
        if (!server_.settings.trustedProxies.Empty()) {
            std::string forwarded;
            auto [first, last] = message.equal_range("X-Forwarded-For");
            for (auto field = first; field != last; ++field) {
                if (!forwarded.empty()) forwarded += ',';
                forwarded.append(field->value().data(), field->value().size());
            }
            client = server_.settings.trustedProxies.ClientAddress(address_, forwarded);
        }
        // Counted as the limits count it (an IPv6 client by its /64); the log-in limits per
        // address count the same client.
        request.client = CountedAddress(client);
        if (!server_.limiter.Allow(request.client)) {
            server_.Count(Refusal::RATE_LIMIT);
            return Reply(ErrorReply(429, "Demasiadas solicitudes; intenta de nuevo más tarde."),
                         request.method, "-", keepAlive);
        }
        Router::Match match = server_.router.Find(request.method, request.path);
        if (match.badParam) {
            server_.Count(Refusal::BAD_REQUEST);
            return Reply(ErrorReply(400, "Solicitud no válida."), request.method, match.routeName,
                         keepAlive);
        }
        if (match.handler == nullptr) {
            if (match.methodNotAllowed) {
                HttpResponse refusal = ErrorReply(405, "Método no permitido.");
                refusal.allow = std::move(match.allow);
                return Reply(std::move(refusal), request.method, match.routeName, keepAlive);
            }
            return Reply(ErrorReply(404, "Operación no encontrada."), request.method, "-",
                         keepAlive);
        }
        request.param = std::move(match.param);
        if (match.logsPath) logPath_ = LoggedPath(request.path);
        if (match.quick != nullptr && *match.quick) {
            if (std::shared_ptr<const HttpResponse> quick = (*match.quick)(request)) {
                return Reply(std::move(quick), request.method, match.routeName, keepAlive);
            }
        }
        // The handler may block (database work): run it on its lane's workers, answer on our
        // own thread. A lane too full or too slow answers busy instead.
        const RouteLane& lane = *match.lane;
        auto busy = [&lane] {
            return lane.busy
                       ? lane.busy()
                       : ErrorReply(503, "El servidor está ocupado; intenta de nuevo más tarde.");
        };
        LanePool& pool = *server_.lanes.at(std::min(lane.lane, server_.lanes.size() - 1));
        std::string method = request.method;
        const bool takesGzip = AcceptsGzip(request.acceptEncoding);
        bool queued = pool.Post([self = this->shared_from_this(), request = std::move(request),
                                 handler = match.handler, route = match.routeName, keepAlive, busy,
                                 takesGzip](bool late) mutable {
            HttpResponse response;
            if (late) {
                self->server_.Count(Refusal::QUEUE_TIMEOUT);
                response = busy();
            } else {
                try {
                    // a large reply gzipped here, on the worker, for a client that takes it
                    response = GzipForClient((*handler)(request), takesGzip);
                } catch (const std::exception&) {
                    response = ErrorReply(500, "Error interno del servidor.");
                }
            }
            asio::post(self->stream_.get_executor(),
                       [self, response = std::move(response), method = std::move(request.method),
                        route = std::move(route), keepAlive]() mutable {
                           self->Reply(std::move(response), method, route, keepAlive);
                       });
        });
        if (!queued) {
            server_.Count(Refusal::QUEUE_FULL);
            Reply(busy(), method, match.routeName, keepAlive);
        }
    }

    void Reply(HttpResponse response, const std::string& method, const std::string& route,
               bool keepAlive) {
        Reply(std::make_shared<const HttpResponse>(std::move(response)), method, route, keepAlive);
    }

    // Sends RESPONSE, which may be shared with other connections (a cached reply): it is held,
    // never copied whole, until written.
    void Reply(std::shared_ptr<const HttpResponse> response, const std::string& method,
               const std::string& route, bool keepAlive) {
        if (started_ == Clock::time_point{}) started_ = Clock::now();
        SetState(ConnectionList::BUSY);
        keepAlive_ = keepAlive && !server_.stopping;
        reply_ = std::move(response);
        const std::string& body = reply_->body;
        WriteHead(*reply_, keepAlive_);
        Lowest().expires_after(server_.settings.requestTimeout);
        logEntry_ = AccessLogEntry{method, route, reply_->status, 0, std::move(logPath_)};
        logPath_.clear();
        auto written = [self = this->shared_from_this()](beast::error_code ec, size_t) {
            self->OnWritten(ec);
        };
        // A HEAD gets the head a GET would get, with its Content-Length, and never the body: the
        // next reply on the connection starts right after it. Nor has a 1xx, 204 or 304 a body.
        bool withBody = !head_ && !Bodiless(reply_->status);
        size_t sent = 0;
        if (withBody) {
            // Over TLS a head and a body that fit in one record share it (and one write to the
            // socket): a record of its own for a head of a hundred bytes costs a whole round of
            // encryption and a send. A larger body goes from where it lies, whole: a copy of its
            // start would be a record's worth held by every connection writing it (a slow
            // reader of the module), for one record saved in hundreds.
            sent = IS_TLS && out_.size() + body.size() <= TLS_RECORD ? body.size() : 0;
            out_.append(body, 0, sent);
        }
        if (!withBody || sent == body.size()) {
            asio::async_write(stream_, asio::buffer(out_), std::move(written));
        } else {
            // Not a std::array of two buffers: Asio's writer of those passes the remainder on as
            // an empty buffer followed by the rest, and for a leading empty buffer Beast's TLS
            // stream writes nothing, which ends the write half done.
            asio::async_write(
                stream_,
                beast::buffers_cat(asio::buffer(out_),
                                   asio::buffer(body.data() + sent, body.size() - sent)),
                std::move(written));
        }
    }

    static bool Bodiless(int status) { return status < 200 || status == 204 || status == 304; }

    // The status line and the header fields of RESPONSE, into out_ (its room is kept from one
    // reply to the next).
    void WriteHead(const HttpResponse& response, bool keepAlive) {
        out_.clear();
        out_ += "HTTP/1.1 ";
        out_ += std::to_string(response.status);
        out_ += ' ';
        beast::string_view reason =
            http::obsolete_reason(static_cast<http::status>(response.status));
        out_.append(reason.data(), reason.size());
        out_ += "\r\n";
        auto field = [this](std::string_view name, std::string_view value) {
            out_ += name;
            out_ += ": ";
            out_ += value;
            out_ += "\r\n";
        };
        field("Content-Type", response.contentType);
        if (!response.location.empty()) field("Location", response.location);
        if (!response.allow.empty()) field("Allow", response.allow);
        for (const auto& [name, value] : response.headers)
            field(name, value);
        // No length for a reply without a body (a 304's would be the length of the 200's).
        if (!Bodiless(response.status)) {
            field("Content-Length", std::to_string(response.body.size()));
        }
        if (!keepAlive) field("Connection", "close");
        out_ += "\r\n";
    }

    void OnWritten(beast::error_code ec) {
        logEntry_.milliseconds =
            std::chrono::duration<double, std::milli>(Clock::now() - started_).count();
        if (server_.settings.accessLog) server_.settings.accessLog(logEntry_);
        started_ = {};
        ++served_;
        reply_.reset();
        // The head's room is kept from one reply to the next, unless a reply made it large.
        if (out_.capacity() > 2048) std::string().swap(out_);
        head_ = false;
        if (ec || !keepAlive_) return Close();
        ReadNext();
    }

    void Close() {
        if (closed_) return;
        closed_ = true;
        beast::error_code ignored;
        if constexpr (IS_TLS) {
            Lowest().expires_after(std::chrono::seconds(2));
            stream_.async_shutdown([self = this->shared_from_this()](beast::error_code) {
                beast::error_code closeEc;
                self->Lowest().socket().close(closeEc);
            });
        } else {
            Lowest().socket().shutdown(tcp::socket::shutdown_send, ignored);
            Lowest().socket().close(ignored);
        }
    }

    HttpServerImpl& server_;
    ConnectionList& list_;  // its I/O context's
    ConnectionList::Place place_;
    bool listed_ = false;
    std::shared_ptr<ssl::context> tls_;  // the certificate the stream was made with (TLS only)
    Stream stream_;
    std::string address_;
    bool addressTaken_;
    beast::flat_buffer buffer_;  // bounded: see the constructor
    std::optional<http::request_parser<http::string_body>> parser_;
    bool headChecked_ = false;                   // the request's head has passed CheckHead
    Clock::time_point requestDeadline_;          // when the request being read must be whole
    std::shared_ptr<const HttpResponse> reply_;  // the reply being written
    // Its head, and over TLS a body that fits in one record with it (the room is kept).
    std::string out_;
    bool keepAlive_ = false;  // the connection stays open after reply_
    bool head_ = false;       // the request being answered is a HEAD
    AccessLogEntry logEntry_;
    std::string logPath_;  // the path the log shows for the request being answered, or ""
    Clock::time_point started_{};
    uint64_t served_ = 0;
    ConnectionList::State state_ = ConnectionList::IDLE;
    ConnectionList::State listedState_ = ConnectionList::IDLE;  // as the server's lists have it
    bool closed_ = false;
};

}  // namespace

engine::Result<std::shared_ptr<ssl::context>> HttpServerImpl::LoadTls(const std::string& cert,
                                                                      const std::string& key) {
    auto made = std::make_shared<ssl::context>(ssl::context::tls_server);
    made->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 |
                      ssl::context::no_sslv3 | ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1 |
                      ssl::context::single_dh_use | ssl::context::no_compression);
    SSL_CTX* native = made->native_handle();
    // TLS 1.2 with forward secrecy and authenticated encryption only, TLS 1.3 as OpenSSL has it
    // (Mozilla's "intermediate" list): no CBC with SHA-1, no static RSA key exchange.
    SSL_CTX_set_cipher_list(native,
                            "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:"
                            "ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-RSA-AES256-GCM-SHA384:"
                            "ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305:"
                            "DHE-RSA-AES128-GCM-SHA256:DHE-RSA-AES256-GCM-SHA384:"
                            "DHE-RSA-CHACHA20-POLY1305");
    SSL_CTX_set_dh_auto(native, 1);
    // OpenSSL's own read and write buffers (about 34 KiB a connection) are given back while a
    // connection waits: thousands of idle keep-alive connections cost that much less.
    SSL_CTX_set_mode(native, SSL_MODE_RELEASE_BUFFERS);
    // Why FILE did not load: it cannot be read at all, or OpenSSL's reason.
    auto reason = [](const std::string& file, const boost::system::system_error& e) {
        if (FILE* readable = std::fopen(file.c_str(), "r")) {
            std::fclose(readable);
        } else {
            return std::string(std::strerror(errno));
        }
        const std::string text = e.code().message();
        return text.empty() || text == "asio.ssl error" ? std::string("not a PEM file of its kind")
                                                        : text;
    };
    try {
        made->use_certificate_chain_file(cert);
    } catch (const boost::system::system_error& e) {
        return engine::Failure("cannot load the certificate " + cert + ": " + reason(cert, e));
    }
    try {
        made->use_private_key_file(key, ssl::context::pem);
    } catch (const boost::system::system_error& e) {
        return engine::Failure("cannot load the key " + key + " (for the certificate " + cert +
                               "): " + reason(key, e));
    }
    return made;
}

void HttpServerImpl::WaitForSignal() {
    signals.async_wait([this](beast::error_code ec, int number) {
        if (ec) return;
        if (number == SIGHUP) {
            settings.onHangup();
            return WaitForSignal();
        }
        Stop();
    });
}

engine::Result<void> HttpServerImpl::Start() {
    if (!settings.certFile.empty() || !settings.keyFile.empty()) {
        tls = ENGINE_TRY(LoadTls(settings.certFile, settings.keyFile));
    }
    try {
        // One socket is bound, without SO_REUSEPORT, so that a second server on the same
        // address fails here instead of silently sharing the port (and splitting the players
        // between two databases). Each further I/O context accepts on its own duplicate of that
        // socket: its connections are still served by the context that accepted them.
        tcp::endpoint endpoint(asio::ip::make_address(settings.address), settings.port);
        for (auto& context : contexts) {
            auto listener = std::make_unique<Listener>(*context);
            tcp::acceptor& acceptor = listener->acceptor;
            if (listeners.empty()) {
                acceptor.open(endpoint.protocol());
                // Not inherited by programs this process starts: a child holding the socket
                // would keep the port listening after this server stopped, its connections
                // waiting for an answer that never comes.
                ::fcntl(acceptor.native_handle(), F_SETFD, FD_CLOEXEC);
                acceptor.set_option(asio::socket_base::reuse_address(true));
                // Two servers starting at once may both bind (SO_REUSEADDR); only one can listen.
                boost::system::error_code bound;
                acceptor.bind(endpoint, bound);
                if (!bound) acceptor.listen(asio::socket_base::max_listen_connections, bound);
                if (bound == asio::error::address_in_use) {
                    return engine::Failure("cannot listen on " +
                                           AddressAndPort(settings.address, settings.port) +
                                           ": the address is already in use");
                }
                if (bound) throw boost::system::system_error(bound);
                endpoint.port(acceptor.local_endpoint().port());
            } else {
                int shared =
                    ::fcntl(listeners.front()->acceptor.native_handle(), F_DUPFD_CLOEXEC, 0);
                if (shared < 0)
                    throw boost::system::system_error(errno, boost::system::system_category());
                acceptor.assign(endpoint.protocol(), shared);
            }
            listeners.push_back(std::move(listener));
        }
        port = endpoint.port();
    } catch (const boost::system::system_error& e) {
        return engine::Failure("cannot listen on " +
                               AddressAndPort(settings.address, settings.port) + ": " + e.what());
    }
    if (settings.handleSignals) {
        signals.add(SIGTERM);
        signals.add(SIGINT);
        if (settings.onHangup) signals.add(SIGHUP);
        WaitForSignal();
    }
    for (auto& listener : listeners)
        Accept(*listener);
    return {};
}

void HttpServerImpl::Accept(Listener& listener) {
    // The connections go round the I/O threads in turn: whichever thread the kernel wakes to
    // accept (a burst of connections mostly wakes one) serves no more of them than another. The
    // socket is made on the context that will serve it.
    size_t index = nextContext++ % contexts.size();
    listener.acceptor.async_accept(
        contexts[index]->get_executor(),
        [this, &listener, &list = connections[index]](beast::error_code ec, Socket socket) {
            if (ec) {
                if (ec == asio::error::operation_aborted || stopping) return;
                // Out of descriptors and the like: breathe, then accept again.
                listener.retry.expires_after(std::chrono::milliseconds(50));
                listener.retry.async_wait([this, &listener](beast::error_code waitEc) {
                    if (!waitEc && !stopping) Accept(listener);
                });
                return;
            }
            beast::error_code addressEc;
            std::string address = socket.remote_endpoint(addressEc).address().to_string();
            // An address with its share open (an IPv6 one counted by its /64, which one
            // subscriber picks addresses from at will), or every connection busy with a
            // request: refuse this one at once rather than let it wait unanswered.
            const AddressSlot slot = TakeAddress(address);
            const bool taken = slot == AddressSlot::TAKEN;
            std::optional<Refusal> refused;
            if (slot == AddressSlot::FULL) {
                refused = Refusal::ADDRESS_LIMIT;
            } else if (!MakeRoom()) {
                refused = Refusal::CONNECTION_LIMIT;
                if (taken) ReleaseAddress(address);
            }
            if (refused) {
                Count(*refused);
                beast::error_code closeEc;
                socket.close(closeEc);
                return Accept(listener);
            }
            ::fcntl(socket.native_handle(), F_SETFD, FD_CLOEXEC);  // as the listener's
            socket.set_option(tcp::no_delay(true), addressEc);
            asio::io_context& context = socket.get_executor().context();
            if (std::shared_ptr<ssl::context> tls = CurrentTls()) {
                TlsStream stream(TcpStream(std::move(socket)), *tls);
                auto session = std::make_shared<Session<TlsStream>>(
                    *this, list, std::move(tls), std::move(stream), std::move(address), taken);
                asio::post(context, [session] { session->Begin(); });
            } else {
                auto session = std::make_shared<Session<TcpStream>>(
                    *this, list, nullptr, TcpStream(std::move(socket)), std::move(address), taken);
                asio::post(context, [session] { session->Begin(); });
            }
            Accept(listener);
        });
}

void HttpServerImpl::Stop() {
    if (stopping.exchange(true)) return;
    asio::post(ioc, [this] {
        for (auto& listener : listeners) {
            // Each listener belongs to its own context's thread: close it there.
            asio::post(listener->acceptor.get_executor(), [l = listener.get()] {
                beast::error_code closeEc;
                l->acceptor.close(closeEc);
                l->retry.cancel();
            });
        }
        signals.cancel();
        std::vector<std::shared_ptr<SessionBase>> open;
        for (ConnectionList& list : connections) {
            std::lock_guard lock(list.mutex);
            for (const auto& entries : list.lists) {
                for (const ConnectionList::Entry& entry : entries) {
                    if (auto session = entry.session.lock()) open.push_back(std::move(session));
                }
            }
        }
        for (auto& session : open)
            session->CloseIfIdle();
        drainDeadline = Clock::now() + settings.drainTimeout;
        CheckDrained();
    });
}

void HttpServerImpl::CheckDrained() {
    if (openConnections == 0) return StopContexts();
    if (Clock::now() >= drainDeadline) {
        // What is left is closed with the contexts: nothing waits for the requests still queued,
        // and those running are told to give up what they wait for.
        for (auto& lane : lanes)
            lane->Abandon();
        if (settings.onDrainDeadline) settings.onDrainDeadline();
        return StopContexts();
    }
    drainTimer.expires_after(std::chrono::milliseconds(20));
    drainTimer.async_wait([this](beast::error_code ec) {
        if (!ec) CheckDrained();
    });
}

HttpServer::HttpServer(HttpServerSettings settings, Router router)
    : impl_(std::make_unique<HttpServerImpl>(std::move(settings), std::move(router))) {}

HttpServer::~HttpServer() {
    impl_->StopContexts();
    impl_->JoinLanes();
}

engine::Result<void> HttpServer::Start() {
    return impl_->Start();
}

uint16_t HttpServer::Port() const {
    return impl_->port;
}

size_t HttpServer::OpenConnections() const {
    return impl_->openConnections;
}

std::array<uint64_t, REFUSAL_CAUSES> HttpServer::Refusals() const {
    std::array<uint64_t, REFUSAL_CAUSES> counts{};
    for (size_t i = 0; i < REFUSAL_CAUSES; ++i)
        counts[i] = impl_->refusals[i].load(std::memory_order_relaxed);
    return counts;
}

const char* RefusalName(Refusal cause) {
    static constexpr const char* NAMES[REFUSAL_CAUSES] = {
        "queue_full",  "queue_timeout",   "rate_limit",       "body_too_large", "head_too_large",
        "bad_request", "request_timeout", "connection_limit", "address_limit"};
    return NAMES[static_cast<size_t>(cause)];
}

void HttpServer::Run() {
    std::vector<std::thread> threads;
    for (size_t i = 1; i < impl_->contexts.size(); ++i)
        threads.emplace_back([context = impl_->contexts[i].get()] { context->run(); });
    impl_->ioc.run();
    for (auto& thread : threads)
        thread.join();
    // The contexts may have stopped before the listeners' own close ran on them; with no thread
    // left on them, close every listening socket here, so the port refuses new connections
    // at once rather than letting them wait for an answer that never comes.
    for (auto& listener : impl_->listeners) {
        beast::error_code ignored;
        listener->acceptor.close(ignored);
    }
    impl_->JoinLanes();
}

engine::Result<void> HttpServer::ReloadCertificate(const std::string& certFile,
                                                   const std::string& keyFile) {
    if (!impl_->CurrentTls()) return engine::Failure("plain HTTP has no certificate to reload");
    std::shared_ptr<ssl::context> loaded = ENGINE_TRY(HttpServerImpl::LoadTls(certFile, keyFile));
    std::lock_guard lock(impl_->tlsMutex);
    impl_->tls = std::move(loaded);
    return {};
}

void HttpServer::Stop() {
    impl_->Stop();
}

}  // namespace server
