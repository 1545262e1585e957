#include "platform/storage/AtomicFile.h"
#include "platform/core/Function.h"
#include "platform/storage/Prefs.h"

#include <gtest/gtest.h>

#include <csignal>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <thread>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;
using vt::Prefs;

namespace {

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const fs::path& p, std::string_view text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

std::vector<std::string> Entries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The copies kept aside, "prefs.json.broken-...".
std::vector<std::string> BrokenCopies(const fs::path& dir) {
    std::vector<std::string> names;
    for (const std::string& n : Entries(dir))
        if (n.find(".broken-") != std::string::npos) names.push_back(n);
    return names;
}

class PrefsFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "vantrel-prefs-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        path = dir / "prefs.json";
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path dir, path;
    std::ostringstream warnings;
};

}  // namespace

// ---------------------------------------------------------------------------------------
// Values in memory
// ---------------------------------------------------------------------------------------

TEST(PrefsTest, DefaultsTypesAndReplacement) {
    Prefs p;
    EXPECT_FALSE(p.HasKey("level"));
    EXPECT_EQ(p.GetInt("level"), 0);
    EXPECT_EQ(p.GetInt("level", 1), 1);
    EXPECT_EQ(p.GetString("first_run", "none"), "none");

    p.SetInt("level", 7);
    EXPECT_TRUE(p.HasKey("level"));
    EXPECT_EQ(p.GetInt("level", 1), 7);
    EXPECT_EQ(p.GetString("level", "x"), "x") << "an int key read as a string gives the default";

    p.SetString("level", "seven");  // the other type replaces the value
    EXPECT_EQ(p.GetString("level"), "seven");
    p.SetString("level", "eight");  // a text over a text
    EXPECT_EQ(p.GetStringView("level"), "eight");
    EXPECT_EQ(p.GetStringView("nothing", "d"), "d");
    EXPECT_EQ(p.GetInt("level", -3), -3);

    p.SetInt("level", -2147483647 - 1);
    EXPECT_EQ(p.GetInt("level"), -2147483647 - 1);
    EXPECT_EQ(p.GetString("level", "d"), "d");
}

TEST(PrefsTest, ObserverSeesEveryWriteWithItsValue) {
    Prefs p;
    std::vector<std::pair<std::string, Prefs::Value>> seen;
    p.SetWriteObserver([&](const std::string& k, const Prefs::Value& v) {
        // Called after the write: the store already holds the value.
        EXPECT_TRUE(p.HasKey(k));
        seen.emplace_back(k, v);
    });
    p.SetInt("soundOn", 1);
    p.SetInt("soundOn", 1);  // unchanged values are still writes
    p.SetString("first_run", "12/23/2026 10:05:06");
    p.SetString("first_run", "12/23/2026 10:05:07");  // written over the stored text
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0], (std::pair<std::string, Prefs::Value>{"soundOn", 1}));
    EXPECT_EQ(seen[1], seen[0]);
    EXPECT_EQ(seen[3],
              (std::pair<std::string, Prefs::Value>{"first_run", std::string("12/23/2026 10:05:07")}));
}

TEST(PrefsTest, NumbersStoredAsTextReadAsTheNumberTheySpell) {
    Prefs p({{"a", std::string("5")},
             {"b", std::string("-12")},
             {"c", std::string("+7")},
             {"d", std::string("007")},
             {"e", std::string("99999999999999999999999")},
             {"f", std::string("-99999999999999999999999")},
             {"name", std::string("five")},
             {"empty", std::string("")},
             {"spaced", std::string(" 5")},
             {"fraction", std::string("5.0")}});
    std::ostringstream warnings;
    p.SetWarnings(&warnings);
    EXPECT_EQ(p.GetInt("a"), 5);
    EXPECT_EQ(p.GetInt("b"), -12);
    EXPECT_EQ(p.GetInt("d"), 7);
    EXPECT_EQ(warnings.str(), "");
    EXPECT_EQ(p.GetString("a"), "5") << "the text itself is still there";
    // Beyond 32 bits is the same range rule as any number: the nearest, with its warning.
    EXPECT_EQ(p.GetInt("e"), 2147483647);
    EXPECT_EQ(p.GetInt("f"), -2147483647 - 1);
    std::string w = warnings.str();
    EXPECT_EQ(std::count(w.begin(), w.end(), '\n'), 2) << w;
    EXPECT_NE(w.find("\"e\" 1000000000000000000 is outside -2147483648..2147483647; reading it as 2147483647"),
              std::string::npos) << w;

    // Text that spells no number in plain decimal is a damaged key: the default, and one
    // warning per key however often it is read.
    EXPECT_EQ(p.GetInt("c", 1), 1) << "a plus sign is not plain decimal";
    EXPECT_EQ(p.GetInt("name", 4), 4);
    EXPECT_EQ(p.GetInt("name", 4), 4);
    EXPECT_EQ(p.GetInt("empty", -1), -1);
    EXPECT_EQ(p.GetInt("spaced", 2), 2);
    EXPECT_EQ(p.GetIntInRange("fraction", 1, 10, 3), 3);
    w = warnings.str();
    EXPECT_EQ(std::count(w.begin(), w.end(), '\n'), 7) << w;
    EXPECT_NE(w.find("\"name\""), std::string::npos) << w;
    EXPECT_NE(w.find("\"five\""), std::string::npos) << w;

    // A new value is a new key as far as warnings go.
    p.SetString("name", "six");
    EXPECT_EQ(p.GetInt("name", 4), 4);
    w = warnings.str();
    EXPECT_EQ(std::count(w.begin(), w.end(), '\n'), 8) << w;
}

TEST(PrefsTest, RangedReadsBringNumbersIntoRangeWithOneWarning) {
    Prefs p({{"low", -5}, {"high", 2147483647}, {"fine", 4}, {"text", std::string("40")}});
    std::ostringstream warnings;
    p.SetWarnings(&warnings);
    EXPECT_EQ(p.GetIntInRange("fine", 1, 10, 1), 4);
    EXPECT_EQ(p.GetIntInRange("absent", 1, 10, 3), 3);
    EXPECT_EQ(warnings.str(), "");
    EXPECT_EQ(p.GetIntInRange("low", 0, 10, 0), 0);
    EXPECT_EQ(p.GetIntInRange("low", 0, 10, 0), 0);
    EXPECT_EQ(p.GetIntInRange("high", 1, 1000000, 1), 1000000);
    EXPECT_EQ(p.GetIntInRange("text", 1, 10, 1), 10);
    const std::string w = warnings.str();
    EXPECT_EQ(std::count(w.begin(), w.end(), '\n'), 3) << w;
    EXPECT_NE(w.find("\"high\" 2147483647 is outside 1..1000000; reading it as 1000000"), std::string::npos) << w;
    // Reading changes nothing stored.
    EXPECT_EQ(p.GetInt("low"), -5);
    // Without a warnings stream a store reads quietly.
    Prefs quiet({{"low", -5}});
    EXPECT_EQ(quiet.GetIntInRange("low", 0, 10, 0), 0);
}

// A store saved elsewhere (the browser's record) merges what is stored into its own values.
TEST(PrefsTest, AStoreSavedElsewhereMergesWhatIsStoredIntoItsOwnValues) {
    Prefs p({{"level", 3}, {"soundOn", 0}});
    p.MergeWith({{"level", 9}});
    EXPECT_EQ(p.GetInt("level"), 3) << "no rule, no change";
    p.SetMergeRule([](const Prefs::Map& stored, Prefs::Map& mine) {
        if (std::get<int>(stored.at("level")) > std::get<int>(mine.at("level"))) mine.insert_or_assign("level", stored.at("level"));
    });
    p.MergeWith({{"level", 9}});
    EXPECT_EQ(p.GetInt("level"), 9);
    EXPECT_EQ(p.GetInt("soundOn"), 0);
}

// ---------------------------------------------------------------------------------------
// Text form
// ---------------------------------------------------------------------------------------

TEST(PrefsTest, SerialiseParseRoundTripKeepsNastyStrings) {
    Prefs::Map m;
    m["plain"] = std::string("hello");
    m["quotes \"and\" \\slashes\\"] = std::string("\"\\/\"");
    m["controls"] = std::string("a\nb\rc\td\be\ff\x01g\x1f\x7fh");
    m[std::string("nul\0inside", 10)] = std::string("x\0y", 3);
    m["utf8 \xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb2"] = std::string("\xe6\x97\xa5\xe6\x9c\xac");
    m["not utf8"] = std::string("\xff\xfe\x80");
    m["empty"] = std::string();
    m[""] = 5;
    m["min"] = -2147483647 - 1;
    m["max"] = 2147483647;
    m["zero"] = 0;

    std::string text = Prefs::Serialise(m);
    std::string error;
    auto back = Prefs::Parse(text, &error);
    ASSERT_TRUE(back) << error << "\n" << text;
    EXPECT_EQ(*back, m);
    EXPECT_EQ(Prefs::Serialise(*back), text);
    // Readable: one member per line, no raw control bytes.
    EXPECT_NE(text.find("\"max\": 2147483647"), std::string::npos) << text;
    for (char c : text) EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << int(c);

    EXPECT_EQ(Prefs::Parse(Prefs::Serialise({})), Prefs::Map{});
}

TEST(PrefsTest, ParseAcceptsHandWrittenJson) {
    auto m = Prefs::Parse(
        " \r\n{\t\"a\" :-12 ,\"b\":\"\\u00e9\\ud83c\\udfb2\\/\\\"\",\"c\":0}\n ");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->at("a"), Prefs::Value(-12));
    EXPECT_EQ(m->at("b"), Prefs::Value(std::string("\xc3\xa9\xf0\x9f\x8e\xb2/\"")));
    EXPECT_EQ(m->at("c"), Prefs::Value(0));
}

TEST(PrefsTest, ParseSkipsAByteOrderMarkAndKeepsUnpairedSurrogatesAsReplacements) {
    const std::string fffd = "\xEF\xBF\xBD";
    auto m = Prefs::Parse("\xEF\xBB\xBF{\"level\": 4}\n");
    ASSERT_TRUE(m) << "a byte-order mark before the object";
    EXPECT_EQ(m->at("level"), Prefs::Value(4));
    EXPECT_TRUE(Prefs::Parse("\xEF\xBB\xBF  {}"));

    struct Case {
        const char* text;
        std::string value;
    } cases[] = {
        {R"({"a":"\ud800"})", fffd},
        {R"({"a":"\udfb2"})", fffd},
        {R"({"a":"x\ud83cy"})", "x" + fffd + "y"},
        {R"({"a":"\ud83c\u0041"})", fffd + "A"},
        {R"({"a":"\ud83c\ud83c\udfb2"})", fffd + "\xf0\x9f\x8e\xb2"},
        {R"({"a":"\udfb2\ud83c"})", fffd + fffd},
        {R"({"a":"\ud83c\\udfb2"})", fffd + "\\udfb2"},
    };
    for (const Case& c : cases) {
        std::string error;
        auto parsed = Prefs::Parse(c.text, &error);
        ASSERT_TRUE(parsed) << c.text << ": " << error;
        EXPECT_EQ(parsed->at("a"), Prefs::Value(c.value)) << c.text;
    }
}

TEST(PrefsTest, ParseReadsWholeNumbersBeyond32BitsAsTheNearestAndNotesThem) {
    Prefs::ParseNotes notes;
    auto m = Prefs::Parse(R"({"a":2147483648,"b":-2147483649,"c":99999999999999999999999999,"d":-0})", nullptr, &notes);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->at("a"), Prefs::Value(2147483647));
    EXPECT_EQ(m->at("b"), Prefs::Value(-2147483647 - 1));
    EXPECT_EQ(m->at("c"), Prefs::Value(2147483647));
    EXPECT_EQ(m->at("d"), Prefs::Value(0));
    EXPECT_EQ(notes.adjusted, (std::map<std::string, std::string, std::less<>>{
                                  {"a", "2147483648"}, {"b", "-2147483649"}, {"c", "99999999999999999999999999"}}));
}

// A value the store cannot keep costs that one key, never the file: every other member is
// read, and the one left out or changed is named once.
TEST(PrefsTest, EachMemberStandsOnItsOwn) {
    struct Case {
        const char* name;
        std::string text;
        Prefs::Map expected;
        size_t lines;       // notes naming a member left out or given twice
        size_t adjusted;    // numbers read as the nearest whole one
    } cases[] = {
        {"negative fraction", R"({"level":13,"a":-1.9})", {{"level", 13}, {"a", -1}}, 0, 1},
        {"huge", R"({"level":13,"a":1e308})", {{"level", 13}, {"a", 2147483647}}, 0, 1},
        {"hugely negative", R"({"level":13,"a":-1E+400})", {{"level", 13}, {"a", -2147483647 - 1}}, 0, 1},
        {"true", R"({"level":13,"a":true})", {{"level", 13}}, 1, 0},
        {"false", R"({"a":false,"level":13})", {{"level", 13}}, 1, 0},
        {"empty array", R"({"level":13,"a":[]})", {{"level", 13}}, 1, 0},
        {"nested", R"({"level":13,"a":{"b":[1,{"c":"d"}],"e":null}})", {{"level", 13}}, 1, 0},
        {"duplicate takes the last", R"({"level":3,"level":13})", {{"level", 13}}, 1, 0},
        {"duplicate of another type", R"({"level":"x","level":13})", {{"level", 13}}, 1, 0},
        {"duplicate whose last is left out", R"({"level":13,"a":1,"a":null})", {{"level", 13}}, 2, 0},
        {"duplicate after a left-out one", R"({"a":null,"a":4})", {{"a", 4}}, 2, 0},
        {"a text too long to be the game's", "{\"level\":13,\"junk\":\"" + std::string(3000, 'x') + "\"}",
         {{"level", 13}}, 1, 0},
        {"a key too long to be the game's", "{\"" + std::string(3000, 'k') + "\":1,\"level\":13}", {{"level", 13}}, 1, 0},
    };
    for (const Case& c : cases) {
        Prefs::ParseNotes notes;
        std::string error;
        auto m = Prefs::Parse(c.text, &error, &notes);
        ASSERT_TRUE(m) << c.name << ": " << error;
        EXPECT_EQ(*m, c.expected) << c.name;
        EXPECT_EQ(notes.lines.size(), c.lines) << c.name;
        EXPECT_EQ(notes.adjusted.size(), c.adjusted) << c.name;
        for (const std::string& line : notes.lines)
            EXPECT_NE(line.find("\""), std::string::npos) << c.name << ": a note names its key: " << line;
    }
}

// Whatever the writer makes, the reader takes back: members beyond the bounds are not kept,
// so a file near the read limit is never rewritten beyond it.
TEST(PrefsTest, TheWriterNeverMakesWhatTheReaderRefuses) {
    std::string text = "{";
    for (int i = 0; i < 600; ++i)
        text += "\"k" + std::to_string(i) + "\":\"" + std::string(1900, char('a' + i % 26)) + "\",";
    text += "\"level\":13}";
    ASSERT_LT(text.size(), Prefs::kMaxFileBytes);
    Prefs::ParseNotes notes;
    auto m = Prefs::Parse(text, nullptr, &notes);
    ASSERT_TRUE(m);
    Prefs p(std::move(*m));
    std::ostringstream warnings;
    p.SetWarnings(&warnings);
    for (int i = 0; i < 400; ++i) p.SetString("new" + std::to_string(i), std::string(1500, '\x01'));
    p.SetString("huge", std::string(5000, 'z'));
    p.SetString("k1", std::string(5000, 'y'));  // over a text already stored
    EXPECT_EQ(p.GetStringView("k1"), std::string(1900, 'b')) << "the text stored before is kept";
    const std::string written = Prefs::Serialise(p.Values());
    EXPECT_LE(written.size(), Prefs::kMaxFileBytes / 4);
    EXPECT_TRUE(Prefs::Parse(written)) << "the reader takes what the writer made";
    EXPECT_FALSE(p.HasKey("huge"));
    EXPECT_NE(warnings.str().find("\"huge\""), std::string::npos) << warnings.str();
}

TEST(PrefsTest, ParseRejectsMalformedInput) {
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"empty text", ""},
        {"only spaces", "  \n"},
        {"vertical tab is not white space", "\v{}"},
        {"form feed is not white space", "{\"a\":1\f}"},
        {"not an object", "[1,2]"},
        {"truncated after brace", "{"},
        {"truncated in key", "{\"lev"},
        {"truncated after colon", "{\"level\":"},
        {"truncated in string", "{\"s\":\"abc"},
        {"truncated after value", "{\"level\":3"},
        {"truncated escape", "{\"s\":\"\\"},
        {"truncated unicode", "{\"s\":\"\\u00\"}"},
        {"missing colon", "{\"a\" 1}"},
        {"trailing comma", "{\"a\":1,}"},
        {"missing comma", "{\"a\":1 \"b\":2}"},
        {"unquoted key", "{a:1}"},
        {"single quotes", "{'a':1}"},
        {"misspelt literal", "{\"a\":tru}"},
        {"fraction without digits", "{\"a\":1.}"},
        {"exponent without digits", "{\"a\":1e}"},
        {"unclosed array", "{\"a\":[1,2}"},
        {"trailing comma in an array", "{\"a\":[1,]}"},
        {"nested too deep", "{\"a\":" + std::string(100, '[') + std::string(100, ']') + "}"},
        {"leading zero", "{\"a\":01}"},
        {"plus sign", "{\"a\":+1}"},
        {"bare minus", "{\"a\":-}"},
        {"raw newline in string", "{\"a\":\"x\ny\"}"},
        {"unknown escape", "{\"a\":\"\\q\"}"},
        {"byte-order mark after space", " \xEF\xBB\xBF{}"},
        {"byte-order mark twice", "\xEF\xBB\xBF\xEF\xBB\xBF{}"},
        {"two objects", "{}{}"},
        {"trailing text", "{\"a\":1} x"},
        {"nul after object", std::string("{}\0", 3)},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(Prefs::Parse(c.text, &error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name << ": a rejection says why";
    }
}

// ---------------------------------------------------------------------------------------
// File backend
// ---------------------------------------------------------------------------------------

TEST_F(PrefsFileTest, MissingFileIsEmptyAndCreatedWithFoldersAtFirstWrite) {
    fs::path deep = dir / "a" / "b" / "prefs.json";
    Prefs p = Prefs::OpenFile(deep, warnings);
    EXPECT_TRUE(p.Values().empty());
    EXPECT_FALSE(fs::exists(deep)) << "opening alone writes nothing";
    p.SetInt("launched", 1);
    p.Flush();
    EXPECT_TRUE(fs::exists(deep));
    EXPECT_EQ(warnings.str(), "");
}

TEST_F(PrefsFileTest, EveryWriteReachesTheFileAndAReloadSeesIt) {
    {
        Prefs p = Prefs::OpenFile(path, warnings);
        p.SetInt("level", 3);
        p.Flush();
        EXPECT_EQ(Prefs::Parse(ReadFile(path))->at("level"), Prefs::Value(3));
        p.SetString("first_run", "01/02/2026 03:04:05");
        p.Flush();
        p.SetInt("level", 4);
        p.Flush();
        // The same keys again (each value copied over the one handed before): a longer text,
        // then a shorter one.
        const std::string longer = "01/02/2026 03:04:05 and then some more of it";
        p.SetString("first_run", longer);
        p.Flush();
        EXPECT_EQ(Prefs::Parse(ReadFile(path))->at("first_run"), Prefs::Value(longer));
        p.SetString("first_run", "01/02/2026 03:04:05");
        p.Flush();
        p.SetString("name \"q\"", "\xc3\xa9\n");
        p.Flush();
        // No temporary file survives a completed write; the lock stays beside the file.
        EXPECT_EQ(Entries(dir), (std::vector<std::string>{"prefs.json", "prefs.json.lock"}));
    }
    Prefs again = Prefs::OpenFile(path, warnings);
    EXPECT_EQ(again.GetInt("level"), 4);
    EXPECT_EQ(again.GetString("first_run"), "01/02/2026 03:04:05");
    EXPECT_EQ(again.GetString("name \"q\""), "\xc3\xa9\n");
    EXPECT_EQ(again.Values().size(), 3u);
    EXPECT_EQ(warnings.str(), "");
}

TEST_F(PrefsFileTest, LeftoverTemporariesFromKilledWritesAreIgnoredAndRemoved) {
    WriteFile(path, "{\"level\": 2}\n");
    WriteFile(dir / "prefs.json.tmp", "{\"level\": 9");  // killed half-way through writing
    WriteFile(dir / "prefs.json.tmp-4242-7", "{\"level\": 8");
    WriteFile(dir / "other.json.tmp-1-1", "not ours");
    {
        Prefs p = Prefs::OpenFile(path, warnings);
        EXPECT_EQ(p.GetInt("level"), 2);
        p.SetInt("attempts", 1);
        p.Flush();
        EXPECT_EQ(Entries(dir), (std::vector<std::string>{"other.json.tmp-1-1", "prefs.json", "prefs.json.lock"}));
    }
    EXPECT_EQ(Prefs::OpenFile(path, warnings).GetInt("level"), 2);
    EXPECT_EQ(warnings.str(), "");
}

// What a kill -9 may lose when the store writes behind: a change of a key that may not wait
// (what the player is shown as done) is on disk once a frame's time has passed, and a key
// that may wait (a counter) loses at most the save interval. A child plays frames as fast as
// it can: every frame raises "count", every 16th stores "done" and "twin" together; after
// each frame it tells the parent the last "done" handed over a frame's time before that
// frame ended, which must be on disk now, and its count. The parent waits for the child's
// first completed save before it picks a moment to kill it.
TEST_F(PrefsFileTest, AKillLosesNothingShownAndAtMostTheLastIntervalOfCounters) {
    constexpr double kInterval = 0.05, kSlack = 0.5;
    struct Report {
        int done, count;
    };
    using Clock = std::chrono::steady_clock;
    for (int round = 0; round < 6; ++round) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            std::ostringstream quiet;
            Prefs p = Prefs::OpenFile(path, quiet);
            p.SetKeysThatMayWait({"count"});
            p.SetSaveInterval(kInterval);
            int count = p.GetInt("count"), done = p.GetInt("done"), safe = done;
            std::deque<std::pair<Clock::time_point, int>> handed;  // after the frame that handed it over
            const auto shown = std::chrono::duration<double>(Prefs::kShownWithin);
            for (int frame = 1;; ++frame) {
                p.SetInt("count", ++count);
                const bool stores = frame % 16 == 0;
                if (stores) {
                    ++done;
                    p.SetInt("done", done);
                    p.SetInt("twin", done);
                }
                const auto ending = Clock::now();
                p.EndFrame();
                if (stores) handed.push_back({Clock::now(), done});
                while (!handed.empty() && ending - handed.front().first >= shown) {
                    safe = handed.front().second;
                    handed.pop_front();
                }
                const Report r{safe, count};
                if (write(fds[1], &r, sizeof r) != sizeof r) _exit(1);
            }
        }
        close(fds[1]);
        auto readReport = [&](Report& r, int timeoutMs) {
            pollfd pfd{fds[0], POLLIN, 0};
            return poll(&pfd, 1, timeoutMs) == 1 && read(fds[0], &r, sizeof r) == sizeof r;
        };
        Report r{};
        int firstDone = -1;
        do {
            ASSERT_TRUE(readReport(r, 10000)) << "round " << round << ": the child never reported";
            if (firstDone < 0) firstDone = r.done;
        } while (r.done == firstDone);  // its first save is on disk now

        // Then a different moment each round, reading reports all the while.
        std::vector<std::pair<Clock::time_point, Report>> seen;
        const auto killAt = Clock::now() + std::chrono::milliseconds(600 + 97 * round);
        while (Clock::now() < killAt)
            if (readReport(r, 1)) seen.push_back({Clock::now(), r});
        kill(child, SIGKILL);
        const auto killed = Clock::now();
        int status = 0;
        waitpid(child, &status, 0);
        while (readReport(r, 0)) seen.push_back({killed, r});  // sent before the kill
        close(fds[0]);
        ASSERT_FALSE(seen.empty());

        Prefs after = Prefs::OpenFile(path, warnings);
        ASSERT_EQ(warnings.str(), "") << "round " << round << ": the file is whole";
        EXPECT_EQ(after.GetInt("done"), after.GetInt("twin")) << "round " << round << ": one frame's changes together";
        EXPECT_GE(after.GetInt("done"), seen.back().second.done) << "round " << round << ": a shown change was lost";
        int countDue = 0;  // what the child had counted an interval and a slack before the kill
        for (const auto& [when, report] : seen)
            if (std::chrono::duration<double>(killed - when).count() > kInterval + kSlack) countDue = report.count;
        EXPECT_GE(after.GetInt("count"), countDue) << "round " << round << ": more than the interval of counting lost";
    }
}

// When the store saves: a key that may wait (a counter) is not saved by the end of its frame,
// only when the interval has passed, the game loses focus or quits; any other key is on disk
// by the end of a frame a frame's time after its own, and takes every waiting counter along.
TEST_F(PrefsFileTest, CountersWaitAndEverythingElseIsOnDiskByTheNextFrame) {
    auto onDisk = [&](const char* key) {
        auto m = Prefs::Parse(ReadFile(path));
        auto it = m ? m->find(key) : Prefs::Map::iterator{};
        return m && it != m->end() ? std::get<int>(it->second) : -1;
    };
    {
        Prefs p = Prefs::OpenFile(path, warnings);
        p.SetKeysThatMayWait({"count"});
        p.SetSaveInterval(3600);
        struct Step {
            const char* what;
            vt::Function<void()> act;
            int level, count;  // on disk two frames later (-1: absent)
        } steps[] = {
            {"a key that may not wait", [&] { p.SetInt("level", 1); }, 1, -1},
            {"a counter alone waits", [&] { p.SetInt("count", 5); }, 1, -1},
            {"losing focus saves it", [&] { p.SaveSoon(); }, 1, 5},
            {"a counter waits again", [&] { p.SetInt("count", 6); }, 1, 5},
            {"the next key takes it along", [&] { p.SetInt("level", 2); }, 2, 6},
            {"a frame without changes saves nothing", [] {}, 2, 6},
        };
        // Two frames, a frame's time apart: what may not wait is on disk after them.
        auto twoFrames = [&] {
            p.EndFrame();
            std::this_thread::sleep_for(std::chrono::duration<double>(Prefs::kShownWithin * 1.5));
            p.EndFrame();
        };
        for (const Step& s : steps) {
            s.act();
            twoFrames();
            EXPECT_EQ(onDisk("level"), s.level) << s.what;
            EXPECT_EQ(onDisk("count"), s.count) << s.what;
        }
        p.SetInt("count", 7);
        p.EndFrame();
        EXPECT_EQ(onDisk("count"), 6);
        // Once the interval has passed the counter goes too, without a flush.
        p.SetSaveInterval(0.01);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        p.EndFrame();
        for (int i = 0; i < 2000 && onDisk("count") != 7; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(onDisk("count"), 7) << "the interval's save";
        p.SetSaveInterval(3600);
        p.SetInt("count", 8);
        p.EndFrame();
    }
    EXPECT_EQ(onDisk("count"), 8) << "quitting saves what waits";
    EXPECT_EQ(warnings.str(), "");
}

// The browser's record is saved by its page, not by a file: the same rule decides when.
TEST(PrefsTest, AStoreSavedElsewhereWritesBehindByTheSameRule) {
    Prefs p;
    std::vector<Prefs::Map> saved;
    p.SetSaver([&](const Prefs& store) { saved.push_back(store.Values()); });
    p.SetKeysThatMayWait({"count"});
    p.SetSaveInterval(3600);
    p.SetInt("level", 2);
    EXPECT_TRUE(saved.empty()) << "nothing before the frame ends";
    p.EndFrame();
    ASSERT_EQ(saved.size(), 1u) << "a key that may not wait, at the end of its frame";
    for (int i = 1; i <= 100; ++i) {
        p.SetInt("count", i);
        p.EndFrame();
    }
    EXPECT_EQ(saved.size(), 1u) << "a hundred frames of counters: no save";
    p.SaveSoon();
    p.EndFrame();
    ASSERT_EQ(saved.size(), 2u) << "losing focus saves what waits";
    EXPECT_EQ(std::get<int>(saved.back().at("count")), 100);
    p.EndFrame();
    EXPECT_EQ(saved.size(), 2u) << "a frame without changes saves nothing";
    p.SetInt("count", 101);
    p.Flush();
    ASSERT_EQ(saved.size(), 3u);
    EXPECT_EQ(std::get<int>(saved.back().at("count")), 101);
}

TEST_F(PrefsFileTest, DamagedFileIsMovedAsideWithOneWarningAndStoreStartsEmpty) {
    const std::string damaged = "{\"level\": 5, \"soundOn\": ";
    WriteFile(path, damaged);
    Prefs p = Prefs::OpenFile(path, warnings);
    EXPECT_TRUE(p.Values().empty());
    EXPECT_FALSE(p.HasKey("level"));

    // Kept, not deleted, under a name that says what happened.
    auto names = BrokenCopies(dir);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(Entries(dir).size(), 2u) << "the copy and the lock";
    EXPECT_EQ(names[0].rfind("prefs.json.broken-", 0), 0u) << names[0];
    EXPECT_EQ(ReadFile(dir / names[0]), damaged);

    std::string w = warnings.str();
    EXPECT_EQ(std::count(w.begin(), w.end(), '\n'), 1) << w;
    EXPECT_NE(w.find(path.string()), std::string::npos) << w;
    EXPECT_NE(w.find(names[0]), std::string::npos) << w;

    // The store behaves as on a first launch and writes a fresh file.
    p.SetInt("launched", 1);
    p.Flush();
    EXPECT_EQ(Prefs::Parse(ReadFile(path))->at("launched"), Prefs::Value(1));
    EXPECT_EQ(ReadFile(dir / names[0]), damaged);
}

// A file damaged after the store opened it (by another copy while this one waited for the
// lock, or by hand) is kept aside at the next save, not written over.
TEST_F(PrefsFileTest, DamageFoundAtASaveIsKeptAsideToo) {
    Prefs p = Prefs::OpenFile(path, warnings);
    p.SetInt("level", 3);
    p.Flush();
    WriteFile(path, "{\"level\": 40, ");
    p.SetInt("level", 4);
    p.Flush();
    auto names = BrokenCopies(dir);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(ReadFile(dir / names[0]), "{\"level\": 40, ");
    EXPECT_EQ(Prefs::Parse(ReadFile(path))->at("level"), Prefs::Value(4));
    const std::string w = warnings.str();
    EXPECT_EQ(std::count(w.begin(), w.end(), '\n'), 1) << w;
}

TEST_F(PrefsFileTest, SecondDamageKeepsBothBrokenCopies) {
    WriteFile(path, "garbage one");
    Prefs::OpenFile(path, warnings);
    WriteFile(path, "garbage two");
    Prefs::OpenFile(path, warnings);
    auto names = BrokenCopies(dir);
    ASSERT_EQ(names.size(), 2u);
    std::vector<std::string> contents = {ReadFile(dir / names[0]), ReadFile(dir / names[1])};
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"garbage one", "garbage two"}));
}

TEST_F(PrefsFileTest, FolderInPlaceOfTheFileIsMovedAside) {
    fs::create_directory(path);  // a folder where the file should be
    WriteFile(path / "inside", "x");
    Prefs p = Prefs::OpenFile(path, warnings);
    EXPECT_TRUE(p.Values().empty());
    EXPECT_NE(warnings.str().find("damaged"), std::string::npos);
    p.SetInt("level", 1);
    p.Flush();
    EXPECT_EQ(Prefs::Parse(ReadFile(path))->at("level"), Prefs::Value(1));
    EXPECT_EQ(Entries(dir).size(), 3u);  // the fresh file, the moved folder and the lock
}

TEST_F(PrefsFileTest, FailedWriteKeepsValueInMemoryAndWarnsOnce) {
    WriteFile(dir / "blocker", "a file, not a folder");
    Prefs p = Prefs::OpenFile(dir / "blocker" / "prefs.json", warnings);
    p.SetInt("level", 2);
    p.Flush();
    p.SetInt("level", 3);
    p.Flush();
    EXPECT_EQ(p.GetInt("level"), 3);
    std::string w = warnings.str();
    EXPECT_EQ(std::count(w.begin(), w.end(), '\n'), 1) << w;
    EXPECT_EQ(ReadFile(dir / "blocker"), "a file, not a folder");
}

TEST_F(PrefsFileTest, GoodFileWithAByteOrderMarkOrALoneSurrogateIsKept) {
    const std::string text = "\xEF\xBB\xBF{\"level\": 9, \"name\": \"a\\ud800b\"}\n";
    WriteFile(path, text);
    {
        Prefs p = Prefs::OpenFile(path, warnings);
        EXPECT_EQ(p.GetInt("level"), 9);
        EXPECT_EQ(p.GetString("name"), "a\xEF\xBF\xBD" "b");
        EXPECT_EQ(warnings.str(), "");
        EXPECT_TRUE(BrokenCopies(dir).empty());
        EXPECT_EQ(ReadFile(path), text) << "reading alone rewrites nothing";
    }
}

// A second store on the file (another copy of the game) reads it but never writes it; the
// first keeps saving. Locks are per open file, so two stores in one process show it too.
TEST_F(PrefsFileTest, ASecondCopyOnTheFileSaysSoOnceAndPlaysWithoutSaving) {
    WriteFile(path, "{\"level\": 4}\n");
    Prefs first = Prefs::OpenFile(path, warnings);
    EXPECT_TRUE(first.Saves());
    first.SetInt("level", 9);
    first.Flush();

    std::ostringstream second;
    {
        Prefs copy = Prefs::OpenFile(path, second);
        EXPECT_FALSE(copy.Saves());
        EXPECT_NE(copy.NotSavingReason().find("another copy"), std::string::npos) << copy.NotSavingReason();
        EXPECT_EQ(copy.GetInt("level"), 9) << "the copy plays from the stored progress";
        copy.SetInt("level", 4);
        copy.Flush();
        copy.SetInt("attempts", 3);
        copy.Flush();
        EXPECT_EQ(copy.GetInt("level"), 4) << "its changes stay in its memory";
        ASSERT_TRUE(copy.LastSaveError());
        EXPECT_NE(copy.LastSaveError()->find("not saving"), std::string::npos);
        const std::string w = second.str();
        EXPECT_EQ(std::count(w.begin(), w.end(), '\n'), 1) << w;
        EXPECT_NE(w.find("another copy"), std::string::npos) << w;
        EXPECT_NE(w.find(path.string()), std::string::npos) << w;
    }
    EXPECT_EQ(Prefs::Parse(ReadFile(path))->at("level"), Prefs::Value(9)) << "no progress lost";
    EXPECT_FALSE(Prefs::Parse(ReadFile(path))->contains("attempts"));
    first.SetInt("level", 10);
    first.Flush();
    EXPECT_FALSE(first.LastSaveError());
    EXPECT_EQ(Prefs::Parse(ReadFile(path))->at("level"), Prefs::Value(10));
    EXPECT_EQ(warnings.str(), "");

    // Once the first copy is gone, the next one saves.
    { Prefs gone = std::move(first); }
    Prefs next = Prefs::OpenFile(path, warnings);
    EXPECT_TRUE(next.Saves());
    next.SetInt("level", 11);
    next.Flush();
    EXPECT_EQ(Prefs::Parse(ReadFile(path))->at("level"), Prefs::Value(11));
    EXPECT_EQ(warnings.str(), "");
}

// A save applies the owner's merge rule to the file as it is on disk at that moment, not as
// it was when the store opened.
TEST_F(PrefsFileTest, EverySaveMergesWithWhatIsOnDiskThen) {
    WriteFile(path, "{\"level\": 4}\n");
    Prefs p = Prefs::OpenFile(path, warnings);
    std::vector<int> seen;
    p.SetMergeRule([&](const Prefs::Map& stored, Prefs::Map& mine) {
        const int theirs = std::get<int>(stored.at("level"));
        seen.push_back(theirs);
        if (theirs > std::get<int>(mine.at("level"))) mine.insert_or_assign("level", theirs);
    });
    p.SetInt("level", 5);
    p.Flush();
    WriteFile(path, "{\"level\": 30}\n");  // written behind the store's back
    p.SetInt("level", 6);
    p.Flush();
    EXPECT_EQ(Prefs::Parse(ReadFile(path))->at("level"), Prefs::Value(30));
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), 30);
    EXPECT_EQ(warnings.str(), "");
}

// The second copy is found by another process too, and a damaged file is left to the copy
// that holds the lock.
TEST_F(PrefsFileTest, ASecondProcessDoesNotSaveNorMoveTheFileAside) {
    WriteFile(path, "{\"level\": 4}\n");
    Prefs first = Prefs::OpenFile(path, warnings);
    WriteFile(path, "{\"level\": 4");  // damaged behind the first copy's back
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::ostringstream quiet;
        Prefs copy = Prefs::OpenFile(path, quiet);
        copy.SetInt("level", 1);
        copy.Flush();
        const std::string w = quiet.str();
        _exit(!copy.Saves() && std::count(w.begin(), w.end(), '\n') == 1 ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(ReadFile(path), "{\"level\": 4");
    EXPECT_TRUE(BrokenCopies(dir).empty());
}

// Writers never share a temporary: two processes replacing one file at once both succeed
// every time, and the file is always one of their complete texts.
TEST_F(PrefsFileTest, ConcurrentWritersUseTheirOwnTemporaries) {
    const std::string texts[2] = {"{\"who\": 1, \"pad\": \"" + std::string(3000, 'a') + "\"}\n",
                                  "{\"who\": 2, \"pad\": \"" + std::string(100, 'b') + "\"}\n"};
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        children[c] = fork();
        ASSERT_GE(children[c], 0);
        if (children[c] == 0) {
            int failures = 0;
            for (int i = 0; i < 300; ++i)
                if (vt::WriteFileAtomically(path, texts[c])) ++failures;
            _exit(failures == 0 ? 0 : 1);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a write failed";
    }
    const std::string final = ReadFile(path);
    EXPECT_TRUE(final == texts[0] || final == texts[1]) << final.size();
    EXPECT_EQ(Entries(dir), std::vector<std::string>{"prefs.json"}) << "no temporary left";
}

// Unreadable is not damaged: the file stays where it is, untouched, one warning says that
// progress cannot be read or saved, and the store plays without saving. Run as an ordinary
// user (root reads everything), in a child process.
TEST_F(PrefsFileTest, UnreadableFileIsLeftInPlaceAndNothingIsSaved) {
    const std::string text = "{\"level\": 9}\n";
    WriteFile(path, text);
    ASSERT_EQ(chmod(path.c_str(), 0), 0);
    ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
    int pipeFd[2];
    ASSERT_EQ(pipe(pipeFd), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeFd[0]);
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        std::ostringstream w;
        Prefs p = Prefs::OpenFile(path, w);
        p.SetInt("level", 1);
        p.Flush();
        std::string report = std::string(p.Saves() ? "saves" : "not-saving") + "|" + std::to_string(p.GetInt("level")) +
                             "|" + w.str();
        (void)!write(pipeFd[1], report.data(), report.size());
        _exit(0);
    }
    close(pipeFd[1]);
    std::string report;
    char buf[512];
    for (ssize_t n; (n = read(pipeFd[0], buf, sizeof buf)) > 0;) report.append(buf, size_t(n));
    close(pipeFd[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child could not become an ordinary user";
    chmod(path.c_str(), 0644);

    EXPECT_EQ(report.rfind("not-saving|1|", 0), 0u) << report;
    EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 1) << report;
    EXPECT_NE(report.find("cannot be read or saved"), std::string::npos) << report;
    EXPECT_TRUE(BrokenCopies(dir).empty()) << "not moved aside";
    EXPECT_EQ(ReadFile(path), text) << "left exactly as it was";
}

// A pipe or a device in the file's place is never read (it could block for ever, or never
// end) and never moved: the store plays without saving.
TEST_F(PrefsFileTest, APipeInPlaceOfTheFileNeitherBlocksNorIsMoved) {
    ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
    Prefs p = Prefs::OpenFile(path, warnings);
    EXPECT_FALSE(p.Saves());
    p.SetInt("level", 2);
    p.Flush();
    EXPECT_EQ(fs::symlink_status(path).type(), fs::file_type::fifo);
    const std::string w = warnings.str();
    EXPECT_EQ(std::count(w.begin(), w.end(), '\n'), 1) << w;
}

// A link is followed: its target is read and replaced, the link stays a link, and the lock
// sits beside the target (so two links to one file are one file).
TEST_F(PrefsFileTest, ASymbolicLinkIsWrittenThroughToItsTarget) {
    fs::create_directory(dir / "real");
    const fs::path target = dir / "real" / "progress.json";
    WriteFile(target, "{\"level\": 4}\n");
    fs::create_symlink("real/progress.json", path);  // relative to the link's folder
    const fs::path second = dir / "again.json";
    fs::create_symlink(path, second);  // a link to the link
    {
        Prefs p = Prefs::OpenFile(second, warnings);
        EXPECT_EQ(p.GetInt("level"), 4);
        EXPECT_EQ(p.FilePath(), target);
        p.SetInt("level", 9);
        p.Flush();
        EXPECT_FALSE(p.LastSaveError());
        std::ostringstream other;
        EXPECT_FALSE(Prefs::OpenFile(path, other).Saves()) << "the other link reaches the same lock";
    }
    EXPECT_TRUE(fs::is_symlink(path));
    EXPECT_TRUE(fs::is_symlink(second));
    EXPECT_EQ(Prefs::Parse(ReadFile(target))->at("level"), Prefs::Value(9));
    EXPECT_TRUE(fs::exists(dir / "real" / "progress.json.lock"));
    EXPECT_EQ(warnings.str(), "");

    // A link to a file not made yet makes the target.
    fs::create_symlink("real/later.json", dir / "later.json");
    Prefs::OpenFile(dir / "later.json", warnings).SetInt("level", 2);
    EXPECT_TRUE(fs::is_symlink(dir / "later.json"));
    EXPECT_EQ(Prefs::Parse(ReadFile(dir / "real" / "later.json"))->at("level"), Prefs::Value(2));

    // A loop of links is no file: one warning, and nothing saved.
    fs::create_symlink("loop-b", dir / "loop-a");
    fs::create_symlink("loop-a", dir / "loop-b");
    std::ostringstream loop;
    Prefs looped = Prefs::OpenFile(dir / "loop-a", loop);
    EXPECT_FALSE(looped.Saves());
    looped.SetInt("level", 3);
    looped.Flush();
    EXPECT_TRUE(fs::is_symlink(dir / "loop-a"));
    const std::string w = loop.str();
    EXPECT_EQ(std::count(w.begin(), w.end(), '\n'), 1) << w;
}

TEST_F(PrefsFileTest, ReplacementKeepsThePermissionBits) {
    WriteFile(path, "{}\n");
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    Prefs p = Prefs::OpenFile(path, warnings);
    p.SetInt("level", 2);
    p.Flush();
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST(PrefsTest, DefaultPathFollowsXdgThenHome) {
    struct Env {
        const char* name;
        std::optional<std::string> saved;
        explicit Env(const char* n) : name(n) {
            if (const char* v = std::getenv(n)) saved = v;
        }
        ~Env() { saved ? setenv(name, saved->c_str(), 1) : unsetenv(name); }
    } xdg("XDG_DATA_HOME"), home("HOME");

    setenv("XDG_DATA_HOME", "/data/x", 1);
    setenv("HOME", "/home/u", 1);
    EXPECT_EQ(Prefs::DefaultPath(), fs::path("/data/x/vantrel/prefs.json"));
    setenv("XDG_DATA_HOME", "", 1);
    EXPECT_EQ(Prefs::DefaultPath(), fs::path("/home/u/.local/share/vantrel/prefs.json"));
    setenv("XDG_DATA_HOME", "relative/dir", 1);
    EXPECT_EQ(Prefs::DefaultPath(), fs::path("/home/u/.local/share/vantrel/prefs.json"));
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(Prefs::DefaultPath(), fs::path("/home/u/.local/share/vantrel/prefs.json"));
}
