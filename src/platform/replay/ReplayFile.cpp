/*
 * Turns simulated frames into a compact byte stream and back. Frames passed to Writer::Add become
 * records, with repeated quiet frames held as a pending count, and Finish wraps the records in a
 * header and a checksum trailer without changing the writer. Reader::Open checks the trailer,
 * parses the header and runs the whole stream through Decoder, after which Reader::Next decodes it
 * again one frame per call. Encoder and decoder each carry the last step time and the last pointer
 * position, starting from matching values, so both sides must update them at the same points or
 * later deltas decode wrongly.
 */
#include "platform/replay/ReplayFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vt::replay {

namespace {

// The bits of a float or double as an integer and back (the browser's standard library has
// no std::bit_cast yet).
template <class To, class From>
To BitCast(From from) {
    // memcpy reads the bits without breaking the aliasing rules, and equal sizes keep it from
    // leaving part of the result unset.
    static_assert(sizeof(To) == sizeof(From));
    To to;
    std::memcpy(&to, &from, sizeof to);
    return to;
}

constexpr char kMagic[4] = {'V', 'T', 'R', 'P'};
constexpr int kTagIdle = 0, kTagEvents = 1, kTagNewStep = 2, kTagCheck = 3;
// Added to a pointer kind of 0 to 2 to mark raw coordinates, giving 8 to 10. The low two bits
// still hold the kind, which is how ReadEvent recovers it.
constexpr uint8_t kRawPointer = 8;
constexpr uint8_t kScreenEvent = 11;
constexpr float kSixteenths = 16.0f;
// Step times that are whole ticks of 1/3840 s (every fixed step of a whole frame rate that
// divides 3840, and the desktop's measured steps, which it rounds to ticks) take a varint.
constexpr double kTicksPerSecond = 3840.0;

bool Ticks(double dt, uint64_t& ticks) {
    const double k = dt * kTicksPerSecond;
    // The condition is negated so that a NaN fails it too. For 1/60 s the product is 64, which is
    // accepted; 0.01 s gives 38.4, which is not whole.
    if (!(k >= 1 && k < 4294967296.0) || std::floor(k) != k) return false;
    ticks = uint64_t(k);
    // The decoder gets the step back by this same division, so the short form is used only when it
    // restores the identical bits. A step that merely rounds to a whole tick must go out as a full
    // double, or playback would simulate a slightly different time.
    return BitCast<uint64_t>(double(ticks) / kTicksPerSecond) == BitCast<uint64_t>(dt);
}
// Whole sixteenths up to this size are exact in a float.
constexpr float kMaxQuantised = float(1 << 23);

// Seven bits per byte, lowest first, with the high bit set while more follow. 300 becomes 0xAC
// 0x02, and zero still takes one byte.
void PutVarint(std::string& out, uint64_t v) {
    while (v >= 0x80) {
        out.push_back(char(uint8_t(v) | 0x80));
        v >>= 7;
    }
    out.push_back(char(uint8_t(v)));
}

// Folds the sign into the lowest bit so that small negative values stay short as varints: 0, -1,
// 1, -2 become 0, 1, 2, 3. The right shift gives all ones for a negative value and zero otherwise.
uint64_t ZigZag(int64_t v) { return (uint64_t(v) << 1) ^ uint64_t(v >> 63); }
int64_t UnZigZag(uint64_t v) { return int64_t(v >> 1) ^ -int64_t(v & 1); }

void PutFixed(std::string& out, uint64_t v, int bytes) {
    // Shifting puts the lowest byte first whatever the byte order of the machine, matching
    // Cursor::Fixed.
    for (int i = 0; i < bytes; ++i) out.push_back(char(uint8_t(v >> (8 * i))));
}

// A whole number of sixteenths of a pixel, small enough to be exact.
bool Quantised(float v, int64_t& q) {
    const float s = v * kSixteenths;
    // 100.25 gives 1604 and passes; 0.1 gives 1.6 and fails. NaN fails as well, because the size
    // test is negated. On failure q is left unset, so callers must test the result before using
    // it.
    if (!(std::fabs(s) < kMaxQuantised) || std::floor(s) != s) return false;
    q = int64_t(s);
    return true;
}

// Reads from [pos, end) of a buffer; every read checks the bounds.
struct Cursor {
    const std::string* buf;
    // pos never passes end, which the unsigned subtractions end - pos below rely on: they would
    // wrap to a huge count otherwise.
    size_t pos, end;

    bool Varint(uint64_t& v) {
        v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (pos >= end) return false;
            const uint8_t byte = uint8_t((*buf)[pos++]);
            // The tenth byte has room for one bit of a 64-bit value. Anything above 1 would
            // overflow or continue past ten bytes, so it is refused rather than cut off.
            if (shift == 63 && byte > 1) return false;
            v |= uint64_t(byte & 0x7f) << shift;
            if (!(byte & 0x80)) return true;
        }
        return false;
    }
    bool Fixed(uint64_t& v, int bytes) {
        if (end - pos < size_t(bytes)) return false;
        v = 0;
        for (int i = 0; i < bytes; ++i) v |= uint64_t(uint8_t((*buf)[pos++])) << (8 * i);
        return true;
    }
    bool Bytes(std::string& out, uint64_t n) {
        // The length is compared while still 64 bits wide, before the cast to size_t, which may be
        // narrower and would turn a huge length into a small one.
        if (n > end - pos) return false;
        out.assign(*buf, pos, size_t(n));
        pos += size_t(n);
        return true;
    }
    bool Byte(uint8_t& v) {
        if (pos >= end) return false;
        v = uint8_t((*buf)[pos++]);
        return true;
    }
};

// Decodes the stream frame by frame; the one decoder serves the check on opening and the
// playback, so the two can never read a file differently.
struct Decoder {
    Cursor c;
    // Frames of the current idle run still to be handed out. While it is above zero, Next reads no
    // record tag.
    uint64_t idleLeft = 0;
    double dt = 0;
    bool haveDt = false;
    float px = 0, py = 0;

    // One frame into `f`; false with `why` on a malformed stream.
    bool Next(Frame& f, const Limits& limits, const char*& why) {
        // The caller may pass the same Frame repeatedly, so leftovers of the previous one are
        // dropped first; an idle frame would otherwise repeat old events.
        f.events.clear();
        f.check.reset();
        if (idleLeft > 0) {
            --idleLeft;
        } else {
            uint64_t tag;
            if (!c.Varint(tag)) return (why = "the frames end early"), false;
            const int kind = int(tag & 3);
            const uint64_t n = tag >> 2;
            if (kind == kTagCheck) return (why = "a check value belongs to no frame"), false;
            if (kind == kTagIdle) {
                if (n == 0) return (why = "an empty run of frames"), false;
                // This call delivers the first frame of the run itself, so a run of 5 leaves 4 for
                // later calls.
                idleLeft = n - 1;
            } else {
                if (kind == kTagNewStep) {
                    // Even: whole ticks; odd: the double's bits follow.
                    uint64_t v, bits;
                    if (!c.Varint(v)) return (why = "the frames end early"), false;
                    if (v & 1) {
                        if (!c.Fixed(bits, 8)) return (why = "the frames end early"), false;
                        dt = BitCast<double>(bits);
                    } else {
                        dt = double(v >> 1) / kTicksPerSecond;
                    }
                    haveDt = true;
                    // Written as negated comparisons so that a NaN from the raw double form is
                    // refused along with zero, negative and overlong steps.
                    if (!(dt > 0) || !(dt <= limits.maxStep)) return (why = "a step time out of range"), false;
                }
                // The count is tested before the loop, so a huge number in the tag cannot make the
                // events vector grow past the limit.
                if (n > limits.maxEventsPerFrame) return (why = "too many events in one frame"), false;
                if (kind == kTagEvents && n == 0) return (why = "a frame record without events"), false;
                for (uint64_t i = 0; i < n; ++i)
                    if (!ReadEvent(f, limits, why)) return false;
            }
        }
        // An idle or events record reuses the previous step time, so the stream has to begin with
        // a new-step record. Writer gets this from lastDt_ starting at -1, which differs from a
        // real step.
        if (!haveDt) return (why = "a frame before any step time"), false;
        f.dt = dt;
        // A check value right after the frame is the frame's.
        if (idleLeft == 0 && c.pos < c.end) {
            // Looks ahead on a copy: if the next record is an ordinary one, c stays in front of it
            // for the following call. Only a complete check value moves c forward. In the middle
            // of an idle run there is no lookahead, because the next record belongs after the
            // run's last frame.
            Cursor peek = c;
            uint64_t tag;
            if (peek.Varint(tag) && (tag & 3) == kTagCheck) {
                uint64_t v;
                if (tag >> 2 != 0 || !peek.Fixed(v, 4)) return (why = "a malformed check value"), false;
                c = peek;
                f.check = uint32_t(v);
            }
        }
        return true;
    }

    bool ReadEvent(Frame& f, const Limits& limits, const char*& why) {
        uint8_t k;
        if (!c.Byte(k)) return (why = "the frames end early"), false;
        Event e;
        if (k <= 2 || (k >= kRawPointer && k <= kRawPointer + 2)) {
            // Works for both forms: 1 and 9 both give PointerMove.
            e.kind = Event::Kind(k & 3);
            if (k >= kRawPointer) {
                uint64_t bx, by;
                if (!c.Fixed(bx, 4) || !c.Fixed(by, 4)) return (why = "the frames end early"), false;
                e.x = BitCast<float>(uint32_t(bx));
                e.y = BitCast<float>(uint32_t(by));
            } else {
                int64_t qx, qy;
                uint64_t dx, dy;
                // A delta needs a last position that is itself a whole number of sixteenths.
                // Writer keeps to this by sending raw floats whenever either the new or the last
                // position is not.
                if (!Quantised(px, qx) || !Quantised(py, qy)) return (why = "a pointer delta from a raw position"), false;
                if (!c.Varint(dx) || !c.Varint(dy)) return (why = "the frames end early"), false;
                const int64_t ddx = UnZigZag(dx), ddy = UnZigZag(dy);
                // Far beyond any screen: also keeps the sums below from overflowing.
                if (std::llabs(ddx) > (int64_t(1) << 40) || std::llabs(ddy) > (int64_t(1) << 40))
                    return (why = "a pointer position out of range"), false;
                e.x = float(qx + ddx) / kSixteenths;
                e.y = float(qy + ddy) / kSixteenths;
            }
            // Raw floats can hold NaN or infinity, and the negated comparisons refuse both.
            if (!(std::fabs(e.x) <= limits.maxCoordinate) || !(std::fabs(e.y) <= limits.maxCoordinate))
                return (why = "a pointer position out of range"), false;
            // Updated for raw and delta positions alike, just as Writer updates px_ and py_. The
            // position carries over from event to event and from frame to frame.
            px = e.x;
            py = e.y;
        } else if (k == 3) {
            uint8_t letter;
            if (!c.Byte(letter)) return (why = "the frames end early"), false;
            if (letter < 'A' || letter > 'Z') return (why = "a key that is not a letter"), false;
            e.kind = Event::Kind::Key;
            e.value = letter;
        } else if (k == 4 || k == 5) {
            e.kind = k == 4 ? Event::Kind::FocusLost : Event::Kind::FocusGained;
        } else if (k == 6) {
            uint64_t s;
            if (!c.Varint(s)) return (why = "the frames end early"), false;
            // Tested as unsigned before the cast below, so a value with the top bit set is refused
            // instead of turning negative.
            if (s == 0 || s > uint64_t(limits.maxAdvance)) return (why = "a calendar step out of range"), false;
            e.kind = Event::Kind::Advance;
            e.value = int64_t(s);
        } else if (k == 7) {
            e.kind = Event::Kind::Reward;
        } else if (k == kScreenEvent) {
            uint64_t w, h;
            if (!c.Varint(w) || !c.Varint(h)) return (why = "the frames end early"), false;
            if (w < 1 || h < 1 || w > uint64_t(limits.maxScreenSide) || h > uint64_t(limits.maxScreenSide))
                return (why = "a screen size out of range"), false;
            e.kind = Event::Kind::Screen;
            e.x = float(w);
            e.y = float(h);
        } else {
            return (why = "an unknown event"), false;
        }
        f.events.push_back(e);
        return true;
    }
};

}  // namespace

// ---------------------------------------------------------------------------------------
// Header
// ---------------------------------------------------------------------------------------

void Header::Set(std::string name, int64_t value) {
    // An existing field keeps its place in the file and takes the new value, even if it held the
    // other type before.
    for (auto& [n, v] : fields)
        if (n == name) return void(v = value);
    fields.emplace_back(std::move(name), value);
}

void Header::Set(std::string name, std::string value) {
    for (auto& [n, v] : fields)
        if (n == name) return void(v = std::move(value));
    fields.emplace_back(std::move(name), std::move(value));
}

std::optional<int64_t> Header::Int(std::string_view name) const {
    // A field of the right name but the wrong type counts as absent. Open appends fields as they
    // come, so if a file repeats a name, the first one of this type is returned.
    for (const auto& [n, v] : fields)
        if (n == name && std::holds_alternative<int64_t>(v)) return std::get<int64_t>(v);
    return std::nullopt;
}

std::optional<std::string> Header::String(std::string_view name) const {
    for (const auto& [n, v] : fields)
        if (n == name && std::holds_alternative<std::string>(v)) return std::get<std::string>(v);
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------
// Writer
// ---------------------------------------------------------------------------------------

void Writer::FlushIdle() {
    // The decoder refuses an empty run, so no record is written for one. A run of 600 goes out as
    // the varint of 2400, two bytes.
    if (idle_ == 0) return;
    PutVarint(stream_, (idle_ << 2) | kTagIdle);
    idle_ = 0;
}

void Writer::Add(const Frame& f) {
    ++frames_;
    // Compared by bits, because playback must repeat the exact step; any difference at all starts
    // a new-step record.
    const bool sameStep = BitCast<uint64_t>(f.dt) == BitCast<uint64_t>(lastDt_);
    if (sameStep && f.events.empty()) {
        ++idle_;
    } else {
        // The waiting idle frames came before this one, so their record has to be in the stream
        // first.
        FlushIdle();
        // Two events with a new step give (2 << 2) | 2, which is 10. A new step without events is
        // valid and has a count of 0.
        PutVarint(stream_, (uint64_t(f.events.size()) << 2) | (sameStep ? kTagEvents : kTagNewStep));
        if (!sameStep) {
            uint64_t ticks;
            if (Ticks(f.dt, ticks)) {
                // The lowest bit tells the two forms apart. A step of 1/60 s is 64 ticks, sent as
                // 128 in two bytes; the raw form is the byte 1 and then eight more.
                PutVarint(stream_, ticks << 1);
            } else {
                PutVarint(stream_, 1);
                PutFixed(stream_, BitCast<uint64_t>(f.dt), 8);
            }
        }
        lastDt_ = f.dt;
        for (const Event& e : f.events) {
            switch (e.kind) {
                case Event::Kind::PointerDown:
                case Event::Kind::PointerMove:
                case Event::Kind::PointerUp: {
                    int64_t qx, qy, lx, ly;
                    // The enum's first three values double as the kind bytes in the file, so
                    // reordering them would change the format.
                    const uint8_t k = uint8_t(e.kind);
                    // One coordinate off the grid sends both as raw floats, and so does an
                    // off-grid last position, since the decoder could not add a delta to it
                    // exactly.
                    if (Quantised(e.x, qx) && Quantised(e.y, qy) && Quantised(px_, lx) && Quantised(py_, ly)) {
                        stream_.push_back(char(k));
                        // Moving from x 100.25 to 101 is 1604 to 1616 sixteenths: a delta of 12,
                        // zigzagged to 24, in one byte.
                        PutVarint(stream_, ZigZag(qx - lx));
                        PutVarint(stream_, ZigZag(qy - ly));
                    } else {
                        stream_.push_back(char(kRawPointer + k));
                        PutFixed(stream_, BitCast<uint32_t>(e.x), 4);
                        PutFixed(stream_, BitCast<uint32_t>(e.y), 4);
                    }
                    px_ = e.x;
                    py_ = e.y;
                    break;
                }
                case Event::Kind::Key:
                    stream_.push_back(3);
                    stream_.push_back(char(e.value));
                    break;
                case Event::Kind::FocusLost: stream_.push_back(4); break;
                case Event::Kind::FocusGained: stream_.push_back(5); break;
                case Event::Kind::Advance:
                    stream_.push_back(6);
                    PutVarint(stream_, uint64_t(e.value));
                    break;
                case Event::Kind::Reward: stream_.push_back(7); break;
                case Event::Kind::Screen:
                    stream_.push_back(char(kScreenEvent));
                    // A side below 1 is raised to 1, since the reader refuses zero, and the
                    // conversion drops any fraction.
                    PutVarint(stream_, uint64_t(std::max(1.0f, e.x)));
                    PutVarint(stream_, uint64_t(std::max(1.0f, e.y)));
                    break;
            }
        }
    }
    if (f.check) {
        // An idle frame with a check value is still only counted at this point. Flushing makes it
        // the last of its run, so the check value directly follows the frame it belongs to.
        FlushIdle();
        PutVarint(stream_, kTagCheck);
        PutFixed(stream_, *f.check, 4);
    }
}

std::string Writer::Finish(const Header& header, const Mark& upTo) const {
    std::string out(kMagic, 4);
    PutVarint(out, kFormatVersion);
    PutVarint(out, header.simulationId.size());
    out += header.simulationId;
    PutVarint(out, header.fields.size());
    for (const auto& [name, value] : header.fields) {
        PutVarint(out, name.size());
        out += name;
        if (std::holds_alternative<int64_t>(value)) {
            out.push_back(0);
            PutVarint(out, ZigZag(std::get<int64_t>(value)));
        } else {
            const std::string& s = std::get<std::string>(value);
            out.push_back(1);
            PutVarint(out, s.size());
            out += s;
        }
    }
    PutVarint(out, upTo.frames);
    // The idle frames counted at the mark get a record of their own in the output, while the
    // writer's count stays as it is. If a mark was taken at 5 idle frames and the run later grew
    // to 100, the copied prefix ends before the record of 100 and this one says 5.
    std::string idle;
    if (upTo.idle > 0) PutVarint(idle, (upTo.idle << 2) | kTagIdle);
    // The length covers the added idle record too, because the reader requires the stream to end
    // exactly at the trailer.
    PutVarint(out, upTo.streamBytes + idle.size());
    out.append(stream_, 0, upTo.streamBytes);
    out += idle;
    // The hash is computed as an argument, before its own eight bytes are appended.
    PutFixed(out, Fnv1a64(out), 8);
    return out;
}

// ---------------------------------------------------------------------------------------
// Reader
// ---------------------------------------------------------------------------------------

std::optional<Reader> Reader::Open(std::string bytes, const Limits& limits, std::string* error) {
    return Open(std::move(bytes), limits, Refine(), error);
}

std::optional<Reader> Reader::Open(std::string bytes, const Limits& outer, const Refine& refine, std::string* error) {
    // A working copy that refine may tighten; the caller's limits stay untouched.
    Limits limits = outer;
    auto fail = [&](const std::string& why) -> std::optional<Reader> {
        if (error) *error = why;
        return std::nullopt;
    };
    if (bytes.size() < 4 || std::memcmp(bytes.data(), kMagic, 4) != 0) return fail("not a replay file");
    if (bytes.size() > limits.maxFileBytes) return fail("larger than any replay");
    // Four bytes of magic and eight of trailer. Without this minimum, the subtraction for bodyEnd
    // could wrap or land inside the magic.
    if (bytes.size() < 12) return fail("truncated");
    Reader r;
    r.bytes_ = std::move(bytes);
    const std::string& b = r.bytes_;
    const size_t bodyEnd = b.size() - 8;
    Cursor c{&b, 4, bodyEnd};
    uint64_t v = 0;
    if (!c.Varint(v)) return fail("truncated");
    // Tested before the checksum, so a file of another format version is reported as that and not
    // as damaged.
    if (v != kFormatVersion) return fail("replay format version " + std::to_string(v) + ", this build reads " +
                                         std::to_string(kFormatVersion));
    r.version_ = uint32_t(v);
    uint64_t checksum = 0;
    Cursor trailer{&b, bodyEnd, b.size()};
    trailer.Fixed(checksum, 8);
    if (checksum != Fnv1a64(std::string_view(b).substr(0, bodyEnd))) return fail("damaged or truncated (checksum)");

    if (!c.Varint(v) || !c.Bytes(r.header_.simulationId, v)) return fail("malformed header");
    uint64_t count;
    if (!c.Varint(count) || count > 1024) return fail("malformed header");
    for (uint64_t i = 0; i < count; ++i) {
        std::string name;
        uint8_t type;
        if (!c.Varint(v) || !c.Bytes(name, v) || !c.Byte(type)) return fail("malformed header");
        if (type == 0) {
            if (!c.Varint(v)) return fail("malformed header");
            r.header_.fields.emplace_back(std::move(name), UnZigZag(v));
        } else if (type == 1) {
            std::string s;
            if (!c.Varint(v) || !c.Bytes(s, v)) return fail("malformed header");
            r.header_.fields.emplace_back(std::move(name), std::move(s));
        } else {
            return fail("malformed header");
        }
    }
    if (!c.Varint(r.frameCount_)) return fail("malformed header");
    if (r.frameCount_ == 0) return fail("a replay without frames");
    // Runs before the frame limit is tested and before any decoding, so limits it tightens apply
    // to both. An empty refine, as the shorter Open passes, is skipped.
    if (refine)
        if (auto refused = refine(r.header_, limits)) return fail(*refused);
    if (r.frameCount_ > limits.maxFrames)
        return fail(std::to_string(r.frameCount_) + " frames, more than a run can last");
    uint64_t streamBytes;
    // The stated length must match what remains before the trailer exactly; a shorter one would
    // leave bytes that nothing reads.
    if (!c.Varint(streamBytes) || streamBytes != bodyEnd - c.pos) return fail("the frames do not fill the file");
    r.streamBegin_ = c.pos;
    r.streamEnd_ = bodyEnd;

    // Every frame once, before any is played: a bad one anywhere refuses the whole file.
    Decoder d{Cursor{&b, r.streamBegin_, r.streamEnd_}};
    Frame f;
    double total = 0;
    for (uint64_t i = 0; i < r.frameCount_; ++i) {
        const char* why = "";
        if (!d.Next(f, limits, why)) return fail(std::string(why) + " (frame " + std::to_string(i) + ")");
        total += f.dt;
        if (total > limits.maxSeconds) return fail("longer than a run can last");
        // Most of a run is idle frames, and every one of a run but its last (the one a check
        // value may follow) is the same step without events: added up here, in the same order,
        // without decoding each. Kept runs are all checked as the game starts.
        if (d.idleLeft > 1) {
            // One frame of the run is left for Next, so that it can pick up a check value. A run
            // of 10 starting at frame 4 leaves 9, of which 8 are skipped here, and frame 13 is
            // decoded normally. The second bound stops at the header's frame count; a run reaching
            // past it leaves idleLeft above zero and is refused after the loop.
            const uint64_t same = std::min<uint64_t>(d.idleLeft - 1, r.frameCount_ - 1 - i);
            const double step = d.dt;
            for (uint64_t k = 0; k < same; ++k) {
                // Repeated addition rather than one multiplication, because the rounding must
                // match a sum taken frame by frame.
                total += step;
                if (total > limits.maxSeconds) return fail("longer than a run can last");
            }
            d.idleLeft -= same;
            i += same;
        }
    }
    // Catches both kinds of surplus: an idle run not used up, and records left unread.
    if (d.idleLeft != 0 || d.c.pos != r.streamEnd_) return fail("more frames than the header counts");
    // Next decodes with these same tightened limits, so playback judges a frame as the check did.
    r.limits_ = limits;
    r.totalSeconds_ = total;
    return r;
}

bool Reader::Next(Frame& frame) {
    if (delivered_ >= frameCount_) return false;
    // The decoder is rebuilt for each call from plain saved values. It points into bytes_, and a
    // stored pointer would go stale when the Reader is moved, as it is on the way out of Open.
    Decoder d{Cursor{&bytes_, streamBegin_ + state_.pos, streamEnd_}};
    d.idleLeft = state_.idleLeft;
    d.dt = state_.dt;
    d.haveDt = state_.haveDt;
    d.px = state_.px;
    d.py = state_.py;
    const char* why = "";
    if (!d.Next(frame, limits_, why)) return false;  // checked on opening: cannot happen
    state_.pos = d.c.pos - streamBegin_;
    state_.idleLeft = d.idleLeft;
    state_.dt = d.dt;
    state_.haveDt = d.haveDt;
    state_.px = d.px;
    state_.py = d.py;
    ++delivered_;
    return true;
}

uint64_t Fnv1a64(std::string_view bytes, uint64_t hash) {
    // Taken as unsigned, since a negative char would be sign-extended and flip the upper bits of
    // the hash. Passing an earlier result as hash continues it over further bytes.
    for (unsigned char ch : bytes) {
        hash ^= ch;
        hash *= 0x100000001b3ull;
    }
    return hash;
}

void Reseal(std::string& file) {
    // Shorter than a trailer, so there is nothing to replace and the string is left as it is.
    if (file.size() < 8) return;
    // Hashes what precedes the old trailer, which is then cut off and replaced, so the file keeps
    // its size.
    const uint64_t h = Fnv1a64(std::string_view(file).substr(0, file.size() - 8));
    file.resize(file.size() - 8);
    PutFixed(file, h, 8);
}

}  // namespace vt::replay
