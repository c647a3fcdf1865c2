// Feeds arbitrary bytes to the VT parser twice: once in a few long pieces, once cut into short
// pieces whose sizes the input chooses, with 8-bit controls switched on and off at the same
// points in both. Both must make the same calls (text and string data runs joined), and every
// call must keep the parser's bounds: parameters, intermediates, the private marker, the final
// byte, the command length, a hook before its data and unhook.
#include "terminal/VtParser.h"
#include <cstdlib>
#include <string>

namespace {
void Check(bool condition) {
    if (!condition) std::abort();
}

bool IsText(std::uint8_t b, bool eightBit) {
    if (b < 0x20 || b == 0x7F) return false;
    return !eightBit || b < 0x80 || b >= 0xA0;
}

// Checks each call and writes it into a log; runs of text or string data that follow each other
// are joined, since where they split depends on how the input was cut.
struct CheckingDispatch : VtDispatch {
    std::string log;
    char lastRun = 0;
    bool hooked = false;
    const bool* eightBit = nullptr;

    void Event(char kind) {
        log += '\n';
        log += kind;
        lastRun = 0;
    }
    void Run(char kind, const std::uint8_t* p, std::size_t n) {
        Check(n > 0);
        if (lastRun != kind) Event(kind);
        lastRun = kind;
        log.append(reinterpret_cast<const char*>(p), n);
    }
    void Header(const VtParams& params, std::uint8_t marker, const VtIntermediates& in,
                std::uint8_t final) {
        Check(params.Count() >= 0 && params.Count() <= VtParams::kMaxParams);
        Check(marker == 0 || (marker >= 0x3C && marker <= 0x3F));
        Check(final >= 0x40 && final <= 0x7E);
        log += char(marker);
        Intermediates(in);
        log += char(final);
        for (int i = 0; i < params.Count(); ++i) {
            Check(params.Value(i) <= VtParams::kMaxValue);
            Check(params.HasValue(i) || params.Value(i) == 0);
            log += params.IsSubParam(i) ? ':' : ';';
            if (params.HasValue(i)) log += std::to_string(params.Value(i));
        }
        Check(!params.HasValue(params.Count()) && !params.IsSubParam(params.Count()));
    }
    void Intermediates(const VtIntermediates& in) {
        Check(in.Count >= 0 && in.Count <= VtIntermediates::kMax);
        for (int i = 0; i < in.Count; ++i) {
            Check(in[i] >= 0x20 && in[i] <= 0x2F);
            log += char(in[i]);
        }
    }

    void Print(const std::uint8_t* p, std::size_t n) override {
        Check(!hooked);
        for (std::size_t i = 0; i < n; ++i)
            Check(IsText(p[i], *eightBit));
        Run('p', p, n);
    }
    void Execute(std::uint8_t c) override {
        Check(!hooked);
        Check(c < 0x20 ? c != 0x1B : (*eightBit && c >= 0x80 && c <= 0x9F));
        Event('x');
        log += char(c);
    }
    void EscDispatch(const VtIntermediates& in, std::uint8_t final) override {
        Check(!hooked);
        Check(final >= 0x30 && final <= 0x7E && !(in.Count == 0 && final == '\\'));
        Event('e');
        Intermediates(in);
        log += char(final);
    }
    void CsiDispatch(const VtParams& params, std::uint8_t marker, const VtIntermediates& in,
                     std::uint8_t final) override {
        Check(!hooked);
        Event('c');
        Header(params, marker, in, final);
    }
    void OscDispatch(const std::uint8_t* p, std::size_t n, bool bell) override {
        Check(!hooked);
        Check(n <= VtParser::kMaxOscLength);
        Event(bell ? 'O' : 'o');
        log.append(reinterpret_cast<const char*>(p), n);
    }
    void DcsHook(const VtParams& params, std::uint8_t marker, const VtIntermediates& in,
                 std::uint8_t final) override {
        Check(!hooked);
        hooked = true;
        Event('h');
        Header(params, marker, in, final);
    }
    void DcsPut(const std::uint8_t* p, std::size_t n) override {
        Check(hooked);
        Run('d', p, n);
    }
    void DcsUnhook(bool cancelled) override {
        Check(hooked);
        hooked = false;
        Event(cancelled ? 'U' : 'u');
    }
};

struct Run {
    bool eightBit = false;
    CheckingDispatch dispatch;
    VtParser parser{dispatch};
    Run() { dispatch.eightBit = &eightBit; }
    void Set(bool on) {
        eightBit = on;
        parser.SetEightBitControls(on);
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const unsigned cutSeed = data[0], toggleSeed = data[1];
    data += 2;
    size -= 2;
    if (size > 65536) size = 65536;

    Run whole, pieces;
    std::size_t at = 0;
    unsigned toggle = toggleSeed * 2654435761u + 1;
    unsigned step = cutSeed;
    while (at < size) {
        // A stretch with one setting of 8-bit controls: one Feed for the first run, short
        // pieces for the second.
        toggle = toggle * 1103515245u + 12345u;
        std::size_t stretch = 1 + (toggle >> 16) % 700;
        if (stretch > size - at) stretch = size - at;
        const bool on = (toggle >> 8 & 3) == 0 ? !whole.eightBit : whole.eightBit;
        whole.Set(on);
        pieces.Set(on);
        whole.parser.Feed(data + at, stretch);
        for (std::size_t done = 0; done < stretch;) {
            std::size_t piece = 1 + (step % 23);
            step = step * 1103515245u + 12345u;
            if (piece > stretch - done) piece = stretch - done;
            pieces.parser.Feed(data + at + done, piece);
            done += piece;
        }
        at += stretch;
    }
    Check(whole.dispatch.log == pieces.dispatch.log);
    Check(whole.dispatch.hooked == pieces.dispatch.hooked);
    whole.parser.Reset();
    Check(!whole.dispatch.hooked);
    return 0;
}
