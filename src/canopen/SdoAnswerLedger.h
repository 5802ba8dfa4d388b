// Which SDO requests got their answer: notices a second answer to one request, the sign of two
// devices sharing one node ID, and remembers such conflicts per node.
//
// A request (an upload or download request on 0x600 + node, sent by this port or heard from
// another client) opens an entry for its node, kind, index and sub-index; the first answer of its
// kind on 0x580 + node (an upload answer to an upload, a confirmation to a download, an abort to
// either) closes it. An answer whose entry was closed less than kSecondAnswerWindow before is a
// second answer. Answers to nobody's request are left alone: a request may not have been heard.
// Entries older than kEntryLife are forgotten.
//
// A conflict is recorded with its reason; it is to be told once per node per kConflictNoticeInterval
// so that two devices answering every request do not flood the list.
//
// Thread rule: every operation runs on any thread, the CAN server's callback threads included;
// mutex_ guards entries_ and conflicts_ and is held only for the update, never while calling out.
// Time is passed in.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "traffic/CanFrame.h"

namespace orvane {

class SdoAnswerLedger {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kSecondAnswerWindow{500};
    static constexpr std::chrono::seconds kEntryLife{10};
    static constexpr std::chrono::seconds kConflictNoticeInterval{10};

    // An SDO request seen at now (other frames are left alone).
    void OnRequest(const CanFrame& request, Clock::time_point now);
    // An SDO answer seen at now; true when it is a second answer (the caller records the
    // conflict). Other frames give false.
    bool OnAnswer(const CanFrame& answer, Clock::time_point now);
    // Records a conflict of node; true when it is to be told now.
    bool RecordConflict(int nodeId, const std::string& reason, Clock::time_point now);
    // The reason of node's last conflict when it was recorded at or after since.
    std::optional<std::string> ConflictSince(int nodeId, Clock::time_point since) const;
    // Every node whose last conflict was recorded at or after since, ascending, with its reason.
    std::vector<std::pair<int, std::string>> ConflictsSince(Clock::time_point since) const;

private:
    struct Entry {
        bool pending = true;
        Clock::time_point at{};  // of the request while pending, then of the first answer
    };
    struct Conflict {
        std::optional<Clock::time_point> at;
        std::optional<Clock::time_point> toldAt;
        std::string reason;
    };
    static std::uint32_t Key(int nodeId, bool upload, const CanFrame& frame);
    Entry* Find(std::uint32_t key);
    static bool Close(Entry* entry, Clock::time_point now);
    void Forget(Clock::time_point now);

    mutable std::mutex mutex_;
    std::unordered_map<std::uint32_t, Entry> entries_;  // guarded by mutex_
    std::array<Conflict, 128> conflicts_{};             // guarded by mutex_
};

// "node 5 answered twice: two devices may share node ID 5"
std::string AnsweredTwiceText(int nodeId);
// "node 5 reports two NMT states at once: two devices may share node ID 5"
std::string TwoStatesText(int nodeId);

}  // namespace orvane
