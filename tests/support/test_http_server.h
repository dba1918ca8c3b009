#pragma once
// The tests' HTTP server (cpp-httplib) on 127.0.0.1 at an ephemeral port. It serves bytes
// put in by path (or a whole folder), answers a POST with its body (keeping it), and injects one
// fault per path on demand: 404, 500, a connection that never answers, a body cut short, a slow
// drip, an endless body, a body in slow pieces. It records every path asked for. Handlers
// run on the server's own threads; it stops when destroyed.
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class TestHttpServer {
  public:
    enum class Fault {
        None,
        NotFound,     // 404
        ServerError,  // 500
        Hang,      // nothing comes until the fault is cleared (then the file) or the server stops
        Truncate,  // the full length promised, half the bytes sent, then the hang-up
        Drip,      // one byte every 20 ms, chunked, for as long as the client listens
        Endless,   // 64 KiB pieces for as long as the client listens
        Pieces,    // the bytes in 8 pieces 30 ms apart (progress over several frames)
    };

    TestHttpServer() {
        server_.Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
            handle(req, res);
        });
        server_.Post(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
            const int status = post_status.load();
            {
                std::lock_guard lock(mutex_);
                requests_.push_back(req.path);
                if (status >= 200 && status < 300) posts_.push_back(req.body);
            }
            res.status = status;
            res.set_content(req.body, "application/octet-stream");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~TestHttpServer() {
        stopping_ = true;
        server_.stop();
        thread_.join();
    }
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    int port() const { return port_; }
    // "http://127.0.0.1:PORT" + path.
    std::string url(const std::string& path = "") const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

    void put(const std::string& path, std::string bytes) {
        std::lock_guard lock(mutex_);
        files_[path] = std::move(bytes);
    }
    // The bytes served at `path` ("" when none).
    std::string file(const std::string& path) const {
        std::lock_guard lock(mutex_);
        auto it = files_.find(path);
        return it == files_.end() ? std::string() : it->second;
    }
    void remove(const std::string& path) {
        std::lock_guard lock(mutex_);
        files_.erase(path);
    }
    // Every file below `folder` at `prefix` + its relative path ("/update" + "/version.txt").
    void put_folder(const std::string& prefix, const std::filesystem::path& folder) {
        for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
            if (!e.is_regular_file()) continue;
            std::ifstream in(e.path(), std::ios::binary);
            put(prefix + "/" + std::filesystem::relative(e.path(), folder).generic_string(),
                std::string(std::istreambuf_iterator<char>(in), {}));
        }
    }
    // The paths served, below `prefix`.
    std::vector<std::string> paths(const std::string& prefix = "") const {
        std::lock_guard lock(mutex_);
        std::vector<std::string> out;
        for (const auto& [p, bytes] : files_)
            if (p.rfind(prefix, 0) == 0) out.push_back(p);
        return out;
    }
    void fault(const std::string& path, Fault f) {
        std::lock_guard lock(mutex_);
        faults_[path] = f;
    }
    void clear_faults() {
        std::lock_guard lock(mutex_);
        faults_.clear();
    }
    // Every path asked for, in order.
    std::vector<std::string> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    size_t hanging() const { return hanging_; }

    // The status a POST is answered with (its body comes back as the response).
    std::atomic<int> post_status{200};
    // The bodies of the POSTs answered with 2xx, in order.
    std::vector<std::string> posts() const {
        std::lock_guard lock(mutex_);
        return posts_;
    }

    // A port on 127.0.0.1 with nothing listening (bound, then closed at once).
    static int closed_port() {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
        ::close(s);
        return ntohs(a.sin_port);
    }

  private:
    bool still(const std::string& path, Fault f) const {
        std::lock_guard lock(mutex_);
        auto it = faults_.find(path);
        return it != faults_.end() && it->second == f;
    }
    void handle(const httplib::Request& req, httplib::Response& res) {
        Fault f = Fault::None;
        std::string body;
        bool found = false;
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(req.path);
            if (auto it = faults_.find(req.path); it != faults_.end()) f = it->second;
            if (auto it = files_.find(req.path); it != files_.end()) {
                found = true;
                body = it->second;
            }
        }
        switch (f) {
            case Fault::None:
                break;
            case Fault::NotFound:
                found = false;
                break;
            case Fault::ServerError:
                res.status = 500;
                res.set_content("server error", "text/plain");
                return;
            case Fault::Hang:
                ++hanging_;
                while (!stopping_ && still(req.path, Fault::Hang))
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                --hanging_;
                if (stopping_) {
                    res.status = 503;
                    return;
                }
                break;  // released: the file as it is now
            case Fault::Truncate: {
                const size_t half = body.size() / 2;
                res.set_content_provider(body.size(), "application/octet-stream",
                                         [body, half](size_t, size_t, httplib::DataSink& sink) {
                                             sink.write(body.data(), half);
                                             return false;  // hangs up
                                         });
                return;
            }
            case Fault::Drip:
                res.set_chunked_content_provider(
                    "application/octet-stream", [this](size_t, httplib::DataSink& sink) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(20));
                        return !stopping_ && sink.write("x", 1);
                    });
                return;
            case Fault::Pieces: {
                const size_t piece = (body.size() + 7) / 8;
                res.set_content_provider(
                    body.size(), "application/octet-stream",
                    [this, body, piece](size_t offset, size_t, httplib::DataSink& sink) {
                        if (offset > 0) std::this_thread::sleep_for(std::chrono::milliseconds(30));
                        const size_t n = std::min(piece, body.size() - offset);
                        return !stopping_ && sink.write(body.data() + offset, n);
                    });
                return;
            }
            case Fault::Endless:
                res.set_chunked_content_provider(
                    "application/octet-stream", [this](size_t, httplib::DataSink& sink) {
                        static const std::string piece(64 * 1024, 'z');
                        return !stopping_ && sink.write(piece.data(), piece.size());
                    });
                return;
        }
        if (!found) {
            res.status = 404;
            res.set_content("not found", "text/plain");
            return;
        }
        res.set_content(body, "application/octet-stream");
    }

    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::atomic<size_t> hanging_{0};
    mutable std::mutex mutex_;  // guards the maps and the request list
    std::map<std::string, std::string> files_;
    std::map<std::string, Fault> faults_;
    std::vector<std::string> requests_;
    std::vector<std::string> posts_;
};

}  // namespace testsupport
