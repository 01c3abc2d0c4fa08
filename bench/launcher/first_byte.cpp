// Start-to-first-byte driver: starts the launcher, connects to 127.0.0.1:38421 as soon
// as it accepts, asks for the page and takes the time at the first byte of the answer.
// Then it resets the connection (so no TIME_WAIT holds the port for the next start) and
// stops the launcher. Prints every run's figure in milliseconds and a summary.
// Usage: first_byte RUNS LAUNCHER [ENV=VALUE ...]   (the launcher gets only these vars)
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPort = 38421;

sockaddr_in loopbackAddress() {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(kPort);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// The port is free when a plain bind (no address reuse, like the launcher's) succeeds.
bool portIsFree() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = loopbackAddress();
    const bool free = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    close(fd);
    return free;
}

bool waitForFreePort() {
    for (int i = 0; i < 5000; ++i) {
        if (portIsFree()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

pid_t startLauncher(const char* launcher, std::vector<char*>& environment) {
    const pid_t pid = fork();
    if (pid == 0) {
        char* argv[] = {const_cast<char*>(launcher), nullptr};
        execve(launcher, argv, environment.data());
        _exit(127);
    }
    return pid;
}

// Connects as soon as the launcher listens; -1 when it never does.
int connectWhenListening(pid_t launcher) {
    const sockaddr_in address = loopbackAddress();
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (Clock::now() < deadline) {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) {
            return fd;
        }
        close(fd);
        if (waitpid(launcher, nullptr, WNOHANG) == launcher) return -1;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return -1;
}

// Closing with unread data sends a reset: neither side keeps the port in TIME_WAIT.
void resetConnection(int fd) {
    linger abort{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof(abort));
    close(fd);
}

double measureOnce(const char* launcher, std::vector<char*>& environment) {
    if (!waitForFreePort()) return -1;
    const auto start = Clock::now();
    const pid_t pid = startLauncher(launcher, environment);
    double elapsed = -1;
    const int fd = connectWhenListening(pid);
    if (fd >= 0) {
        static const char request[] = "GET / HTTP/1.1\r\nHost: 127.0.0.1:38421\r\n\r\n";
        char byte;
        if (send(fd, request, sizeof(request) - 1, 0) > 0 && recv(fd, &byte, 1, 0) == 1) {
            elapsed = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        }
        resetConnection(fd);
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return elapsed;
}

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    const double rank = p * double(values.size() - 1);
    const auto low = static_cast<std::size_t>(rank);
    const std::size_t high = std::min(low + 1, values.size() - 1);
    return values[low] + (values[high] - values[low]) * (rank - double(low));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s RUNS LAUNCHER [ENV=VALUE ...]\n", argv[0]);
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    const char* launcher = argv[2];
    std::vector<char*> environment(argv + 3, argv + argc);
    environment.push_back(nullptr);

    std::vector<double> times;
    int failed = 0;
    for (int i = 0; i < runs; ++i) {
        const double ms = measureOnce(launcher, environment);
        if (ms < 0) {
            ++failed;
        } else {
            times.push_back(ms);
        }
    }
    if (times.empty()) {
        std::printf("first byte: no successful run (%d failed)\n", failed);
        return 1;
    }
    std::printf("start to first byte over %zu runs: median %.2f ms, p90 %.2f ms, min %.2f ms, "
                "max %.2f ms%s\n",
                times.size(), percentile(times, 0.5), percentile(times, 0.9),
                *std::min_element(times.begin(), times.end()),
                *std::max_element(times.begin(), times.end()),
                failed ? (" (" + std::to_string(failed) + " failed)").c_str() : "");
    return failed ? 1 : 0;
}
