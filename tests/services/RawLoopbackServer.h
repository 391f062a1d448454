#pragma once
// A bare HTTP server on 127.0.0.1 for replies cpp-httplib would not send: each connection's
// request head is read, then Answer gets the socket and the head; the connection closes after.

#include "LoopbackPort.h"

#include <functional>
#include <string>
#include <thread>

class TRawLoopbackServer {
public:
    using TAnswer = std::function<void(int fd, const std::string &head)>;

    explicit TRawLoopbackServer(TAnswer answer) : m_answer(std::move(answer))
    {
        m_listener = ListenOnLoopback(4, m_port);
        m_thread = std::thread([this] {
            for (;;) {
                const int fd = accept(m_listener, nullptr, nullptr);
                if (fd < 0)
                    return;
                std::string head;
                char buffer[4096];
                while (head.find("\r\n\r\n") == std::string::npos) {
                    const ssize_t n = read(fd, buffer, sizeof buffer);
                    if (n <= 0)
                        break;
                    head.append(buffer, size_t(n));
                }
                m_answer(fd, head);
                close(fd);
            }
        });
    }
    ~TRawLoopbackServer()
    {
        shutdown(m_listener, SHUT_RDWR);
        close(m_listener);
        m_thread.join();
    }
    TRawLoopbackServer(const TRawLoopbackServer &) = delete;
    TRawLoopbackServer &operator=(const TRawLoopbackServer &) = delete;

    int Port() const { return m_port; }

private:
    TAnswer m_answer;
    int m_listener = -1;
    int m_port = 0;
    std::thread m_thread;
};
