// The desktop's analytics service: every event becomes one JSON line appended to a local file
// beside the preferences, the stand-in for an analytics SDK's batching store. The file is
// bounded: when an append would pass the limit, the oldest lines are dropped first (down to
// three quarters of it, so that trimming is rare rather than happening at every event).
// A failed write loses that event only and says so once on `warnings`; the game never waits
// on or fails because of analytics.
#pragma once
#include <cstddef>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>

#include "platform/core/Function.h"
#include "platform/services/Recording.h"

namespace vt::posix {

class FileAnalytics final : public IAnalytics {
public:
    static constexpr std::size_t kDefaultLimit = std::size_t(1) << 20;  // 1 MB

    // `stamp`, when given, supplies the "time" member that leads every line.
    FileAnalytics(std::filesystem::path path, std::ostream& warnings, std::size_t limitBytes = kDefaultLimit,
                  vt::Function<std::string()> stamp = {});

    // "analytics.jsonl" in the folder of the given preferences file.
    static std::filesystem::path BesidePrefs(const std::filesystem::path& prefsFile);

    void Initialize() override {}
    void Progression(ProgressionStatus status, std::string id, std::optional<int> score = std::nullopt) override;
    void Design(std::string id) override;

    const std::filesystem::path& Path() const { return path_; }

private:
    void Append(const AnalyticsRecord& record);
    bool Trim(const std::string& line);  // rewrites the file without its oldest lines, plus `line`
    void Warn(const std::string& what);

    std::filesystem::path path_;
    std::ostream& warnings_;
    std::size_t limit_;
    vt::Function<std::string()> stamp_;
    bool lastWriteFailed_ = false;
};

}  // namespace vt::posix
