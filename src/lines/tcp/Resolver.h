#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Looks host names up on one worker thread of its own (the system resolver may wait on the
// network for seconds), so the window never waits and dials never pile up threads: the
// lookups are taken in turn, and one whose dial was given up before its turn is never made.
// The worker starts with the first lookup and is joined when the resolver is destroyed (after
// the lookup it is in, if any, returns).
class Resolver {
public:
    // One lookup: its answer, and an eventfd that becomes readable when the answer is there.
    class Lookup {
    public:
        ~Lookup();
        Lookup(const Lookup&) = delete;
        Lookup& operator=(const Lookup&) = delete;

        int Signal() const { return signal_; }
        // True once answered; then error (getaddrinfo's) and the addresses (sockaddr bytes, in
        // the resolver's order) are filled in, the addresses moved out.
        bool Take(int& error, std::vector<std::vector<std::uint8_t>>& addresses);

    private:
        friend class Resolver;
        Lookup(std::string host, std::uint16_t port);

        const std::string host_;
        const std::uint16_t port_;
        int signal_ = -1;
        std::mutex mutex_;
        bool done_ = false;
        int error_ = 0;
        std::vector<std::vector<std::uint8_t>> addresses_;
    };

    // Lookups waiting for the worker beyond which a new one is answered at once as failed
    // (EAI_AGAIN): a dial is made by hand or by the redial, one at a time per port.
    static constexpr std::size_t kMaxWaiting = 16;

    Resolver() = default;
    ~Resolver();
    Resolver(const Resolver&) = delete;
    Resolver& operator=(const Resolver&) = delete;

    // Starts looking up host (a name or an address) for TCP on port. The caller keeps the
    // lookup while it wants the answer; dropping it gives the lookup up.
    std::shared_ptr<Lookup> Resolve(const std::string& host, std::uint16_t port);

private:
    void Work();
    static void Answer(Lookup& lookup, int error, std::vector<std::vector<std::uint8_t>> found);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::weak_ptr<Lookup>> waiting_;
    bool stopping_ = false;
    std::thread worker_;
};
