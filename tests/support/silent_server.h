#pragma once
// A server on 127.0.0.1 that takes connections and never says a word: the system completes
// each connection (a backlog that is never read), so a client connects and then waits for an
// answer until its own time-out. Closed when the object goes.

namespace fw::test {

class SilentServer {
public:
    SilentServer();
    ~SilentServer();
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    int port() const { return port_; }
    // True once a client's connection is waiting (within `boundMs`).
    bool clientWaiting(int boundMs = 30000) const;

private:
    int socket_ = -1;
    int port_ = 0;
};

} // namespace fw::test
