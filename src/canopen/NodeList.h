// The node IDs seen on a port's bus since its port window opened, plus the data that the
// "Node IDs:" combo and the "Count of nodes on bus:" label show for them.
//
// Thread rule: every member may be called from any thread (insertions come from several CAN server
// callback threads at once). mutex_ guards nodes_; callbackMutex_ guards changed_ and is held while
// it runs. The two locks are never held together.
#pragma once

#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace orvane {

inline constexpr int kMinNodeId = 0;
inline constexpr int kMaxNodeId = 127;

class NodeList {
public:
    // Any thread. Inserts id; true when it was new. An id outside 0..127 is refused (false).
    // After an insertion the changed callback runs on this thread.
    bool AddNode(int id);
    // Any thread. Snapshot in ascending order.
    std::vector<int> Nodes() const;
    int Count() const;
    // Any thread. Empties the list without calling the changed callback.
    void Clear();
    // Any thread. Called after each insertion on the inserting thread; it must only post to the
    // window thread (never block, never call AddNode). Once this returns, the previous callback
    // is not running and is never called again.
    void SetChangedCallback(std::function<void()> callback);

private:
    mutable std::mutex mutex_;
    std::set<int> nodes_;  // guarded by mutex_

    std::mutex callbackMutex_;
    std::function<void()> changed_;  // guarded by callbackMutex_
};

// What the "Node IDs:" combo and the count label show for a list of node IDs.
struct NodeComboData {
    std::vector<std::string> texts;  // "0x%02x", ascending
    int selected = -1;               // 0 (the lowest node) or -1 when empty
    std::string countText;           // "%d"
};

NodeComboData MakeNodeComboData(const std::vector<int>& nodes);

}  // namespace orvane
