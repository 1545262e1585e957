// The replay file: a versioned header of named values and then, per simulated frame, the
// step's time and the input the frame consumed, delta-coded. It knows nothing of what the
// values mean; the program decides what a header holds and what the checks are.
//
// Layout (integers are LEB128 varints, "zz" ones zigzag-coded, doubles and floats their IEEE
// bits little-endian):
//   "VTRP" | version | simulation id (length, bytes) | field count | fields | frame count |
//   stream length | stream | FNV-1a 64 of everything before it (8 bytes)
// A field is its name (length, bytes), a type byte (0 zz integer, 1 string) and the value.
// The stream is a list of records, each starting with a varint tag whose low two bits say:
//   0  (tag >> 2) frames with the previous step time and no input
//   1  one frame with the previous step time and (tag >> 2) events
//   2  one frame with a new step time and (tag >> 2) events; the step is a varint v: even,
//      v/2 ticks of 1/3840 s; odd, the double's 8 bytes follow
//   3  a check value of the frame before (4 bytes)
// An event is a kind byte and its data: pointer down/move/up (0, 1, 2) with x and y as zz
// deltas in sixteenths of a pixel from the last pointer position, or (8, 9, 10) with both as
// raw floats when either is not a whole sixteenth; key (3) and its letter; focus lost (4) or
// gained (5); the calendar moved on (6) by a varint of seconds; a reward arrived (7); the
// screen took a new size (11), its width and height as varints.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/core/Function.h"

namespace vt::replay {

inline constexpr uint32_t kFormatVersion = 1;

struct Header {
    std::string simulationId;
    std::vector<std::pair<std::string, std::variant<int64_t, std::string>>> fields;

    void Set(std::string name, int64_t value);
    void Set(std::string name, std::string value);
    std::optional<int64_t> Int(std::string_view name) const;
    std::optional<std::string> String(std::string_view name) const;
};

struct Event {
    enum class Kind : uint8_t { PointerDown, PointerMove, PointerUp, Key, FocusLost, FocusGained, Advance, Reward, Screen };
    Kind kind = Kind::PointerMove;
    float x = 0, y = 0;  // pointer events, screen pixels; Screen: the new width and height
    int64_t value = 0;   // Key: the letter; Advance: seconds
    friend bool operator==(const Event&, const Event&) = default;
};

struct Frame {
    double dt = 0;
    std::vector<Event> events;
    std::optional<uint32_t> check;
};

// What a reader accepts; anything beyond is refused before a single frame is played.
struct Limits {
    uint64_t maxFrames = 0;
    double maxSeconds = 0;          // all step times together
    double maxStep = 1.0;           // one step
    size_t maxEventsPerFrame = 64;
    float maxCoordinate = 100000;   // pointer positions, pixels from the origin
    int maxScreenSide = 16384;      // a screen's width or height, pixels
    int64_t maxAdvance = int64_t(36500) * 86400;  // one calendar step, seconds
    size_t maxFileBytes = size_t(16) << 20;
};

// Appends frames as they are simulated; Finish can be called at any point and again later,
// and a mark taken after some frame finishes the file as it was then, whatever came after.
class Writer {
public:
    void Add(const Frame& frame);
    uint64_t Frames() const { return frames_; }
    struct Mark {
        size_t streamBytes = 0;
        uint64_t frames = 0, idle = 0;
    };
    Mark Here() const { return {stream_.size(), frames_, idle_}; }
    std::string Finish(const Header& header) const { return Finish(header, Here()); }
    std::string Finish(const Header& header, const Mark& upTo) const;
    size_t StreamBytes() const { return stream_.size(); }

private:
    void FlushIdle();
    std::string stream_;
    uint64_t frames_ = 0;
    uint64_t idle_ = 0;        // frames not written yet: same step, no input
    double lastDt_ = -1;
    float px_ = 0, py_ = 0;    // the last pointer position written
};

// Reads a whole file held in memory. Open checks everything (structure, checksum, counts,
// limits) once; Next then hands out the frames in order.
class Reader {
public:
    static std::optional<Reader> Open(std::string bytes, const Limits& limits, std::string* error);
    // As above, and once the header and the frame count are read (before any frame is decoded)
    // `refine` may tighten the limits from what the header says, or refuse the file with a
    // reason; the tightened limits then hold for the frames.
    using Refine = vt::Function<std::optional<std::string>(const Header& header, Limits& limits)>;
    static std::optional<Reader> Open(std::string bytes, const Limits& limits, const Refine& refine,
                                      std::string* error);
    // All the frames' steps together, added up in order.
    double TotalSeconds() const { return totalSeconds_; }

    const Header& GetHeader() const { return header_; }
    uint32_t Version() const { return version_; }
    uint64_t FrameCount() const { return frameCount_; }
    // False after the last frame.
    bool Next(Frame& frame);

private:
    Reader() = default;
    std::string bytes_;
    Header header_;
    uint32_t version_ = 0;
    uint64_t frameCount_ = 0;
    double totalSeconds_ = 0;
    size_t streamBegin_ = 0, streamEnd_ = 0;
    Limits limits_;
    // Where playback has got to in the stream.
    struct DecoderState {
        size_t pos = 0;  // from the stream's start
        uint64_t idleLeft = 0;
        double dt = 0;
        bool haveDt = false;
        float px = 0, py = 0;
    } state_;
    uint64_t delivered_ = 0;
};

// FNV-1a 64: the file's trailer (tests use it to build damaged files that still pass it).
uint64_t Fnv1a64(std::string_view bytes, uint64_t hash = 0xcbf29ce484222325ull);
// Rewrites the trailer of `file` to match its contents.
void Reseal(std::string& file);

}  // namespace vt::replay
