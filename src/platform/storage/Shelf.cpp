/*
 * Stores each record as one file in folder_, with PathOf turning a record's name into its path.
 * Nothing but that path is held between calls, so each answer comes from the disk as it is then.
 * The direct std::filesystem calls take an error_code, so their failures turn into ordinary
 * results.
 */
#include "platform/storage/Shelf.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>

#include "platform/storage/AtomicFile.h"

namespace vt {

std::optional<std::string> FolderShelf::Read(const std::string& name, size_t maxBytes, std::string* error) {
    const std::filesystem::path path = PathOf(name);
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot read '" + path.string() + "': " + std::strerror(errno);
        return std::nullopt;
    }
    // Never more than asked for: an endless source stops here.
    std::string bytes;
    char buf[65536];
    // The bound is tested before a read, so bytes may overshoot by up to one buffer, and that
    // excess is what the size check below detects. With maxBytes 100000, a large file stops at
    // 131072 bytes and is refused.
    while (in && bytes.size() <= maxBytes) {
        in.read(buf, sizeof buf);
        bytes.append(buf, size_t(in.gcount()));
    }
    // Reaching the end sets the fail bit too, so only bad() marks a real read error.
    if (in.bad()) {
        if (error) *error = "cannot read '" + path.string() + "'";
        return std::nullopt;
    }
    if (bytes.size() > maxBytes) {
        if (error) *error = "'" + path.string() + "' is larger than any record kept there";
        return std::nullopt;
    }
    return bytes;
}

bool FolderShelf::Has(const std::string& name) {
    std::error_code ec;
    return std::filesystem::is_regular_file(PathOf(name), ec);
}

std::optional<std::string> FolderShelf::Write(const std::string& name, const std::string& bytes) {
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    return WriteFileAtomically(PathOf(name), bytes);
}

void FolderShelf::Remove(const std::string& name) {
    std::error_code ec;
    std::filesystem::remove(PathOf(name), ec);
}

std::string FolderShelf::KeepAside(const std::string& name) {
    std::string aside = name + ".broken-" + std::to_string((long long)std::time(nullptr));
    std::error_code ec;
    // Renaming can replace an existing file, so a free name is sought first: a second "save" set
    // aside within one second gets the suffix "-1", the next "-2".
    for (int n = 1; std::filesystem::exists(PathOf(aside), ec); ++n)
        aside = name + ".broken-" + std::to_string((long long)std::time(nullptr)) + "-" + std::to_string(n);
    std::filesystem::rename(PathOf(name), PathOf(aside), ec);
    return ec ? std::string() : aside;
}

std::vector<std::string> FolderShelf::Names(const std::string& prefix) {
    std::vector<std::string> names =
        FolderNames(folder_, [&prefix](std::string_view n) { return n.compare(0, prefix.size(), prefix) == 0; });
    std::erase_if(names, [this](const std::string& n) {
        std::error_code ec;
        return !std::filesystem::is_regular_file(PathOf(n), ec);
    });
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace vt
