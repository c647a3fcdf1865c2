/*
 * Runs a shell on an SSH host as a line that never blocks on the network. Poll drives Step through
 * the phases in phase_: TCP connection, handshake, host key, login, channel, terminal and shell.
 * Step returns true when the next phase can be tried at once, and false when it must wait or there
 * is nothing more to step. Where the user is needed, Ask leaves a question in question_ and the
 * phase stays until TakeAnswer finds it answered. Once open, Transfer moves bytes between queue_,
 * the channel and received_, while WatchSocket keeps the epoll set in line with what is being
 * waited for.
 */
#include "lines/ssh/SshLine.h"
#include "lines/ssh/KnownHosts.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <libssh/libssh.h>
#include <pwd.h>
#include <sys/epoll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The user's key files, in the order they are tried.
const char* const kKeyFiles[] = {"id_ed25519", "id_ecdsa", "id_rsa"};

// The steady clock is used because only differences matter: setting the system's time neither
// triggers nor delays a keep-alive.
std::uint64_t NowMs() {
    return std::uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now().time_since_epoch())
                             .count());
}

// A key file's passphrase is never asked for on a terminal: without one given, a locked key
// is simply not read.
int NoPassphrase(const char*, char*, size_t, int, int, void*) {
    return -1;
}

// Symbolic links are followed, and a directory or other special file of that name does not count.
bool FileExists(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// Overwrites a secret before its memory is let go.
void Wipe(std::string& secret) {
    // Writing through a volatile pointer keeps the compiler from dropping stores that nothing
    // reads afterwards. The clear must come last, since the loop runs over the size.
    volatile char* p = secret.data();
    for (std::size_t i = 0; i < secret.size(); ++i)
        p[i] = 0;
    secret.clear();
}

std::string Upper(std::string text) {
    for (char& c : text)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The short name of a key type for the question: "ED25519", "ECDSA", "RSA".
std::string KeyKind(const std::string& type) {
    if (type == "ssh-ed25519") return "ED25519";
    // Covers the curve variants, such as "ecdsa-sha2-nistp256". A type not listed here is shown
    // whole in capitals, so "ssh-dss" becomes "SSH-DSS".
    if (type.rfind("ecdsa-", 0) == 0) return "ECDSA";
    if (type == "ssh-rsa") return "RSA";
    return Upper(type);
}
} // namespace

SshSettings SshSettingsOfThisProcess() {
    SshSettings settings;
    const passwd* entry = getpwuid(getuid());
    if (entry != nullptr) settings.loginName = entry->pw_name;
    // HOME wins over the password database, so a changed environment also moves where keys and
    // known_hosts are looked for. With neither, homeDirectory keeps its default.
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0')
        settings.homeDirectory = home;
    else if (entry != nullptr)
        settings.homeDirectory = entry->pw_dir;
    const char* agent = std::getenv("SSH_AUTH_SOCK");
    if (agent != nullptr) settings.agentSocket = agent;
    return settings;
}

// The connection attempt is given epoll_, so the epoll set has to exist first. From here on
// settings_ must be used, as settings has been moved from.
SshLine::SshLine(const DialTarget& target, Resolver& resolver, SshSettings settings)
    : target_(target), settings_(std::move(settings)) {
    user_ = target_.user.empty() ? settings_.loginName : target_.user;
    hostName_ = KnownHostsName(target_.host, target_.port);
    epoll_ = epoll_create1(EPOLL_CLOEXEC);
    connect_ = std::make_unique<TcpConnect>(target_.host, target_.port, resolver, epoll_);
}

// The order matters. The connection attempt shares epoll_ and goes before it is closed; the socket
// leaves the epoll set while its descriptor is still open; the channel belongs to the session and
// is freed ahead of it. The socket is closed directly only when no session was made to own it.
SshLine::~SshLine() {
    connect_.reset();
    Wipe(password_);
    if (question_) Wipe(question_->answer);
    if (publicKey_ != nullptr) ssh_key_free(publicKey_);
    if (privateKey_ != nullptr) ssh_key_free(privateKey_);
    if (watching_) epoll_ctl(epoll_, EPOLL_CTL_DEL, socket_, nullptr);
    if (channel_ != nullptr) ssh_channel_free(channel_);
    if (session_ != nullptr) {
        ssh_disconnect(session_);
        ssh_free(session_); // closes the socket
    } else if (socket_ >= 0) {
        close(socket_);
    }
    if (epoll_ >= 0) close(epoll_);
}

std::string SshLine::Who() const {
    return user_ + "@" + target_.host;
}

// Ends the line for good. Only the first failure is kept: later calls return at once, so a
// consequence cannot overwrite the cause. Bytes not yet sent and an open question are dropped. The
// socket leaves the epoll set because a hung-up socket would otherwise keep waking the caller, and
// WatchSocket does not add it again in Phase::Done. Session and channel stay allocated until the
// destructor.
void SshLine::Fail(State state, const std::string& failure) {
    if (phase_ == Phase::Done) return;
    phase_ = Phase::Done;
    state_ = state;
    failure_ = failure;
    queue_.clear();
    question_.reset();
    if (watching_) epoll_ctl(epoll_, EPOLL_CTL_DEL, socket_, nullptr);
    watching_ = false;
}

// Gives the recorded failure if there is one, otherwise a text for a line still on its way, chosen
// by how far it got. While the host key question is out, or once the line is open, there is none.
const char* SshLine::Failure() const {
    if (!failure_.empty()) return failure_.c_str();
    switch (phase_) {
    case Phase::Connecting:
    case Phase::Handshake: return "The SSH host had not answered yet.";
    case Phase::HostKey: return nullptr;
    case Phase::Open:
    case Phase::Done: return nullptr;
    default: return "The SSH host had not finished the login yet.";
    }
}

// Shows a question only until it is answered. An answered one stays in question_ for the phase
// that asked it, and no longer holds back WatchSocket.
std::shared_ptr<CommQuestion> SshLine::Question() const {
    return question_ && !question_->answered ? question_ : nullptr;
}

void SshLine::Ask(CommQuestion::Kind kind, const std::string& caption, const std::string& text,
                  bool echo) {
    question_ = std::make_shared<CommQuestion>();
    question_->kind = kind;
    question_->caption = caption;
    question_->text = text;
    question_->echo = echo;
}

std::shared_ptr<CommQuestion> SshLine::TakeAnswer() {
    if (!question_ || !question_->answered) return nullptr;
    // The move leaves question_ null, which the phases rely on: a null question_ tells them that
    // nothing has been asked yet, or that the answer has been used.
    return std::move(question_);
}

// Must run again after anything that changes what the line waits for: a phase, a question, or room
// in the receive buffer. Before the session exists it does nothing.
void SshLine::WatchSocket() {
    if (socket_ < 0 || session_ == nullptr || phase_ == Phase::Done) return;
    std::uint32_t events = 0;
    // While a question is out the host waits; so does the line.
    if (!Question()) {
        // During the login, input is always wanted. Once open, it is wanted only while reading is
        // on and there is room; otherwise a socket with waiting data would wake the caller again
        // and again with nothing to be done about it.
        if (phase_ != Phase::Open || (reading_ && Available() < kReceiveSize)) events |= EPOLLIN;
        if (ssh_get_poll_flags(session_) & SSH_WRITE_PENDING) events |= EPOLLOUT;
    }
    epoll_event event{};
    event.events = events;
    event.data.fd = socket_;
    if (epoll_ctl(epoll_, watching_ ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, socket_, &event) == 0)
        watching_ = true;
}

// Takes over the connected socket and prepares the session without sending anything; the handshake
// itself starts with ssh_connect in the next step. The socket is stored first, so that the
// destructor closes it even if no session can be made.
bool SshLine::StartSession(int socket) {
    socket_ = socket;
    session_ = ssh_new();
    if (session_ == nullptr) {
        Fail(State::Closed, "The SSH session could not be set up (out of memory).");
        return false;
    }
    const bool no = false;
    const int port = target_.port;
    const std::string sshDirectory = settings_.homeDirectory + "/.ssh";
    const std::string knownHosts = sshDirectory + "/known_hosts";
    // Keeps libssh from reading the user's and the system's ssh configuration files, so that only
    // the options set here apply.
    ssh_options_set(session_, SSH_OPTIONS_PROCESS_CONFIG, &no);
    ssh_options_set(session_, SSH_OPTIONS_HOST, target_.host.c_str());
    ssh_options_set(session_, SSH_OPTIONS_PORT, &port);
    ssh_options_set(session_, SSH_OPTIONS_USER, user_.c_str());
    ssh_options_set(session_, SSH_OPTIONS_SSH_DIR, sshDirectory.c_str());
    // For the order of the host key types asked for: those already known first.
    ssh_options_set(session_, SSH_OPTIONS_KNOWNHOSTS, knownHosts.c_str());
    ssh_options_set(session_, SSH_OPTIONS_GLOBAL_KNOWNHOSTS, settings_.systemKnownHosts.c_str());
    if (!settings_.agentSocket.empty())
        ssh_options_set(session_, SSH_OPTIONS_IDENTITY_AGENT, settings_.agentSocket.c_str());
    socket_t fd = socket_;
    // Hands libssh the socket already connected, so it does not look up or dial the host itself.
    ssh_options_set(session_, SSH_OPTIONS_FD, &fd);
    // From here on libssh calls return an "again" code instead of waiting, and Step repeats the
    // same call on a later Poll.
    ssh_set_blocking(session_, 0);
    phase_ = Phase::Handshake;
    return true;
}

// Runs between the handshake and the first login request, so neither the user name nor a password
// goes to a host whose key is refused. A known key leads straight to the login, an unknown one to
// a question, and a changed or revoked one ends the line without offering a choice.
bool SshLine::CheckHostKey() {
    ssh_key key = nullptr;
    if (ssh_get_server_publickey(session_, &key) != SSH_OK) {
        Fail(State::Closed, "The SSH host sent no host key.");
        return false;
    }
    char* blob = nullptr;
    unsigned char* hash = nullptr;
    std::size_t hashLength = 0;
    hostKeyType_ =
        ssh_key_type_to_char(ssh_key_type(key)) ? ssh_key_type_to_char(ssh_key_type(key)) : "";
    std::string fingerprint;
    // The member takes its own copy, because blob is freed below. It is kept beyond this call
    // since the key may have to be written to known_hosts after the user's answer.
    if (ssh_pki_export_pubkey_base64(key, &blob) == SSH_OK) hostKeyBlob_ = blob;
    if (ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &hash, &hashLength) == 0) {
        char* text = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, hashLength);
        if (text != nullptr) fingerprint = text;
        ssh_string_free_char(text);
        ssh_clean_pubkey_hash(&hash);
    }
    ssh_string_free_char(blob);
    ssh_key_free(key);
    if (hostKeyType_.empty() || hostKeyBlob_.empty()) {
        Fail(State::Closed, "The SSH host's key could not be read.");
        return false;
    }
    const std::string userFile = settings_.homeDirectory + "/.ssh/known_hosts";
    // The leading colons pick the free function from KnownHosts; without them the name would mean
    // this method. The user's file comes first, so it is the one named if both hold a differing
    // key.
    const HostKeyCheck check = ::CheckHostKey({userFile, settings_.systemKnownHosts}, hostName_,
                                              hostKeyType_, hostKeyBlob_);
    switch (check.verdict) {
    case HostKeyCheck::Verdict::Known: phase_ = Phase::AuthNone; return true;
    case HostKeyCheck::Verdict::Changed:
        Fail(State::Closed,
             "The " + KeyKind(hostKeyType_) + " host key of " + hostName_ +
                 " has changed: it is not the one in " + check.file + " line " +
                 std::to_string(check.line) +
                 ". Someone may be listening in, or the host was given a new key. Nothing was "
                 "sent to it. If you know its key changed, remove that line (ssh-keygen -R " +
                 hostName_ + ") and dial again.");
        return false;
    case HostKeyCheck::Verdict::Revoked:
        Fail(State::Closed, "The host key of " + hostName_ + " is marked revoked in " + check.file +
                                " line " + std::to_string(check.line) +
                                ". Nothing was sent to it.");
        return false;
    case HostKeyCheck::Verdict::Unknown: break;
    }
    std::string text = "The host " + hostName_ + " is not known";
    text +=
        check.otherTypes ? " by this kind of key (keys of other types are known for it).\n" : ".\n";
    text += "Its " + KeyKind(hostKeyType_) + " key's fingerprint is " + fingerprint + ".\n";
    text += "Connect to it only if that is the fingerprint you expect.";
    Ask(CommQuestion::Kind::HostKey, "Unknown SSH host", text, false);
    phase_ = Phase::HostKey;
    return true;
}

// Picks what follows the "none" request or the agent: first the agent, if the host takes public
// keys and a socket is set, then the key files, then whatever AfterKeys finds. It goes by the
// phase just finished, so phase_ must not be changed before the call.
void SshLine::NextAuthMethod() {
    if (phase_ == Phase::AuthNone && (methods_ & SSH_AUTH_METHOD_PUBLICKEY) &&
        !settings_.agentSocket.empty()) {
        phase_ = Phase::AuthAgent;
        return;
    }
    if ((phase_ == Phase::AuthNone || phase_ == Phase::AuthAgent) &&
        (methods_ & SSH_AUTH_METHOD_PUBLICKEY)) {
        keyFile_ = 0;
        NextKeyFile(); // on to the next method itself when no key is left
        return;
    }
    AfterKeys();
}

// Reached when no key is left, and again after keyboard-interactive fails. kbdintTried_ makes that
// method come up once, so the second call goes on to the password or, if the host does not take
// one or the tries are used up, to the failure.
void SshLine::AfterKeys() {
    if (!kbdintTried_ && (methods_ & SSH_AUTH_METHOD_INTERACTIVE)) {
        kbdintTried_ = true;
        phase_ = Phase::AuthKbdint;
        return;
    }
    if ((methods_ & SSH_AUTH_METHOD_PASSWORD) && passwordTries_ < kPasswordTries) {
        phase_ = Phase::AuthPasswordAsk;
        return;
    }
    Fail(State::Closed, "Authentication failed: " + Who() + " was not let in.");
}

// Drops the key in hand and moves to the next file that exists. The index advances as the path is
// built, so a later call resumes behind this key. With a readable ".pub" file the public half is
// offered first, which spares the user a passphrase for a key the host would not take; without one
// the private key has to be opened straight away.
void SshLine::NextKeyFile() {
    if (publicKey_ != nullptr) ssh_key_free(publicKey_);
    if (privateKey_ != nullptr) ssh_key_free(privateKey_);
    publicKey_ = privateKey_ = nullptr;
    passphraseTries_ = 0;
    while (keyFile_ < std::size(kKeyFiles)) {
        keyPath_ = settings_.homeDirectory + "/.ssh/" + kKeyFiles[keyFile_++];
        if (!FileExists(keyPath_)) continue;
        if (FileExists(keyPath_ + ".pub") &&
            ssh_pki_import_pubkey_file((keyPath_ + ".pub").c_str(), &publicKey_) == SSH_OK) {
            phase_ = Phase::AuthKeyOffer;
        } else {
            publicKey_ = nullptr;
            phase_ = Phase::AuthKeyUnlock;
        }
        return;
    }
    AfterKeys();
}

// The first pass has no question and tries the key without a passphrase, which opens an
// unencrypted one unasked. If that fails, a question is put, and the next passes wait for its
// answer and try again with it.
bool SshLine::StepKeyUnlock() {
    std::string passphrase;
    if (question_) {
        const std::shared_ptr<CommQuestion> answer = TakeAnswer();
        if (!answer) return false;
        // Cancelling gives up this key alone; the login goes on with the next one.
        if (answer->choice == CommQuestion::kCancel) {
            NextKeyFile();
            return true;
        }
        passphrase = std::move(answer->answer);
        Wipe(answer->answer);
    }
    const int imported = ssh_pki_import_privkey_file(
        keyPath_.c_str(), passphrase.empty() ? nullptr : passphrase.c_str(), NoPassphrase, nullptr,
        &privateKey_);
    const bool asked = !passphrase.empty();
    Wipe(passphrase);
    if (imported == SSH_OK) {
        phase_ = Phase::AuthKeySign;
        return true;
    }
    privateKey_ = nullptr;
    // The attempt without a passphrase is not counted, so the user is asked at most
    // kPassphraseTries times for a key. NextKeyFile sets the count back.
    if (passphraseTries_ >= kPassphraseTries) {
        NextKeyFile();
        return true;
    }
    ++passphraseTries_;
    Ask(CommQuestion::Kind::Secret, "SSH key passphrase",
        std::string(asked ? "That passphrase does not open the key.\n" : "") +
            "Passphrase for the key " + keyPath_ + ":",
        false);
    return false;
}

bool SshLine::Step() {
    switch (phase_) {
    case Phase::Connecting: {
        const TcpConnect::State connected = connect_->Poll();
        if (connected == TcpConnect::State::Connecting) return false;
        if (connected == TcpConnect::State::Refused) {
            Fail(State::Refused, "The host " + target_.host + " refused the connection on port " +
                                     std::to_string(target_.port) + ".");
        } else if (connected == TcpConnect::State::Unreachable) {
            // A name that never resolved and a host that did not respond arrive as the same state,
            // and Resolved tells them apart for the message.
            Fail(State::Unreachable, connect_->Resolved()
                                         ? "The host " + target_.host + " could not be reached."
                                         : "The host name " + target_.host + " was not found.");
        } else {
            StartSession(connect_->TakeSocket());
        }
        connect_.reset();
        // StartSession may have failed too, so the phase is asked rather than its result.
        return phase_ != Phase::Done;
    }
    case Phase::Handshake: {
        // Called again with the same session on each Poll until it stops returning SSH_AGAIN.
        const int rc = ssh_connect(session_);
        if (rc == SSH_AGAIN) return false;
        if (rc != SSH_OK) {
            Fail(State::Closed,
                 std::string("The SSH handshake failed: ") + ssh_get_error(session_));
            return false;
        }
        return CheckHostKey();
    }
    case Phase::HostKey: {
        const std::shared_ptr<CommQuestion> answer = TakeAnswer();
        if (!answer) return false;
        if (answer->choice == CommQuestion::kCancel) {
            Fail(State::Closed, "The host's key was not accepted: nothing was sent to it.");
            return false;
        }
        if (answer->choice == CommQuestion::kRemember) {
            std::string error;
            const std::string file = settings_.homeDirectory + "/.ssh/known_hosts";
            if (!AddKnownHost(file, hostName_, hostKeyType_, hostKeyBlob_, error)) {
                // A key that cannot be saved does not stop the login. The reason is put among the
                // received bytes, so it appears ahead of the host's own output.
                const std::string notice = "The host's key was not remembered: " + error + "\r\n";
                received_.Add(reinterpret_cast<const std::uint8_t*>(notice.data()), notice.size());
            }
        }
        phase_ = Phase::AuthNone;
        return true;
    }
    case Phase::AuthNone: {
        // Asks to be let in without credentials. Few hosts agree, but the refusal brings the list
        // of methods that ssh_userauth_list returns below, so this request has to come before the
        // others.
        const int rc = ssh_userauth_none(session_, nullptr);
        if (rc == SSH_AUTH_AGAIN) return false;
        if (rc == SSH_AUTH_SUCCESS) {
            phase_ = Phase::ChannelOpen;
            return true;
        }
        if (rc == SSH_AUTH_ERROR) {
            Fail(State::Closed, std::string("The SSH login failed: ") + ssh_get_error(session_));
            return false;
        }
        methods_ = ssh_userauth_list(session_, nullptr);
        NextAuthMethod();
        return true;
    }
    case Phase::AuthAgent: {
        const int rc = ssh_userauth_agent(session_, nullptr);
        if (rc == SSH_AUTH_AGAIN) return false;
        if (rc == SSH_AUTH_SUCCESS) {
            phase_ = Phase::ChannelOpen;
            return true;
        }
        // An agent that fails or holds no accepted key does not end the login; the key files are
        // next.
        NextAuthMethod();
        return true;
    }
    case Phase::AuthKeyOffer: {
        const int rc = ssh_userauth_try_publickey(session_, nullptr, publicKey_);
        if (rc == SSH_AUTH_AGAIN) return false;
        // Success here means only that the host would accept this key. The login still needs a
        // signature, hence the private key.
        if (rc == SSH_AUTH_SUCCESS) {
            phase_ = Phase::AuthKeyUnlock;
        } else {
            NextKeyFile();
        }
        return true;
    }
    case Phase::AuthKeyUnlock: return StepKeyUnlock();
    case Phase::AuthKeySign: {
        const int rc = ssh_userauth_publickey(session_, nullptr, privateKey_);
        if (rc == SSH_AUTH_AGAIN) return false;
        if (rc == SSH_AUTH_SUCCESS) {
            phase_ = Phase::ChannelOpen;
        } else {
            NextKeyFile();
        }
        return true;
    }
    case Phase::AuthKbdint: {
        const int rc = ssh_userauth_kbdint(session_, nullptr, nullptr);
        if (rc == SSH_AUTH_AGAIN) return false;
        if (rc == SSH_AUTH_SUCCESS) {
            phase_ = Phase::ChannelOpen;
            return true;
        }
        if (rc == SSH_AUTH_INFO) {
            // A host may send a round without prompts. The phase is then kept, and the next call
            // answers the empty round.
            if (ssh_userauth_kbdint_getnprompts(session_) <= 0) return true;
            phase_ = Phase::AuthKbdintAnswers;
            // The key file index is free for this use, because no path leads from
            // keyboard-interactive back to the key files.
            keyFile_ = 0; // the prompt answered next
            return true;
        }
        // Answers the host did not take: it is asked again, a few times.
        if (rc == SSH_AUTH_DENIED && kbdintAnswered_ && ++kbdintRounds_ < kPasswordTries) {
            // Cleared so that another round counts only if the user answers again. A denial
            // without any answer goes on to the next method instead of repeating the request. In
            // all, kPasswordTries answered rounds are allowed.
            kbdintAnswered_ = false;
            return true;
        }
        if (rc == SSH_AUTH_ERROR) {
            Fail(State::Closed, std::string("The SSH login failed: ") + ssh_get_error(session_));
            return false;
        }
        AfterKeys();
        return phase_ != Phase::Done;
    }
    // Puts the host's prompts to the user one at a time, with keyFile_ as the index. Each pass
    // stores the answer that has come in and asks the next prompt; after the last, the phase goes
    // back to AuthKbdint, whose next call sends all the answers together.
    case Phase::AuthKbdintAnswers: {
        const int prompts = ssh_userauth_kbdint_getnprompts(session_);
        if (question_) {
            const std::shared_ptr<CommQuestion> answer = TakeAnswer();
            if (!answer) return false;
            if (answer->choice == CommQuestion::kCancel) {
                Wipe(answer->answer);
                Fail(State::Closed, "The login to " + Who() + " was cancelled.");
                return false;
            }
            ssh_userauth_kbdint_setanswer(session_, unsigned(keyFile_), answer->answer.c_str());
            kbdintAnswered_ = true;
            Wipe(answer->answer);
            ++keyFile_;
        }
        if (int(keyFile_) >= prompts) {
            phase_ = Phase::AuthKbdint;
            return true;
        }
        char echo = 0;
        const char* prompt = ssh_userauth_kbdint_getprompt(session_, unsigned(keyFile_), &echo);
        const char* name = ssh_userauth_kbdint_getname(session_);
        const char* instruction = ssh_userauth_kbdint_getinstruction(session_);
        std::string text;
        if (name != nullptr && *name != '\0') text += std::string(name) + "\n";
        if (instruction != nullptr && *instruction != '\0') text += std::string(instruction) + "\n";
        text += Who() + ": " + (prompt != nullptr ? prompt : "");
        // The host says for each prompt whether typing may be shown, so a one-time code can be
        // visible while a password stays hidden.
        Ask(CommQuestion::Kind::Secret, "SSH login", text, echo != 0);
        return false;
    }
    case Phase::AuthPasswordAsk: {
        if (!question_) {
            Ask(CommQuestion::Kind::Secret, "SSH login",
                std::string(passwordTries_ > 0 ? "That password was not taken.\n" : "") +
                    "Password for " + Who() + ":",
                false);
            return false;
        }
        const std::shared_ptr<CommQuestion> answer = TakeAnswer();
        if (!answer) return false;
        if (answer->choice == CommQuestion::kCancel) {
            Wipe(answer->answer);
            Fail(State::Closed, "The login to " + Who() + " was cancelled.");
            return false;
        }
        password_ = std::move(answer->answer);
        Wipe(answer->answer);
        // Counted when the answer is taken, not when the host refuses it; the next question uses
        // the count to say that the last password was not accepted.
        ++passwordTries_;
        phase_ = Phase::AuthPassword;
        return true;
    }
    case Phase::AuthPassword: {
        const int rc = ssh_userauth_password(session_, nullptr, password_.c_str());
        // The password is kept while the call is unfinished, because the repeated call needs it
        // again. It is wiped as soon as there is a result, whichever it is.
        if (rc == SSH_AUTH_AGAIN) return false;
        Wipe(password_);
        if (rc == SSH_AUTH_SUCCESS) {
            phase_ = Phase::ChannelOpen;
            return true;
        }
        if (rc == SSH_AUTH_ERROR) {
            Fail(State::Closed, std::string("The SSH login failed: ") + ssh_get_error(session_));
            return false;
        }
        if (passwordTries_ < kPasswordTries) {
            phase_ = Phase::AuthPasswordAsk;
            return true;
        }
        Fail(State::Closed, "Authentication failed: " + Who() + " was not let in.");
        return false;
    }
    case Phase::ChannelOpen: {
        // Made once and kept, since a repeated call after SSH_AGAIN must go on with the same
        // channel.
        if (channel_ == nullptr) channel_ = ssh_channel_new(session_);
        if (channel_ == nullptr) {
            Fail(State::Closed, "The SSH session could not be set up (out of memory).");
            return false;
        }
        const int rc = ssh_channel_open_session(channel_);
        if (rc == SSH_AGAIN) return false;
        if (rc != SSH_OK) {
            Fail(State::Closed,
                 std::string("The host opened no session: ") + ssh_get_error(session_));
            return false;
        }
        phase_ = Phase::Pty;
        return true;
    }
    case Phase::Pty: {
        const int rc =
            ssh_channel_request_pty_size(channel_, terminalType_.c_str(), columns_, rows_);
        if (rc == SSH_AGAIN) return false;
        if (rc != SSH_OK) {
            Fail(State::Closed,
                 std::string("The host gave no terminal: ") + ssh_get_error(session_));
            return false;
        }
        // From now on the host knows a size, and SetTerminal may send changes to it. Sizes set
        // before this went into the request above.
        sizeSent_ = true;
        phase_ = Phase::Shell;
        return true;
    }
    case Phase::Shell: {
        const int rc = ssh_channel_request_shell(channel_);
        if (rc == SSH_AGAIN) return false;
        if (rc != SSH_OK) {
            Fail(State::Closed,
                 std::string("The host started no shell: ") + ssh_get_error(session_));
            return false;
        }
        phase_ = Phase::Open;
        state_ = State::Open;
        // Starts the keep-alive interval at the opening of the shell. Returning false ends the
        // stepping, and Poll goes on to Transfer in the same call.
        lastTraffic_ = NowMs();
        return false;
    }
    case Phase::Open:
    case Phase::Done: return false;
    }
    return false;
}

ModemLine::State SshLine::Poll() {
    // Takes as many steps as can be made without waiting, so a quick answer does not cost a Poll
    // for each phase. The limit keeps a host that always has another round ready from holding the
    // caller here.
    for (int steps = 0; steps < 64 && Step(); ++steps) {
    }
    if (phase_ == Phase::Open) Transfer();
    WatchSocket();
    return state_;
}

void SshLine::Transfer() {
    // Toward the host, as much as the channel's window takes now.
    if (!queue_.empty()) {
        // May take only part of the queue, or nothing while the host's window is full. What was
        // taken is removed from the front, so the rest follows in order on a later call.
        const int n = ssh_channel_write(channel_, queue_.data(), std::uint32_t(queue_.size()));
        if (n == SSH_ERROR) {
            Fail(State::Closed, std::string("The SSH session failed: ") + ssh_get_error(session_));
            return;
        }
        if (n > 0) {
            queue_.erase(queue_.begin(), queue_.begin() + n);
            lastTraffic_ = NowMs();
        }
    }
    received_.Settle();
    // Limits what one call reads, so that a host sending without pause cannot keep the caller in
    // this loop.
    std::size_t budget = kReadBudget;
    bool any = true;
    while (reading_ && any && budget > 0 && Available() < kReceiveSize) {
        any = false;
        // Stream 0 is the shell's normal output and 1 its error output; both go into the same
        // buffer, as on a terminal. The loop ends after a pass in which neither had anything.
        for (int stream = 0; stream < 2; ++stream) {
            char buffer[4096];
            const std::size_t room = std::min({sizeof buffer, budget, kReceiveSize - Available()});
            if (room == 0) break;
            const int n =
                ssh_channel_read_nonblocking(channel_, buffer, std::uint32_t(room), stream);
            if (n == SSH_ERROR) {
                Fail(State::Closed,
                     std::string("The SSH session failed: ") + ssh_get_error(session_));
                return;
            }
            if (n > 0) {
                received_.Add(reinterpret_cast<const std::uint8_t*>(buffer), std::size_t(n));
                budget -= std::size_t(n);
                lastTraffic_ = NowMs();
                any = true;
            }
        }
    }
    if (ssh_channel_is_eof(channel_) || ssh_channel_is_closed(channel_) ||
        (ssh_get_status(session_) & SSH_CLOSED)) {
        // The end may be known while output is still unread. The line closes only when both
        // streams are empty, so the host's last words are not lost.
        if (ssh_channel_poll(channel_, 0) <= 0 && ssh_channel_poll(channel_, 1) <= 0) {
            Fail(State::Closed, "The host " + target_.host + " closed the SSH session.");
            return;
        }
    }
    if (settings_.keepAliveSeconds > 0 &&
        NowMs() - lastTraffic_ >= std::uint64_t(settings_.keepAliveSeconds) * 1000) {
        // An ignore message carries nothing to the shell but keeps the connection from looking
        // idle. It resets the time, so with keepAliveSeconds at 60 a silent line sends one about
        // every 60 seconds.
        ssh_send_ignore(session_, "");
        lastTraffic_ = NowMs();
    }
}

int SshLine::Read(std::uint8_t* buffer, int count) {
    const std::size_t n = received_.Read(buffer, std::size_t(count < 0 ? 0 : count));
    if (n == 0) return 0;
    // Reading makes room, and a full buffer had taken the socket out of the input watch; without
    // this call the line might not wake for further data.
    WatchSocket();
    return int(n);
}

bool SshLine::Write(const std::uint8_t* bytes, int count) {
    if (state_ != State::Open || count <= 0) return true; // no carrier: nothing reaches a host
    // When the bytes do not fit, one transfer tries to make room. If they still do not fit, false
    // is returned and none of them is queued, so the caller can offer the same bytes again.
    if (queue_.size() + std::size_t(count) > kQueueSize) {
        Transfer();
        if (queue_.size() + std::size_t(count) > kQueueSize) return false;
    }
    queue_.insert(queue_.end(), bytes, bytes + count);
    Transfer();
    WatchSocket();
    return true;
}

bool SshLine::SendBreak() {
    if (state_ != State::Open) return false;
    // The number is the length of the break in milliseconds.
    return ssh_channel_request_send_break(channel_, 500) == SSH_OK;
}

void SshLine::SetTerminal(const std::string& type, int columns, int rows) {
    // A terminal type is a short name of printable characters; anything else keeps the old.
    if (!type.empty() && type.size() <= 40 &&
        type.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
                               "-_.+") == std::string::npos) {
        terminalType_ = type;
        // Terminal descriptions go by lower-case names on the host, so "VT100" is sent as "vt100".
        for (char& c : terminalType_)
            c = char(std::tolower(static_cast<unsigned char>(c)));
    }
    // Keeps both sizes between 1 and 65535, so a window reported as 0 columns counts as 1. The
    // comparison comes after this and before the members are overwritten, so only a real change is
    // sent.
    columns = std::clamp(columns, 1, 0xFFFF);
    rows = std::clamp(rows, 1, 0xFFFF);
    const bool resized = columns != columns_ || rows != rows_;
    columns_ = columns;
    rows_ = rows;
    if (resized && sizeSent_ && phase_ == Phase::Open)
        ssh_channel_change_pty_size(channel_, columns_, rows_);
}
