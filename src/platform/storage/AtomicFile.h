// Replacing a whole file so that a crash at any moment leaves either the old or the new one:
// the one way the preferences, the analytics file and the kept runs are written.
#pragma once
#include <cstddef>
#include <filesystem>
#include <vector>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vt {

// Replaces `path` with `contents`: write a temporary "<path>.tmp-<pid>-<n>" (a name no other
// writer uses) in the same folder, fsync it, rename it over `path`, fsync the folder. A
// symbolic link at `path` is followed, so its target is replaced and the link stays; an
// existing file keeps its permission bits. Creates missing parent folders. Returns an error
// text on failure.
std::optional<std::string> WriteFileAtomically(const std::filesystem::path& path, std::string_view contents);

// ---- The pieces, for a writer that replaces one file again and again (the preferences) ----

// Room for ".tmp-<pid>-<n>" after a file's name.
constexpr std::size_t kTemporarySuffix = 40;
// The same replacement of `file` in `folder` (links already followed, the folder there),
// taking nothing from the heap unless it fails: the temporary's name is written into
// `temporary`, which has room for the file's name and kTemporarySuffix more. `mayRename`,
// when given, is asked last, just before the rename: false leaves the file as it was.
std::optional<std::string> ReplaceFile(const char* file, const char* folder, std::string& temporary,
                                       std::string_view contents, bool (*mayRename)(void*) = nullptr,
                                       void* context = nullptr);
// The path with every symbolic link at its end followed (a relative target is relative to
// the link's folder); nullopt with a reason for a loop or a link that cannot be read. The
// folders above are left alone: the system follows links there by itself.
std::optional<std::filesystem::path> FollowLinks(std::filesystem::path path, std::string& why);
// The names in folder `dir` that `keep` keeps, read with the system's own directory calls: a
// folder such as /tmp can hold thousands of names, which std::filesystem makes a path of each.
// Empty when the folder cannot be read.
std::vector<std::string> FolderNames(const std::filesystem::path& dir, const std::function<bool(std::string_view)>& keep);
// Removes the temporaries writers of `path` left behind (older versions wrote "<name>.tmp").
// Only for the one writer of the file (the holder of its lock): none of them is then a
// writer's still at work.
void RemoveStaleTemporaries(const std::filesystem::path& path);

}  // namespace vt
