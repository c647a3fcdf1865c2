#pragma once
#include "lines/modem/ModemLine.h"
#include "lines/tcp/ReceivedBytes.h"
#include "lines/tcp/Resolver.h"
#include "lines/tcp/TcpConnect.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct ssh_session_struct;
struct ssh_channel_struct;
struct ssh_key_struct;

// Where an SSH line finds the user's files, and who the user is.
struct SshSettings {
    std::string loginName;     // the user when the dial names none
    std::string homeDirectory; // ~/.ssh/ (known_hosts, id_ed25519, id_ecdsa, id_rsa) is under it
    std::string systemKnownHosts = "/etc/ssh/ssh_known_hosts";
    std::string agentSocket; // the SSH agent's socket ($SSH_AUTH_SOCK); "" for none
    // Seconds of quiet after which the line sends the host something, so that a NAT on the way
    // does not drop an idle session.
    int keepAliveSeconds = 60;
};

// The settings of this process: the login name, $HOME, $SSH_AUTH_SOCK.
SshSettings SshSettingsOfThisProcess();

// The virtual modem's line to an SSH host (libssh), in a session with a PTY and a shell.
//
// The name is resolved by the resolver given and the connection made without blocking (as the
// telnet line does it); libssh then runs on that socket in its non-blocking mode, so Poll never
// waits: each call moves the handshake, the login or the session on as far as it goes now.
//
// The host's key is checked against the user's known_hosts and the system's, hashed names
// included (KnownHosts). A known key goes on; a changed or revoked one ends the dial with a
// Failure() naming the file and line, before anything is sent to the host; an unknown one is a
// Question() (its type and SHA256 fingerprint): connect once, connect and remember (a line
// appended to the user's known_hosts), or cancel.
//
// The login tries the SSH agent, then the user's keys (id_ed25519, id_ecdsa, id_rsa: a key whose
// public half the host refuses is not unlocked; a passphrase is a Question()), then
// keyboard-interactive (each prompt a Question()) and the password (a Question()). Answers are
// wiped once sent; nothing of them is kept.
//
// Online: the PTY is asked for with the terminal's type in lower case (xterm-256color; ANSI as
// "ansi", the name hosts' terminal databases know it by) and size, and a new size is sent when
// it changes. The reads are bounded like the telnet line's (kReadBudget a poll, kReceiveSize held
// for the reader), and a host that goes quiet for keepAliveSeconds is sent an ignore message.
// Every way the line ends says why in Failure().
class SshLine : public ModemLine {
public:
    static constexpr std::size_t kQueueSize = 64 * 1024;
    static constexpr std::size_t kReceiveSize = 64 * 1024;
    static constexpr std::size_t kReadBudget = 16 * 1024;
    // Passphrases asked for one key before it is passed over.
    static constexpr int kPassphraseTries = 3;
    // Passwords asked for before the login is given up.
    static constexpr int kPasswordTries = 3;

    SshLine(const DialTarget& target, Resolver& resolver, SshSettings settings);
    ~SshLine() override;
    SshLine(const SshLine&) = delete;
    SshLine& operator=(const SshLine&) = delete;

    State Poll() override;
    int Read(std::uint8_t* buffer, int count) override;
    std::size_t Available() const override { return received_.Size(); }
    bool Write(const std::uint8_t* bytes, int count) override;
    std::size_t Queued() const override { return queue_.size(); }
    void DiscardQueued() override { queue_.clear(); }
    void SetReading(bool reading) override { reading_ = reading; }
    // SSH's break request, where the host's server takes it.
    bool SendBreak() override;
    int WaitHandle() const override { return epoll_; }
    const char* Failure() const override;
    std::shared_ptr<CommQuestion> Question() const override;
    void SetTerminal(const std::string& type, int columns, int rows) override;

private:
    enum class Phase {
        Connecting,
        Handshake,
        HostKey,  // the unknown key's question is out
        AuthNone, // asking the host which methods it takes
        AuthAgent,
        AuthKeyOffer,  // the public half of a key file offered
        AuthKeyUnlock, // the key file read, its passphrase asked for when it needs one
        AuthKeySign,
        AuthKbdint,
        AuthKbdintAnswers,
        AuthPasswordAsk,
        AuthPassword,
        ChannelOpen,
        Pty,
        Shell,
        Open,
        Done,
    };

    bool Step();
    bool StartSession(int socket);
    bool CheckHostKey();
    void NextAuthMethod();
    void NextKeyFile();
    void AfterKeys();
    bool StepKeyUnlock();
    void Transfer();
    void Fail(State state, const std::string& failure);
    void Ask(CommQuestion::Kind kind, const std::string& caption, const std::string& text,
             bool echo);
    // The answered question, taken; nullptr while it is unanswered.
    std::shared_ptr<CommQuestion> TakeAnswer();
    void WatchSocket();
    std::string Who() const;

    DialTarget target_;
    SshSettings settings_;
    std::string user_;
    Phase phase_ = Phase::Connecting;
    State state_ = State::Connecting;
    std::string failure_;
    int epoll_ = -1;
    std::unique_ptr<TcpConnect> connect_;
    int socket_ = -1;
    bool watching_ = false;
    ssh_session_struct* session_ = nullptr;
    ssh_channel_struct* channel_ = nullptr;
    std::shared_ptr<CommQuestion> question_;
    std::string hostKeyType_, hostKeyBlob_, hostName_;
    int methods_ = 0; // SSH_AUTH_METHOD_* the host takes
    std::size_t keyFile_ = 0;
    std::string keyPath_;
    ssh_key_struct* publicKey_ = nullptr;
    ssh_key_struct* privateKey_ = nullptr;
    int passphraseTries_ = 0;
    int passwordTries_ = 0;
    bool kbdintTried_ = false;
    bool kbdintAnswered_ = false; // prompts of this round were answered
    int kbdintRounds_ = 0;
    std::string password_;
    std::string terminalType_ = "ansi";
    int columns_ = 80;
    int rows_ = 25;
    bool sizeSent_ = false;
    bool reading_ = true;
    std::uint64_t lastTraffic_ = 0; // steady clock, milliseconds
    std::vector<std::uint8_t> queue_;
    ReceivedBytes received_{kReceiveSize}; // from the host, not read yet
};
