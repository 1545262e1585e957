/*
 * Keeps preferences in a map, reads them from JSON text and rewrites the complete file after a
 * change. OpenFile reads the text and hands it to Parse, which runs a Parser over it once; a file
 * that fails either step is renamed out of the way. SetInt and SetString meet in Write, which
 * updates values_, calls Save and then tells the observer. Save does nothing unless file_ is set,
 * so that one field decides whether values reach the disk through WriteFileAtomically.
 */
#include "platform/Prefs.h"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <sstream>

#include <fcntl.h>
#include <unistd.h>

#include "platform/Json.h"

namespace vt {

// ---------------------------------------------------------------------------------------
// Parsing
// ---------------------------------------------------------------------------------------

namespace {

// Makes one forward pass with pos_ as the cursor. A failing helper records its reason in error and
// its callers return at once. The text is viewed, not copied, so it must outlive the parser, and
// pos_ is not rewound for a second Run.
class Parser {
public:
    explicit Parser(std::string_view text) : s_(text) {}

    std::optional<Prefs::Map> Run() {
        Prefs::Map out;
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
                // Checked before emplace, which would keep the first value without a word. keyAt
                // makes the error point at the repeated key, since pos_ is already past its value.
                if (out.contains(key)) return Fail("duplicate key \"" + key + "\"", keyAt);
                out.emplace(std::move(key), std::move(value));
                SkipSpace();
                // Going round again demands another key, so a trailing comma as in {"a":1,} fails
                // with "expected a string".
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
    // Only the first failure is kept, because it is the closest to the cause. Without a position
    // the cursor is used; a position at or past the end reads "at end of text".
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

    // ReadValue has already seen a minus sign or a digit at pos_, so the first index is in range.
    bool ReadInt(Prefs::Value& out) {
        std::size_t start = pos_;
        if (s_[pos_] == '-') ++pos_;
        std::size_t digits = pos_;
        while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') ++pos_;
        if (pos_ == digits) return Bad("expected digits", start);
        // The sign is not counted: 0 and -0 pass, while 007 and -07 are refused.
        if (s_[digits] == '0' && pos_ - digits > 1) return Bad("leading zero", start);
        if (pos_ < s_.size() && (s_[pos_] == '.' || s_[pos_] == 'e' || s_[pos_] == 'E'))
            return Bad("only whole numbers are stored", start);
        int value = 0;
        // from_chars reports overflow instead of wrapping: 2147483647 is stored, 2147483648 is an
        // error.
        auto [end, ec] = std::from_chars(s_.data() + start, s_.data() + pos_, value);
        if (ec != std::errc() || end != s_.data() + pos_)
            return Bad("integer out of 32-bit range", start);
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
        // The cursor moves only after all four digits are valid, so a bad escape is reported at
        // its first digit.
        pos_ += 4;
        return true;
    }

    // Writes one to four bytes depending on the size of the code point. For 0xE9 the two-byte
    // branch gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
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

    // Appends to out without clearing it, so callers pass an empty string. On success the cursor
    // is just past the closing quote.
    bool ReadString(std::string& out) {
        if (!Eat('"')) return Bad("expected a string");
        for (;;) {
            if (pos_ >= s_.size()) return Bad("unterminated string");
            char c = s_[pos_++];
            if (c == '"') return true;
            // Where char is signed, bytes from 0x80 up are negative; without the cast they would
            // be taken for control characters.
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
                        unsigned low = 0;
                        if (!Eat('\\') || !Eat('u')) return Bad("lone surrogate escape");
                        if (!ReadHex4(low)) return false;
                        if (low < 0xDC00 || low > 0xDFFF)
                            return Bad("lone surrogate escape");
                        // Each half carries ten bits. For D83D followed by DE00: 0x10000 + (0x3D
                        // << 10) + 0x200 = 0x1F600.
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                        return Bad("lone surrogate escape");
                    }
                    AppendUtf8(out, cp);
                    break;
                }
                // Both the backslash and the letter are consumed by now, so two back is the
                // backslash.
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
    if (values.empty()) return "{}\n";
    std::string out = "{\n";
    bool first = true;
    for (const auto& [key, value] : values) {
        // The separator goes before each member but the first, since Parse would reject a comma
        // after the last one.
        if (!first) out += ",\n";
        first = false;
        out += "  ";
        AppendJsonString(out, key);
        out += ": ";
        if (const int* i = std::get_if<int>(&value))
            out += std::to_string(*i);
        else
            AppendJsonString(out, std::get<std::string>(value));
    }
    out += "\n}\n";
    return out;
}

// ---------------------------------------------------------------------------------------
// Reading and writing values
// ---------------------------------------------------------------------------------------

int Prefs::GetInt(std::string_view key, int def) const {
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    const int* i = std::get_if<int>(&it->second);
    return i ? *i : def;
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

// The map changes first, so a failed save still leaves the new value readable, and the observer is
// called even then. It receives references to the entry inside the map, not copies. An observer
// that sets a preference re-enters this method.
void Prefs::Write(std::string_view key, Value value) {
    auto [it, inserted] = values_.insert_or_assign(std::string(key), std::move(value));
    (void)inserted;
    Save();
    if (observer_) observer_(it->first, it->second);
}

void Prefs::Save() {
    if (!file_) return;
    auto failure = WriteFileAtomically(*file_, Serialise(values_));
    if (failure && !lastSaveFailed_ && warnings_) {
        *warnings_ << "vantrel: could not save preferences to " << file_->string() << ": "
                   << *failure << " (keeping changes in memory)\n";
        warnings_->flush();
    }
    // A success re-arms the warning: fail, fail, succeed, fail prints two warnings.
    lastSaveFailed_ = failure.has_value();
}

// ---------------------------------------------------------------------------------------
// Files
// ---------------------------------------------------------------------------------------

namespace {

// Reads errno, so call it before any other call that could change it.
std::string ErrnoText(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// write may take only part of the data, so the loop drops what was accepted and sends the rest. A
// signal interruption is retried; on other errors errno is left for the caller's message.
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

// The stamp has one-second resolution and no colons; its sixteen characters fit buf.
std::string UtcStamp() {
    std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
    return buf;
}

// Reads the whole file; nullopt with a reason when it exists but cannot be read.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path, std::string& why) {
    std::error_code ec;
    // Tested first because opening a folder as a stream can succeed on Linux and fail only when
    // read.
    if (std::filesystem::is_directory(path, ec)) {
        why = "it is a folder";
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        why = ErrnoText("cannot open");
        return std::nullopt;
    }
    std::ostringstream buf;
    // An empty file yields an empty string, which Parse then rejects, so it is treated as damaged
    // rather than missing.
    buf << in.rdbuf();
    if (in.bad()) {
        why = "read error";
        return std::nullopt;
    }
    return std::move(buf).str();
}

}  // namespace

std::optional<std::string> WriteFileAtomically(const std::filesystem::path& path,
                                               std::string_view contents) {
    std::filesystem::path dir = path.parent_path();
    // A bare file name has no parent, and the folder must have a name to be opened for the final
    // fsync.
    if (dir.empty()) dir = ".";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) return "cannot create folder " + dir.string() + ": " + ec.message();

    std::filesystem::path tmp = path;
    // += extends the file name, giving prefs.json.tmp. Staying in the same folder matters because
    // rename cannot cross file systems.
    tmp += ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return ErrnoText("cannot create temporary file");
    // The data must be on disk before the rename, or a power cut could leave the new name on
    // incomplete contents.
    if (!WriteAll(fd, contents) || ::fsync(fd) != 0) {
        // The message is built before close and unlink, which may overwrite errno.
        std::string why = ErrnoText("cannot write temporary file");
        ::close(fd);
        ::unlink(tmp.c_str());
        return why;
    }
    // close can still report a delayed write error, so the old file is not replaced until it
    // succeeds.
    if (::close(fd) != 0) {
        std::string why = ErrnoText("cannot close temporary file");
        ::unlink(tmp.c_str());
        return why;
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        std::string why = ErrnoText("cannot replace file");
        ::unlink(tmp.c_str());
        return why;
    }
    // The rename only survives a power cut once the folder entry itself is on disk.
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Best effort: the new file is already in place, so a failure here is not reported.
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return std::nullopt;
}

Prefs Prefs::OpenFile(std::filesystem::path path) { return OpenFile(std::move(path), std::cerr); }

// Only a pointer to warnings is kept, so the stream must outlive the returned store and whatever
// it is moved into.
Prefs Prefs::OpenFile(std::filesystem::path path, std::ostream& warnings) {
    Prefs prefs;
    prefs.warnings_ = &warnings;
    std::error_code ec;
    // Looks at a link itself, so a dangling link counts as present and is moved aside rather than
    // taken for a missing file.
    auto status = std::filesystem::symlink_status(path, ec);
    if (ec || status.type() == std::filesystem::file_type::not_found) {
        // Missing (or an unreachable folder, which the first write will report).
        prefs.file_ = std::move(path);
        return prefs;
    }

    std::string why;
    std::optional<std::string> text = ReadWholeFile(path, why);
    std::optional<Map> parsed;
    if (text) parsed = Parse(*text, &why);
    if (parsed) {
        prefs.values_ = std::move(*parsed);
        prefs.file_ = std::move(path);
        return prefs;
    }

    // Keep the damaged file for whoever wants to look at it; never overwrite it.
    std::filesystem::path aside = path;
    aside += ".broken-" + UtcStamp();
    // rename would replace an existing file, so a free name is sought first: the plain stamp, then
    // the stamp with -1, -2 and so on.
    for (int n = 1; std::filesystem::symlink_status(aside, ec).type() !=
                    std::filesystem::file_type::not_found;
         ++n) {
        aside = path;
        aside += ".broken-" + UtcStamp() + "-" + std::to_string(n);
    }
    std::filesystem::rename(path, aside, ec);
    if (ec) {
        // Writing now would destroy the only copy, so this run keeps its changes in memory.
        warnings << "vantrel: preferences file " << path.string() << " is damaged (" << why
                 << ") and could not be moved aside (" << ec.message()
                 << "); starting empty, changes will not be saved\n";
    } else {
        warnings << "vantrel: preferences file " << path.string() << " is damaged (" << why
                 << "); moved to " << aside.string() << ", starting with empty preferences\n";
        // Set only once the old file is out of the way; in the other branch file_ stays empty and
        // Save returns early.
        prefs.file_ = std::move(path);
    }
    warnings.flush();
    return prefs;
}

std::filesystem::path Prefs::DefaultPath() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is invalid by the XDG rules and is ignored.
    if (xdg && *xdg && std::filesystem::path(xdg).is_absolute())
        return std::filesystem::path(xdg) / "vantrel" / "prefs.json";
    const char* home = std::getenv("HOME");
    // An empty variable counts as unset.
    if (home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "vantrel" / "prefs.json";
    return "prefs.json";
}

}  // namespace vt
