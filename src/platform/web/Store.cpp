#include "platform/web/Store.h"

#include <emscripten.h>

#include <cstdlib>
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
    if (auto parsed = form_.parse(text, &why, nullptr)) return Prefs(std::move(*parsed));

    // Keep the damaged record for whoever wants to look at it; never overwrite one kept before.
    std::string aside = key_ + ".broken-" + UtcStamp();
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
        key_.clear();
    }
    vt_web_warn(warning.c_str());
    return Prefs();
}

std::optional<std::string> Store::Save(const Prefs& prefs) {
    if (key_.empty()) return "the damaged record could not be kept aside, so nothing is saved";
    const Prefs::Map* values = &prefs.Values();
    if (merge_) {
        if (char* raw = vt_web_storage_get(key_.c_str())) {
            auto stored = form_.parse(raw, nullptr, nullptr);
            std::free(raw);
            if (stored) {
                merged_ = prefs.Values();
                merge_(*stored, merged_);
                values = &merged_;
            }
        }
    }
    std::string text;
    form_.serialise(text, *values);
    const bool ok = vt_web_storage_set(key_.c_str(), text.c_str()) != 0;
    if (!ok && !lastFailed_)
        vt_web_warn(("vantrel: the browser refused to store " + what_ + "; they last until the page closes").c_str());
    lastFailed_ = !ok;
    if (ok) return std::nullopt;
    return "the browser refused to store it (private mode or full storage)";
}

}  // namespace vt::web
