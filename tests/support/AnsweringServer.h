// A fake server that answers each frame written through it at once, on the writing thread, with
// the 8-byte frames a script returns for it, and a CANopen port opened on it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "canopen/CanopenConnection.h"
#include "support/FakeServer.h"

namespace orvane::test {

class AnsweringServer : public FakeServer {
public:
    using Answer = std::pair<std::uint16_t, std::array<std::uint8_t, 8>>;
    using Script = std::function<std::vector<Answer>(const WrittenFrame&)>;

    explicit AnsweringServer(Script script) : script_(std::move(script)) {}

    int WriteFrame(const char* name, std::uint16_t cobId, std::uint8_t dlc, const std::uint8_t* data) override
    {
        const int result = FakeServer::WriteFrame(name, cobId, dlc, data);
        const WrittenFrame written = Writes().back();
        const std::shared_ptr<ICanCallBack> sink = Sink();
        if (sink == nullptr) return result;
        for (const auto& [cob, bytes] : script_(written))
            test::Receive(*sink, name, cob, false, 8, bytes.data());
        return result;
    }

private:
    const Script script_;
};

struct AnsweringPort {
    explicit AnsweringPort(AnsweringServer::Script script)
        : server(std::make_shared<AnsweringServer>(std::move(script))), port(RegistryWith(server))
    {
        port.Connect(0);
        port.Initialise(std::string("0"), std::string("125000"));
    }
    ~AnsweringPort() { port.Close(); }

    std::shared_ptr<AnsweringServer> server;
    CanopenConnection port;
};

// Answers every upload request of node with command, the request's index and sub-index and value.
inline AnsweringServer::Script UploadsAnsweredWith(int node, std::uint8_t command,
                                                   std::array<std::uint8_t, 4> value)
{
    return [=](const WrittenFrame& frame) {
        std::vector<AnsweringServer::Answer> answers;
        if (frame.cobId == 0x600 + node && frame.data[0] == 0x40) {
            answers.push_back({static_cast<std::uint16_t>(0x580 + node),
                               {command, frame.data[1], frame.data[2], frame.data[3], value[0], value[1],
                                value[2], value[3]}});
        }
        return answers;
    };
}

}  // namespace orvane::test
