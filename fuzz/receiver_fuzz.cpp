// Plays the sending end of a download with arbitrary bytes: a real main window on a quiet host
// and the in-memory line starts an XMODEM or YMODEM download with the Download command, the
// input reaches the line in pieces with a receiver step after each, then the line falls silent
// until the receiver gives up. Checked after every step: the block being collected fits its
// buffer, an open file holds exactly the data fields counted, the receiver writes only its own
// control bytes, received names never carry a directory, and a finished transfer has closed
// its file. Every file an input makes is in one scratch directory, emptied after each input.
//
// The first input byte chooses: bit 0 XMODEM (into a scratch file) or YMODEM; bit 1 the Abort
// command halfway; bit 2 a protocol switch halfway; bit 3 a CRC made right for every block
// that starts in the input (so headers and data blocks get through, not only rejections).
// The second seeds the sizes of the pieces.
#include "app/TermWindow.h"
#include "platform/fake/MemoryLine.h"
#include "platform/fake/QuietHost.h"
#include "transfer/BlockFormat.h"
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t kMaxInput = 16 * 1024;
constexpr const char* kXmodemFile = "x.bin";
// A short name (12 at most), numbered when it was taken: ".999" more.
constexpr std::size_t kLongestDownloadName = 12 + 4;

void Check(bool condition) {
    if (!condition) std::abort();
}

// The directory every download of the run goes to, made current once.
struct ScratchDirectory {
    std::string path;
    ScratchDirectory() {
        path = "/tmp/kvtw-receiver-fuzz." + std::to_string(getpid());
        Check(mkdir(path.c_str(), 0700) == 0 || errno == EEXIST);
        Check(chdir(path.c_str()) == 0);
    }
    ~ScratchDirectory() {
        Empty();
        rmdir(path.c_str());
    }
    // Removes what an input made; everything in it must be a plain file with a short name.
    void Empty() const {
        DIR* directory = opendir(path.c_str());
        Check(directory != nullptr);
        while (const dirent* entry = readdir(directory)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..") continue;
            const std::string file = path + "/" + name;
            struct stat info;
            Check(lstat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode));
            Check(name.size() <= kLongestDownloadName);
            Check(unlink(file.c_str()) == 0);
        }
        closedir(directory);
    }
};

// The quiet host with a file dialog that chooses the XMODEM file in the scratch directory.
class DownloadHost : public QuietHost {
public:
    explicit DownloadHost(std::string xmodemPath)
        : QuietHost(TerminalFont(1, 1, 0), false), xmodemPath_(std::move(xmodemPath)) {}
    bool FileDialog(const char*, std::string& path) override {
        path = xmodemPath_;
        return true;
    }

private:
    std::string xmodemPath_;
};

struct Program {
    DownloadHost host;
    MemoryLine line;
    ProgramRecords records;
    TTermWindow window{host, line, records};
    explicit Program(const std::string& xmodemPath) : host(xmodemPath) {
        host.Attach(&window);
        window.ResetTerminal();
        window.OpenPort();
        Check(records.State.PortId >= 0);
    }
};

bool IsReceiverByte(char byte) {
    return byte == Control::ACK || byte == Control::NAK || byte == Control::CRC_REQUEST ||
           byte == Control::CAN;
}

// A received name is a short name without a directory (numbered when it was taken); the XMODEM
// file is the chosen path.
bool AllowedName(const std::string& name, const std::string& xmodemPath) {
    return name == xmodemPath ||
           (name.size() <= kLongestDownloadName && name.find('/') == std::string::npos);
}

void CheckAfterStep(Program& program, const std::string& xmodemPath) {
    TransferState& t = program.window.Transfer;
    Check(t.BlockLength == kShortBlockLength || t.BlockLength == kLongBlockLength);
    Check(t.BlockFill <= t.BlockLength);
    if (t.TransferFile.IsOpen()) Check(t.TransferFile.Length() == (long long)t.ByteCount);
    if (!program.records.State.TransferActive) Check(!t.TransferFile.IsOpen());
    Check(AllowedName(t.FileName, xmodemPath));
    for (const char byte : program.line.TakeSent())
        Check(IsReceiverByte(byte));
}

// Stores a right CRC in every block that starts in the bytes and fits, left to right.
void RepairBlocks(std::uint8_t* bytes, std::size_t size) {
    for (std::size_t i = 0; i < size;) {
        const std::uint16_t length = bytes[i] == Control::SOH   ? kShortBlockLength
                                     : bytes[i] == Control::STX ? kLongBlockLength
                                                                : 0;
        if (length == 0 || size - i < length) {
            ++i;
            continue;
        }
        StoreBlockCrc(bytes + i, length);
        i += length;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const ScratchDirectory scratch;
    if (size < 2 || size > kMaxInput) return 0;
    const std::uint8_t mode = data[0];
    unsigned seed = data[1];
    static std::uint8_t bytes[kMaxInput];
    size -= 2;
    std::memcpy(bytes, data + 2, size);
    if (mode & 8) RepairBlocks(bytes, size);

    {
        const std::string xmodemPath = scratch.path + "/" + kXmodemFile;
        Program program(xmodemPath);
        TermState& state = program.records.State;
        if (mode & 1) program.window.CmXmodem();
        program.window.CmDownload();
        Check(state.TransferActive);
        Check(program.line.TakeSent() == "C");

        const auto step = [&] {
            program.window.WMTimer(TimerId::Download);
            CheckAfterStep(program, xmodemPath);
        };
        std::size_t offset = 0;
        bool halfway = false;
        while (offset < size && state.TransferActive) {
            // Pieces of 0 to 299 bytes: empty steps, single bytes, several blocks at once.
            std::size_t piece = seed % 300;
            seed = seed * 1103515245u + 12345u;
            if (piece > size - offset) piece = size - offset;
            program.line.PeerSend(bytes + offset, piece);
            offset += piece;
            if (!halfway && offset * 2 >= size) {
                halfway = true;
                if (mode & 2) program.window.CmAbort();
                if (mode & 4) {
                    if (state.ProtocolXmodem)
                        program.window.CmYmodem();
                    else
                        program.window.CmXmodem();
                }
            }
            step();
        }
        // Whatever is still queued, then silence until the receiver gives up.
        for (int idle = 0; state.TransferActive && idle <= Receiver::kGiveUp; ++idle) {
            if (program.line.QueuedCount() > 0) idle = 0;
            step();
        }
        Check(!state.TransferActive);
    }
    scratch.Empty();
    return 0;
}
