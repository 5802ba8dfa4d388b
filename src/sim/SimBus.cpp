#include "sim/SimBus.h"

#include <algorithm>
#include <map>
#include <span>

#include <sys/prctl.h>

#include "sim/SimNodeFactory.h"
#include "traffic/CanFrame.h"

namespace orvane::sim {

namespace {

thread_local const SimBus* tBusThreadOf = nullptr;

// The registry of buses by name, and the nodes of buses that are gone, kept for the next bus of
// that name. registryMutex guards both.
std::mutex registryMutex;
std::map<std::string, std::weak_ptr<SimBus>> registry;
struct ParkedNodes {
    std::vector<SimNodeSpec> specs;
    std::vector<std::unique_ptr<SimNode>> nodes;
};
std::map<std::string, ParkedNodes> parked;

std::vector<std::unique_ptr<SimNode>> TakeNodes(const std::string& name,
                                                const std::vector<SimNodeSpec>& specs,
                                                const SimBus::NodeMaker& makeNode)
{
    std::vector<std::unique_ptr<SimNode>> nodes;
    if (auto it = parked.find(name); it != parked.end()) {
        if (it->second.specs == specs) nodes = std::move(it->second.nodes);
        parked.erase(it);
    }
    if (nodes.empty()) {
        for (const SimNodeSpec& spec : specs) nodes.push_back(makeNode ? makeNode(spec) : MakeSimNode(spec));
    }
    return nodes;
}

// The steady clock from the moment it is made.
class SteadySimClock : public SimBus::Clock {
public:
    SimTime Now() const override
    {
        return std::chrono::duration_cast<SimTime>(std::chrono::steady_clock::now() - start_);
    }
    void Wait(std::unique_lock<std::mutex>& lock, std::condition_variable& wake,
              std::optional<SimTime> deadline, const std::function<bool()>& done) override
    {
        if (deadline) {
            wake.wait_until(lock, start_ + *deadline, done);
        } else {
            wake.wait(lock, done);
        }
    }

private:
    const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace

struct SimBus::Party {
    std::uint64_t id = 0;
    int bitRate = 0;
    std::deque<Pending> queue;
    std::unique_ptr<SimNode> node;        // set for nodes
    std::shared_ptr<Endpoint> endpoint;   // set for ports
    std::optional<bool> reportedPassive;  // ports: last bus status sent
    std::optional<bool> pendingPassive;   // ports: bus status still to send
};

// Collects a node's frames into its queue; used only on the bus thread with mutex_ held.
class SimBus::Output : public NodeOutput {
public:
    Output(SimBus& bus, Party& party, SimTime now) : bus_(bus), party_(party), now_(now) {}
    void Send(const SimFrame& frame, SimTime delay) override
    {
        const SimTime ready = now_ + (delay.count() > 0 ? delay : SimTime{0});
        auto at = std::upper_bound(party_.queue.begin(), party_.queue.end(), ready,
                                   [](SimTime t, const Pending& p) { return t < p.ready; });
        party_.queue.insert(at, Pending{frame, ready});
        ++bus_.sequence_;
    }

private:
    SimBus& bus_;
    Party& party_;
    SimTime now_;
};

std::shared_ptr<SimBus> SimBus::Acquire(const std::string& name, const Config& config,
                                        std::shared_ptr<Clock> clock)
{
    std::lock_guard lock(registryMutex);
    if (auto bus = registry[name].lock()) return bus;
    auto bus = std::shared_ptr<SimBus>(
        new SimBus(name, config, std::move(clock), TakeNodes(name, config.nodes, config.makeNode)),
        &SimBus::Release);
    registry[name] = bus;
    return bus;
}

SimBus::SimBus(std::string name, const Config& config, std::shared_ptr<Clock> clock,
               std::vector<std::unique_ptr<SimNode>> nodes)
    : name_(std::move(name)),
      config_(config),
      clock_(clock ? std::move(clock) : std::make_shared<SteadySimClock>())
{
    for (auto& node : nodes) {
        auto party = std::make_unique<Party>();
        party->id = nextPartyId_++;
        party->node = std::move(node);
        party->bitRate = party->node->BitRate();
        nodes_.push_back(std::move(party));
    }
    thread_ = std::thread(&SimBus::Run, this);
}

void SimBus::Release(SimBus* bus)
{
    if (tBusThreadOf != bus) {
        delete bus;
        return;
    }
    // Released from inside one of our own callbacks: the bus thread still has to return through
    // the bus's own code, so the bus goes on another thread, which waits for it.
    std::thread([bus] { delete bus; }).detach();
}

SimBus::~SimBus()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
    ParkedNodes rest{config_.nodes, {}};
    for (auto& party : nodes_) {
        party->node->PowerOff();
        rest.nodes.push_back(std::move(party->node));
    }
    std::lock_guard lock(registryMutex);
    parked[name_] = std::move(rest);
}

SimTime SimBus::Now() const
{
    return clock_->Now();
}

std::shared_ptr<SimBus::Endpoint> SimBus::Attach(int bitRate, std::shared_ptr<ICanCallBack> sink)
{
    std::lock_guard lock(mutex_);
    auto party = std::make_unique<Party>();
    party->id = nextPartyId_++;
    party->bitRate = bitRate;
    party->endpoint = std::make_shared<Endpoint>(party->id, std::move(sink));
    auto endpoint = party->endpoint;
    ports_.push_back(std::move(party));
    if (!poweredOn_) {
        poweredOn_ = true;
        powerOnDue_ = true;
    }
    UpdateStatusLocked();
    ++sequence_;
    wake_.notify_all();
    return endpoint;
}

void SimBus::Detach(const std::shared_ptr<Endpoint>& endpoint)
{
    if (endpoint == nullptr) return;
    {
        std::lock_guard lock(mutex_);
        std::erase_if(ports_, [&](const auto& p) { return p->id == endpoint->Id(); });
        UpdateStatusLocked();
        ++sequence_;
    }
    wake_.notify_all();
    endpoint->gate_.Close();
}

bool SimBus::Submit(Endpoint& endpoint, const SimFrame& frame)
{
    std::lock_guard lock(mutex_);
    const auto it =
        std::find_if(ports_.begin(), ports_.end(), [&](const auto& p) { return p->id == endpoint.Id(); });
    if (it == ports_.end()) return false;
    Party& party = **it;
    if (party.queue.size() >= config_.queueCapacity) return false;
    party.queue.push_back(Pending{frame, Now()});
    ++sequence_;
    wake_.notify_all();
    return true;
}

void SimBus::PowerOnLocked()
{
    powerOnDue_ = false;
    const SimTime now = Now();
    for (auto& party : nodes_) {
        Output out(*this, *party, now);
        party->node->PowerOn(now, out);
    }
}

void SimBus::UpdateStatusLocked()
{
    for (auto& port : ports_) {
        const bool hasPeer = std::any_of(nodes_.begin(), nodes_.end(),
                                         [&](const auto& n) { return n->bitRate == port->bitRate; }) ||
                             std::any_of(ports_.begin(), ports_.end(), [&](const auto& p) {
                                 return p != port && p->bitRate == port->bitRate;
                             });
        const bool passive = !hasPeer;
        // A change back to what was last reported cancels one not delivered yet.
        port->pendingPassive = port->reportedPassive != passive ? std::optional(passive) : std::nullopt;
    }
}

void SimBus::Run()
{
    tBusThreadOf = this;
    // A frame leaves the wire at its time, not up to the 50 µs a timed wait may be let slip by
    // default (about 6 % of an eight-byte frame at 125 kbit/s).
    prctl(PR_SET_TIMERSLACK, 1000UL);
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (Step(lock)) continue;
        const std::optional<SimTime> next = NextEventLocked();
        const std::uint64_t seen = sequence_;
        clock_->Wait(lock, wake_, next, [&] { return stopping_ || sequence_ != seen; });
    }
}

// Does one piece of due work; false when nothing is due now.
bool SimBus::Step(std::unique_lock<std::mutex>& lock)
{
    const SimTime now = Now();
    if (powerOnDue_) {
        PowerOnLocked();
        return true;
    }
    if (std::any_of(ports_.begin(), ports_.end(),
                    [](const auto& p) { return p->pendingPassive.has_value(); })) {
        DeliverStatus(lock);
        return true;
    }
    if (onWire_ && now >= wireFreeAt_) {
        const SimFrame frame = *onWire_;
        onWire_.reset();
        Deliver(lock, frame, wireSender_, wireFreeAt_);
        return true;
    }
    for (auto& party : nodes_) {
        const auto wake = party->node->NextWake();
        if (wake && *wake <= now) {
            Output out(*this, *party, now);
            party->node->Tick(now, out);
            return true;
        }
    }
    if (onWire_) return false;
    // The wire is taken when it is free and a frame is ready, on the bus's own time line: a frame
    // waiting for the wire follows the previous one back to back, even when this thread comes to it
    // late, so that the bus's pace does not depend on how promptly its thread is scheduled.
    std::optional<SimTime> start;
    auto earliest = [&](const Party& p) {
        if (p.queue.empty() || p.queue.front().ready > now) return;
        const SimTime at = std::max(p.queue.front().ready, wireFreeAt_);
        if (!start || at < *start) start = at;
    };
    for (const auto& p : nodes_) earliest(*p);
    for (const auto& p : ports_) earliest(*p);
    if (!start) return false;
    // Arbitration among the frames ready by then: the lowest identifier wins.
    Party* winner = nullptr;
    auto consider = [&](Party& p) {
        if (p.queue.empty() || p.queue.front().ready > *start) return;
        if (winner == nullptr ||
            ArbitrationKey(p.queue.front().frame) < ArbitrationKey(winner->queue.front().frame))
            winner = &p;
    };
    for (auto& p : nodes_) consider(*p);
    for (auto& p : ports_) consider(*p);
    onWire_ = winner->queue.front().frame;
    winner->queue.pop_front();
    wireSender_ = winner->id;
    const int rate = winner->bitRate > 0 ? winner->bitRate : 125000;
    const auto wireTime =
        SimTime{config_.pacing ? static_cast<std::int64_t>(FrameBits(*onWire_)) * 1000000 / rate : 0};
    wireFreeAt_ = *start + wireTime;
    return true;
}

std::optional<SimTime> SimBus::NextEventLocked() const
{
    std::optional<SimTime> next;
    auto earliest = [&](SimTime t) {
        if (!next || t < *next) next = t;
    };
    if (onWire_) {
        earliest(wireFreeAt_);
    } else {
        for (const auto& p : nodes_) {
            if (!p->queue.empty()) earliest(p->queue.front().ready);
        }
        for (const auto& p : ports_) {
            if (!p->queue.empty()) earliest(p->queue.front().ready);
        }
    }
    for (const auto& p : nodes_) {
        if (auto wake = p->node->NextWake()) earliest(*wake);
    }
    return next;
}

void SimBus::Deliver(std::unique_lock<std::mutex>& lock, const SimFrame& frame, std::uint64_t senderId,
                     SimTime end)
{
    int rate = 0;
    for (const auto& p : nodes_) {
        if (p->id == senderId) rate = p->bitRate;
    }
    for (const auto& p : ports_) {
        if (p->id == senderId) rate = p->bitRate;
    }
    if (rate == 0) return;  // the sender left while its frame was on the wire
    // A node hears the frame now, but its answers count from the frame's end on the bus.
    const SimTime now = Now();
    for (auto& p : nodes_) {
        // The nodes speak CANopen: extended and FD frames pass them by.
        if (p->id == senderId || p->bitRate != rate || IsLayer2Only(frame)) continue;
        Output out(*this, *p, std::min(end, now));
        p->node->OnFrame(frame, now, out);
    }
    std::vector<std::shared_ptr<Endpoint>> receivers;
    for (const auto& p : ports_) {
        if (p->id != senderId && p->bitRate == rate) receivers.push_back(p->endpoint);
    }
    if (receivers.empty()) return;
    lock.unlock();
    CanFrame received = ToCanFrame(frame);
    received.timeStamp = CurrentTimeStamp();
    for (const auto& endpoint : receivers) {
        const CallbackGate::Pass pass(endpoint->gate_);
        if (!pass.Admitted()) continue;
        endpoint->sink_->OnFrames(name_.c_str(), std::span<const CanFrame>(&received, 1));
    }
    lock.lock();
}

void SimBus::DeliverStatus(std::unique_lock<std::mutex>& lock)
{
    std::vector<std::pair<std::shared_ptr<Endpoint>, bool>> changes;
    for (auto& p : ports_) {
        if (!p->pendingPassive) continue;
        changes.emplace_back(p->endpoint, *p->pendingPassive);
        p->reportedPassive = p->pendingPassive;
        p->pendingPassive.reset();
    }
    lock.unlock();
    const std::uint64_t stamp = CurrentTimeStamp();
    for (const auto& [endpoint, passive] : changes) {
        const CallbackGate::Pass pass(endpoint->gate_);
        if (!pass.Admitted()) continue;
        endpoint->sink_->OnBusStatus(name_.c_str(), passive ? 1 : 0, &stamp);
    }
    lock.lock();
}

}  // namespace orvane::sim
