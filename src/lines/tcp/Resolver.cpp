/*
 * Host names are turned into addresses on one background thread, so callers never sit in
 * getaddrinfo themselves. Resolve queues a weak reference and hands the caller the owning pointer;
 * Work takes references from the front, and Answer stores the result and raises the lookup's
 * eventfd, which the caller watches before calling Take. The resolver's mutex guards the queue and
 * the stop flag, while each lookup has its own mutex for its answer.
 */
#include "lines/tcp/Resolver.h"

#include <netdb.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

Resolver::Lookup::Lookup(std::string host, std::uint16_t port)
    : host_(std::move(host)), port_(port) {
    signal_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

Resolver::Lookup::~Lookup() {
    if (signal_ >= 0) close(signal_);
}

bool Resolver::Lookup::Take(int& error, std::vector<std::vector<std::uint8_t>>& addresses) {
    const std::lock_guard lock(mutex_);
    if (!done_) return false;
    error = error_;
    addresses = std::move(addresses_);
    // Reading resets the eventfd's counter; otherwise a level-triggered epoll would go on
    // reporting it as readable.
    std::uint64_t count = 0;
    if (signal_ >= 0 && read(signal_, &count, sizeof count) < 0) {
        // Nothing to take: the answer is there all the same.
    }
    return true;
}

Resolver::~Resolver() {
    {
        // The flag changes under the mutex, so the worker cannot miss it between testing its
        // condition and going to sleep.
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        waiting_.clear();
    }
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
}

void Resolver::Answer(Lookup& lookup, int error, std::vector<std::vector<std::uint8_t>> found) {
    const std::lock_guard lock(lookup.mutex_);
    // The answer is complete before the eventfd is written, so whoever it wakes finds done_ set.
    lookup.done_ = true;
    lookup.error_ = error;
    lookup.addresses_ = std::move(found);
    const std::uint64_t one = 1;
    if (lookup.signal_ >= 0 && write(lookup.signal_, &one, sizeof one) < 0) {
        // The line polls on its interval all the same.
    }
}

std::shared_ptr<Resolver::Lookup> Resolver::Resolve(const std::string& host, std::uint16_t port) {
    std::shared_ptr<Lookup> lookup(new Lookup(host, port));
    if (lookup->signal_ < 0) {
        Answer(*lookup, EAI_SYSTEM, {});
        return lookup;
    }
    {
        const std::lock_guard lock(mutex_);
        // Lookups given up before their turn leave nothing to wait for.
        std::erase_if(waiting_, [](const std::weak_ptr<Lookup>& w) { return w.expired(); });
        // The lookup being worked on has already left the queue and does not count toward the
        // limit.
        if (waiting_.size() >= kMaxWaiting || stopping_) {
            Answer(*lookup, EAI_AGAIN, {});
            return lookup;
        }
        waiting_.push_back(lookup);
        if (!worker_.joinable()) worker_ = std::thread(&Resolver::Work, this);
    }
    wake_.notify_one();
    return lookup;
}

void Resolver::Work() {
    for (;;) {
        std::shared_ptr<Lookup> lookup;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
            if (stopping_) return;
            // The shared pointer keeps the lookup alive through getaddrinfo even if the caller
            // drops it meanwhile.
            lookup = waiting_.front().lock();
            waiting_.pop_front();
        }
        if (!lookup) continue; // its dial was given up
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_flags = AI_NUMERICSERV;
        addrinfo* list = nullptr;
        const int error = getaddrinfo(lookup->host_.c_str(), std::to_string(lookup->port_).c_str(),
                                      &hints, &list);
        std::vector<std::vector<std::uint8_t>> found;
        for (addrinfo* a = list; error == 0 && a != nullptr; a = a->ai_next) {
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(a->ai_addr);
            found.emplace_back(bytes, bytes + a->ai_addrlen);
        }
        if (list != nullptr) freeaddrinfo(list);
        Answer(*lookup, error, std::move(found));
    }
}
