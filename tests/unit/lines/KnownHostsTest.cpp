// The known_hosts reader: names and patterns, ports, key types, markers, what it writes.
#include "lines/ssh/KnownHosts.h"
#include "support/TempDir.h"
#include <gtest/gtest.h>

namespace {
using Verdict = HostKeyCheck::Verdict;

TEST(KnownHosts, NamesPatternsPortsTypesAndMarkers) {
    TempDir dir;
    // A hashed line of OpenSSH's (ssh-keygen -H) for "hashed.example", key AAAA1.
    const std::string file =
        dir.Write("known_hosts", "# a comment\n"
                                 "\n"
                                 "plain.example,10.0.0.1 ssh-ed25519 AAAA1 me@there\n"
                                 "*.wild.example,!bad.wild.example ssh-ed25519 AAAA2\n"
                                 "[ported.example]:2222 ssh-ed25519 AAAA3\n"
                                 "typed.example ssh-rsa AAAA4\n"
                                 "@revoked * ssh-ed25519 AAAA5\n"
                                 "@cert-authority *.ca.example ssh-ed25519 AAAA6\n"
                                 "|1|LJxWcoCatQPepI+Bl4qGqR/QlNE=|PfFntm3b4ncScwZjrnjButlXbho= "
                                 "ssh-ed25519 AAAA7\n");
    // The line is 0 for Known and Unknown; Changed and Revoked name the entry that decided. The
    // revoked entry matches any host by its pattern but counts for its own key alone:
    // plain.example with AAAA1 stays Known.
    const struct {
        const char* name;
        const char* type;
        const char* key;
        Verdict verdict;
        int line;
    } cases[] = {
        {"plain.example", "ssh-ed25519", "AAAA1", Verdict::Known, 0},
        {"PLAIN.example", "ssh-ed25519", "AAAA1", Verdict::Known, 0},
        {"10.0.0.1", "ssh-ed25519", "AAAA1", Verdict::Known, 0},
        {"plain.example", "ssh-ed25519", "BBBB", Verdict::Changed, 3},
        {"a.wild.example", "ssh-ed25519", "AAAA2", Verdict::Known, 0},
        {"bad.wild.example", "ssh-ed25519", "BBBB", Verdict::Unknown, 0},
        {"ported.example", "ssh-ed25519", "AAAA3", Verdict::Unknown, 0},
        {"[ported.example]:2222", "ssh-ed25519", "BBBB", Verdict::Changed, 5},
        {"typed.example", "ssh-ed25519", "BBBB", Verdict::Unknown, 0},
        {"anything.example", "ssh-ed25519", "AAAA5", Verdict::Revoked, 7},
        {"x.ca.example", "ssh-ed25519", "AAAA6", Verdict::Unknown, 0},
        {"hashed.example", "ssh-ed25519", "AAAA7", Verdict::Known, 0},
        {"hashed.example", "ssh-ed25519", "BBBB", Verdict::Changed, 9},
        {"other.example", "ssh-ed25519", "AAAA7", Verdict::Unknown, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name + std::string(" ") + c.key);
        // The missing file comes first on purpose: the lookup has to pass over it and still find
        // the entry in the second one.
        const HostKeyCheck check = CheckHostKey({dir / "missing", file}, c.name, c.type, c.key);
        EXPECT_EQ(check.verdict, c.verdict);
        EXPECT_EQ(check.line, c.line);
        if (c.line != 0) {
            EXPECT_EQ(check.file, file);
        }
    }
    // typed.example has just an ssh-rsa entry, so an ed25519 key is Unknown rather than Changed,
    // and otherTypes tells the caller that the host is listed under another type.
    EXPECT_TRUE(CheckHostKey({file}, "typed.example", "ssh-ed25519", "BBBB").otherTypes);
}

TEST(KnownHosts, AHostIsAddedOnALineOfItsOwnInAFileOnlyTheUserReads) {
    TempDir dir;
    std::string error;
    const std::string fresh = dir / ".ssh/known_hosts"; // the folder is made too
    // KnownHostsName lowers the letters and, for a port other than 22, writes brackets and the
    // port: Host.Example with 2222 becomes [host.example]:2222.
    ASSERT_TRUE(
        AddKnownHost(fresh, KnownHostsName("Host.Example", 2222), "ssh-ed25519", "AAAA1", error))
        << error;
    EXPECT_EQ(ReadAll(fresh), "[host.example]:2222 ssh-ed25519 AAAA1\n");
    // The mask keeps the nine permission bits and drops set-id and sticky bits; what is left must
    // be exactly 0600.
    EXPECT_EQ(std::filesystem::status(fresh).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // The last line has no newline. Without one put in first, the new entry would run on from the
    // key as AAAA0b.example and both entries would be lost.
    const std::string unended = dir.Write("known_hosts", "a.example ssh-rsa AAAA0");
    ASSERT_TRUE(AddKnownHost(unended, KnownHostsName("b.example", 22), "ssh-rsa", "AAAA2", error));
    EXPECT_EQ(ReadAll(unended), "a.example ssh-rsa AAAA0\nb.example ssh-rsa AAAA2\n");
    EXPECT_EQ(CheckHostKey({unended}, "b.example", "ssh-rsa", "AAAA2").verdict, Verdict::Known);
    // Two folder levels are missing here, where the first case lacked one. The add fails and the
    // error names the path.
    EXPECT_FALSE(AddKnownHost(dir / "missing/deeper/known_hosts", "c", "ssh-rsa", "A", error));
    EXPECT_NE(error.find("missing/deeper"), std::string::npos) << error;
}
} // namespace
