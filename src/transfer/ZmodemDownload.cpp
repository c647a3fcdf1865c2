/*
 * Opens a ZMODEM download under a partial name, new or continued, and once the data is complete
 * moves it to the first free final name without replacing an existing file.
 */
#include "transfer/ZmodemDownload.h"
#include "platform/FileSystem.h"
#include "transfer/DownloadName.h"
#include <cerrno>
#include <cstring>

std::string PartialName(const std::string& name) {
    return name + kPartialSuffix;
}

bool OpenZmodemDownload(BinaryFile& file, const ZmodemFileInfo& info, bool resume,
                        std::string& partialName, std::uint64_t& offset) {
    offset = 0;
    const std::string partial = PartialName(info.name);
    if (resume && PlainFileExists(partial.c_str()) && file.OpenToContinue(partial)) {
        // With 4000 bytes announced, a partial file of 3000 continues at offset 3000 and one of
        // 4000 has nothing left to fetch, but one of 5000 is rejected. Without an announced length
        // any readable length is accepted.
        const long long length = file.Length();
        // A partial file longer than the file is no prefix of it: a new download instead.
        if (length >= 0 && (!info.hasLength || std::uint64_t(length) <= info.length)) {
            partialName = partial;
            offset = std::uint64_t(length);
            return true;
        }
        // The same BinaryFile is used for the new file below, so the rejected one is closed first.
        file.Close();
    }
    return CreateDownloadFile(file, partial, partialName);
}

bool FinishZmodemDownload(BinaryFile& file, const ZmodemFileInfo& info,
                          const std::string& partialName, std::string& finalName,
                          std::string& error) {
    if ((info.hasMode && !file.SetMode(info.mode)) ||
        (info.hasMtime && !file.SetModificationTime(std::int64_t(info.mtime)))) {
        // The text is put together before Close, so that it reports the step that failed.
        error = "cannot set the time and mode of " + partialName + ": " + file.Error();
        file.Close();
        return false;
    }
    if (!file.Close()) {
        error = "cannot close " + partialName + ": " + file.Error();
        return false;
    }
    // Number 0 stands for the plain name. If game.zip is taken, game.1.zip is tried next, up to
    // kLastDownloadNumber; a failure other than a taken name ends the search at once.
    for (int number = 0; number <= kLastDownloadNumber; ++number) {
        const std::string candidate = number == 0 ? info.name : NumberedName(info.name, number);
        switch (RenameWithoutReplacing(partialName.c_str(), candidate.c_str())) {
        case RenameResult::Renamed: finalName = candidate; return true;
        case RenameResult::Taken: continue;
        case RenameResult::Failed:
            error = "cannot rename " + partialName + ": " + std::strerror(errno);
            return false;
        }
    }
    error = "every name for " + info.name + " is taken";
    return false;
}
