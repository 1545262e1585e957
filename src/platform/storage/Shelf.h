// A few named records of bytes kept beside the preferences: files in a folder on a desktop,
// entries in the browser's storage. Each record is written whole or not at all.
#pragma once
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vt {

class Shelf {
public:
    virtual ~Shelf() = default;
    // The record's bytes; nullopt when there is none, or (with `error` set) when it cannot be
    // read or is longer than `maxBytes`.
    virtual std::optional<std::string> Read(const std::string& name, size_t maxBytes, std::string* error) = 0;
    virtual bool Has(const std::string& name) = 0;
    // Replaces the record whole; the reason when it could not (the old one then stays).
    virtual std::optional<std::string> Write(const std::string& name, const std::string& bytes) = 0;
    virtual void Remove(const std::string& name) = 0;
    // Moves a damaged record out of the way under a name of its own, never over one kept
    // before; that name, or empty when it could not be moved.
    virtual std::string KeepAside(const std::string& name) = 0;
    // The records whose names start with `prefix`, in name order.
    virtual std::vector<std::string> Names(const std::string& prefix) = 0;
};

// The records as files of one folder (made when the first is written).
class FolderShelf final : public Shelf {
public:
    explicit FolderShelf(std::filesystem::path folder) : folder_(std::move(folder)) {}
    const std::filesystem::path& Folder() const { return folder_; }
    std::filesystem::path PathOf(const std::string& name) const { return folder_ / name; }

    std::optional<std::string> Read(const std::string& name, size_t maxBytes, std::string* error) override;
    bool Has(const std::string& name) override;
    std::optional<std::string> Write(const std::string& name, const std::string& bytes) override;
    void Remove(const std::string& name) override;
    std::string KeepAside(const std::string& name) override;
    std::vector<std::string> Names(const std::string& prefix) override;

private:
    std::filesystem::path folder_;
};

}  // namespace vt
