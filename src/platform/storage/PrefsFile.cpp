// The preferences' file backend: the advisory lock, the writer that saves behind the game,
// reading at opening, damaged files kept aside, and the write-behind rule of the store.
#include "platform/storage/Prefs.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <ostream>
#include <condition_variable>
#include <mutex>
#include <set>
#if VANTREL_THREADS
#include <thread>
#endif

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/StandardStreams.h"
#include "platform/storage/AtomicFile.h"

namespace vt {

namespace {

// True the first time `cause` comes up in this process: a cause that several stores meet
// (two files in one folder) is said once.
bool FirstTime(const std::string& cause) {
    static std::mutex mu;
    static std::set<std::string> said;
    std::lock_guard<std::mutex> hold(mu);
    return said.insert(cause).second;
}

double SteadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string UtcStamp() {
    std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
    return buf;
}


// A preferences file beyond this is not one our writer made; reading it all would only cost.
constexpr off_t kMaxFileSize = off_t(Prefs::kMaxFileBytes);

enum class ReadOutcome { Missing, Text, Damaged, Unreadable };

// Reads the whole file without ever blocking: a pipe or a device in its place is not read.
ReadOutcome ReadPrefsFile(const std::filesystem::path& path, std::string& text, std::string& why) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // Missing, or a folder above it is a file: nothing to read, and the first write says
        // what is wrong, if anything.
        if (errno == ENOENT || errno == ENOTDIR) return ReadOutcome::Missing;
        why = std::strerror(errno);
        return ReadOutcome::Unreadable;
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        why = std::strerror(errno);
        return ReadOutcome::Unreadable;
    }
    if (S_ISDIR(st.st_mode)) {
        why = "it is a folder";
        return ReadOutcome::Damaged;
    }
    if (!S_ISREG(st.st_mode)) {
        why = "not a regular file";
        return ReadOutcome::Unreadable;
    }
    if (st.st_size > kMaxFileSize) {
        why = "larger than " + std::to_string(kMaxFileSize) + " bytes";
        return ReadOutcome::Damaged;
    }
    text.clear();
    char buf[8192];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            why = std::strerror(errno);
            return ReadOutcome::Unreadable;
        }
        if (n == 0) break;
        text.append(buf, std::size_t(n));
        if (text.size() > std::size_t(kMaxFileSize)) {
            why = "larger than " + std::to_string(kMaxFileSize) + " bytes";
            return ReadOutcome::Damaged;
        }
    }
    return ReadOutcome::Text;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The file store: the lock, the writer, and opening
// ---------------------------------------------------------------------------------------

namespace {

// An open descriptor, closed when it goes (the lock is held while it is open).
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            if (fd_ >= 0) ::close(fd_);
            fd_ = other.fd_;
            other.fd_ = -1;
        }
        return *this;
    }
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_ = -1;
};

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

// What the preferences ask of the file behind them, as an interface: only OpenFile makes the
// store itself, so a front end whose preferences never open a file (the browser's) links none of
// the file, lock and directory code.
class Prefs::FileSide {
public:
    virtual ~FileSide() = default;
    virtual const std::filesystem::path& Path() const = 0;
    virtual void HandOver(const Map& values) = 0;
    virtual bool AllSaved() const = 0;
    virtual void Wait() = 0;
    virtual void SetMergeRule(MergeRule rule) = 0;
    virtual std::optional<std::string> LastError() const = 0;
    virtual std::string NotSavingReason() const = 0;
    virtual std::optional<std::filesystem::path> MoveAside(std::string& error) = 0;
};

class Prefs::FileStore final : public Prefs::FileSide {
public:
    FileStore(std::filesystem::path file, std::ostream* warnings, std::string what, TextForm form)
        : path(std::move(file)), form(std::move(form)), what_(std::move(what)), warnings_(warnings) {
        lockPath_ = path;
        lockPath_ += ".lock";
        std::filesystem::path dir = path.parent_path();
        folder_ = dir.empty() ? std::string(".") : dir.string();
        temporary_.assign(path.native().size() + kTemporarySuffix, '\0');
    }

    ~FileStore() override {
#if VANTREL_THREADS
        {
            std::lock_guard<std::mutex> hold(mu_);
            stop_ = true;
        }
        cv_.notify_all();
        if (writer_.joinable()) writer_.join();
#endif
    }

    const std::filesystem::path path;
    const TextForm form;

    const std::filesystem::path& Path() const override { return path; }

    // ---- The game's side ------------------------------------------------------------------

    // `to` becomes a copy of `from`. With the same keys (steady play) each value is assigned
    // over the one before, so a text keeps its memory; a map assignment would reuse the nodes
    // but build every value anew.
    static void CopyValues(Map& to, const Map& from) {
        const bool sameKeys = to.size() == from.size() &&
                              std::equal(to.begin(), to.end(), from.begin(),
                                         [](const auto& a, const auto& b) { return a.first == b.first; });
        if (!sameKeys) {
            to = from;
            return;
        }
        auto it = to.begin();
        for (const auto& [key, value] : from) (it++)->second = value;
    }

    // Saves a copy of `values` off the caller's thread (or at once without threads).
    void HandOver(const Map& values) override {
#if VANTREL_THREADS
        {
            std::lock_guard<std::mutex> hold(mu_);
            CopyValues(pending_, values);
            hasPending_ = true;
            ++handed_;
            if (!writer_.joinable()) writer_ = std::thread([this] { WriterLoop(); });
        }
        cv_.notify_all();
#else
        work_ = values;
        Save(work_);
#endif
    }

    // True when everything handed over is saved or has failed; never waits.
    bool AllSaved() const override {
#if VANTREL_THREADS
        std::lock_guard<std::mutex> hold(mu_);
        return saved_ >= handed_;
#else
        return true;
#endif
    }

    // Returns once everything handed over is saved or has failed.
    void Wait() override {
#if VANTREL_THREADS
        std::unique_lock<std::mutex> hold(mu_);
        cv_.wait(hold, [this] { return saved_ >= handed_; });
#endif
    }

    void SetMergeRule(MergeRule rule) override {
        Wait();
        std::lock_guard<std::mutex> hold(mu_);
        merge_ = std::move(rule);
    }

    std::optional<std::string> LastError() const override {
        std::lock_guard<std::mutex> hold(mu_);
        return lastError_;
    }
    std::string NotSavingReason() const override {
        std::lock_guard<std::mutex> hold(mu_);
        return notSaving_;
    }

    // ---- Opening (before any hand-over) ---------------------------------------------------

    // Tries the lock; false with the cause said once when it cannot be held.
    bool TakeLockAtOpen() {
        std::string why, cause;
        if (HoldLock(why, cause)) return true;
        SetNotSaving(why);
        if (FirstTime(cause))
            WarnTo(warnings_, why + "; " + what_ + " is not being saved by this copy until that changes");
        return false;
    }

    // This store never saves (its file cannot be read, or damage could not be moved aside).
    void Refuse(std::string why) {
        refused_ = true;
        SetNotSaving(std::move(why));
    }

    bool HoldsLock() const { return lock_.get() >= 0; }

    // Moves the file aside as "<name>.broken-<UTC timestamp>"; the moved-to path, or nullopt
    // with `error` set.
    std::optional<std::filesystem::path> MoveAside(std::string& error) override {
        std::error_code ec;
        std::filesystem::path aside = path;
        aside += ".broken-" + UtcStamp();
        for (int n = 1; std::filesystem::symlink_status(aside, ec).type() != std::filesystem::file_type::not_found; ++n) {
            aside = path;
            aside += ".broken-" + UtcStamp() + "-" + std::to_string(n);
        }
        std::filesystem::rename(path, aside, ec);
        if (ec) {
            error = ec.message();
            return std::nullopt;
        }
        return aside;
    }

private:
    void SetNotSaving(std::string why) {
        std::lock_guard<std::mutex> hold(mu_);
        lastError_ = "not saving: " + why;
        notSaving_ = std::move(why);
    }

    bool StillHeld() const {
        struct stat mine {}, there {};
        return lock_.get() >= 0 && ::fstat(lock_.get(), &mine) == 0 && ::stat(lockPath_.c_str(), &there) == 0 &&
               SameFile(mine, there);
    }

    // The lock is held when this store's locked descriptor is still the file at the lock's
    // path: a lock file removed or replaced behind its back is no lock, since another copy
    // may lock the new one. Else tries to take it, without waiting.
    bool HoldLock(std::string& why, std::string& cause) {
        if (StillHeld()) return true;
        lock_ = Fd();
        struct stat mine {}, there {};
        std::error_code ec;
        std::filesystem::create_directories(folder_, ec);
        Fd fd(::open(lockPath_.c_str(), O_RDONLY | O_CREAT | O_NOCTTY | O_CLOEXEC, 0644));
        if (fd.get() < 0) {
            why = "cannot use the lock file " + lockPath_.string() + " (" + std::strerror(errno) + ")";
            cause = folder_ + "|lock|" + std::strerror(errno);
            return false;
        }
        int rc;
        do rc = ::flock(fd.get(), LOCK_EX | LOCK_NB);
        while (rc != 0 && errno == EINTR);
        if (rc != 0) {
            if (errno == EWOULDBLOCK) {
                why = "another copy of the game is using " + path.string();
                cause = folder_ + "|another copy";
            } else {
                why = "cannot lock " + lockPath_.string() + " (" + std::strerror(errno) + ")";
                cause = folder_ + "|lock|" + std::strerror(errno);
            }
            return false;
        }
        // Removed or replaced between the open and the lock: not the file others lock.
        if (::fstat(fd.get(), &mine) != 0 || ::stat(lockPath_.c_str(), &there) != 0 || !SameFile(mine, there)) {
            why = "the lock file " + lockPath_.string() + " keeps changing";
            cause = folder_ + "|lock changing";
            return false;
        }
        lock_ = std::move(fd);
        return true;
    }

#if VANTREL_THREADS
    void WriterLoop() {
        std::unique_lock<std::mutex> hold(mu_);
        for (;;) {
            cv_.wait(hold, [this] { return hasPending_ || stop_; });
            if (!hasPending_) return;  // stopped with nothing left to save
            CopyValues(work_, pending_);
            hasPending_ = false;
            const uint64_t taken = handed_;
            hold.unlock();
            Save(work_);
            hold.lock();
            saved_ = taken;
            cv_.notify_all();
        }
    }
#endif

    // The disk side of a save: the lock, the merge with what is on disk, the replacement.
    void Save(Map& values) {
        if (refused_) return;
        std::string why, cause;
        const bool held = lock_.get() >= 0;
        if (!HoldLock(why, cause)) {
            // Any doubt about the lock means another copy may be saving: this one does not.
            SetNotSaving(why);
            if (FirstTime(cause)) WarnTo(warnings_, why + "; " + what_ + " is not being saved by this copy until that changes");
            return;
        }
        if (!held) {
            RemoveStaleTemporaries(path);
            bool wasStopped;
            {
                std::lock_guard<std::mutex> hold(mu_);
                wasStopped = !notSaving_.empty();
                notSaving_.clear();
                lastError_.reset();  // a failure from here on is a new one, and said
            }
            // One line for the folder: its other store takes its lock back for the same reason.
            if (wasStopped && FirstTime(folder_ + "|saving again"))
                WarnTo(warnings_, path.string() + " is free again: this copy saves from now on, merged with what was stored");
        }
        MergeRule merge;
        {
            std::lock_guard<std::mutex> hold(mu_);
            merge = merge_;
        }
        // Another copy may have saved since this one read the file (before this one held the
        // lock, or while the lock failed): the save merges with what is on disk now, so that
        // what only grows never goes down. A file damaged meanwhile is kept aside first, as
        // at opening, never written over.
        std::string text, readWhy;
        const ReadOutcome got = ReadPrefsFile(path, text, readWhy);
        std::optional<Map> stored;
        if (got == ReadOutcome::Text) stored = form.parse(text, &readWhy, nullptr);
        if (got == ReadOutcome::Damaged || (got == ReadOutcome::Text && !stored)) {
            std::string error;
            if (auto aside = MoveAside(error))
                WarnTo(warnings_, path.string() + " is damaged (" + readWhy + "); moved to " + aside->string());
        }
        if (merge && stored) merge(*stored, values);
        form.serialise(buffer_, values);
        // The quick replacement needs nothing from the heap; anything unusual (a folder that
        // went away, a full disk) goes the whole way, which also says what went wrong.
        // The lock is looked at once more just before the rename: a copy that lost it while
        // writing (its lock file removed and taken by another) must not replace that one's save.
        auto replace = [&] {
            return ReplaceFile(path.c_str(), folder_.c_str(), temporary_, buffer_,
                               [](void* self) { return static_cast<FileStore*>(self)->StillHeld(); }, this);
        };
        std::optional<std::string> failure = replace();
        if (failure && !StillHeld()) {
            // Lost while writing: saved only if the lock can be had again at once.
            if (!HoldLock(why, cause)) {
                SetNotSaving(why);
                if (FirstTime(cause))
                    WarnTo(warnings_, why + "; " + what_ + " is not being saved by this copy until that changes");
                return;
            }
            failure = replace();
        }
        if (failure) failure = WriteFileAtomically(path, buffer_);
        bool firstFailure;
        {
            std::lock_guard<std::mutex> hold(mu_);
            firstFailure = failure && !lastError_;
            lastError_ = failure;
        }
        if (firstFailure) {
            // Said once for a cause the folder's other store meets too (a full disk, a
            // read-only folder).
            std::string kind = *failure;
            if (auto colon = kind.find(": "); colon != std::string::npos) kind = kind.substr(colon + 2);
            if (FirstTime(folder_ + "|save|" + kind + "|" + std::to_string(++failureRuns_)))
                WarnTo(warnings_, "could not save " + what_ + " to " + path.string() + ": " + *failure +
                                        " (keeping changes in memory)");
        }
    }

    const std::string what_;
    std::ostream* const warnings_;
    std::filesystem::path lockPath_;
    std::string folder_;

    mutable std::mutex mu_;
    std::condition_variable cv_;
    // Under mu_ (the writer thread's, which a build without threads does not have):
    Map pending_;
    [[maybe_unused]] bool hasPending_ = false, stop_ = false;
    [[maybe_unused]] uint64_t handed_ = 0, saved_ = 0;
    std::optional<std::string> lastError_;
    std::string notSaving_;  // empty while saving
    MergeRule merge_;
#if VANTREL_THREADS
    std::thread writer_;
#endif
    // The writer's own (the game's thread before the writer starts):
    Fd lock_;
    bool refused_ = false;
    Map work_;
    std::string buffer_, temporary_;
    unsigned failureRuns_ = 0;
};

Prefs::Prefs() = default;
Prefs::Prefs(Map initial) : values_(std::move(initial)) {}
Prefs::Prefs(Prefs&&) noexcept = default;
Prefs& Prefs::operator=(Prefs&& other) noexcept {
    if (this != &other) {
        if (file_) Flush();
        values_ = std::move(other.values_);
        room_ = std::move(other.room_);
        textRoom_ = std::move(other.textRoom_);
        asWritten_ = std::move(other.asWritten_);
        path_ = std::move(other.path_);
        file_ = std::move(other.file_);
        warnings_ = other.warnings_;
        warned_ = std::move(other.warned_);
        mayWait_ = std::move(other.mayWait_);
        changed_ = other.changed_;
        rewrite_ = other.rewrite_;
        urgent_ = other.urgent_;
        soon_ = other.soon_;
        awaiting_ = other.awaiting_;
        awaitingSince_ = other.awaitingSince_;
        lastHandOver_ = other.lastHandOver_;
        saveInterval_ = other.saveInterval_;
        observer_ = std::move(other.observer_);
        mergeRule_ = std::move(other.mergeRule_);
        saver_ = std::move(other.saver_);
        other.changed_ = other.rewrite_ = false;
    }
    return *this;
}

Prefs::~Prefs() {
    if (file_) Flush();
}

void Prefs::SetMergeRule(MergeRule rule) {
    mergeRule_ = rule;
    if (file_) file_->SetMergeRule(std::move(rule));
}

void Prefs::HandOver() {
    lastHandOver_ = SteadySeconds();
    const bool shown = urgent_ || soon_;
    changed_ = urgent_ = soon_ = false;
    if (!file_) {
        saver_(*this);
        return;
    }
    if (shown && !awaiting_) {
        awaiting_ = true;
        awaitingSince_ = lastHandOver_;
    }
    file_->HandOver(values_);
}

void Prefs::EndFrame() {
    if (!file_ && !saver_) return;
    if (rewrite_) changed_ = urgent_ = true, rewrite_ = false;
    if (awaiting_) {
        if (file_->AllSaved()) {
            awaiting_ = false;
        } else if (SteadySeconds() - awaitingSince_ >= kShownWithin) {
            file_->Wait();
            awaiting_ = false;
        }
    }
    if (!changed_) {
        soon_ = false;
        return;
    }
    if (urgent_ || soon_ || SteadySeconds() - lastHandOver_ >= saveInterval_) HandOver();
}

void Prefs::Flush() {
    if (!file_ && !saver_) return;
    if (rewrite_) changed_ = urgent_ = true, rewrite_ = false;
    if (changed_) HandOver();
    if (file_) file_->Wait();
}

bool Prefs::Saves() const { return !file_ || file_->NotSavingReason().empty(); }

std::string Prefs::NotSavingReason() const { return file_ ? file_->NotSavingReason() : std::string(); }

std::optional<std::string> Prefs::LastSaveError() const {
    if (!file_) return std::nullopt;
    return file_->LastError();
}

void Prefs::KeepAside(const std::string& why) {
    if (!file_) return;
    rewrite_ = false;  // the file as it was is what goes aside
    Flush();
    if (!Saves()) return;
    std::string error;
    if (auto aside = file_->MoveAside(error))
        Warn(file_->Path().string() + " " + why + "; kept aside as " + aside->string());
    else if (error != "No such file or directory")
        Warn(file_->Path().string() + " " + why + ", and could not be kept aside (" + error + ")");
    // What the owner still has is saved afresh.
    changed_ = urgent_ = true;
}

Prefs Prefs::OpenFile(std::filesystem::path path) { return OpenFile(std::move(path), vt::StandardError()); }

Prefs Prefs::OpenFile(std::filesystem::path given, std::ostream& warnings, std::string what, TextForm form) {
    Prefs prefs;
    prefs.warnings_ = &warnings;
    std::string why;
    std::optional<std::filesystem::path> resolved = FollowLinks(given, why);
    prefs.path_ = resolved ? *resolved : given;
    auto store = std::make_unique<FileStore>(*prefs.path_, &warnings, what, std::move(form));
    FileStore& file = *store;
    prefs.file_ = std::move(store);
    if (!resolved) {
        file.Refuse("its link cannot be followed");
        prefs.Warn("cannot follow the link " + given.string() + " (" + why + "); " + what +
                   " cannot be read or saved, playing without saving");
        return prefs;
    }
    const std::filesystem::path& path = *resolved;

    const bool locked = file.TakeLockAtOpen();
    if (locked) RemoveStaleTemporaries(path);

    std::string text;
    switch (ReadPrefsFile(path, text, why)) {
        case ReadOutcome::Missing:
            break;
        case ReadOutcome::Unreadable:
            // Not damaged: whoever made it unreadable can make it readable again, and then
            // the progress in it is all there.
            file.Refuse("it cannot be read");
            prefs.Warn("cannot read " + path.string() + " (" + why + "); " + what +
                       " cannot be read or saved, playing without saving");
            return prefs;
        case ReadOutcome::Text: {
            ParseNotes notes;
            if (auto parsed = file.form.parse(text, &why, &notes)) {
                prefs.values_ = std::move(*parsed);
                prefs.rewrite_ = notes.rewrite;
                prefs.asWritten_ = std::move(notes.adjusted);
                for (const std::string& line : notes.lines) prefs.Warn(path.string() + ": " + line);
                break;
            }
            [[fallthrough]];
        }
        case ReadOutcome::Damaged: {
            // Only the copy that holds the lock deals with a damaged file.
            if (!locked) return prefs;
            // Keep the damaged file for whoever wants to look at it; never overwrite it.
            std::string error;
            if (auto aside = file.MoveAside(error)) {
                prefs.Warn(path.string() + " is damaged (" + why + "); moved to " + aside->string() +
                           ", starting afresh");
            } else {
                // Writing now would destroy the only copy, so this run keeps its changes in memory.
                file.Refuse("it is damaged and could not be moved aside");
                prefs.Warn(path.string() + " is damaged (" + why + ") and could not be moved aside (" + error +
                           "); starting afresh, changes will not be saved");
            }
            return prefs;
        }
    }
    return prefs;
}

std::filesystem::path Prefs::DefaultPath() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is invalid by the XDG rules and is ignored.
    if (xdg && *xdg && std::filesystem::path(xdg).is_absolute())
        return std::filesystem::path(xdg) / "vantrel" / "prefs.json";
    const char* home = std::getenv("HOME");
    if (home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "vantrel" / "prefs.json";
    return "prefs.json";
}

}  // namespace vt
