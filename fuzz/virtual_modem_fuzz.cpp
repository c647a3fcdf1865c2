// Plays a user, a clock and a host against the virtual modem on a scripted line: arbitrary
// command lines, ssh:// dial strings, data, silences, connections made, refused and closed,
// questions of the line to the user. Each step takes one
// byte for what happens and, where it needs them, the bytes behind it. The modem must never
// crash, hand the reader more than asked, keep a line it has hung up, or lose the host's bytes
// while online, dial an ssh:// target with a user name a host could take for an option, or give
// up a dial while its line waits for the user.
#include "lines/modem/VirtualModem.h"
#include <cctype>
#include <cstdlib>
#include <memory>
#include <string>

namespace {
void Check(bool condition) {
    if (!condition) std::abort();
}

struct Call {
    ModemLine::State state = ModemLine::State::Connecting;
    std::string fromHost;
    bool room = true;
    bool alive = true;
    std::shared_ptr<CommQuestion> question;
};

class ScriptedLine : public ModemLine {
public:
    explicit ScriptedLine(std::shared_ptr<Call> call) : call_(std::move(call)) {}
    ~ScriptedLine() override { call_->alive = false; }
    State Poll() override { return call_->state; }
    int Read(std::uint8_t* buffer, int count) override {
        const int n = std::min(count, int(call_->fromHost.size()));
        call_->fromHost.copy(reinterpret_cast<char*>(buffer), std::size_t(n));
        call_->fromHost.erase(0, std::size_t(n));
        return n;
    }
    std::size_t Available() const override { return call_->fromHost.size(); }
    bool Write(const std::uint8_t*, int) override { return call_->room; }
    std::size_t Queued() const override { return 0; }
    void DiscardQueued() override {}
    void SetReading(bool) override {}
    int WaitHandle() const override { return -1; }
    std::shared_ptr<CommQuestion> Question() const override {
        return call_->question && !call_->question->answered ? call_->question : nullptr;
    }

private:
    std::shared_ptr<Call> call_;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::uint32_t now = 0;
    std::shared_ptr<Call> call;
    Phonebook phonebook{{"1", "a.example"},
                        {"2", "b.example:99/raw"},
                        {"3", "bad target"},
                        {"4", "ssh://user@c.example:2222"},
                        {"5", "ssh://-x@c.example"}};
    VirtualModem modem([&] { return now; },
                       [&](const DialTarget& target) {
                           Check(!target.host.empty() && target.port != 0);
                           // What reaches an SSH line as the user is a plain name, never
                           // something a host or a library could read as an option.
                           Check(!target.ssh || target.user.empty() || target.user[0] != '-');
                           for (char c : target.user)
                               Check(std::isalnum(static_cast<unsigned char>(c)) || c == '.' ||
                                     c == '_' || c == '-');
                           Check(target.ssh || target.user.empty());
                           call = std::make_shared<Call>();
                           return std::make_unique<ScriptedLine>(call);
                       },
                       &phonebook);
    std::size_t i = 0;
    auto next = [&] { return i < size ? data[i++] : std::uint8_t(0); };
    while (i < size) {
        const std::uint8_t op = next();
        switch (op % 9) {
        case 0: {
            const std::size_t n = std::min<std::size_t>(next() % 48, size - i);
            modem.Write(data + i, int(n));
            i += n;
            break;
        }
        case 1: now += std::uint32_t(next()) * 20u; break;
        case 2:
            if (call) call->state = ModemLine::State(next() % 5);
            break;
        case 3:
            if (call && call->alive) {
                const std::size_t n = std::min<std::size_t>(next() % 64, size - i);
                call->fromHost.append(reinterpret_cast<const char*>(data + i), n);
                i += n;
            }
            break;
        case 4: {
            std::uint8_t buffer[64];
            const int want = next() % 65;
            const int got = modem.Read(buffer, want);
            Check(got >= 0 && got <= want);
            break;
        }
        case 5:
            if (call) call->room = !call->room;
            break;
        case 6: modem.DiscardInput(); break;
        case 7: {
            const std::size_t n = std::min<std::size_t>(next() % 40, size - i);
            const std::string line =
                "ATDssh://" + std::string(reinterpret_cast<const char*>(data + i), n) + "\r";
            i += n;
            modem.Write(reinterpret_cast<const std::uint8_t*>(line.data()), int(line.size()));
            break;
        }
        case 8:
            if (call && call->alive) {
                if (!call->question || call->question->answered)
                    call->question = std::make_shared<CommQuestion>();
                else
                    call->question->answered = true;
            }
            break;
        }
        // A dial whose line waits for the user is not timed out meanwhile.
        if (call && call->alive && call->question && !call->question->answered &&
            modem.CurrentMode() == VirtualModem::Mode::Dialing) {
            now += 3600u * 1000u;
            modem.Service();
            Check(!call->alive || modem.CurrentMode() != VirtualModem::Mode::Command ||
                  call->state != ModemLine::State::Connecting);
        }
        // A hung-up line is gone; command mode without a connection holds no line.
        if (call && !call->alive) call.reset();
        const VirtualModem::Mode mode = modem.CurrentMode();
        if (mode == VirtualModem::Mode::Dialing || mode == VirtualModem::Mode::Online)
            Check(call != nullptr);
    }
    modem.HangUp();
    Check(call == nullptr || !call->alive);
    return 0;
}
