// The game's stored preferences: 32-bit integers and strings by string key, nothing deleted.
// The store lives in memory and parses from / serialises to a small JSON object; the file
// backend only adds an atomic replace-and-fsync after every write.
#pragma once
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace vt {

class Prefs {
public:
    using Value = std::variant<int, std::string>;
    using Map = std::map<std::string, Value, std::less<>>;
    using WriteObserver = std::function<void(const std::string& key, const Value& value)>;

    // Text form: one JSON object whose members are integers (within 32 bits) or strings.
    // Anything else is rejected: other value types, numbers with a fraction or exponent,
    // trailing text, and a key given twice (our writer never produces one, so a duplicate
    // means the file was damaged or edited, and guessing which copy wins would be silent).
    // Bytes of 0x80 and above inside strings are kept exactly as they are.
    static std::optional<Map> Parse(std::string_view text, std::string* error = nullptr);
    // Keys in sorted order, one member per line, always ends with a newline.
    static std::string Serialise(const Map& values);

    // In-memory store (tests, headless runs), optionally starting from given values.
    Prefs() = default;
    explicit Prefs(Map initial) : values_(std::move(initial)) {}

    // File-backed store. A missing file is an empty store (the file and its folders are
    // created at the first write). A file that cannot be read or parsed is renamed to
    // "<name>.broken-<UTC timestamp>", one warning line goes to `warnings`, and the store
    // starts empty. Write failures are reported on `warnings` too; the value stays in memory.
    static Prefs OpenFile(std::filesystem::path path, std::ostream& warnings);
    static Prefs OpenFile(std::filesystem::path path);  // warnings to standard error

    // $XDG_DATA_HOME/vantrel/prefs.json, else $HOME/.local/share/vantrel/prefs.json,
    // else prefs.json in the working folder.
    static std::filesystem::path DefaultPath();

    Prefs(Prefs&&) = default;
    Prefs& operator=(Prefs&&) = default;
    Prefs(const Prefs&) = delete;  // two stores on one file would overwrite each other
    Prefs& operator=(const Prefs&) = delete;

    // A key holding the other type reads as the default.
    int GetInt(std::string_view key, int def = 0) const;
    std::string GetString(std::string_view key, std::string_view def = "") const;
    bool HasKey(std::string_view key) const;

    // Each write replaces whatever the key held (either type), reaches the disk before it
    // returns when file-backed, and is then reported to the write observer.
    void SetInt(std::string_view key, int value);
    void SetString(std::string_view key, std::string_view value);

    void SetWriteObserver(WriteObserver observer) { observer_ = std::move(observer); }

    const Map& Values() const { return values_; }
    bool IsFileBacked() const { return file_.has_value(); }
    const std::optional<std::filesystem::path>& FilePath() const { return file_; }

private:
    void Write(std::string_view key, Value value);
    void Save();

    Map values_;
    std::optional<std::filesystem::path> file_;
    std::ostream* warnings_ = nullptr;
    bool lastSaveFailed_ = false;  // warn once per run of failures, not on every write
    WriteObserver observer_;
};

// Replaces `path` with `contents` so that a crash at any moment leaves either the old or
// the new file: write "<path>.tmp" in the same folder, fsync it, rename it over `path`,
// fsync the folder. Creates missing parent folders. Returns an error text on failure.
std::optional<std::string> WriteFileAtomically(const std::filesystem::path& path,
                                               std::string_view contents);

}  // namespace vt
