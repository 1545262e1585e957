#include "platform/posix/FileAnalytics.h"
#include "platform/core/Function.h"

#include <cstdint>
#include <fstream>
#include <ostream>
#include <sstream>
#include <system_error>

#include "platform/core/Json.h"
#include "platform/storage/AtomicFile.h"

namespace vt::posix {

namespace fs = std::filesystem;

FileAnalytics::FileAnalytics(fs::path path, std::ostream& warnings, std::size_t limitBytes,
                             vt::Function<std::string()> stamp)
    : path_(std::move(path)), warnings_(warnings), limit_(limitBytes), stamp_(std::move(stamp)) {}

fs::path FileAnalytics::BesidePrefs(const fs::path& prefsFile) {
    return prefsFile.parent_path() / "analytics.jsonl";
}

void FileAnalytics::Progression(ProgressionStatus status, std::string id, std::optional<int> score) {
    Append({AnalyticsRecord::Kind::Progression, status, std::move(id), score});
}

void FileAnalytics::Design(std::string id) {
    Append({AnalyticsRecord::Kind::Design, ProgressionStatus::Start, std::move(id), std::nullopt});
}

void FileAnalytics::Warn(const std::string& what) {
    if (!lastWriteFailed_) warnings_ << "vantrel: warning: analytics file '" << path_.string() << "': " << what << "\n";
    lastWriteFailed_ = true;
}

void FileAnalytics::Append(const AnalyticsRecord& record) {
    std::string line = ToJson(record);
    if (stamp_) line = "{\"time\":" + JsonQuote(stamp_()) + "," + line.substr(1);
    line += '\n';
    if (line.size() > limit_) return;  // could never fit; keeps the bound absolute

    std::error_code ec;
    const bool exists = fs::exists(path_, ec);
    const std::uintmax_t size = exists ? fs::file_size(path_, ec) : 0;
    if (ec) return Warn(ec.message());
    if (size + line.size() > limit_) {
        if (Trim(line)) lastWriteFailed_ = false;
        return;
    }
    if (!path_.parent_path().empty()) fs::create_directories(path_.parent_path(), ec);
    // A line cut short by a crash stays on its own line instead of swallowing this one.
    if (size > 0) {
        std::ifstream in(path_, std::ios::binary);
        char last = '\n';
        if (in.seekg(-1, std::ios::end)) in.get(last);
        if (last != '\n') line.insert(line.begin(), '\n');
    }
    std::ofstream out(path_, std::ios::binary | std::ios::app);
    out << line;
    out.flush();
    if (!out) return Warn("cannot append");
    lastWriteFailed_ = false;
}

bool FileAnalytics::Trim(const std::string& line) {
    std::ifstream in(path_, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string old = buffer.str();
    // Keep the newest whole lines that fit in three quarters of the limit with the new one.
    const std::size_t keep = limit_ / 4 * 3 > line.size() ? limit_ / 4 * 3 - line.size() : 0;
    std::size_t from = old.size() > keep ? old.size() - keep : 0;
    if (from > 0) {
        // Start just after a line break at or after `from`, so no line is kept cut in half.
        std::size_t nl = old.find('\n', from - 1);
        from = nl == std::string::npos ? old.size() : nl + 1;
    }
    std::string kept = old.substr(from);
    if (!kept.empty() && kept.back() != '\n') kept += '\n';
    if (auto error = WriteFileAtomically(path_, kept + line)) {
        Warn(*error);
        return false;
    }
    return true;
}

}  // namespace vt::posix
