/*
 * Serves canned HTTP replies on the loopback interface. The constructor binds to port 0 so the
 * system picks a free port, reads that port back, and only then starts the thread that accepts
 * connections. A single thread both accepts and answers, so connections are handled one at a time.
 * Each wait polls for at most 20 ms, which lets the loops notice stopping. Connections that get no
 * reply stay open until the destructor.
 */
#include "LocalHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

LocalHttpServer::LocalHttpServer (Reply replyToUse) : reply (std::move (replyToUse))
{
    listener = ::socket (AF_INET, SOCK_STREAM, 0);

    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof (address);

    if (listener < 0
        || ::bind (listener, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0
        || ::listen (listener, 8) != 0
        || ::getsockname (listener, reinterpret_cast<sockaddr*> (&address), &length) != 0)
        throw std::runtime_error ("cannot listen on 127.0.0.1");

    port = ntohs (address.sin_port);
    // The thread starts last, after port is set, because serve and url depend on the socket being
    // ready.
    thread = std::thread ([this] { serve(); });
}

LocalHttpServer::~LocalHttpServer()
{
    // Setting stopping first makes serve's loop, and any read in answer, end within one 20 ms
    // poll, so join returns.
    stopping = true;
    thread.join();
    ::close (listener);

    // A held connection is closed only here, so its client hears nothing until the server is
    // destroyed.
    for (auto connection : held)
        ::close (connection);
}

std::string LocalHttpServer::url (const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string (port) + path;
}

std::string LocalHttpServer::lastRequest() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return last;
}

std::string LocalHttpServer::response (int status, const std::string& body, const std::string& extraHeaders)
{
    return "HTTP/1.1 " + std::to_string (status) + " Test\r\n"
         + "Content-Type: application/json\r\n"
         + "Content-Length: " + std::to_string (body.size()) + "\r\n"
         + extraHeaders
         + "Connection: close\r\n\r\n"
         + body;
}

void LocalHttpServer::serve()
{
    while (! stopping)
    {
        pollfd waiting { listener, POLLIN, 0 };

        if (::poll (&waiting, 1, 20) <= 0)
            continue;

        const int connection = ::accept (listener, nullptr, nullptr);

        if (connection >= 0)
            answer (connection);
    }
}

void LocalHttpServer::answer (int connection)
{
    std::string head;
    char buffer[2048];

    // Reads only up to the blank line that ends the head; any request body is ignored.
    while (head.find ("\r\n\r\n") == std::string::npos && ! stopping)
    {
        pollfd waiting { connection, POLLIN, 0 };

        if (::poll (&waiting, 1, 20) <= 0)
            continue;

        const auto got = ::recv (connection, buffer, sizeof (buffer), 0);

        if (got <= 0)
            break;

        head.append (buffer, (size_t) got);
    }

    {
        const std::lock_guard<std::mutex> lock (mutex);
        last = head;
    }
    ++requests;

    const auto text = reply (head);

    // The reply function returns the silence marker to ask for no answer at all.
    if (text == silence())
    {
        held.push_back (connection);
        return;
    }

    for (size_t sent = 0; sent < text.size();)
    {
        // With MSG_NOSIGNAL, a client that has gone away gives an error here instead of a SIGPIPE
        // that would end the test process.
        const auto n = ::send (connection, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);

        if (n <= 0)
            break;

        sent += (size_t) n;
    }

    ::shutdown (connection, SHUT_WR);
    ::close (connection);
}
