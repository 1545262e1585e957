/*
 * Converts between a list of whole numbers and one comma-separated preference text, filtering on
 * the way in.
 */
#include "game/skins/StoredIndices.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "platform/storage/Prefs.h"

namespace Vantrel {

std::vector<int> ReadIndices(const vt::Prefs& prefs, std::string_view key, int lo, int hi) {
    std::vector<int> out;
    auto it = prefs.Values().find(key);
    if (it == prefs.Values().end()) return out;
    // A single index may have been written as a plain number.
    const int* number = std::get_if<int>(&it->second);
    const std::string text = number ? std::to_string(*number) : prefs.GetString(key);
    size_t at = 0;
    while (at <= text.size()) {
        size_t comma = text.find(',', at);
        if (comma == std::string::npos) comma = text.size();
        const char* first = text.data() + at;
        const char* last = text.data() + comma;
        int v = 0;
        auto [end, ec] = std::from_chars(first, last, v);
        // Requiring the parse to end at the comma rejects pieces such as "8a". With a range of 1
        // to 17, "10,x,8,10" gives 10 and 8, in stored order.
        if (ec == std::errc() && end == last && v >= lo && v <= hi && std::find(out.begin(), out.end(), v) == out.end())
            out.push_back(v);
        // For the last piece comma is the text's length, so this steps past the end and stops the
        // loop.
        at = comma + 1;
    }
    return out;
}

void WriteIndices(vt::Prefs& prefs, std::string_view key, const std::vector<int>& indices) {
    std::string text;
    for (int i : indices) text += (text.empty() ? "" : ",") + std::to_string(i);
    if (prefs.HasKey(key) && prefs.GetString(key) == text) return;
    // An empty list doesn't create a key, but it does overwrite existing marks.
    if (!prefs.HasKey(key) && text.empty()) return;
    prefs.SetString(key, text);
}

}  // namespace Vantrel
