// A simulated CAN bus shared by every port opened on one interface name in this process.
//
// Parties are the attached ports (endpoints) and the simulated nodes. Frames from a party reach
// every other party running at the same bit rate. With pacing, a frame occupies the wire for the
// time its bits take at the sender's bit rate, and among the waiting frames the lowest identifier
// wins arbitration, as on a real bus. Extended and FD frames travel between ports as well (their
// bits counted as FrameBits says); the nodes never hear them. The wire keeps the bus's own time line: a
// waiting frame starts when the previous one ends, and a node's answer counts from the end of the frame it
// answers, however late the bus thread comes to them (it then catches up), so that the bus's pace
// does not depend on how promptly its thread is scheduled.
//
// Thread rule: one bus thread per bus runs the wire, the nodes (nodes are only ever called on it)
// and every callback to the ports. mutex_ guards the parties, their queues and the wire state.
// Callbacks are made without mutex_ held, so a callback may write to the bus. Each endpoint has
// its own callback gate: once Detach returns, no callback reaches that endpoint's sink.
//
// The bus keeps its time by a clock it is handed (by default the steady clock, started with the
// bus); the bus thread both reads it and waits on it for the next due event.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "canserver/CallbackGate.h"
#include "canserver/ICanCallBack.h"
#include "sim/SimNode.h"
#include "sim/SimNodeSpec.h"

namespace orvane::sim {

class SimBus {
public:
    // Builds the node of a settings entry (tests give nodes with injected faults); empty: the
    // usual simulated TOVA node.
    using NodeMaker = std::function<std::unique_ptr<SimNode>(const SimNodeSpec&)>;

    // The bus's time since the clock's start, and the bus thread's wait for a moment of it.
    // Thread rule: Now runs on any thread. Wait runs on the bus thread only, with the bus's lock
    // held on entry and on return; it may let go of the lock meanwhile, as a condition wait does.
    class Clock {
    public:
        virtual ~Clock() = default;
        virtual SimTime Now() const = 0;
        // Waits on wake until done() holds or, with a deadline, until this clock reaches it
        // (spurious returns allowed: the caller looks again). done() is called with the lock held.
        virtual void Wait(std::unique_lock<std::mutex>& lock, std::condition_variable& wake,
                          std::optional<SimTime> deadline, const std::function<bool()>& done) = 0;
    };

    struct Config {
        std::vector<SimNodeSpec> nodes;
        bool pacing = true;
        std::size_t queueCapacity = 1024;
        NodeMaker makeNode;
    };

    // A port's attachment: its sink and the gate that keeps callbacks off a detached port.
    class Endpoint {
    public:
        Endpoint(std::uint64_t id, std::shared_ptr<ICanCallBack> sink) : id_(id), sink_(std::move(sink)) {}
        std::uint64_t Id() const { return id_; }

    private:
        friend class SimBus;
        const std::uint64_t id_;
        const std::shared_ptr<ICanCallBack> sink_;
        CallbackGate gate_;
    };

    // The bus of that name, created when no port holds it. Its nodes outlive it: a bus created
    // again under the same name with the same node list takes them back (their EEPROM images with
    // them) and powers them on anew, as a machine keeps its nodes while the laptop is unplugged.
    // The last owner may let go on any thread, the bus thread included (a port closed from inside
    // its own callback): there the bus is destroyed on a thread of its own, after the callback.
    // A bus created here keeps its time by clock (empty: the steady clock, at zero then).
    static std::shared_ptr<SimBus> Acquire(const std::string& name, const Config& config,
                                           std::shared_ptr<Clock> clock = nullptr);

    SimBus(const SimBus&) = delete;
    SimBus& operator=(const SimBus&) = delete;

    // Attaches a port at a bit rate. The nodes power on when the first port attaches.
    std::shared_ptr<Endpoint> Attach(int bitRate, std::shared_ptr<ICanCallBack> sink);
    // After Detach returns no callback reaches the endpoint's sink (unless called from the bus
    // thread itself, where the running callback is the caller).
    void Detach(const std::shared_ptr<Endpoint>& endpoint);
    // Queues a frame for the wire. False when the endpoint's transmit queue is full.
    bool Submit(Endpoint& endpoint, const SimFrame& frame);

private:
    SimBus(std::string name, const Config& config, std::shared_ptr<Clock> clock,
           std::vector<std::unique_ptr<SimNode>> nodes);
    // Joins the bus thread: never runs on it (see Release).
    ~SimBus();
    static void Release(SimBus* bus);

    struct Pending {
        SimFrame frame;
        SimTime ready;
    };
    struct Party;
    class Output;

    SimTime Now() const;
    void Run();
    bool Step(std::unique_lock<std::mutex>& lock);
    // end: when the frame left the wire, on the bus's time line.
    void Deliver(std::unique_lock<std::mutex>& lock, const SimFrame& frame, std::uint64_t senderId,
                 SimTime end);
    void DeliverStatus(std::unique_lock<std::mutex>& lock);
    void UpdateStatusLocked();
    void PowerOnLocked();
    std::optional<SimTime> NextEventLocked() const;

    const std::string name_;
    const Config config_;
    const std::shared_ptr<Clock> clock_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    bool poweredOn_ = false;   // the first port has attached
    bool powerOnDue_ = false;  // the bus thread still has to power the nodes on
    std::vector<std::unique_ptr<Party>> nodes_;
    std::vector<std::unique_ptr<Party>> ports_;
    std::optional<SimFrame> onWire_;
    std::uint64_t wireSender_ = 0;
    std::uint64_t nextPartyId_ = 1;
    SimTime wireFreeAt_{0};       // when the last frame taken leaves (left) the wire
    std::uint64_t sequence_ = 0;  // bumped by every change the bus thread must look at

    std::thread thread_;
};

}  // namespace orvane::sim
