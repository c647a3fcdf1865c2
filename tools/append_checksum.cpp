// append_checksum FILE: stamps the built program with the trailer its start-up check verifies.
// Running it again on a stamped file leaves the file as it was. After stamping, the file is
// checked the way start-up checks it, so a stamp that did not take fails the build here.
#include "app/ProgramCheck.h"
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2 || argv[1][0] == '\0') {
        std::fprintf(stderr, "usage: append_checksum FILE\n");
        return EXIT_FAILURE;
    }
    const std::string path = argv[1];
    std::string reason;
    if (!AppendChecksum(path, reason)) {
        std::fprintf(stderr, "append_checksum: %s\n", reason.c_str());
        return EXIT_FAILURE;
    }
    if (CheckProgramFile(path, reason) != ProgramCheckResult::Intact) {
        std::fprintf(stderr, "append_checksum: %s: stamped, but the check fails: %s\n",
                     path.c_str(), reason.c_str());
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}
