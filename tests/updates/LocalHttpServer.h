#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

/** A tiny HTTP/1.1 server on 127.0.0.1 for exercising real requests. Each connection gets the reply that the
    given function returns for the request's head; a reply of LocalHttpServer::silence() accepts the request
    and never answers (the connection stays open until the server goes). */
class LocalHttpServer
{
public:
    using Reply = std::function<std::string (const std::string& requestHead)>;

    explicit LocalHttpServer (Reply reply);
    ~LocalHttpServer();

    std::string url (const std::string& path) const;
    std::string lastRequest() const;
    int requestCount() const { return requests; }

    static std::string response (int status, const std::string& body,
                                 const std::string& extraHeaders = {});
    static std::string silence() { return "\x01silence"; }

private:
    void serve();
    void answer (int connection);

    Reply reply;
    int listener = -1;
    int port = 0;
    std::atomic<bool> stopping { false };
    std::atomic<int> requests { 0 };
    mutable std::mutex mutex;
    std::string last;
    std::vector<int> held;
    std::thread thread;
};
