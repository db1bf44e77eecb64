// The number board's logic as one run of a program that a test kills at random moments: it logs
// in to the service at argv[1], takes over the numbers of the history at argv[2] that no running
// program owns, rents a few more, releases one now and then, and polls until every number has
// ended; then it ends normally. argv[3] seeds its choices, argv[4] is the pause between two
// code requests of one number (ms). `probe` as argv[2] only sends one request that the service
// logs as "getUserInfo uid=probe", so that the test knows every earlier request was handled.

#include <chrono>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>

#include "actions/AccountActions.h"
#include "board/BoardRunner.h"
#include "board/HeldResume.h"
#include "history/ClaimingRecorder.h"
#include "history/HeldNumberStore.h"
#include "history/HistoryStore.h"
#include "state/AppState.h"

namespace {

using namespace vorpa;

constexpr int kMostHeld = 8;

int probe(AppState& state) {
    state.request(ClientName::Action, "action=getUserInfo&uid=probe&token=probe",
                  ReplyKeeping::ToItself);
    return 0;
}

int run(AppState& state, const std::string& historyPath, unsigned seed) {
    const std::unique_ptr<HistoryStore> store = HistoryStore::open(historyPath, {.keepDays = 0});
    HeldNumberStore held(*store, OwnerIdentity::ofThisProcess());
    ClaimingRecorder claiming(*store, held);
    state.setHistory(&claiming);
    if (!login(state, "vorpa", "vorpa123")) {
        return 3;
    }
    BlockingBoardChannel channel(state);
    SleepingBoardDriver driver(state.clock());
    NumberBoard board(state, channel, driver,
                      {.releaseOnGiveUp = true, .releaseOnClose = false, .giveUpAfterMs = {}});
    board.setLedger(&held);

    std::mt19937 random(seed);
    const std::vector<HeldNumber> offered = held.unowned("vorpa", state.endpoint().baseUrl());
    const std::vector<RowId> resumed = resumeHeld(board, held, offered);
    const int rent = static_cast<int>(random() % 4);
    if (rent > 0 && offered.size() < kMostHeld) {
        board.rent({"1001", {}, {}}, rent);
    }
    if (!resumed.empty() && random() % 3 == 0) {
        board.release(resumed[random() % resumed.size()]);
    }
    board.wake();
    runBoard(
        board, channel, driver,
        [&board] { return !board.renting() && board.waitingCount() == 0 && board.idle(); },
        [](long long ms) {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            return true;
        });
    held.retire();
    state.setHistory(nullptr);
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 3) {
        return 2;
    }
    AppSettings settings;
    settings.endpoint = ServiceEndpoint(argv[1]);
    settings.pollWaitMs = argc > 4 ? std::atoi(argv[4]) : kCodePollWaitMs;
    settings.announceSms = false;
    AppState state(std::move(settings));
    const std::string what = argv[2];
    const int status =
        what == "probe"
            ? probe(state)
            : run(state, what, argc > 3 ? static_cast<unsigned>(std::atoi(argv[3])) : 0);
    state.releaseGlobals();
    return status;
}
