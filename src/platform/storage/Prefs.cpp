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
#include <iostream>
#include <limits>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/Json.h"

namespace vt {

// ---------------------------------------------------------------------------------------
// Parsing
// ---------------------------------------------------------------------------------------

namespace {

class Parser {
public:
    explicit Parser(std::string_view text) : s_(text) {}

    std::optional<Prefs::Map> Run() {
        Prefs::Map out;
        // Some editors start a UTF-8 file with a byte-order mark; it is not part of the text.
        if (s_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
        SkipSpace();
        if (!Eat('{')) return Fail("expected '{'");
        SkipSpace();
        if (!Eat('}')) {
            for (;;) {
                SkipSpace();
                std::size_t keyAt = pos_;
                std::string key;
                if (!ReadString(key)) return std::nullopt;
                SkipSpace();
                if (!Eat(':')) return Fail("expected ':' after key");
                SkipSpace();
                Prefs::Value value;
                if (!ReadValue(value)) return std::nullopt;
                if (out.contains(key)) return Fail("duplicate key \"" + key + "\"", keyAt);
                out.emplace(std::move(key), std::move(value));
                SkipSpace();
                if (Eat(',')) continue;
                if (Eat('}')) break;
                return Fail("expected ',' or '}'");
            }
        }
        SkipSpace();
        if (pos_ != s_.size()) return Fail("unexpected text after the object");
        return out;
    }

    std::string error;

private:
    std::nullopt_t Fail(const std::string& what, std::size_t at = std::string_view::npos) {
        if (error.empty()) {
            if (at == std::string_view::npos) at = pos_;
            if (at >= s_.size())
                error = what + " at end of text";
            else
                error = what + " at byte " + std::to_string(at);
        }
        return std::nullopt;
    }

    bool Bad(const std::string& what, std::size_t at = std::string_view::npos) {
        Fail(what, at);
        return false;
    }

    bool Eat(char c) {
        if (pos_ < s_.size() && s_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }

    void SkipSpace() {
        while (pos_ < s_.size() &&
               (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r'))
            ++pos_;
    }

    bool ReadValue(Prefs::Value& out) {
        if (pos_ >= s_.size()) return Bad("expected a value");
        char c = s_[pos_];
        if (c == '"') {
            std::string text;
            if (!ReadString(text)) return false;
            out = std::move(text);
            return true;
        }
        if (c == '-' || (c >= '0' && c <= '9')) return ReadInt(out);
        return Bad("expected an integer or a string");
    }

    bool ReadInt(Prefs::Value& out) {
        std::size_t start = pos_;
        if (s_[pos_] == '-') ++pos_;
        std::size_t digits = pos_;
        while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') ++pos_;
        if (pos_ == digits) return Bad("expected digits", start);
        if (s_[digits] == '0' && pos_ - digits > 1) return Bad("leading zero", start);
        if (pos_ < s_.size() && (s_[pos_] == '.' || s_[pos_] == 'e' || s_[pos_] == 'E'))
            return Bad("only whole numbers are stored", start);
        int value = 0;
        auto [end, ec] = std::from_chars(s_.data() + start, s_.data() + pos_, value);
        if (ec == std::errc::result_out_of_range)
            value = s_[start] == '-' ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
        else if (ec != std::errc() || end != s_.data() + pos_)
            return Bad("expected digits", start);
        out = value;
        return true;
    }

    static int HexDigit(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    bool ReadHex4(unsigned& out) {
        if (s_.size() - pos_ < 4) return Bad("truncated \\u escape");
        out = 0;
        for (int i = 0; i < 4; ++i) {
            int d = HexDigit(s_[pos_ + i]);
            if (d < 0) return Bad("bad \\u escape");
            out = out * 16 + unsigned(d);
        }
        pos_ += 4;
        return true;
    }

    // An unpaired surrogate cannot be written as UTF-8; it stands for "a character was here".
    static constexpr unsigned kReplacement = 0xFFFD;

    // True when "\\uDC00".."\\uDFFF" starts at the current position; reads nothing.
    bool LowSurrogateAhead(unsigned& low) const {
        if (s_.size() - pos_ < 6 || s_[pos_] != '\\' || s_[pos_ + 1] != 'u') return false;
        low = 0;
        for (int i = 0; i < 4; ++i) {
            int d = HexDigit(s_[pos_ + 2 + i]);
            if (d < 0) return false;
            low = low * 16 + unsigned(d);
        }
        return low >= 0xDC00 && low <= 0xDFFF;
    }

    static void AppendUtf8(std::string& out, unsigned cp) {
        if (cp < 0x80) {
            out += char(cp);
        } else if (cp < 0x800) {
            out += char(0xC0 | (cp >> 6));
            out += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += char(0xE0 | (cp >> 12));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        } else {
            out += char(0xF0 | (cp >> 18));
            out += char(0x80 | ((cp >> 12) & 0x3F));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        }
    }

    bool ReadString(std::string& out) {
        if (!Eat('"')) return Bad("expected a string");
        for (;;) {
            if (pos_ >= s_.size()) return Bad("unterminated string");
            char c = s_[pos_++];
            if (c == '"') return true;
            if (static_cast<unsigned char>(c) < 0x20)
                return Bad("raw control character in string", pos_ - 1);
            if (c != '\\') {
                out += c;
                continue;
            }
            if (pos_ >= s_.size()) return Bad("unterminated string");
            char e = s_[pos_++];
            switch (e) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    unsigned cp = 0;
                    if (!ReadHex4(cp)) return false;
                    if (cp >= 0xD800 && cp <= 0xDBFF) {
                        // A pair only when a low surrogate escape follows at once; otherwise
                        // the next escape is read on its own.
                        unsigned low = 0;
                        if (LowSurrogateAhead(low)) {
                            pos_ += 6;
                            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                        } else {
                            cp = kReplacement;
                        }
                    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                        cp = kReplacement;
                    }
                    AppendUtf8(out, cp);
                    break;
                }
                default: return Bad("unknown escape", pos_ - 2);
            }
        }
    }

    std::string_view s_;
    std::size_t pos_ = 0;
};

}  // namespace

std::optional<Prefs::Map> Prefs::Parse(std::string_view text, std::string* error) {
    Parser parser(text);
    auto result = parser.Run();
    if (!result && error) *error = parser.error;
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

// ---------------------------------------------------------------------------------------
// Reading and writing values
// ---------------------------------------------------------------------------------------

namespace {

// A string that spells a whole number: an optional sign, then decimal digits and nothing else.
// Beyond 18 digits the value saturates (every reader then brings it into range anyway).
std::optional<long long> SpelledNumber(std::string_view s) {
    bool negative = false;
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
        negative = s[0] == '-';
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

// A stored string as a warning shows it: quoted, escaped, and cut short when long.
std::string Shown(std::string_view text) {
    constexpr std::size_t kMax = 40;
    if (text.size() <= kMax) return JsonQuote(text);
    return JsonQuote(text.substr(0, kMax)) + "...";
}

}  // namespace

void Prefs::Warn(const std::string& line) const {
    if (!warnings_) return;
    *warnings_ << "vantrel: " << line << "\n";
    warnings_->flush();
}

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
    std::optional<long long> n = ReadNumber(key, def);
    if (!n) return def;
    return int(std::clamp<long long>(*n, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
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
    if (*n >= lo && *n <= hi) return int(*n);
    const int v = outsideIsDefault ? def : *n < lo ? lo : hi;
    if (warned_.insert(std::string(key)).second)
        Warn("stored " + JsonQuote(key) + " " + std::to_string(*n) + " is outside " + std::to_string(lo) + ".." +
             std::to_string(hi) + "; reading it as " + std::to_string(v));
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
    // An existing key is assigned in place: the counters written at every break then cost no
    // allocation.
    auto it = values_.find(key);
    if (it != values_.end())
        it->second = std::move(value);
    else
        it = values_.emplace(std::string(key), std::move(value)).first;
    // A fresh value has not been warned about.
    if (auto w = warned_.find(key); w != warned_.end()) warned_.erase(w);
    Save();
    if (observer_) observer_(it->first, it->second);
}

void Prefs::Save() {
    if (!file_) return;
    if (notSaving_) {
        if (!lastSaveError_) lastSaveError_ = "not saving: " + notSavingReason_;
        return;
    }
    SerialiseInto(saveBuffer_, values_);
    // The quick replacement needs nothing from the heap; anything unusual (a folder that went
    // away, a full disk) goes the whole way, which also says what went wrong.
    std::optional<std::string> failure;
    if (!quickSave_.Replace(saveBuffer_)) failure = WriteFileAtomically(*file_, saveBuffer_);
    if (failure && !lastSaveError_)
        Warn("could not save preferences to " + file_->string() + ": " + *failure + " (keeping changes in memory)");
    lastSaveError_ = std::move(failure);
}

void Prefs::StopSaving(std::string reason) {
    notSaving_ = true;
    notSavingReason_ = std::move(reason);
}

Prefs::Fd& Prefs::Fd::operator=(Fd&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

Prefs::Fd::~Fd() {
    if (fd_ >= 0) ::close(fd_);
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
constexpr off_t kMaxFileSize = 1 << 20;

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
std::optional<std::string> ReplaceFile(const char* file, const char* folder, std::string& temporary,
                                       std::string_view contents) {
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

void Prefs::QuickSave::Aim(const std::filesystem::path& path) {
    file = path.string();
    std::filesystem::path dir = path.parent_path();
    folder = dir.empty() ? std::string(".") : dir.string();
    temporary.assign(file.size() + kTemporarySuffix, '\0');
}

bool Prefs::QuickSave::Replace(std::string_view contents) {
    return !file.empty() && !ReplaceFile(file.c_str(), folder.c_str(), temporary, contents);
}

Prefs Prefs::OpenFile(std::filesystem::path path) { return OpenFile(std::move(path), std::cerr); }

Prefs Prefs::OpenFile(std::filesystem::path given, std::ostream& warnings) {
    Prefs prefs;
    prefs.warnings_ = &warnings;
    std::string why;
    std::optional<std::filesystem::path> resolved = FollowLinks(given, why);
    if (!resolved) {
        prefs.file_ = given;
        prefs.StopSaving("its link cannot be followed");
        prefs.Warn("cannot follow the preferences link " + given.string() + " (" + why +
                   "); progress cannot be read or saved, playing without saving");
        return prefs;
    }
    const std::filesystem::path path = *resolved;
    prefs.file_ = path;
    prefs.quickSave_.Aim(path);

    // The lock: one copy of the game saves to a file at a time. A lock that cannot be had for
    // any other reason (an unwritable or missing folder) is no lock: the writes report that.
    bool otherCopy = false;
    {
        std::filesystem::path dir = path.parent_path();
        std::error_code ec;
        if (!dir.empty()) std::filesystem::create_directories(dir, ec);
        std::filesystem::path lockPath = path;
        lockPath += ".lock";
        Fd lock(::open(lockPath.c_str(), O_RDONLY | O_CREAT | O_NOCTTY | O_CLOEXEC, 0644));
        if (lock.get() >= 0) {
            int rc;
            do rc = ::flock(lock.get(), LOCK_EX | LOCK_NB);
            while (rc != 0 && errno == EINTR);
            if (rc == 0)
                prefs.lock_ = std::move(lock);
            else if (errno == EWOULDBLOCK)
                otherCopy = true;
        }
    }
    if (prefs.lock_.get() >= 0) RemoveStaleTemporaries(path);
    const std::string otherCopyText = "another copy of the game is using " + path.string();

    std::string text;
    switch (ReadPrefsFile(path, text, why)) {
        case ReadOutcome::Missing:
            break;
        case ReadOutcome::Unreadable:
            // Not damaged: whoever made it unreadable can make it readable again, and then
            // the progress in it is all there.
            prefs.StopSaving("it cannot be read");
            prefs.Warn("cannot read preferences file " + path.string() + " (" + why +
                       "); progress cannot be read or saved, playing without saving");
            return prefs;
        case ReadOutcome::Text:
            if (auto parsed = Parse(text, &why)) {
                prefs.values_ = std::move(*parsed);
                break;
            }
            [[fallthrough]];
        case ReadOutcome::Damaged: {
            if (otherCopy) {
                // The copy that holds the lock owns the file and deals with it.
                prefs.StopSaving("another copy of the game is using it");
                prefs.Warn(otherCopyText + ", and it is damaged (" + why + "); this copy plays without saving");
                return prefs;
            }
            // Keep the damaged file for whoever wants to look at it; never overwrite it.
            std::error_code ec;
            std::filesystem::path aside = path;
            aside += ".broken-" + UtcStamp();
            for (int n = 1; std::filesystem::symlink_status(aside, ec).type() !=
                            std::filesystem::file_type::not_found;
                 ++n) {
                aside = path;
                aside += ".broken-" + UtcStamp() + "-" + std::to_string(n);
            }
            std::filesystem::rename(path, aside, ec);
            if (ec) {
                // Writing now would destroy the only copy, so this run keeps its changes in memory.
                prefs.StopSaving("it is damaged and could not be moved aside");
                prefs.Warn("preferences file " + path.string() + " is damaged (" + why + ") and could not be moved aside (" +
                           ec.message() + "); starting empty, changes will not be saved");
            } else {
                prefs.Warn("preferences file " + path.string() + " is damaged (" + why + "); moved to " + aside.string() +
                           ", starting with empty preferences");
            }
            return prefs;
        }
    }
    if (otherCopy) {
        prefs.StopSaving("another copy of the game is using it");
        prefs.Warn(otherCopyText + "; this copy plays without saving");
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
