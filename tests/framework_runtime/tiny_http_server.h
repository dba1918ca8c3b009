#pragma once
// A tiny HTTP/1.1 server on 127.0.0.1 (an ephemeral port) for web request tests. It answers
// GET /hello with "hello world", POST /echo with the request body, GET /slow with kSlowSize
// bytes in eight pieces 30 ms apart, GET /cut with 10 of 1000 promised bytes, GET /silent
// never (the connection stays open until the server stops) and anything else with 404. One thread,
// one connection at a time; it stops when destroyed.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace fwtest {

class TinyHttpServer {
  public:
    static constexpr size_t kSlowSize = 256 * 1024;
    TinyHttpServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd_, 8);
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~TinyHttpServer() {
        stop_ = true;
        thread_.join();
        for (int c : held_) ::close(c);
        ::close(fd_);
    }
    int port() const { return port_; }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    // A port on 127.0.0.1 with nothing listening (bound, then closed at once).
    static int closed_port() {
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

  private:
    void serve() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            const int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) continue;
            handle(c);
        }
    }
    void handle(int c) {
        std::string in;
        char buf[4096];
        size_t header_end = std::string::npos;
        size_t need = 0;
        while (!stop_) {
            pollfd p{c, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            const ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0) break;
            in.append(buf, static_cast<size_t>(n));
            if (header_end == std::string::npos) {
                header_end = in.find("\r\n\r\n");
                if (header_end == std::string::npos) continue;
                const size_t cl = in.find("Content-Length: ");
                if (cl != std::string::npos && cl < header_end)
                    need = std::stoul(in.substr(cl + 16));
            }
            if (in.size() >= header_end + 4 + need) break;
        }
        const std::string line = in.substr(0, in.find("\r\n"));
        std::string status = "200 OK", body;
        if (line.rfind("GET /hello ", 0) == 0) {
            body = "hello world";
        } else if (line.rfind("POST /echo ", 0) == 0 && header_end != std::string::npos) {
            body = in.substr(header_end + 4);
        } else if (line.rfind("GET /slow ", 0) == 0) {
            // kSlowSize bytes ('0' + piece number) in 8 pieces, 30 ms apart.
            const std::string head =
                "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kSlowSize) +
                "\r\nConnection: close\r\n\r\n";
            ::send(c, head.data(), head.size(), MSG_NOSIGNAL);
            for (int i = 0; i < 8 && !stop_; ++i) {
                const std::string piece(kSlowSize / 8, static_cast<char>('0' + i));
                ::send(c, piece.data(), piece.size(), MSG_NOSIGNAL);
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
            }
            ::close(c);
            return;
        } else if (line.rfind("GET /cut ", 0) == 0) {
            // Promises 1000 bytes, sends 10 and hangs up.
            const std::string out =
                "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n\r\n0123456789";
            ::send(c, out.data(), out.size(), MSG_NOSIGNAL);
            ::close(c);
            return;
        } else if (line.rfind("GET /silent ", 0) == 0) {
            held_.push_back(c);  // never answered; closed when the server stops
            return;
        } else {
            status = "404 Not Found";
            body = "no";
        }
        const std::string out = "HTTP/1.1 " + status +
                                "\r\nContent-Length: " + std::to_string(body.size()) +
                                "\r\nConnection: close\r\n\r\n" + body;
        ::send(c, out.data(), out.size(), MSG_NOSIGNAL);
        ::close(c);
    }

    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::vector<int> held_;
    std::thread thread_;
};

}  // namespace fwtest
