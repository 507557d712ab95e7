// The tweak server on its own thread against plain loopback clients: the
// round trip of one listing, and set messages per second from one and from
// five clients at once.
#include <benchmark/benchmark.h>

#include "rserver/server.h"
#include "tweakvar/tweakregistry.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

TweakVar::TweakFloat fade(175.0f, "fade_amount", 0.0f, 256.0f);
TweakVar::TweakFloat lerp(30.0f, "lerp_amount", 0.0f, 100.0f);
TweakVar::TweakFloat gauss(0.15f, "gauss_amount", 0.0f, 0.25f);
TweakVar::TweakFloat curve(0.00002f, "gauss_curve", 0.0f, 0.001f);
TweakVar::TweakInt passes(16, "gauss_passes", 0, 100);

// Started once; the process ends with it running.
int serverPort()
{
    static const int port = [] {
        if (RServer::start(5, true, 0) != 0)
            std::abort();
        return RServer::listeningPort();
    }();
    return port;
}

class Client {
public:
    explicit Client(int port)
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(std::uint16_t(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            std::abort();
    }
    ~Client() { ::close(m_socket); }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    void send(std::string_view bytes)
    {
        while (!bytes.empty()) {
            const ssize_t sent = ::send(m_socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent <= 0)
                std::abort();
            bytes.remove_prefix(std::size_t(sent));
        }
    }

    // Reads until the end of a listing ("D''" on a line of its own).
    void readListing()
    {
        for (;;) {
            const std::size_t end = m_pending.find("D''\n");
            if (end != std::string::npos) {
                m_pending.erase(0, end + 4);
                return;
            }
            char buffer[4096];
            const ssize_t received = ::recv(m_socket, buffer, sizeof buffer, 0);
            if (received <= 0)
                std::abort();
            m_pending.append(buffer, std::size_t(received));
        }
    }

private:
    int m_socket = -1;
    std::string m_pending;
};

void listingRoundTrip(benchmark::State& state)
{
    Client client(serverPort());
    for (auto _ : state) {
        client.send("L''\n");
        client.readListing();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(listingRoundTrip)->UseRealTime();

// Each client sends a batch of set messages and a listing, then waits for
// the listing; the clients' batches are in flight together.
void setMessages(benchmark::State& state)
{
    constexpr int batch = 100;
    // Lets the server notice that the clients of the previous run have gone.
    usleep(200000);
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < state.range(0); ++i)
        clients.push_back(std::make_unique<Client>(serverPort()));
    std::string request;
    for (int i = 0; i < batch; ++i)
        request += "S'gauss_passes'NI " + std::to_string(i % 100) + "\n";
    request += "L''\n";
    for (auto _ : state) {
        for (auto& client : clients)
            client->send(request);
        for (auto& client : clients)
            client->readListing();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * (batch + 1));
}
BENCHMARK(setMessages)->Arg(1)->Arg(5)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
