// The game's stored preferences: 32-bit integers and strings by string key, nothing deleted.
// The store lives in memory and parses from / serialises to a small JSON object; the file
// backend adds an atomic replace-and-fsync after every write, and an advisory lock so that
// only one copy of the game saves to a file at a time.
#pragma once
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>

namespace vt {

class Prefs {
public:
    using Value = std::variant<int, std::string>;
    using Map = std::map<std::string, Value, std::less<>>;
    using WriteObserver = std::function<void(const std::string& key, const Value& value)>;

    // Text form: one JSON object whose members are integers or strings. Anything else is
    // rejected: other value types, numbers with a fraction or exponent, trailing text, and a
    // key given twice (our writer never produces one, so a duplicate means the file was
    // damaged or edited, and guessing which copy wins would be silent). A whole number beyond
    // 32 bits is still a number: it reads as the nearest 32-bit value (the game's readers then
    // bring it into their own range). A UTF-8 byte-order mark before the object is skipped;
    // an unpaired surrogate escape (\ud800) becomes U+FFFD, the replacement character. Bytes
    // of 0x80 and above inside strings are kept exactly as they are.
    static std::optional<Map> Parse(std::string_view text, std::string* error = nullptr);
    // Keys in sorted order, one member per line, always ends with a newline.
    static std::string Serialise(const Map& values);
    // The same text into `out`, reusing its memory.
    static void SerialiseInto(std::string& out, const Map& values);

    // In-memory store (tests, headless runs), optionally starting from given values.
    Prefs() = default;
    explicit Prefs(Map initial) : values_(std::move(initial)) {}

    // File-backed store. A symbolic link is followed: the link's target is read and written.
    // A missing file is an empty store (its folders are made at once, the file at the first
    // write). Opening takes an advisory lock on "<name>.lock" beside the file (flock); with the
    // lock held, temporaries left by killed writers are removed. A file that does not parse
    // (or a folder in its place) is renamed to "<name>.broken-<UTC timestamp>" and the store
    // starts empty. The store plays without saving, its values kept in memory only, when
    //   - another copy of the game holds the lock (the file is still read), or
    //   - the file exists but cannot be read (permission denied, a read error, not a regular
    //     file): it is left in place untouched, and the store starts empty.
    // Each of these is one warning line on `warnings`. Write failures are reported there too
    // (once per run of failures); the value stays in memory.
    static Prefs OpenFile(std::filesystem::path path, std::ostream& warnings);
    static Prefs OpenFile(std::filesystem::path path);  // warnings to standard error

    // $XDG_DATA_HOME/vantrel/prefs.json, else $HOME/.local/share/vantrel/prefs.json,
    // else prefs.json in the working folder.
    static std::filesystem::path DefaultPath();

    Prefs(Prefs&&) = default;
    Prefs& operator=(Prefs&&) = default;
    Prefs(const Prefs&) = delete;  // two stores on one file would overwrite each other
    Prefs& operator=(const Prefs&) = delete;

    // An absent key reads as the default. A string that spells a whole number ("5", "-3") reads
    // as that number (the nearest 32-bit value when beyond); any other string is a damaged key:
    // it reads as the default, with one warning line.
    int GetInt(std::string_view key, int def = 0) const;
    // GetInt brought into [lo, hi]: a value outside is read as the nearer bound, with one
    // warning line (a damaged key still reads as `def`). For stored numbers the game can only
    // play within a range.
    int GetIntInRange(std::string_view key, int lo, int hi, int def) const;
    // The same, but a value outside reads as `def`: for stored picks from a fixed set, where
    // the nearest bound would be another item than the one stored.
    int GetIntOfRange(std::string_view key, int lo, int hi, int def) const;
    // A key holding an integer reads as the default.
    std::string GetString(std::string_view key, std::string_view def = "") const;
    bool HasKey(std::string_view key) const;

    // Each write replaces whatever the key held (either type), reaches the disk before it
    // returns when file-backed, and is then reported to the write observer.
    void SetInt(std::string_view key, int value);
    void SetString(std::string_view key, std::string_view value);

    void SetWriteObserver(WriteObserver observer) { observer_ = std::move(observer); }
    // Where reading and saving warnings go (one line each); nullptr for none. OpenFile sets it.
    void SetWarnings(std::ostream* warnings) { warnings_ = warnings; }

    const Map& Values() const { return values_; }
    bool IsFileBacked() const { return file_.has_value(); }
    // The file read and written: the given path with symbolic links followed.
    const std::optional<std::filesystem::path>& FilePath() const { return file_; }
    // False when this file-backed store plays without saving (see OpenFile); then
    // NotSavingReason() says why in a few words.
    bool Saves() const { return !file_ || !notSaving_; }
    const std::string& NotSavingReason() const { return notSavingReason_; }
    // Why the latest write did not reach the file (a failed save, or a store that does not
    // save); nullopt when it did, or when the store has no file.
    const std::optional<std::string>& LastSaveError() const { return lastSaveError_; }

private:
    // An open descriptor, closed when the store goes (it holds the lock).
    class Fd {
    public:
        Fd() = default;
        explicit Fd(int fd) : fd_(fd) {}
        Fd(Fd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
        Fd& operator=(Fd&& other) noexcept;
        ~Fd();
        int get() const { return fd_; }

    private:
        int fd_ = -1;
    };

    void Write(std::string_view key, Value value);
    void Save();
    void Warn(const std::string& line) const;
    int ReadInRange(std::string_view key, int lo, int hi, int def, bool outsideIsDefault) const;
    void StopSaving(std::string reason);
    // The stored integer, read as GetInt does: nullopt when absent or damaged (warned).
    std::optional<long long> ReadNumber(std::string_view key, int def) const;

    // The atomic replacement of one known file, with every name made when the store opened.
    struct QuickSave {
        std::string file, folder, temporary;
        void Aim(const std::filesystem::path& path);
        // False when any step failed (nothing is left behind); the caller then takes the
        // general way, which reports why.
        bool Replace(std::string_view contents);
    };

    Map values_;
    std::optional<std::filesystem::path> file_;
    QuickSave quickSave_;
    std::string saveBuffer_;
    std::ostream* warnings_ = nullptr;
    Fd lock_;
    bool notSaving_ = false;
    std::string notSavingReason_;
    std::optional<std::string> lastSaveError_;  // warn once per run of failures, not on every write
    // Keys already warned about since their last write: a reader that reads twice warns once.
    mutable std::set<std::string, std::less<>> warned_;
    WriteObserver observer_;
};

// Replaces `path` with `contents` so that a crash at any moment leaves either the old or
// the new file: write a temporary "<path>.tmp-<pid>-<n>" (a name no other writer uses) in
// the same folder, fsync it, rename it over `path`, fsync the folder. A symbolic link at
// `path` is followed, so its target is replaced and the link stays; an existing file keeps
// its permission bits. Creates missing parent folders. Returns an error text on failure.
std::optional<std::string> WriteFileAtomically(const std::filesystem::path& path,
                                               std::string_view contents);

}  // namespace vt
