#include "transfer/DownloadName.h"

std::string NumberedName(const std::string& shortName, int number) {
    // For "a.tar.gz" and 1, stop is 1, giving "a.1.tar.gz"; with npos, substr keeps the whole
    // name.
    const std::size_t stop = shortName.find('.', 1);
    std::string numbered = shortName.substr(0, stop);
    numbered += '.';
    numbered += std::to_string(number);
    if (stop != shortName.npos) numbered += shortName.substr(stop);
    return numbered;
}

bool CreateDownloadFile(BinaryFile& file, const std::string& shortName, std::string& createdName) {
    if (file.CreateNew(shortName)) {
        createdName = shortName;
        return true;
    }
    // Only a taken name is numbered. "." and ".." (the directory itself and its parent) are
    // always taken, and numbered like any other: "..1" and "..1." are names of plain files.
    if (!file.AlreadyExists()) return false;
    for (int number = 1; number <= kLastDownloadNumber; ++number) {
        const std::string candidate = NumberedName(shortName, number);
        if (file.CreateNew(candidate)) {
            createdName = candidate;
            return true;
        }
        if (!file.AlreadyExists()) return false;
    }
    return false;
}
