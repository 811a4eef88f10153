#pragma once
// The search worker thread of the main window: runs the search body on its own thread and
// hands status texts and hits to the window showing the search through a synchronous call.
#include <QThread>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "core/search/hit_list.h"
#include "core/search/search_worker.h"
#include "ui/search/search_front_end.h"

namespace sorvinex {

class TSearchThread : public QThread, public SearchWorker {
    Q_OBJECT
public:
    static constexpr unsigned StackSize = 4194304;

    // Created suspended (start() runs it) and not deleted when it ends. `Results` is the
    // window's raw-hit list; the window leaves it alone until the worker has handed over.
    TSearchThread(SearchFrontEnd& window, const std::string& SearchTerm,
                  const std::string& DataPath, HitList& Results, bool WholeWordSearch,
                  const std::string& FilterText);
    // Winds the worker up.
    ~TSearchThread() override;

    // Any thread.
    void CancelSearch();
    using SearchWorker::IsCancelled;

    // Main thread: cancels, drops every hand-over not yet run and waits for the thread.
    // Nothing of this worker reaches the window afterwards. Not while its hand-over runs.
    void windUp();
    // Main thread: the search has ended (handed over, cancelled or wound up); the raw-hit
    // list is the window's again.
    bool ended() const { return ended_; }
    // Main thread: UpdateResults is running (and processing events).
    bool inHandOver() const { return inHandOver_; }

    // Main thread, the worker waiting: panel 1 := FStatusMsg.
    void UpdateStatus() override;
    // Main thread, the worker waiting: appends the hits to the results view CHUNK_SIZE
    // lines at a time with event processing between, filters them and ends the search.
    void UpdateResults() override;

protected:
    void run() override;
    void finishCancelled() override;
    bool interruptionRequested() const noexcept override;

private:
    // Posts calls to an object of the main thread and waits for them; once abandoned,
    // queued calls are skipped and later ones return at once.
    class QueuedCall final : public MainThreadCall {
    public:
        explicit QueuedCall(QObject& mainThreadObject) : target_(mainThreadObject) {}
        void run(const std::function<void()>& fn) override;
        void abandon();
        bool abandoned();

    private:
        QObject& target_;
        std::mutex mutex_;
        std::condition_variable done_;
        bool abandoned_ = false;
        std::uint64_t posted_ = 0;
        std::uint64_t finished_ = 0;
    };

    SearchFrontEnd& window_;
    QueuedCall mainThread_;
    bool ended_ = false;
    bool inHandOver_ = false;
};

}  // namespace sorvinex
