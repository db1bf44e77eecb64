#pragma once

// The turns of the one channel to the service, for a program whose exchanges start on one
// thread (the UI thread) in two ways: synchronously, by a handler that reads its reply on the
// next line while a nested wait keeps the window alive, and asynchronously, from the event
// loop, by a part (the number board) that hears of its reply later. Only one exchange is on
// the wire at a time, so the connection kept alive serves them all and the shared transfer
// state never sees two at once.
//
// An asynchronous exchange never starts inside another's wait: it is queued and goes out when
// the wire is free. A synchronous one that finds an asynchronous one on the wire waits (its
// caller keeps dispatching events) until that ends, and goes before any queued after it, so a
// handler resumes as it would without the other exchanges, only later by the one exchange it
// waited for. Nothing is refused silently: each queued exchange is started or reported
// finished(false) when the turns end.
//
// Qt-free: the platform supplies `post`, which runs a task on the owning thread from its event
// loop; asynchronous exchanges run on worker threads of their own.

#include <deque>
#include <functional>
#include <memory>
#include <thread>

namespace vorpa {

class ExchangeTurns {
  public:
    // Calls the task on the owning thread from its event loop, soon; callable from any thread.
    using Post = std::function<void(std::function<void()> task)>;

    struct Job {
        std::function<void()> exchange;
        std::function<void()> abort;
        std::function<void(bool ran)> finished;
    };

    explicit ExchangeTurns(Post post);
    // Ends the turns (end()).
    ~ExchangeTurns();
    ExchangeTurns(const ExchangeTurns&) = delete;
    ExchangeTurns& operator=(const ExchangeTurns&) = delete;

    // An asynchronous exchange: started on a worker thread at once when the wire is free and
    // no synchronous exchange waits for it, else queued. `finished(true)` is posted once it has
    // run. False once the turns have ended.
    bool start(Job job);

    // A synchronous exchange asks for the wire. True: it has it now. False: it must wait,
    // dispatching events, until `granted` is called (on the owning thread, from its event
    // loop); it has the wire from then on.
    bool claim(std::function<void()> granted);
    // A claim not granted yet is given up (the window closed meanwhile); one granted already
    // is released.
    void withdraw();
    // The synchronous exchange holding the wire has ended: the next one goes.
    void release();

    // Whether an exchange is on the wire.
    bool busy() const;
    // Asynchronous exchanges queued and not started yet.
    std::size_t queued() const;

    // Aborts the asynchronous exchange on the wire and waits for it, then reports it and every
    // queued one finished(false), right here; nothing starts afterwards. For shutdown, before
    // the clients the exchanges use are destroyed.
    void end();

  private:
    struct State;
    bool grantWaitingClaim();
    void startNext();
    void onJobEnded();

    Post post_;
    std::shared_ptr<State> state_;
};

}  // namespace vorpa
