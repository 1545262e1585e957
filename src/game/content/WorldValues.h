// The world board's numbers and words: how often the game asks the score server again, how
// many unsent runs it keeps, and what its screens say.
#pragma once
#include <cstddef>
#include <cstdint>

namespace Vantrel::content::world {

// Unsent runs kept for a later try; a run past this pushes the oldest out.
inline constexpr size_t kQueuedRunsKept = 8;
// After a request got no answer, the next try waits this long, doubling up to the cap.
inline constexpr int64_t kRetryFirstMs = 15'000;
inline constexpr int64_t kRetryMaxMs = 10 * 60'000;
// A ticket this close to its end is not started from: the run might outlast it.
inline constexpr int64_t kTicketMarginMs = 15 * 60'000;
// The board asked again when the world tab opens, at most this often.
inline constexpr int64_t kBoardFreshMs = 20'000;
inline constexpr int kBoardTop = 10;
// A name: this many letters, digits and spaces, no space at either end.
inline constexpr size_t kNameMin = 3, kNameMax = 16;

// The screens' words.
inline constexpr const char* kTabDevice = "THIS DEVICE";
inline constexpr const char* kTabWorld = "WORLD";
inline constexpr const char* kNameTitle = "YOUR NAME ON THE WORLD BOARD";
inline constexpr const char* kNameHint = "3 TO 16 LETTERS, DIGITS, SPACES";
inline constexpr const char* kNameTaken = "THAT NAME IS TAKEN";
inline constexpr const char* kNameRefused = "THE SERVER REFUSED THAT NAME";
inline constexpr const char* kNameOffline = "THE SCORE SERVER CANNOT BE REACHED";
inline constexpr const char* kNameSending = "SENDING...";
inline constexpr const char* kNameOk = "OK";
inline constexpr const char* kBoardLoading = "LOADING THE WORLD BOARD...";
inline constexpr const char* kBoardOffline = "THE WORLD BOARD CANNOT BE REACHED";
inline constexpr const char* kBoardEmpty = "NO RUNS ON THE WORLD BOARD YET";
inline constexpr const char* kWatchPrefix = "WATCH #";
inline constexpr const char* kYouPrefix = "YOU: #";
inline constexpr const char* kYouNone = "YOUR RUNS GO HERE ONCE POSTED";
inline constexpr const char* kRankPrefix = "WORLD RANK #";
inline constexpr const char* kReplayMissing = "THAT RUN CANNOT BE WATCHED";

}  // namespace Vantrel::content::world
