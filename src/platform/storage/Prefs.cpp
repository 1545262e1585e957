#include "platform/storage/Prefs.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <ostream>
#include <limits>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <set>
#if VANTREL_THREADS
#include <thread>
#endif

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/Json.h"
#include "platform/core/StandardStreams.h"

namespace vt {

// ---------------------------------------------------------------------------------------
// Parsing
// ---------------------------------------------------------------------------------------

namespace {

// A stored string as a warning shows it: quoted, escaped, and cut short when long.
std::string Shown(std::string_view text) {
    constexpr std::size_t kMax = 40;
    if (text.size() <= kMax) return JsonQuote(text);
    return JsonQuote(text.substr(0, kMax)) + "...";
}

class Parser {
public:
    explicit Parser(std::string_view text) : r_(text) {}

    std::optional<Prefs::Map> Run(Prefs::ParseNotes* notes) {
        Prefs::Map out;
        std::set<std::string, std::less<>> leftOut;
        std::size_t beyond = 0;  // members past the count bound
        std::string firstBeyond;
        auto note = [&](std::string line) {
            if (notes) notes->lines.push_back(std::move(line));
        };
        // Some editors start a UTF-8 file with a byte-order mark; it is not part of the text.
        if (r_.Text().substr(0, 3) == "\xEF\xBB\xBF") r_.SetPos(3);
        const bool read = r_.Object([&](std::string&& key) {
            Member m;
            if (!ReadMember(m)) return false;
            // Each member stands on its own; a key given twice keeps its last value.
            const std::string shownKey = JsonQuote(key);
            if (out.contains(key) || leftOut.contains(key))
                note("stored " + shownKey + " is given more than once; keeping the last");
            out.erase(key);
            leftOut.erase(key);
            if (notes) notes->adjusted.erase(key);
            if (m.kind == Member::Kind::Other) {
                note("stored " + shownKey + " is " + m.written + ", neither a whole number nor a text; leaving it out");
                leftOut.insert(std::move(key));
            } else if (const std::size_t bytes = Prefs::MemberBytes(key, m.value); bytes > Prefs::kMaxMemberBytes) {
                note("stored " + Shown(key) + " is " + std::to_string(bytes) +
                     " bytes long, more than any the game keeps; leaving it out");
                leftOut.insert(std::move(key));
            } else if (out.size() >= Prefs::kMaxMembers) {
                if (beyond++ == 0) firstBeyond = key;
                leftOut.insert(std::move(key));
            } else {
                if (m.kind == Member::Kind::Adjusted && notes) notes->adjusted.insert_or_assign(key, m.written);
                out.insert_or_assign(std::move(key), std::move(m.value));
            }
            return true;
        });
        if (!read) return std::nullopt;
        r_.SkipSpace();
        if (!r_.AtEnd()) return Fail("unexpected text after the object");
        if (beyond > 0)
            note("stored preferences have more than " + std::to_string(Prefs::kMaxMembers) + " members; leaving out " +
                 std::to_string(beyond) + " from " + Shown(firstBeyond) + " on");
        return out;
    }

    const std::string& Error() const { return r_.Error(); }

private:
    std::nullopt_t Fail(const std::string& what) {
        r_.Fail(what);
        return std::nullopt;
    }

    struct Member {
        enum class Kind { Kept, Adjusted, Other } kind = Kind::Kept;
        Prefs::Value value;
        std::string written;  // as the file has it, for a note (Adjusted, Other)
    };

    // Far deeper than anything a person or a program writes by hand; it bounds the recursion.
    static constexpr int kMaxDepth = 64;

    std::string Written(std::size_t from) const {
        constexpr std::size_t kMax = 40;
        std::string_view w = r_.Text().substr(from, r_.Pos() - from);
        return w.size() <= kMax ? std::string(w) : std::string(w.substr(0, kMax)) + "...";
    }

    bool ReadMember(Member& m) {
        if (r_.AtEnd()) return r_.Fail("expected a value");
        const std::size_t start = r_.Pos();
        const char c = r_.Peek();
        if (c == '"') {
            std::string text;
            if (!r_.String(text)) return false;
            m.value = std::move(text);
            return true;
        }
        if (c == '-' || (c >= '0' && c <= '9')) return ReadNumber(m);
        m.kind = Member::Kind::Other;
        if (!r_.Skip(kMaxDepth)) return false;
        m.written = Written(start);
        return true;
    }

    // A whole number within 32 bits is kept as it is; any other is read as the nearest
    // 32-bit whole number (toward zero, then into range).
    bool ReadNumber(Member& m) {
        const std::size_t start = r_.Pos();
        std::string_view written;
        if (!r_.Number(written)) return false;
        int value = 0;
        if (written.find_first_of(".eE") == std::string_view::npos) {
            auto [end, ec] = std::from_chars(written.data(), written.data() + written.size(), value);
            if (ec == std::errc() && end == written.data() + written.size()) {
                m.value = value;
                return true;
            }
        }
        const std::string text(written);
        const double d = std::trunc(std::strtod(text.c_str(), nullptr));
        constexpr double kLo = std::numeric_limits<int>::min(), kHi = std::numeric_limits<int>::max();
        value = d <= kLo ? std::numeric_limits<int>::min() : d >= kHi ? std::numeric_limits<int>::max() : int(d);
        m.kind = Member::Kind::Adjusted;
        m.value = value;
        m.written = Written(start);
        return true;
    }

    JsonReader r_;
};

}  // namespace

std::optional<Prefs::Map> Prefs::Parse(std::string_view text, std::string* error, ParseNotes* notes) {
    Parser parser(text);
    auto result = parser.Run(notes);
    if (!result && error) *error = parser.Error();
    return result;
}

std::string Prefs::Serialise(const Map& values) {
    std::string out;
    SerialiseInto(out, values);
    return out;
}

void Prefs::SerialiseInto(std::string& out, const Map& values) {
    out.clear();
    if (values.empty()) {
        out += "{}\n";
        return;
    }
    out += "{\n";
    bool first = true;
    for (const auto& [key, value] : values) {
        if (!first) out += ",\n";
        first = false;
        out += "  ";
        AppendJsonString(out, key);
        out += ": ";
        if (const int* i = std::get_if<int>(&value)) {
            char digits[16];
            auto [end, ec] = std::to_chars(digits, digits + sizeof digits, *i);
            (void)ec;
            out.append(digits, end);
        } else {
            AppendJsonString(out, std::get<std::string>(value));
        }
    }
    out += "\n}\n";
}

std::size_t Prefs::MemberBytes(std::string_view key, const Value& value) {
    std::size_t n = JsonStringSize(key) + 2;  // ": "
    if (const int* i = std::get_if<int>(&value)) {
        char digits[16];
        n += std::size_t(std::to_chars(digits, digits + sizeof digits, *i).ptr - digits);
    } else {
        n += JsonStringSize(std::get<std::string>(value));
    }
    return n;
}

// ---------------------------------------------------------------------------------------
// Reading and writing values
// ---------------------------------------------------------------------------------------

namespace {

// A string that spells a whole number in plain decimal: an optional minus, then digits and
// nothing else. Beyond 18 digits the value saturates (the range rule then brings it in).
std::optional<long long> SpelledNumber(std::string_view s) {
    bool negative = false;
    if (!s.empty() && s[0] == '-') {
        negative = true;
        s.remove_prefix(1);
    }
    if (s.empty()) return std::nullopt;
    constexpr long long kCap = 1'000'000'000'000'000'000LL;
    long long value = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value >= kCap / 10 ? kCap : value * 10 + (c - '0');
    }
    return negative ? -value : value;
}

// Warnings from every store of the process, the writers' threads included, one whole line
// at a time; a cause that several stores meet (two files in one folder) is said once.
std::mutex g_warnings;
std::set<std::string> g_causesSaid;

void WarnLine(std::ostream* out, const std::string& line) {
    if (!out) return;
    std::lock_guard<std::mutex> hold(g_warnings);
    *out << "vantrel: " << line << "\n";
    out->flush();
}

// True the first time `cause` comes up in this process.
bool FirstTime(const std::string& cause) {
    std::lock_guard<std::mutex> hold(g_warnings);
    return g_causesSaid.insert(cause).second;
}

double SteadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

void Prefs::Warn(const std::string& line) const { WarnLine(warnings_, line); }

std::optional<long long> Prefs::ReadNumber(std::string_view key, int def) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    if (const int* i = std::get_if<int>(&it->second)) return *i;
    const std::string& text = std::get<std::string>(it->second);
    if (auto n = SpelledNumber(text)) return n;
    if (warned_.insert(std::string(key)).second)
        Warn("stored " + JsonQuote(key) + " is not a number (" + Shown(text) + "); reading it as " +
             std::to_string(def));
    return std::nullopt;
}

int Prefs::GetInt(std::string_view key, int def) const {
    return GetIntInRange(key, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), def);
}

int Prefs::GetIntInRange(std::string_view key, int lo, int hi, int def) const {
    return ReadInRange(key, lo, hi, def, false);
}

int Prefs::GetIntOfRange(std::string_view key, int lo, int hi, int def) const {
    return ReadInRange(key, lo, hi, def, true);
}

int Prefs::ReadInRange(std::string_view key, int lo, int hi, int def, bool outsideIsDefault) const {
    std::optional<long long> n = ReadNumber(key, def);
    if (!n) return def;
    auto written = asWritten_.find(key);
    if (*n >= lo && *n <= hi && written == asWritten_.end()) return int(*n);
    const bool outside = *n < lo || *n > hi;
    const int v = outside && outsideIsDefault ? def : int(std::clamp<long long>(*n, lo, hi));
    if (warned_.insert(std::string(key)).second) {
        const std::string shown = written != asWritten_.end() ? written->second : std::to_string(*n);
        const bool inRange = written != asWritten_.end() && *n >= lo && *n <= hi;
        Warn("stored " + JsonQuote(key) + " " + shown +
             (inRange ? " is not a 32-bit whole number" : " is outside " + std::to_string(lo) + ".." + std::to_string(hi)) +
             "; reading it as " + std::to_string(v));
    }
    return v;
}

std::string Prefs::GetString(std::string_view key, std::string_view def) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::string(def);
    const std::string* s = std::get_if<std::string>(&it->second);
    return s ? *s : std::string(def);
}

bool Prefs::HasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

void Prefs::SetInt(std::string_view key, int value) { Write(key, value); }

void Prefs::SetString(std::string_view key, std::string_view value) {
    Write(key, std::string(value));
}

void Prefs::Write(std::string_view key, Value value) {
    auto it = values_.find(key);
    // The bounds that keep every file the writer makes readable (the game never comes near).
    if ((it == values_.end() && values_.size() >= kMaxMembers) || MemberBytes(key, value) > kMaxMemberBytes) {
        if (warned_.insert(std::string(key)).second)
            Warn("cannot keep " + Shown(key) + ": more than the stored preferences hold; it is not stored");
        return;
    }
    // An existing key is assigned in place: the counters written at every break then cost no
    // allocation.
    if (it != values_.end())
        it->second = std::move(value);
    else
        it = values_.emplace(std::string(key), std::move(value)).first;
    // A fresh value has not been warned about, and is what it says.
    if (auto w = warned_.find(key); w != warned_.end()) warned_.erase(w);
    if (auto w = asWritten_.find(key); w != asWritten_.end()) asWritten_.erase(w);
    changed_ = true;
    if (!mayWait_.contains(key)) urgent_ = true;
    if (observer_) observer_(it->first, it->second);
}

void Prefs::SetKeysThatMayWait(std::vector<std::string> keys) {
    mayWait_.clear();
    for (std::string& k : keys) mayWait_.insert(std::move(k));
}

// ---------------------------------------------------------------------------------------
// Files
// ---------------------------------------------------------------------------------------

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

std::string UtcStamp() {
    std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
    return buf;
}

// The path with every symbolic link at its end followed (a relative target is relative to
// the link's folder); nullopt with a reason for a loop or a link that cannot be read. The
// folders above are left alone: the system follows links there by itself.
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

// A preferences file beyond this is not one our writer made; reading it all would only cost.
constexpr off_t kMaxFileSize = off_t(Prefs::kMaxFileBytes);

enum class ReadOutcome { Missing, Text, Damaged, Unreadable };

// Reads the whole file without ever blocking: a pipe or a device in its place is not read.
ReadOutcome ReadPrefsFile(const std::filesystem::path& path, std::string& text, std::string& why) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // Missing, or a folder above it is a file: nothing to read, and the first write says
        // what is wrong, if anything.
        if (errno == ENOENT || errno == ENOTDIR) return ReadOutcome::Missing;
        why = std::strerror(errno);
        return ReadOutcome::Unreadable;
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        why = std::strerror(errno);
        return ReadOutcome::Unreadable;
    }
    if (S_ISDIR(st.st_mode)) {
        why = "it is a folder";
        return ReadOutcome::Damaged;
    }
    if (!S_ISREG(st.st_mode)) {
        why = "not a regular file";
        return ReadOutcome::Unreadable;
    }
    if (st.st_size > kMaxFileSize) {
        why = "larger than " + std::to_string(kMaxFileSize) + " bytes";
        return ReadOutcome::Damaged;
    }
    text.clear();
    char buf[8192];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            why = std::strerror(errno);
            return ReadOutcome::Unreadable;
        }
        if (n == 0) break;
        text.append(buf, std::size_t(n));
        if (text.size() > std::size_t(kMaxFileSize)) {
            why = "larger than " + std::to_string(kMaxFileSize) + " bytes";
            return ReadOutcome::Damaged;
        }
    }
    return ReadOutcome::Text;
}

// Numbers the temporaries this process writes.
std::atomic<unsigned> g_temporaries{0};

// Temporaries are "<name>.tmp-<pid>-<n>" (older versions wrote "<name>.tmp"). Only the
// holder of the lock calls this, so none of them belongs to a writer still at work.
void RemoveStaleTemporaries(const std::filesystem::path& path) {
    std::filesystem::path dir = path.parent_path();
    if (dir.empty()) dir = ".";
    const std::string prefix = path.filename().string() + ".tmp";
    std::error_code ec;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(prefix, 0) != 0) continue;
        std::error_code ignored;
        if (std::filesystem::symlink_status(it->path(), ignored).type() == std::filesystem::file_type::regular)
            std::filesystem::remove(it->path(), ignored);
    }
}

// Room for ".tmp-<pid>-<n>" after a file's name.
constexpr std::size_t kTemporarySuffix = 40;

// Replaces `file` in `folder` with `contents` so that a crash at any moment leaves the old or
// the new file: a temporary of this process's own beside it (its name written into
// `temporary`, which has room for the file's name and kTemporarySuffix more), written, synced,
// renamed over the file, then the folder synced. Takes nothing from the heap unless it fails;
// then it says why.
// `mayRename`, when given, is asked last, just before the rename: false leaves the file as it
// was.
std::optional<std::string> ReplaceFile(const char* file, const char* folder, std::string& temporary,
                                       std::string_view contents, bool (*mayRename)(void*) = nullptr,
                                       void* context = nullptr) {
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

}  // namespace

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

// ---------------------------------------------------------------------------------------
// The file store: the lock, the writer, and opening
// ---------------------------------------------------------------------------------------

namespace {

// An open descriptor, closed when it goes (the lock is held while it is open).
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            if (fd_ >= 0) ::close(fd_);
            fd_ = other.fd_;
            other.fd_ = -1;
        }
        return *this;
    }
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_ = -1;
};

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

class Prefs::FileStore {
public:
    FileStore(std::filesystem::path file, std::ostream* warnings, std::string what)
        : path(std::move(file)), what_(std::move(what)), warnings_(warnings) {
        lockPath_ = path;
        lockPath_ += ".lock";
        std::filesystem::path dir = path.parent_path();
        folder_ = dir.empty() ? std::string(".") : dir.string();
        temporary_.assign(path.native().size() + kTemporarySuffix, '\0');
    }

    ~FileStore() {
#if VANTREL_THREADS
        {
            std::lock_guard<std::mutex> hold(mu_);
            stop_ = true;
        }
        cv_.notify_all();
        if (writer_.joinable()) writer_.join();
#endif
    }

    const std::filesystem::path path;

    // ---- The game's side ------------------------------------------------------------------

    // Saves a copy of `values` off the caller's thread (or at once without threads).
    void HandOver(const Map& values) {
#if VANTREL_THREADS
        {
            std::lock_guard<std::mutex> hold(mu_);
            pending_ = values;  // the map's nodes are reused: no allocation in steady play
            hasPending_ = true;
            ++handed_;
            if (!writer_.joinable()) writer_ = std::thread([this] { WriterLoop(); });
        }
        cv_.notify_all();
#else
        work_ = values;
        Save(work_);
#endif
    }

    // True when everything handed over is saved or has failed; never waits.
    bool AllSaved() const {
#if VANTREL_THREADS
        std::lock_guard<std::mutex> hold(mu_);
        return saved_ >= handed_;
#else
        return true;
#endif
    }

    // Returns once everything handed over is saved or has failed.
    void Wait() {
#if VANTREL_THREADS
        std::unique_lock<std::mutex> hold(mu_);
        cv_.wait(hold, [this] { return saved_ >= handed_; });
#endif
    }

    void SetMergeRule(MergeRule rule) {
        Wait();
        std::lock_guard<std::mutex> hold(mu_);
        merge_ = std::move(rule);
    }

    std::optional<std::string> LastError() const {
        std::lock_guard<std::mutex> hold(mu_);
        return lastError_;
    }
    std::string NotSavingReason() const {
        std::lock_guard<std::mutex> hold(mu_);
        return notSaving_;
    }

    // ---- Opening (before any hand-over) ---------------------------------------------------

    // Tries the lock; false with the cause said once when it cannot be held.
    bool TakeLockAtOpen() {
        std::string why, cause;
        if (HoldLock(why, cause)) return true;
        SetNotSaving(why);
        if (FirstTime(cause))
            WarnLine(warnings_, why + "; " + what_ + " is not being saved by this copy until that changes");
        return false;
    }

    // This store never saves (its file cannot be read, or damage could not be moved aside).
    void Refuse(std::string why) {
        refused_ = true;
        SetNotSaving(std::move(why));
    }

    bool HoldsLock() const { return lock_.get() >= 0; }

    // Moves the file aside as "<name>.broken-<UTC timestamp>"; the moved-to path, or nullopt
    // with `error` set.
    std::optional<std::filesystem::path> MoveAside(std::string& error) {
        std::error_code ec;
        std::filesystem::path aside = path;
        aside += ".broken-" + UtcStamp();
        for (int n = 1; std::filesystem::symlink_status(aside, ec).type() != std::filesystem::file_type::not_found; ++n) {
            aside = path;
            aside += ".broken-" + UtcStamp() + "-" + std::to_string(n);
        }
        std::filesystem::rename(path, aside, ec);
        if (ec) {
            error = ec.message();
            return std::nullopt;
        }
        return aside;
    }

private:
    void SetNotSaving(std::string why) {
        std::lock_guard<std::mutex> hold(mu_);
        lastError_ = "not saving: " + why;
        notSaving_ = std::move(why);
    }

    bool StillHeld() const {
        struct stat mine {}, there {};
        return lock_.get() >= 0 && ::fstat(lock_.get(), &mine) == 0 && ::stat(lockPath_.c_str(), &there) == 0 &&
               SameFile(mine, there);
    }

    // The lock is held when this store's locked descriptor is still the file at the lock's
    // path: a lock file removed or replaced behind its back is no lock, since another copy
    // may lock the new one. Else tries to take it, without waiting.
    bool HoldLock(std::string& why, std::string& cause) {
        if (StillHeld()) return true;
        lock_ = Fd();
        struct stat mine {}, there {};
        std::error_code ec;
        std::filesystem::create_directories(folder_, ec);
        Fd fd(::open(lockPath_.c_str(), O_RDONLY | O_CREAT | O_NOCTTY | O_CLOEXEC, 0644));
        if (fd.get() < 0) {
            why = "cannot use the lock file " + lockPath_.string() + " (" + std::strerror(errno) + ")";
            cause = folder_ + "|lock|" + std::strerror(errno);
            return false;
        }
        int rc;
        do rc = ::flock(fd.get(), LOCK_EX | LOCK_NB);
        while (rc != 0 && errno == EINTR);
        if (rc != 0) {
            if (errno == EWOULDBLOCK) {
                why = "another copy of the game is using " + path.string();
                cause = folder_ + "|another copy";
            } else {
                why = "cannot lock " + lockPath_.string() + " (" + std::strerror(errno) + ")";
                cause = folder_ + "|lock|" + std::strerror(errno);
            }
            return false;
        }
        // Removed or replaced between the open and the lock: not the file others lock.
        if (::fstat(fd.get(), &mine) != 0 || ::stat(lockPath_.c_str(), &there) != 0 || !SameFile(mine, there)) {
            why = "the lock file " + lockPath_.string() + " keeps changing";
            cause = folder_ + "|lock changing";
            return false;
        }
        lock_ = std::move(fd);
        return true;
    }

#if VANTREL_THREADS
    void WriterLoop() {
        std::unique_lock<std::mutex> hold(mu_);
        for (;;) {
            cv_.wait(hold, [this] { return hasPending_ || stop_; });
            if (!hasPending_) return;  // stopped with nothing left to save
            work_ = pending_;
            hasPending_ = false;
            const uint64_t taken = handed_;
            hold.unlock();
            Save(work_);
            hold.lock();
            saved_ = taken;
            cv_.notify_all();
        }
    }
#endif

    // The disk side of a save: the lock, the merge with what is on disk, the replacement.
    void Save(Map& values) {
        if (refused_) return;
        std::string why, cause;
        const bool held = lock_.get() >= 0;
        if (!HoldLock(why, cause)) {
            // Any doubt about the lock means another copy may be saving: this one does not.
            SetNotSaving(why);
            if (FirstTime(cause)) WarnLine(warnings_, why + "; " + what_ + " is not being saved by this copy until that changes");
            return;
        }
        if (!held) {
            RemoveStaleTemporaries(path);
            bool wasStopped;
            {
                std::lock_guard<std::mutex> hold(mu_);
                wasStopped = !notSaving_.empty();
                notSaving_.clear();
                lastError_.reset();  // a failure from here on is a new one, and said
            }
            // One line for the folder: its other store takes its lock back for the same reason.
            if (wasStopped && FirstTime(folder_ + "|saving again"))
                WarnLine(warnings_, path.string() + " is free again: this copy saves from now on, merged with what was stored");
        }
        MergeRule merge;
        {
            std::lock_guard<std::mutex> hold(mu_);
            merge = merge_;
        }
        // Another copy may have saved since this one read the file (before this one held the
        // lock, or while the lock failed): the save merges with what is on disk now, so that
        // what only grows never goes down. A file damaged meanwhile is kept aside first, as
        // at opening, never written over.
        std::string text, readWhy;
        const ReadOutcome got = ReadPrefsFile(path, text, readWhy);
        std::optional<Map> stored;
        if (got == ReadOutcome::Text) stored = Parse(text, &readWhy);
        if (got == ReadOutcome::Damaged || (got == ReadOutcome::Text && !stored)) {
            std::string error;
            if (auto aside = MoveAside(error))
                WarnLine(warnings_, path.string() + " is damaged (" + readWhy + "); moved to " + aside->string());
        }
        if (merge && stored) merge(*stored, values);
        SerialiseInto(buffer_, values);
        // The quick replacement needs nothing from the heap; anything unusual (a folder that
        // went away, a full disk) goes the whole way, which also says what went wrong.
        // The lock is looked at once more just before the rename: a copy that lost it while
        // writing (its lock file removed and taken by another) must not replace that one's save.
        auto replace = [&] {
            return ReplaceFile(path.c_str(), folder_.c_str(), temporary_, buffer_,
                               [](void* self) { return static_cast<FileStore*>(self)->StillHeld(); }, this);
        };
        std::optional<std::string> failure = replace();
        if (failure && !StillHeld()) {
            // Lost while writing: saved only if the lock can be had again at once.
            if (!HoldLock(why, cause)) {
                SetNotSaving(why);
                if (FirstTime(cause))
                    WarnLine(warnings_, why + "; " + what_ + " is not being saved by this copy until that changes");
                return;
            }
            failure = replace();
        }
        if (failure) failure = WriteFileAtomically(path, buffer_);
        bool firstFailure;
        {
            std::lock_guard<std::mutex> hold(mu_);
            firstFailure = failure && !lastError_;
            lastError_ = failure;
        }
        if (firstFailure) {
            // Said once for a cause the folder's other store meets too (a full disk, a
            // read-only folder).
            std::string kind = *failure;
            if (auto colon = kind.find(": "); colon != std::string::npos) kind = kind.substr(colon + 2);
            if (FirstTime(folder_ + "|save|" + kind + "|" + std::to_string(++failureRuns_)))
                WarnLine(warnings_, "could not save " + what_ + " to " + path.string() + ": " + *failure +
                                        " (keeping changes in memory)");
        }
    }

    const std::string what_;
    std::ostream* const warnings_;
    std::filesystem::path lockPath_;
    std::string folder_;

    mutable std::mutex mu_;
    std::condition_variable cv_;
    // Under mu_:
    Map pending_;
    bool hasPending_ = false, stop_ = false;
    uint64_t handed_ = 0, saved_ = 0;
    std::optional<std::string> lastError_;
    std::string notSaving_;  // empty while saving
    MergeRule merge_;
#if VANTREL_THREADS
    std::thread writer_;
#endif
    // The writer's own (the game's thread before the writer starts):
    Fd lock_;
    bool refused_ = false;
    Map work_;
    std::string buffer_, temporary_;
    unsigned failureRuns_ = 0;
};

Prefs::Prefs() = default;
Prefs::Prefs(Map initial) : values_(std::move(initial)) {}
Prefs::Prefs(Prefs&&) noexcept = default;
Prefs& Prefs::operator=(Prefs&& other) noexcept {
    if (this != &other) {
        if (file_) Flush();
        values_ = std::move(other.values_);
        asWritten_ = std::move(other.asWritten_);
        path_ = std::move(other.path_);
        file_ = std::move(other.file_);
        warnings_ = other.warnings_;
        warned_ = std::move(other.warned_);
        mayWait_ = std::move(other.mayWait_);
        changed_ = other.changed_;
        urgent_ = other.urgent_;
        soon_ = other.soon_;
        awaiting_ = other.awaiting_;
        awaitingSince_ = other.awaitingSince_;
        lastHandOver_ = other.lastHandOver_;
        saveInterval_ = other.saveInterval_;
        observer_ = std::move(other.observer_);
        mergeRule_ = std::move(other.mergeRule_);
        saver_ = std::move(other.saver_);
        other.changed_ = false;
    }
    return *this;
}

Prefs::~Prefs() {
    if (file_) Flush();
}

void Prefs::SetMergeRule(MergeRule rule) {
    mergeRule_ = rule;
    if (file_) file_->SetMergeRule(std::move(rule));
}

void Prefs::MergeWith(const Map& stored) {
    if (!mergeRule_) return;
    mergeRule_(stored, values_);
    changed_ = true;
}

void Prefs::HandOver() {
    lastHandOver_ = SteadySeconds();
    const bool shown = urgent_ || soon_;
    changed_ = urgent_ = soon_ = false;
    if (!file_) {
        saver_(*this);
        return;
    }
    if (shown && !awaiting_) {
        awaiting_ = true;
        awaitingSince_ = lastHandOver_;
    }
    file_->HandOver(values_);
}

void Prefs::EndFrame() {
    if (!file_ && !saver_) return;
    if (awaiting_) {
        if (file_->AllSaved()) {
            awaiting_ = false;
        } else if (SteadySeconds() - awaitingSince_ >= kShownWithin) {
            file_->Wait();
            awaiting_ = false;
        }
    }
    if (!changed_) {
        soon_ = false;
        return;
    }
    if (urgent_ || soon_ || SteadySeconds() - lastHandOver_ >= saveInterval_) HandOver();
}

void Prefs::Flush() {
    if (!file_ && !saver_) return;
    if (changed_) HandOver();
    if (file_) file_->Wait();
}

bool Prefs::Saves() const { return !file_ || file_->NotSavingReason().empty(); }

std::string Prefs::NotSavingReason() const { return file_ ? file_->NotSavingReason() : std::string(); }

std::optional<std::string> Prefs::LastSaveError() const {
    if (!file_) return std::nullopt;
    return file_->LastError();
}

void Prefs::KeepAside(const std::string& why) {
    if (!file_) return;
    Flush();
    if (!Saves()) return;
    std::string error;
    if (auto aside = file_->MoveAside(error))
        Warn(file_->path.string() + " " + why + "; kept aside as " + aside->string());
    else if (error != "No such file or directory")
        Warn(file_->path.string() + " " + why + ", and could not be kept aside (" + error + ")");
    // What the owner still has is saved afresh.
    changed_ = urgent_ = true;
}

Prefs Prefs::OpenFile(std::filesystem::path path) { return OpenFile(std::move(path), vt::StandardError()); }

Prefs Prefs::OpenFile(std::filesystem::path given, std::ostream& warnings, std::string what) {
    Prefs prefs;
    prefs.warnings_ = &warnings;
    std::string why;
    std::optional<std::filesystem::path> resolved = FollowLinks(given, why);
    prefs.path_ = resolved ? *resolved : given;
    prefs.file_ = std::make_unique<FileStore>(*prefs.path_, &warnings, what);
    FileStore& file = *prefs.file_;
    if (!resolved) {
        file.Refuse("its link cannot be followed");
        prefs.Warn("cannot follow the link " + given.string() + " (" + why + "); " + what +
                   " cannot be read or saved, playing without saving");
        return prefs;
    }
    const std::filesystem::path& path = *resolved;

    const bool locked = file.TakeLockAtOpen();
    if (locked) RemoveStaleTemporaries(path);

    std::string text;
    switch (ReadPrefsFile(path, text, why)) {
        case ReadOutcome::Missing:
            break;
        case ReadOutcome::Unreadable:
            // Not damaged: whoever made it unreadable can make it readable again, and then
            // the progress in it is all there.
            file.Refuse("it cannot be read");
            prefs.Warn("cannot read " + path.string() + " (" + why + "); " + what +
                       " cannot be read or saved, playing without saving");
            return prefs;
        case ReadOutcome::Text: {
            ParseNotes notes;
            if (auto parsed = Parse(text, &why, &notes)) {
                prefs.values_ = std::move(*parsed);
                prefs.asWritten_ = std::move(notes.adjusted);
                for (const std::string& line : notes.lines) prefs.Warn(path.string() + ": " + line);
                break;
            }
            [[fallthrough]];
        }
        case ReadOutcome::Damaged: {
            // Only the copy that holds the lock deals with a damaged file.
            if (!locked) return prefs;
            // Keep the damaged file for whoever wants to look at it; never overwrite it.
            std::string error;
            if (auto aside = file.MoveAside(error)) {
                prefs.Warn(path.string() + " is damaged (" + why + "); moved to " + aside->string() +
                           ", starting afresh");
            } else {
                // Writing now would destroy the only copy, so this run keeps its changes in memory.
                file.Refuse("it is damaged and could not be moved aside");
                prefs.Warn(path.string() + " is damaged (" + why + ") and could not be moved aside (" + error +
                           "); starting afresh, changes will not be saved");
            }
            return prefs;
        }
    }
    return prefs;
}

std::filesystem::path Prefs::DefaultPath() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is invalid by the XDG rules and is ignored.
    if (xdg && *xdg && std::filesystem::path(xdg).is_absolute())
        return std::filesystem::path(xdg) / "vantrel" / "prefs.json";
    const char* home = std::getenv("HOME");
    if (home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "vantrel" / "prefs.json";
    return "prefs.json";
}

}  // namespace vt
