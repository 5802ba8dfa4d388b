// orvane-cli: the CANopen master and the TOVA node configuration files of Orvane+ on the command
// line, on the same card families and settings file as the program (see CliArguments.h).
#include <pthread.h>
#include <QCoreApplication>
#include <atomic>
#include <csignal>
#include <exception>
#include <iostream>
#include <stop_token>
#include <thread>

#include "setup/ComponentSetup.h"
#include "tools/cli/CliRunner.h"

namespace {

// Ctrl+C (or SIGTERM) asks the command to stop: SIGINT and SIGTERM are blocked in every thread and
// taken by one thread of their own. The first signal asks the gentle stop (the transaction in
// flight finishes, nothing is sent after it), the second the stop at once (its wait is given up,
// and the report says what is unknown).
class StopOnSignal {
public:
    StopOnSignal()
    {
        sigemptyset(&signals_);
        sigaddset(&signals_, SIGINT);
        sigaddset(&signals_, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &signals_, nullptr);
        waiter_ = std::thread([this] {
            for (int taken = 0; taken < 2;) {
                int signal = 0;
                if (sigwait(&signals_, &signal) != 0) continue;
                if (finished_.load()) return;
                ++taken;
                gentle_.request_stop();
                if (taken == 2) now_.request_stop();
            }
        });
    }
    ~StopOnSignal()
    {
        // Wakes the waiter if it still waits; it is not gone before join, so its handle holds.
        finished_.store(true);
        pthread_kill(waiter_.native_handle(), SIGTERM);
        waiter_.join();
    }
    std::stop_token Gentle() const { return gentle_.get_token(); }
    std::stop_token Now() const { return now_.get_token(); }

private:
    sigset_t signals_{};
    std::stop_source gentle_;
    std::stop_source now_;
    std::atomic<bool> finished_{false};  // set by the main thread before it wakes the waiter
    std::thread waiter_;
};

int RunCommand(char** argv, const std::vector<std::string>& args, const StopOnSignal& stop)
{
    // The CAN plugins need the application object; it runs no event loop here.
    int qtArgc = 1;
    QCoreApplication app(qtArgc, argv);
    const orvane::ComponentSetup setup = orvane::LoadComponents();
    orvane::cli::Environment env{setup.registry, std::cout, std::cerr, stop.Gentle()};
    env.stopNow = stop.Now();
    env.warnings = setup.errors;
    env.maxTransferSize = setup.settings.sdo.maxTransferSize;
    env.blockThreshold = setup.settings.sdo.blockThreshold;
    return orvane::cli::Run(args, env);
}

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    // A file size limit makes a write fail with "File too large" instead of killing the program.
    std::signal(SIGXFSZ, SIG_IGN);
    StopOnSignal stop;
    int code = orvane::cli::kFailure;
    try {
        code = RunCommand(argv, args, stop);
    } catch (const std::exception& error) {
        code = orvane::cli::ReportUnexpected(args, error.what(), std::cout, std::cerr);
    } catch (...) {
        code = orvane::cli::ReportUnexpected(args, "an unknown exception", std::cout, std::cerr);
    }
    std::cout.flush();
    return code;
}
