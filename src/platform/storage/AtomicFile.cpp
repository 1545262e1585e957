#include "platform/storage/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vt {

namespace {

std::string ErrnoText(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// The rename of a replacement only survives a power cut once the folder entry itself is on disk.
void SyncFolder(const char* dir) {
    int dfd = ::open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

// A replacement keeps the permission bits the file had (a private file stays private).
void KeepPermissions(int fd, const char* path) {
    struct stat old {};
    if (::stat(path, &old) == 0 && S_ISREG(old.st_mode)) ::fchmod(fd, old.st_mode & 07777);
}

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(std::size_t(n));
    }
    return true;
}

// Numbers the temporaries this process writes.
std::atomic<unsigned> g_temporaries{0};

}  // namespace

std::optional<std::filesystem::path> FollowLinks(std::filesystem::path p, std::string& why) {
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        auto status = std::filesystem::symlink_status(p, ec);
        if (ec || status.type() != std::filesystem::file_type::symlink) return p;
        std::filesystem::path target = std::filesystem::read_symlink(p, ec);
        if (ec) {
            why = ec.message();
            return std::nullopt;
        }
        p = target.is_absolute() ? target : p.parent_path() / target;
    }
    why = "too many levels of symbolic links";
    return std::nullopt;
}

namespace {

// The names in a folder as last read. Every store of a folder sweeps it as it opens (the
// preferences, the leaderboard, ...), one after the other at start-up: one reading serves
// them all for a moment (a folder such as /tmp can hold thousands of names). A name read
// before its store's lock was taken is still safe to remove once the lock is held (no writer
// of that file is left); a leftover that appears after the reading waits for the next sweep.
struct FolderReading {
    std::string dir;
    dev_t device = 0;
    ino_t inode = 0;
    std::chrono::steady_clock::time_point read;
    std::vector<std::string> names;
};

constexpr auto kFolderReadingLasts = std::chrono::seconds(1);
std::mutex g_folderMutex;
FolderReading g_folder;

}  // namespace

std::vector<std::string> FolderNames(const std::filesystem::path& dir, const std::function<bool(std::string_view)>& keep) {
    std::vector<std::string> names;
    DIR* d = ::opendir(dir.c_str());
    if (!d) return names;
    while (const dirent* e = ::readdir(d)) {
        const std::string_view name(e->d_name);
        if (name != "." && name != ".." && keep(name)) names.emplace_back(name);
    }
    ::closedir(d);
    return names;
}

void RemoveStaleTemporaries(const std::filesystem::path& path) {
    std::filesystem::path dir = path.parent_path();
    if (dir.empty()) dir = ".";
    const std::string prefix = path.filename().string() + ".tmp";
    std::lock_guard<std::mutex> hold(g_folderMutex);
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0) return;
    const auto now = std::chrono::steady_clock::now();
    if (g_folder.dir != dir.string() || g_folder.device != st.st_dev || g_folder.inode != st.st_ino ||
        now - g_folder.read > kFolderReadingLasts) {
        g_folder = {dir.string(), st.st_dev, st.st_ino, now,
                    FolderNames(dir, [](std::string_view name) { return name.find(".tmp") != std::string_view::npos; })};
    }
    for (auto it = g_folder.names.begin(); it != g_folder.names.end();) {
        if (it->rfind(prefix, 0) != 0) {
            ++it;
            continue;
        }
        const std::filesystem::path file = dir / *it;
        std::error_code ignored;
        if (std::filesystem::symlink_status(file, ignored).type() == std::filesystem::file_type::regular)
            std::filesystem::remove(file, ignored);
        it = g_folder.names.erase(it);
    }
}

std::optional<std::string> ReplaceFile(const char* file, const char* folder, std::string& temporary,
                                       std::string_view contents, bool (*mayRename)(void*), void* context) {
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        std::snprintf(temporary.data(), temporary.size(), "%s.tmp-%ld-%u", file, long(::getpid()), g_temporaries++);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return ErrnoText("cannot create temporary file");
    KeepPermissions(fd, file);
    if (!WriteAll(fd, contents) || ::fsync(fd) != 0) {
        std::string why = ErrnoText("cannot write temporary file");
        ::close(fd);
        ::unlink(temporary.c_str());
        return why;
    }
    if (::close(fd) != 0) {
        std::string why = ErrnoText("cannot close temporary file");
        ::unlink(temporary.c_str());
        return why;
    }
    if (mayRename && !mayRename(context)) {
        ::unlink(temporary.c_str());
        return std::string("not allowed to replace it any more");
    }
    if (::rename(temporary.c_str(), file) != 0) {
        std::string why = ErrnoText("cannot replace file");
        ::unlink(temporary.c_str());
        return why;
    }
    SyncFolder(folder);
    return std::nullopt;
}

std::optional<std::string> WriteFileAtomically(const std::filesystem::path& given,
                                               std::string_view contents) {
    std::string linkWhy;
    std::optional<std::filesystem::path> resolved = FollowLinks(given, linkWhy);
    if (!resolved) return "cannot follow link " + given.string() + ": " + linkWhy;
    const std::filesystem::path& path = *resolved;
    std::filesystem::path dir = path.parent_path();
    if (dir.empty()) dir = ".";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) return "cannot create folder " + dir.string() + ": " + ec.message();

    std::string temporary(path.native().size() + kTemporarySuffix, '\0');
    return ReplaceFile(path.c_str(), dir.c_str(), temporary, contents);
}

}  // namespace vt
