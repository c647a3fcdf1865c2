// Plays the sending end of a ZMODEM download with arbitrary input against the receiving core
// alone: no port, file or window. The input's first byte chooses how the rest is read: as raw
// line bytes (each byte n > 0 hands the next n bytes to the core, a 0 is ten steps of time), or
// as a script of frames with correct CRCs (so the fuzzer gets past the CRCs to the states behind
// them): headers of any type and position in each form, data subpackets with each end, raw
// bytes and steps of time. The core must never crash, write anywhere but at its offset, or go
// on after it has ended.
#include "transfer/ZmodemReceiverCore.h"
#include <cstdlib>
#include <vector>

namespace {
void Check(bool condition) {
    if (!condition) std::abort();
}

struct CheckingEffects : ZmodemReceiveEffects {
    void Send(const std::uint8_t*, std::size_t count) override {
        Check(!ended);
        sent += count;
    }
    Open OpenFile(ZmodemFileInfo& info, std::uint64_t& offset) override {
        Check(!ended && !open);
        Check(info.name.find('/') == std::string::npos);
        Check(info.mode <= 0777);
        for (const char c : info.name)
            Check(static_cast<unsigned char>(c) >= 32 && c != 127);
        if (!info.name.empty() && info.name[0] == 's') return Open::Skip;
        if (!info.name.empty() && info.name[0] == 'x') return Open::Failed;
        // A partial file of a name starting with 'r' holds 5 bytes, if the file is that long.
        offset = !info.name.empty() && info.name[0] == 'r' && info.length >= 5 ? 5 : 0;
        written = offset;
        open = true;
        return Open::Opened;
    }
    bool WriteData(const std::uint8_t*, std::size_t count) override {
        Check(!ended && open);
        written += count;
        return true;
    }
    bool EndFile(const ZmodemFileInfo&) override {
        Check(!ended && open);
        open = false;
        return true;
    }
    void ShowProgress(std::uint64_t offset) override { Check(offset == written); }
    void Finish() override {
        Check(!ended && !open);
        ended = true;
    }
    void Abort(const std::string& message) override {
        Check(!ended && !message.empty());
        ended = true;
    }
    std::size_t sent = 0;
    std::uint64_t written = 0;
    bool open = false;
    bool ended = false;
};

// Builds frames from the script: each op byte, then its arguments.
std::vector<std::uint8_t> Script(const std::uint8_t* data, std::size_t size,
                                 std::vector<std::size_t>& ticksAt) {
    std::vector<std::uint8_t> out;
    Zmodem::ZdleEncoder encoder(Zmodem::EscapeOptions{(data[0] & 2) != 0, (data[0] & 4) != 0});
    std::size_t i = 1;
    auto next = [&]() -> std::uint8_t { return i < size ? data[i++] : 0; };
    while (i < size) {
        const std::uint8_t op = next();
        switch (op % 6) {
        case 0:
        case 1: { // a header: type, position
            Zmodem::Header header;
            header.type = std::uint8_t(next() % 20);
            for (auto& b : header.bytes)
                b = next();
            if (op % 3 == 0)
                Zmodem::AppendHexHeader(out, header);
            else
                Zmodem::AppendBinaryHeader(out, header, op % 3 == 2, encoder);
            break;
        }
        case 2: { // a subpacket: length, end, bytes
            const std::size_t length = next();
            static constexpr Zmodem::SubpacketEnd ends[] = {Zmodem::ZCRCE, Zmodem::ZCRCG,
                                                            Zmodem::ZCRCQ, Zmodem::ZCRCW};
            const Zmodem::SubpacketEnd end = ends[next() % 4];
            const std::size_t take = std::min(length, size - i);
            Zmodem::AppendSubpacket(out, data + i, take, end, (op & 0x80) != 0, encoder);
            i += take;
            break;
        }
        case 3: { // raw bytes
            const std::size_t take = std::min<std::size_t>(next() % 16, size - i);
            out.insert(out.end(), data + i, data + i + take);
            i += take;
            break;
        }
        case 4: ticksAt.push_back(out.size()); break;
        default: out.insert(out.end(), {'O', 'O'}); break;
        }
    }
    return out;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    CheckingEffects effects;
    ZmodemReceiverCore core(effects);
    core.Start();
    auto quiet = [&](unsigned steps) {
        for (unsigned t = 0; t < steps; ++t)
            if (core.Tick() == ZmodemReceiverCore::Outcome::Ended) return true;
        return false;
    };
    if (data[0] & 1) {
        std::vector<std::size_t> ticksAt;
        const std::vector<std::uint8_t> line = Script(data, size, ticksAt);
        std::size_t from = 0;
        ticksAt.push_back(line.size());
        for (const std::size_t at : ticksAt) {
            if (at > from &&
                core.Receive(line.data() + from, at - from) == ZmodemReceiverCore::Outcome::Ended)
                break;
            from = at;
            if (quiet(ZmodemReceiverCore::kRepeatTicks)) break;
        }
    } else {
        std::size_t i = 1;
        while (i < size) {
            const std::size_t n = data[i++];
            if (n == 0) {
                if (quiet(10)) break;
                continue;
            }
            const std::size_t take = std::min(n, size - i);
            if (core.Receive(data + i, take) == ZmodemReceiverCore::Outcome::Ended) break;
            i += take;
        }
    }
    // Whatever the input, a silent line ends the transfer.
    quiet((ZmodemReceiverCore::kMaxRepeats + 2) * ZmodemReceiverCore::kRepeatTicks);
    Check(effects.ended);
    return 0;
}
