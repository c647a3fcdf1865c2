#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// What a host sent that the program has not read yet: added at the back, read from the front.
// The part read is given back once everything is read, or once it passes bound bytes.
class ReceivedBytes {
public:
    explicit ReceivedBytes(std::size_t bound) : bound_(bound) {}

    std::size_t Size() const { return bytes_.size() - head_; }
    void Add(const std::uint8_t* data, std::size_t size) {
        bytes_.insert(bytes_.end(), data, data + size);
    }
    void Add(std::uint8_t byte) { bytes_.push_back(byte); }
    // Moves up to count bytes into buffer; returns how many.
    std::size_t Read(std::uint8_t* buffer, std::size_t count) {
        const std::size_t n = std::min(Size(), count);
        if (n == 0) return 0;
        std::memcpy(buffer, bytes_.data() + head_, n);
        head_ += n;
        if (head_ == bytes_.size()) {
            Clear();
        } else if (head_ > bound_) {
            bytes_.erase(bytes_.begin(), bytes_.begin() + std::ptrdiff_t(head_));
            head_ = 0;
        }
        return n;
    }
    // Gives the storage back when everything has been read.
    void Settle() {
        if (head_ > 0 && head_ == bytes_.size()) Clear();
    }

private:
    void Clear() {
        bytes_.clear();
        head_ = 0;
    }

    std::vector<std::uint8_t> bytes_; // from head_ on
    std::size_t head_ = 0;
    std::size_t bound_;
};
