/*
 * Keeps text records in the browser's localStorage through small JavaScript functions; the strings
 * these return are malloc'd and must be freed by the caller. Store holds one parsed preferences
 * record, while StorageShelf holds byte records that pass through Base64 going in and FromBase64
 * coming out. Both set a record aside by writing the copy first and removing the original only
 * once that succeeded. Load has to run before the first Save, because Save replaces an unparsable
 * record without keeping it.
 */
#include "platform/web/Store.h"

#include <emscripten.h>

#include <cstdlib>
#include <vector>
#include <cstdint>
#include <cstring>
#include <algorithm>
#include <ctime>

namespace {

// Returns a malloc'd copy of the record, or null when there is none (or no storage).
EM_JS(char*, vt_web_storage_get, (const char* key), {
    var v = null;
    try { v = window.localStorage.getItem(UTF8ToString(key)); } catch (e) {}
    if (v === null) return 0;
    var n = lengthBytesUTF8(v) + 1, p = _malloc(n);
    stringToUTF8(v, p, n);
    return p;
});

EM_JS(int, vt_web_storage_set, (const char* key, const char* value), {
    try { window.localStorage.setItem(UTF8ToString(key), UTF8ToString(value)); return 1; } catch (e) { return 0; }
});

EM_JS(void, vt_web_storage_remove, (const char* key), {
    try { window.localStorage.removeItem(UTF8ToString(key)); } catch (e) {}
});

EM_JS(void, vt_web_warn, (const char* text), { console.warn(UTF8ToString(text)); });

// The keys of localStorage that start with `prefix`, each followed by a newline (malloc'd).
EM_JS(char*, vt_web_storage_keys, (const char* prefix), {
    var p = UTF8ToString(prefix), out = "";
    try {
        for (var i = 0; i < window.localStorage.length; ++i) {
            var k = window.localStorage.key(i);
            // A key holding a newline is skipped, since Names splits this list at newlines and
            // would take such a key for two.
            if (k !== null && k.indexOf(p) === 0 && k.indexOf("\n") < 0) out += k + "\n";
        }
    } catch (e) {}
    var n = lengthBytesUTF8(out) + 1, m = _malloc(n);
    stringToUTF8(out, m, n);
    return m;
});

std::string UtcStamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
    return buf;
}

}  // namespace

namespace vt::web {

Prefs Store::Load() {
    char* raw = vt_web_storage_get(key_.c_str());
    if (!raw) return Prefs();
    std::string text(raw);
    std::free(raw);
    std::string why;
    if (auto parsed = Prefs::Parse(text, &why)) return Prefs(std::move(*parsed));

    // Keep the damaged record for whoever wants to look at it; never overwrite one kept before.
    std::string aside = key_ + ".broken-" + UtcStamp();
    // The stamp counts whole seconds, so its key may be taken already. The plain stamp is tried
    // first, then the suffixes -1, -2 and so on until a key holds nothing.
    for (int n = 1;; ++n) {
        char* taken = vt_web_storage_get(aside.c_str());
        if (!taken) break;
        std::free(taken);
        aside = key_ + ".broken-" + UtcStamp() + "-" + std::to_string(n);
    }
    std::string warning = "vantrel: stored " + what_ + " are damaged (" + why + ")";
    if (vt_web_storage_set(aside.c_str(), text.c_str())) {
        vt_web_storage_remove(key_.c_str());
        warning += "; kept as " + aside + ", starting with empty " + what_;
    } else {
        // Writing now would destroy the only copy, so this run keeps its changes in memory.
        warning += " and could not be kept aside; starting empty, changes will not be saved";
        // An empty key is the mark Save looks for before it writes anything.
        key_.clear();
    }
    vt_web_warn(warning.c_str());
    return Prefs();
}

std::optional<std::string> Store::Save(const Prefs& prefs) {
    if (key_.empty()) return "the damaged record could not be kept aside, so nothing is saved";
    const Prefs::Map* values = &prefs.Values();
    if (merge_) {
        // The merge works on a copy of the caller's values, so prefs itself stays unchanged. With
        // no readable stored record, the caller's values are written as they are.
        if (char* raw = vt_web_storage_get(key_.c_str())) {
            auto stored = Prefs::Parse(raw);
            std::free(raw);
            if (stored) {
                merged_ = prefs.Values();
                merge_(*stored, merged_);
                values = &merged_;
            }
        }
    }
    const bool ok = vt_web_storage_set(key_.c_str(), Prefs::Serialise(*values).c_str()) != 0;
    if (!ok && !lastFailed_)
        vt_web_warn(("vantrel: the browser refused to store " + what_ + "; they last until the page closes").c_str());
    // Set after the test above, so a second failure in a row stays quiet and a success arms the
    // warning again.
    lastFailed_ = !ok;
    if (ok) return std::nullopt;
    return "the browser refused to store it (private mode or full storage)";
}

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::optional<std::string> Get(const std::string& key) {
    char* raw = vt_web_storage_get(key.c_str());
    if (!raw) return std::nullopt;
    std::string v(raw);
    std::free(raw);
    return v;
}
}  // namespace

std::string Base64(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t n = std::min<size_t>(3, bytes.size() - i);
        uint32_t v = 0;
        // Zeros stand in for missing bytes. The uint8_t cast keeps a negative char from setting
        // the bits of the bytes before it.
        for (size_t k = 0; k < 3; ++k) v = v << 8 | (k < n ? uint8_t(bytes[i + k]) : 0);
        // n bytes give n + 1 characters, then padding: the single byte 0x4D becomes 0x4D0000,
        // whose top sextets 19 and 16 are T and Q, so TQ== comes out.
        for (size_t k = 0; k < 4; ++k) out.push_back(k <= n ? kAlphabet[(v >> (18 - 6 * k)) & 63] : '=');
    }
    return out;
}

std::optional<std::string> FromBase64(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        uint32_t v = 0;
        int pad = 0;
        for (size_t k = 0; k < 4; ++k) {
            const char c = text[i + k];
            // For a zero byte strchr would match the alphabet's own terminator, so that byte is
            // ruled out first.
            const char* at = c ? std::strchr(kAlphabet, c) : nullptr;
            // Padding counts only in the last two places of the last group, and a letter after it
            // is refused: TQ== passes, TQ=A does not.
            if (c == '=' && i + 4 == text.size() && k >= 2) {
                ++pad;
                v <<= 6;
            } else if (at && !pad) {
                v = v << 6 | uint32_t(at - kAlphabet);
            } else {
                return std::nullopt;
            }
        }
        for (int k = 0; k < 3 - pad; ++k) out.push_back(char(uint8_t(v >> (16 - 8 * k))));
    }
    return out;
}

std::optional<std::string> StorageShelf::Read(const std::string& name, size_t maxBytes, std::string* error) {
    std::optional<std::string> text = Get(prefix_ + name);
    if (!text) return std::nullopt;
    // Tested before decoding. Padding can make the estimate up to two bytes too high, hence the +
    // 2: a 4-byte record takes 8 characters, is estimated at 6 and still passes a limit of 4.
    if (text->size() / 4 * 3 > maxBytes + 2) {
        if (error) *error = "the stored " + name + " is larger than any record kept there";
        return std::nullopt;
    }
    // Text that is not base64 reads as bytes that are no replay: the caller keeps it aside.
    if (auto bytes = FromBase64(*text)) return bytes;
    return *text;
}

bool StorageShelf::Has(const std::string& name) { return Get(prefix_ + name).has_value(); }

std::optional<std::string> StorageShelf::Write(const std::string& name, const std::string& bytes) {
    if (!vt_web_storage_set((prefix_ + name).c_str(), Base64(bytes).c_str()))
        return std::string("the browser refused the write (private mode or full storage)");
    return std::nullopt;
}

void StorageShelf::Remove(const std::string& name) { vt_web_storage_remove((prefix_ + name).c_str()); }

// Copies the stored text undecoded, so damaged base64 survives as it was. Returns the full key
// with the shelf's prefix, or an empty string when there is no record or the copy was refused.
std::string StorageShelf::KeepAside(const std::string& name) {
    std::optional<std::string> text = Get(prefix_ + name);
    if (!text) return {};
    std::string aside = name + ".broken-" + UtcStamp();
    for (int n = 1; Get(prefix_ + aside); ++n) aside = name + ".broken-" + UtcStamp() + "-" + std::to_string(n);
    if (!vt_web_storage_set((prefix_ + aside).c_str(), text->c_str())) return {};
    vt_web_storage_remove((prefix_ + name).c_str());
    return prefix_ + aside;
}

// Cuts off the shelf's own prefix but leaves the requested one. Records set aside are listed too
// when their names match.
std::vector<std::string> StorageShelf::Names(const std::string& prefix) {
    std::vector<std::string> names;
    char* raw = vt_web_storage_keys((prefix_ + prefix).c_str());
    if (!raw) return names;
    std::string all(raw);
    std::free(raw);
    for (size_t at = 0, nl; (nl = all.find('\n', at)) != std::string::npos; at = nl + 1)
        names.push_back(all.substr(at + prefix_.size(), nl - at - prefix_.size()));
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace vt::web
