// orvane-cli: the CANopen master and the TOVA node configuration files of Orvane+ on the command
// line, on the same card families and settings file as the program (see CliArguments.h).
#include <pthread.h>
#include <QCoreApplication>
#include <csignal>
#include <iostream>
#include <stop_token>
#include <thread>

#include "app/ComponentSetup.h"
#include "tools/cli/CliRunner.h"

namespace {

// Ctrl+C (or SIGTERM) asks the command to stop: SIGINT and SIGTERM are blocked in every thread and
// taken by one thread of their own, which asks the stop source.
class StopOnSignal {
public:
    StopOnSignal()
    {
        sigemptyset(&signals_);
        sigaddset(&signals_, SIGINT);
        sigaddset(&signals_, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &signals_, nullptr);
        waiter_ = std::thread([this] {
            int signal = 0;
            sigwait(&signals_, &signal);
            if (signal != 0) source_.request_stop();
        });
    }
    ~StopOnSignal()
    {
        // Wakes the waiter if no signal came.
        pthread_kill(waiter_.native_handle(), SIGTERM);
        waiter_.join();
    }
    std::stop_token Token() const { return source_.get_token(); }

private:
    sigset_t signals_{};
    std::stop_source source_;
    std::thread waiter_;
};

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    // A file size limit makes a write fail with "File too large" instead of killing the program.
    std::signal(SIGXFSZ, SIG_IGN);
    StopOnSignal stop;
    // The CAN plugins need the application object; it runs no event loop here.
    int qtArgc = 1;
    QCoreApplication app(qtArgc, argv);
    const orvane::ComponentSetup setup = orvane::LoadComponents();
    for (const std::string& error : setup.errors) std::cerr << "orvane-cli: " << error << "\n";
    const orvane::cli::Environment env{setup.registry, std::cout, std::cerr, stop.Token()};
    const int code = orvane::cli::Run(args, env);
    std::cout.flush();
    return code;
}
