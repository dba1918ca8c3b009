#pragma once
// A small HTTP collector on 127.0.0.1 (an ephemeral port) for the journal tests: it keeps
// the body of every POST and answers with the status set in `status` (200 by default).
// One thread, one connection at a time; it stops when destroyed.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sdktest {

class CollectorServer {
  public:
    CollectorServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd_, 8);
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~CollectorServer() {
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/collect"; }

    std::atomic<int> status{200};

    std::vector<std::string> bodies() const {
        std::lock_guard lock(mutex_);
        return bodies_;
    }
    // Every line of every body received so far.
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        for (const std::string& body : bodies()) {
            size_t start = 0;
            for (size_t nl; (nl = body.find('\n', start)) != std::string::npos; start = nl + 1)
                out.push_back(body.substr(start, nl - start));
        }
        return out;
    }
    // Waits (at most `seconds`) until `count` lines have arrived.
    bool WaitForLines(size_t count, double seconds = 10) const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (lines().size() < count) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

  private:
    void Serve() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            const int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) continue;
            Handle(c);
            ::close(c);
        }
    }
    void Handle(int c) {
        std::string in;
        char buf[4096];
        size_t headerEnd = std::string::npos, need = 0;
        while (!stop_) {
            pollfd p{c, POLLIN, 0};
            if (::poll(&p, 1, 1000) <= 0) return;
            const ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0) return;
            in.append(buf, static_cast<size_t>(n));
            if (headerEnd == std::string::npos) {
                headerEnd = in.find("\r\n\r\n");
                if (headerEnd == std::string::npos) continue;
                const size_t cl = in.find("Content-Length: ");
                need = cl < headerEnd ? std::stoul(in.substr(cl + 16)) : 0;
            }
            if (in.size() >= headerEnd + 4 + need) break;
        }
        if (headerEnd == std::string::npos) return;
        const int code = status.load();
        if (code >= 200 && code < 300) {
            std::lock_guard lock(mutex_);
            bodies_.push_back(in.substr(headerEnd + 4, need));
        }
        const std::string reply = "HTTP/1.1 " + std::to_string(code) +
                                  " X\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        ::send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
    }

    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<std::string> bodies_;
};

// A port on 127.0.0.1 with nothing listening.
inline int ClosedPort() {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(s);
    return ntohs(a.sin_port);
}

}  // namespace sdktest
