// The preferences in memory and their text form: everything a store without a file (a
// browser's, a replay's, a test's) needs, with nothing of the operating system's.
#include "platform/storage/Prefs.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <limits>
#include <mutex>
#include <set>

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

// Reads one JSON object into a preferences map in a single pass. The position and the first error
// live in the reader, so a Parser serves one Run, and Error is worth reading only after that Run
// gave nullopt.
class Parser {
public:
    explicit Parser(std::string_view text) : r_(text) {}

    // Only broken JSON fails the whole text. A member that is well formed but unusable is left out
    // or adjusted with a note, so one bad value does not cost the player the others.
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
            // Whatever the key had before goes first, so the last value decides even when it is
            // unusable: {"a": 1, "a": true} ends without "a". It also gives back the key's place
            // before the count is tested below.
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
                // Members past the bound are only counted here, with the first one's name kept, so
                // that a huge file yields one line after the loop and not thousands.
                if (beyond++ == 0) firstBeyond = key;
                leftOut.insert(std::move(key));
            } else {
                // The key is copied here because the next line moves it into the map.
                if (m.kind == Member::Kind::Adjusted && notes) notes->adjusted.insert_or_assign(key, m.written);
                out.insert_or_assign(std::move(key), std::move(m.value));
            }
            return true;
        });
        if (!read) return std::nullopt;
        r_.SkipSpace();
        // A complete object followed by anything but white space is refused as a whole, so nothing
        // gathered so far is returned.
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

    // The raw text between `from` and the reader's present position, so it must be called right
    // after the value has been read. Past 40 bytes it is cut and given "...".
    std::string Written(std::size_t from) const {
        constexpr std::size_t kMax = 40;
        std::string_view w = r_.Text().substr(from, r_.Pos() - from);
        return w.size() <= kMax ? std::string(w) : std::string(w.substr(0, kMax)) + "...";
    }

    // Chooses by the first character: a quote is a text, a minus or digit a number, and the rest
    // (true, null, arrays, objects) is stepped over and marked Other for Run to leave out. False
    // means the text itself is broken and ends the parse.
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
        // A fraction or exponent always takes the adjusting path below, even where the value is
        // whole: 1e3 becomes 1000 but is still marked Adjusted, with "1e3" kept for the warning.
        if (written.find_first_of(".eE") == std::string_view::npos) {
            auto [end, ec] = std::from_chars(written.data(), written.data() + written.size(), value);
            if (ec == std::errc() && end == written.data() + written.size()) {
                m.value = value;
                return true;
            }
        }
        // strtod needs a terminating zero, which a view into the middle of the file's text does
        // not have.
        const std::string text(written);
        const double d = std::trunc(std::strtod(text.c_str(), nullptr));
        constexpr double kLo = std::numeric_limits<int>::min(), kHi = std::numeric_limits<int>::max();
        // The limits are compared before the cast, since converting an out-of-range double to int
        // is undefined. So 3000000000 gives 2147483647, -2.7 gives -2, and 1e999, which strtod
        // turns into infinity, gives the maximum.
        value = d <= kLo ? std::numeric_limits<int>::min() : d >= kHi ? std::numeric_limits<int>::max() : int(d);
        m.kind = Member::Kind::Adjusted;
        m.value = value;
        m.written = Written(start);
        return true;
    }

    JsonReader r_;
};

}  // namespace

// `error` is written only on failure and `notes` only gathers remarks; either may be null.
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

// Clears `out` but does not give up its memory, so a caller that passes the same string each time
// soon stops allocating. One member per line, in the map's order, with the comma written before
// each member but the first.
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
            // The longest int, -2147483648, takes 11 characters, so the conversion cannot run out
            // of room and its error code needs no check.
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

Prefs::TextForm Prefs::ObjectForm() {
    return {[](std::string_view text, std::string* error, ParseNotes* notes) { return Parse(text, error, notes); },
            [](std::string& out, const Map& values) { SerialiseInto(out, values); }};
}

// Counts the key, the ": " and the value as SerialiseInto writes them, without indent, comma or
// line end; the value -5 adds 2. Parse and Write both measure with it, so what Write accepts is
// not later left out for its length.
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
    // Catches both the empty string and a lone minus, which would otherwise read as 0.
    if (s.empty()) return std::nullopt;
    constexpr long long kCap = 1'000'000'000'000'000'000LL;
    long long value = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        // From 10^17 on, another digit could carry the value past the cap, so it jumps to 10^18
        // and stays there. Below that the largest result is 10^18 - 1, well within long long, and
        // so is its negative. The loop goes on after the cap, so a later letter still makes the
        // string no number.
        value = value >= kCap / 10 ? kCap : value * 10 + (c - '0');
    }
    return negative ? -value : value;
}

// Warnings from every store of the process, the file writers' threads included, one whole
// line at a time.
std::mutex g_warnings;

}  // namespace

// A null stream silences the warning. The flush happens under the lock too, so a line is handed on
// whole before another thread's begins.
void Prefs::WarnTo(std::ostream* out, const std::string& line) {
    if (!out) return;
    std::lock_guard<std::mutex> hold(g_warnings);
    *out << "vantrel: " << line << "\n";
    out->flush();
}

void Prefs::Warn(const std::string& line) const { WarnTo(warnings_, line); }

// A missing key gives nullopt silently, a text that spells no number gives it with a warning.
// `def` serves only the warning's wording; the caller puts it in place. Though const, it records
// the key in warned_, so repeated reads warn once until the key is written again.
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

// Brings an outside value to the nearer end, where GetIntOfRange gives the default instead: with
// 0..10 and a default of 5, a stored 12 reads as 10 here and as 5 there.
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
    // The quiet path: in range and not adjusted when the file was parsed. A key found in
    // asWritten_ goes on, even in range, so that its warning can be given.
    if (*n >= lo && *n <= hi && written == asWritten_.end()) return int(*n);
    const bool outside = *n < lo || *n > hi;
    // The clamp works in long long and narrows afterwards, as a spelled number may be as large as
    // 10^18. The default is returned as given, without being held to the range.
    const int v = outside && outsideIsDefault ? def : int(std::clamp<long long>(*n, lo, hi));
    if (warned_.insert(std::string(key)).second) {
        const std::string shown = written != asWritten_.end() ? written->second : std::to_string(*n);
        // Tells the two complaints apart. A file's 2.7 read within 0..10 is "not a 32-bit whole
        // number" and reads as 2; 3e9 is shown as written, but as outside 0..10.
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

// The view points into the stored string, or at `def` when the key is missing or holds a number.
// It must not be kept across a later write of the key, and `def` must outlive it.
std::string_view Prefs::GetStringView(std::string_view key, std::string_view def) const {
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    const std::string* s = std::get_if<std::string>(&it->second);
    return s ? std::string_view(*s) : def;
}

bool Prefs::HasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

void Prefs::SetInt(std::string_view key, int value) { Write(key, value); }

// Tries to store without allocating: first into the text already there, then into a node set aside
// earlier. The size is measured from the views, by the same sum as MemberBytes, because building a
// Value would itself allocate. What fits neither way goes to Write, which also does the refusing
// and warning.
void Prefs::SetString(std::string_view key, std::string_view value) {
    // A text stored again (the leaderboard, a date) is copied into the one already there,
    // which keeps its memory.
    auto it = values_.find(key);
    if (it != values_.end())
        if (std::string* s = std::get_if<std::string>(&it->second);
            s && JsonStringSize(key) + 2 + JsonStringSize(value) <= kMaxMemberBytes) {
            s->assign(value);
            Written(it);
            return;
        }
    if (it == values_.end() && values_.size() < kMaxMembers && JsonStringSize(key) + 2 + JsonStringSize(value) <= kMaxMemberBytes) {
        Map::node_type node = TakeTextRoom(key);
        if (!node) node = TakeRoom(key);
        if (node) {
            // Assigning into the node's own string keeps the memory reserved for it; putting a new
            // string in its place would throw that away.
            if (std::string* s = std::get_if<std::string>(&node.mapped()))
                s->assign(value);
            else
                node.mapped() = std::string(value);
            Written(values_.insert(std::move(node)).position);
            return;
        }
    }
    Write(key, std::string(value));
}

// Tops up the spare nodes until they and the present values together make kMaxMembers, so later
// new keys can go in without allocating a node. Calling it again adds only what is lacking.
void Prefs::ReserveRoom() {
    const std::size_t want = values_.size() < kMaxMembers ? kMaxMembers - values_.size() : 0;
    room_.reserve(want);
    while (room_.size() < want) {
        std::string key, text;
        key.reserve(kRoomKeyBytes);
        text.reserve(kRoomTextBytes);
        Map one;
        one.emplace(std::move(key), std::move(text));
        // A node handle cannot be built by itself, so each is made in a one-element map and taken
        // out again.
        room_.push_back(one.extract(one.begin()));
    }
}

// Makes room for a text of `bytes` before it is stored: in the present string, in a node already
// set aside for the key, or in a new one put into textRoom_. The key does not exist for readers
// until SetString uses that node. A key that holds a number is left as it is.
void Prefs::ReserveText(std::string_view key, std::size_t bytes) {
    if (auto it = values_.find(key); it != values_.end()) {
        if (std::string* s = std::get_if<std::string>(&it->second)) s->reserve(bytes);
        return;
    }
    for (Map::node_type& n : textRoom_)
        if (n.key() == key) {
            std::get<std::string>(n.mapped()).reserve(bytes);
            return;
        }
    Map::node_type node = TakeRoom(key);
    if (!node) {
        Map one;
        one.emplace(std::string(key), std::string());
        node = one.extract(one.begin());
    }
    if (!std::holds_alternative<std::string>(node.mapped())) node.mapped() = std::string();
    std::get<std::string>(node.mapped()).reserve(bytes);
    textRoom_.push_back(std::move(node));
}

// Hands over the node ReserveText set aside for this key, or an empty handle, which tests false.
// The node leaves the list, so it is used once.
Prefs::Map::node_type Prefs::TakeTextRoom(std::string_view key) {
    for (size_t i = 0; i < textRoom_.size(); ++i)
        if (textRoom_[i].key() == key) {
            Map::node_type node = std::move(textRoom_[i]);
            textRoom_.erase(textRoom_.begin() + std::ptrdiff_t(i));
            return node;
        }
    return {};
}

Prefs::Map::node_type Prefs::TakeRoom(std::string_view key) {
    if (room_.empty()) return {};
    Map::node_type node = std::move(room_.back());
    room_.pop_back();
    // A key may be changed while its node is outside a map. Assigning reuses the memory
    // ReserveRoom gave it.
    node.key().assign(key);
    return node;
}

// The general way in for a value of either kind. The count bound stops only new keys, so a full
// store still takes changes to those it has. On refusal the earlier value stays, nothing is marked
// changed and the observer is not called.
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
    if (it != values_.end()) {
        it->second = std::move(value);
    } else if (Map::node_type node = TakeRoom(key)) {
        node.mapped() = std::move(value);
        it = values_.insert(std::move(node)).position;
    } else {
        it = values_.emplace(std::string(key), std::move(value)).first;
    }
    Written(it);
}

// Each successful set ends here, once the value is in the map, so the bookkeeping is the same
// whichever path stored it.
void Prefs::Written(Map::iterator it) {
    const std::string_view key = it->first;
    // A fresh value has not been warned about, and is what it says.
    if (auto w = warned_.find(key); w != warned_.end()) warned_.erase(w);
    // Left in place, the old spelling would make ReadInRange warn about the new value with the old
    // file's text.
    if (auto w = asWritten_.find(key); w != asWritten_.end()) asWritten_.erase(w);
    changed_ = true;
    // One write of a key not in mayWait_ makes the pending change urgent, and later writes of
    // waiting keys do not take that back.
    if (!mayWait_.contains(key)) urgent_ = true;
    if (observer_) observer_(it->first, it->second);
}

// Replaces the whole list, and counts for later writes only: an urgent_ already set stays set.
void Prefs::SetKeysThatMayWait(std::vector<std::string> keys) {
    mayWait_.clear();
    for (std::string& k : keys) mayWait_.insert(std::move(k));
}

// Without a rule the values in memory stand as they are. With one, the rule edits them in place
// against the stored map, and the store counts as changed even if nothing came out different. The
// observer hears nothing of it, and urgent_ is left alone.
void Prefs::MergeWith(const Map& stored) {
    if (!mergeRule_) return;
    mergeRule_(stored, values_);
    changed_ = true;
}

}  // namespace vt
