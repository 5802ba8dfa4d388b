#include "traffic/LogWriter.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace orvane {
namespace {

// What the writer handed to a HeldTarget, shared with the test because the writer owns (and on
// failure drops) the target itself. While held, Append waits inside until Release, so that the
// test decides when the writer may go on: no timing involved.
struct TargetLog {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> appends;
    std::deque<std::optional<std::string>> answers;  // scripted results; std::nullopt when empty
    bool held = false;
    bool destroyed = false;

    void Hold()
    {
        std::lock_guard lock(mutex);
        held = true;
    }
    void Release()
    {
        {
            std::lock_guard lock(mutex);
            held = false;
        }
        changed.notify_all();
    }
    // Waits until the writer has entered Append count times.
    void WaitForAppends(std::size_t count)
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return appends.size() >= count; });
    }
    std::vector<std::string> Appends()
    {
        std::lock_guard lock(mutex);
        return appends;
    }
};

class HeldTarget : public LogTarget {
public:
    explicit HeldTarget(std::shared_ptr<TargetLog> log, std::string name = "/logs/port.log")
        : log_(std::move(log)), name_(std::move(name))
    {
    }
    ~HeldTarget() override
    {
        std::lock_guard lock(log_->mutex);
        log_->destroyed = true;
    }
    std::optional<std::string> Append(std::string_view text) override
    {
        std::unique_lock lock(log_->mutex);
        log_->appends.emplace_back(text);
        log_->changed.notify_all();
        log_->changed.wait(lock, [&] { return !log_->held; });
        if (log_->answers.empty()) return std::nullopt;
        std::optional<std::string> answer = std::move(log_->answers.front());
        log_->answers.pop_front();
        return answer;
    }
    std::string Name() const override { return name_; }

private:
    std::shared_ptr<TargetLog> log_;
    std::string name_;
};

// Notices the writer handed out, from its thread.
class Notices {
public:
    LogWriter::NoticeCallback Callback()
    {
        return [this](std::string line) {
            std::lock_guard lock(mutex_);
            lines_.push_back(std::move(line));
        };
    }
    std::vector<std::string> Lines()
    {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

// The writer is held inside its first Append while more lines come: those that fit the queue go
// out together in the next Append, the rest are counted and the count follows them.
TEST(LogWriterTest, FullQueueDropsCountsAndSaysSoAfterTheQueuedLines)
{
    struct Row {
        int added;  // while held; three fit
        std::string batch;
        std::vector<std::string> notices;
    };
    const std::string notice5 = " Log file /logs/port.log: 5 lines were not written (writing fell behind)";
    const std::string notice1 = " Log file /logs/port.log: 1 line was not written (writing fell behind)";
    const Row rows[] = {
        {2, "l1\nl2\n", {}},
        {3, "l1\nl2\nl3\n", {}},
        {4, "l1\nl2\nl3\n" + notice1 + "\n", {notice1}},
        {8, "l1\nl2\nl3\n" + notice5 + "\n", {notice5}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.added);
        auto target = std::make_shared<TargetLog>();
        Notices notices;
        {
            LogWriter writer(std::make_unique<HeldTarget>(target), 9, notices.Callback());
            target->Hold();
            writer.AddLine("l0");
            target->WaitForAppends(1);
            for (int i = 1; i <= row.added; ++i) writer.AddLine("l" + std::to_string(i));
            target->Release();
            writer.Flush();
            EXPECT_EQ(notices.Lines(), row.notices) << "handed over before Flush returns";
            writer.AddLine("after");  // space has returned
            writer.Flush();
            EXPECT_FALSE(writer.Stopped());
        }
        EXPECT_EQ(target->Appends(), (std::vector<std::string>{"l0\n", row.batch, "after\n"}));
    }
}

TEST(LogWriterTest, LinesLongerThanTheWholeQueueAreDroppedAlone)
{
    auto target = std::make_shared<TargetLog>();
    Notices notices;
    LogWriter writer(std::make_unique<HeldTarget>(target), 4, notices.Callback());
    writer.AddLine("four");  // 5 bytes with its end
    writer.AddLine("ok");
    writer.Flush();
    const std::string joined = [&] {
        std::string all;
        for (const auto& text : target->Appends()) all += text;
        return all;
    }();
    EXPECT_NE(joined.find("ok\n"), std::string::npos);
    EXPECT_NE(joined.find("1 line was not written"), std::string::npos);
    EXPECT_EQ(joined.find("four"), std::string::npos);
}

// The first failed Append stops the writer: one error notice with the reason, the target let go,
// nothing handed to it any more, and neither Flush nor the destructor waits for lines that will
// never be written.
TEST(LogWriterTest, FailedAppendStopsWithOneErrorNotice)
{
    struct Row {
        int failingAppend;  // 0 or 1
        bool linesQueuedWhileFailing;
    };
    const Row rows[] = {{0, false}, {0, true}, {1, false}, {1, true}};
    const std::string error = "*ERROR*: Log file /logs/port.log: No space left on device; logging stopped";
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.failingAppend) + (row.linesQueuedWhileFailing ? " queued" : ""));
        auto target = std::make_shared<TargetLog>();
        for (int i = 0; i < row.failingAppend; ++i) target->answers.push_back(std::nullopt);
        target->answers.push_back("No space left on device");
        Notices notices;
        LogWriter writer(std::make_unique<HeldTarget>(target), 1000, notices.Callback());
        for (int i = 0; i < row.failingAppend; ++i) {
            writer.AddLine("good");
            writer.Flush();
        }
        target->Hold();
        writer.AddLine("fails");
        target->WaitForAppends(row.failingAppend + 1);
        if (row.linesQueuedWhileFailing) writer.AddLine("queued behind the failure");
        target->Release();
        writer.Flush();
        EXPECT_TRUE(writer.Stopped());
        EXPECT_EQ(notices.Lines(), std::vector<std::string>{error});
        writer.AddLine("ignored");
        writer.Flush();
        EXPECT_EQ(target->Appends().size(), static_cast<std::size_t>(row.failingAppend + 1));
        EXPECT_TRUE(target->destroyed) << "the file is closed when logging stops";
        EXPECT_EQ(notices.Lines().size(), 1u) << "said once";
    }
}

// The file's name in the notice shows its control characters as escapes.
TEST(LogWriterTest, TheNoticeShowsControlsInTheFileNameAsEscapes)
{
    auto target = std::make_shared<TargetLog>();
    target->answers.push_back("No space left on device");
    Notices notices;
    LogWriter writer(std::make_unique<HeldTarget>(target, "/logs/\x1b[2J\x9b.log"), 1000, notices.Callback());
    writer.AddLine("fails");
    writer.Flush();
    EXPECT_EQ(notices.Lines(),
              std::vector<std::string>{
                  "*ERROR*: Log file /logs/\\x1B[2J\\x9B.log: No space left on device; logging stopped"});
}

// Closing writes what is still queued; nothing is lost and the writer's thread is gone after.
TEST(LogWriterTest, DestructionWritesTheQueueFirst)
{
    auto target = std::make_shared<TargetLog>();
    {
        LogWriter writer(std::make_unique<HeldTarget>(target), 1000, {});
        target->Hold();
        writer.AddLine("first");
        target->WaitForAppends(1);
        writer.AddLine("second");
        writer.AddLine("third");
        target->Release();
    }
    EXPECT_EQ(target->Appends(), (std::vector<std::string>{"first\n", "second\nthird\n"}));
    EXPECT_TRUE(target->destroyed);
}

}  // namespace
}  // namespace orvane
