// The game's stored preferences: 32-bit integers and strings by string key, nothing deleted.
// Prefs.cpp holds the store in memory and its text form (all a browser uses); PrefsFile.cpp
// the file backend; the atomic replacement of a file is AtomicFile's.
// The store lives in memory and parses from / serialises to a small JSON object. The file
// backend writes behind: a change is kept in memory at once and saved whole (atomic replace
// and fsync) off the game thread, at the end of the frame it was made in, except for keys
// the owner says may wait, which are saved at most every few seconds. An advisory lock makes
// sure only one copy of the game saves to a file at a time.
#pragma once
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/core/Function.h"

namespace vt {

class Prefs {
public:
    using Value = std::variant<int, std::string>;
    using Map = std::map<std::string, Value, std::less<>>;
    using WriteObserver = vt::Function<void(const std::string& key, const Value& value)>;
    // How a save combines what is on disk (`stored`) with this store's values (`mine`, changed
    // in place) before writing them: the owner of the keys decides which may never go down.
    using MergeRule = vt::Function<void(const Map& stored, Map& mine)>;

    // What reading kept in another form, or left out, member by member.
    struct ParseNotes {
        // One warning line per member left out or given twice (without the "vantrel: " prefix).
        std::vector<std::string> lines;
        // Keys whose number was not a 32-bit whole number, with the number as written: they
        // hold the nearest one (a fraction cut off, a value beyond 32 bits at the nearer end).
        std::map<std::string, std::string, std::less<>> adjusted;
        // The text was in a form this build reads but no longer writes: a file-backed store
        // saves it anew in its own form at the first frame's end.
        bool rewrite = false;
    };
    // Bounds on what is kept, so that the writer never makes a file the reader refuses: a
    // member (key and value as written) longer than kMaxMemberBytes, or beyond the first
    // kMaxMembers, is not kept. The game's own keys are a few dozen short ones.
    static constexpr std::size_t kMaxMemberBytes = 2048;
    static constexpr std::size_t kMaxMembers = 256;
    // The bytes of one member as the serialiser writes it ("key": value).
    static std::size_t MemberBytes(std::string_view key, const Value& value);
    // The largest file read; four times what the writer can make within the bounds above.
    static constexpr std::size_t kMaxFileBytes = std::size_t(2) << 20;

    // Text form: one JSON object. Only text that is not JSON (or not an object) fails; each
    // member stands on its own: an integer or a string is kept; any other number is read as
    // the nearest 32-bit whole number (noted in `adjusted`); true, false, null, an array or an
    // object is left out with a note, as is a member beyond the bounds; a key given twice
    // keeps its last value, with a note. A UTF-8 byte-order mark before the object is skipped;
    // an unpaired surrogate escape (\ud800) becomes U+FFFD, the replacement character. Bytes
    // of 0x80 and above inside strings are kept exactly as they are.
    static std::optional<Map> Parse(std::string_view text, std::string* error = nullptr,
                                    ParseNotes* notes = nullptr);
    // Keys in sorted order, one member per line, always ends with a newline.
    static std::string Serialise(const Map& values);
    // The same text into `out`, reusing its memory.
    static void SerialiseInto(std::string& out, const Map& values);

    // How a store is written as text and read back. Unless its owner gives a shape of its own
    // for the file, the JSON object above (Parse, SerialiseInto).
    struct TextForm {
        vt::Function<std::optional<Map>(std::string_view text, std::string* error, ParseNotes* notes)> parse;
        vt::Function<void(std::string& out, const Map& values)> serialise;
    };
    static TextForm ObjectForm();

    // In-memory store (tests, headless runs), optionally starting from given values.
    Prefs();
    explicit Prefs(Map initial);

    // File-backed store. A symbolic link is followed: the link's target is read and written.
    // `what` names the contents in warnings ("progress", "the leaderboard"). A missing file
    // is an empty store (its folders are made at once, the file at the first save). Opening
    // takes an advisory lock on "<name>.lock" beside the file (flock); with the lock held,
    // temporaries left by killed writers are removed. A file that is not JSON (or a folder in
    // its place) is renamed to "<name>.broken-<UTC timestamp>" and the store starts empty; a
    // member that cannot be kept is left out on its own (see Parse), one warning line each.
    // Nothing is saved, the values kept in memory only, while
    //   - the lock is not held: another copy of the game holds it, or it cannot be taken
    //     (the lock file cannot be made, or was removed or replaced since). It is tried again
    //     before every save and taken the moment it is free; the save then merges with what
    //     the other copy stored (see SetMergeRule). Both turns are said once.
    //   - the file exists but cannot be read (permission denied, a read error, not a regular
    //     file): it is left in place untouched, and the store starts empty.
    // Each cause is one warning line on `warnings`, said once per process even when several
    // stores in one folder meet it. Save failures are reported the same way (once per run of
    // failures); the values stay in memory.
    static Prefs OpenFile(std::filesystem::path path, std::ostream& warnings, std::string what = "progress",
                          TextForm form = ObjectForm());
    static Prefs OpenFile(std::filesystem::path path);  // warnings to standard error

    // $XDG_DATA_HOME/vantrel/prefs.json, else $HOME/.local/share/vantrel/prefs.json,
    // else prefs.json in the working folder.
    static std::filesystem::path DefaultPath();

    Prefs(Prefs&&) noexcept;
    Prefs& operator=(Prefs&&) noexcept;
    // A file-backed store saves what is still unsaved before it goes (the game's quit).
    ~Prefs();
    Prefs(const Prefs&) = delete;  // two stores on one file would overwrite each other
    Prefs& operator=(const Prefs&) = delete;

    // One rule for every stored number: an absent key reads as the default. A string that
    // spells a whole number in plain decimal ("5", "-3"; not "+5", " 5" or "5.0") reads as that
    // number; any other string is a damaged key: it reads as the default, with one warning
    // line. A number outside [lo, hi] (or one that was not a 32-bit whole number in the file)
    // reads as the nearest value inside, with one warning line naming the key. A key warns
    // once until it is written again.
    int GetIntInRange(std::string_view key, int lo, int hi, int def) const;
    // The whole 32-bit range.
    int GetInt(std::string_view key, int def = 0) const;
    // The same, but a value outside reads as `def`: for stored picks from a fixed set, where
    // the nearest bound would be another item than the one stored.
    int GetIntOfRange(std::string_view key, int lo, int hi, int def) const;
    // A key holding an integer reads as the default.
    std::string GetString(std::string_view key, std::string_view def = "") const;
    // The same without a copy; valid until the store is next written.
    std::string_view GetStringView(std::string_view key, std::string_view def = "") const;
    bool HasKey(std::string_view key) const;

    // Each write replaces whatever the key held (either type) at once and is then reported
    // to the write observer; a file-backed store saves it as said above. A write the bounds
    // do not allow (see Parse; the game's keys never come near) is not kept, with a warning.
    void SetInt(std::string_view key, int value);
    void SetString(std::string_view key, std::string_view value);

    // ---- When a file-backed store saves -------------------------------------------------
    // Keys whose changes may wait for the next timed save (counters that change in play);
    // a change of any other key is saved at the end of its frame.
    void SetKeysThatMayWait(std::vector<std::string> keys);
    // Once per frame, by the world: hands what changed to the writer when a key that may not
    // wait changed (or SaveSoon was asked), or when the last hand-over is the save interval
    // old. Never touches the disk on the caller's thread where the build has threads. Once
    // such a change was handed over kShownWithin ago, the first EndFrame after that returns
    // only when it is on disk (it waits only when the disk is slower than that): a kill then
    // loses nothing the player was shown for longer than a frame, and at most the interval's
    // worth of the keys that may wait.
    void EndFrame();
    static constexpr double kShownWithin = 1.0 / 60;  // seconds: a frame
    // The next EndFrame saves whatever changed (the game losing focus may be the last moment).
    void SaveSoon() { soon_ = true; }
    // Saves what changed now and returns once it is on disk (or failed).
    void Flush();
    // For a store whose saving is done elsewhere (the browser's record): called with the whole
    // store wherever a file-backed store would hand it to its writer, by the same rule, so a
    // store without a file writes behind too.
    using Saver = vt::Function<void(const Prefs&)>;
    void SetSaver(Saver saver) { saver_ = std::move(saver); }
    static constexpr double kSaveInterval = 3.0;  // seconds
    void SetSaveInterval(double seconds) { saveInterval_ = seconds; }

    void SetWriteObserver(WriteObserver observer) { observer_ = std::move(observer); }
    // Applied before every save of a file-backed store, with the lock held, to the file as it
    // is on disk then (when it parses): another copy may have saved since this one read it.
    void SetMergeRule(MergeRule rule);
    // Applies the merge rule to this store's own values with `stored` as what is stored, for
    // a store whose saving is done elsewhere (the browser's record): call it before saving.
    // Merged values are not reported to the write observer. Nothing without a rule.
    void MergeWith(const Map& stored);
    // Where reading and saving warnings go (one line each); nullptr for none. OpenFile sets it.
    void SetWarnings(std::ostream* warnings) { warnings_ = warnings; }

    // Makes now, for as many members as the store can still hold (kMaxMembers), the memory a
    // key's first write takes (its entry, a key of kRoomKeyBytes, a text of kRoomTextBytes),
    // so that first writes in play take nothing from the heap. Changes nothing stored.
    void ReserveRoom();
    static constexpr std::size_t kRoomKeyBytes = 40, kRoomTextBytes = 64;
    // Room for the text stored under `key` to come to `bytes` (a list written again and again
    // as it grows), whether or not it is stored yet. Changes nothing stored.
    void ReserveText(std::string_view key, std::size_t bytes);

    const Map& Values() const { return values_; }
    bool IsFileBacked() const { return file_ != nullptr; }
    // The file read and written: the given path with symbolic links followed.
    const std::optional<std::filesystem::path>& FilePath() const { return path_; }
    // False while this file-backed store does not save (see OpenFile); then
    // NotSavingReason() says why in a few words.
    bool Saves() const;
    std::string NotSavingReason() const;
    // Why the latest save did not reach the file (it failed, or the store does not save);
    // nullopt when it did, or when the store has no file.
    std::optional<std::string> LastSaveError() const;

    // Moves the file aside as "<name>.broken-<UTC timestamp>" with one warning giving
    // `why`, for an owner that finds what it stored unreadable; the next save writes a
    // fresh file. Nothing happens for a store without a file, or one that does not save.
    void KeepAside(const std::string& why);

private:
    class FileSide;
    class FileStore;

    void Write(std::string_view key, Value value);
    // A kept entry from ReserveRoom renamed `key` (its value as it was made), or an empty
    // handle when none is left.
    Map::node_type TakeRoom(std::string_view key);
    // The entry ReserveText made for `key`, or an empty handle.
    Map::node_type TakeTextRoom(std::string_view key);
    // What every write does once the value is in place.
    void Written(Map::iterator it);
    // One whole "vantrel: " line on `out` (nullptr: none), from any store or writer thread.
    static void WarnTo(std::ostream* out, const std::string& line);
    void Warn(const std::string& line) const;
    int ReadInRange(std::string_view key, int lo, int hi, int def, bool outsideIsDefault) const;
    // The stored integer, read as GetInt does: nullopt when absent or damaged (warned).
    std::optional<long long> ReadNumber(std::string_view key, int def) const;
    void HandOver();

    Map values_;
    std::vector<Map::node_type> room_;  // entries made ahead for keys not stored yet
    std::vector<Map::node_type> textRoom_;  // the same, named, their texts sized (ReserveText)
    // Keys whose number was adjusted when read, with the number as it was written.
    std::map<std::string, std::string, std::less<>> asWritten_;
    std::optional<std::filesystem::path> path_;
    std::unique_ptr<FileSide> file_;
    std::ostream* warnings_ = nullptr;
    // Keys already warned about since their last write: a reader that reads twice warns once.
    mutable std::set<std::string, std::less<>> warned_;
    std::set<std::string, std::less<>> mayWait_;
    bool changed_ = false;  // since the last hand-over
    // The file was read in a form no longer written: saved anew at the first frame's end,
    // unless its owner keeps it aside first (then the file as it was is what is kept).
    bool rewrite_ = false;
    bool urgent_ = false;   // a key that may not wait changed since then
    bool soon_ = false;
    bool awaiting_ = false;     // a save of a key that may not wait is under way
    double awaitingSince_ = 0;  // since then (the oldest not known to be on disk)
    double lastHandOver_ = 0;  // seconds on the steady clock
    double saveInterval_ = kSaveInterval;
    WriteObserver observer_;
    MergeRule mergeRule_;
    Saver saver_;
};

}  // namespace vt
