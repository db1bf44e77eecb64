#pragma once

// The program with its number board as main() puts them together, for tests and benchmarks of
// the board window: the main window and its state (WiredProgram), the board on that state, and
// the board window over the main window's project list. Header-only: include it from programs
// that link the main window, the program library and the operations.

#include <QComboBox>
#include <QSpinBox>
#include <QString>
#include <memory>
#include <string>
#include <utility>

#include "account/Login.h"
#include "actions/AccountActions.h"
#include "app/boardwindow/BoardWindow.h"
#include "app/program/ProgramBoard.h"
#include "app/widgets/LocalText.h"
#include "projects/ProjectList.h"
#include "protocol/ProjectListReply.h"
#include "tests/support/WiredProgram.h"
#include "util/RegexMatcher.h"
#include "util/SettingsSnapshot.h"

namespace vorpa::testing {

struct WiredBoard {
    explicit WiredBoard(AppSettings settings)
        : program(std::move(settings)),
          board(std::make_unique<ProgramBoard>(
              program.state,
              readBoardSettings(SettingsSnapshot::read(program.state.settingsFilePath())))),
          window(std::make_unique<BoardWindow>(*board, program.window->projectModel())) {}

    // The window goes before the board it listens to, the board before the program's
    // exchanges end.
    ~WiredBoard() {
        window.reset();
        board.reset();
    }
    WiredBoard(const WiredBoard&) = delete;
    WiredBoard& operator=(const WiredBoard&) = delete;

    // What a login in the main window does, without its message box: the login, then the
    // project list into the main window.
    bool logIn(const std::string& user, const std::string& password) {
        if (!login(program.state, user, password)) {
            return false;
        }
        RegexMatcher matcher;
        loadProjectList(program.state, *program.window, matcher);
        return true;
    }

    template <typename Widget>
    Widget* control(const char* name) const {
        return window->findChild<Widget*>(QString::fromUtf8(name));
    }

    // Picks the project titled `title` in the board's chooser, as a user's choice does; false
    // when the list has no such project.
    bool choose(const QString& title) {
        auto* chooser = control<QComboBox>("组合框_项目");
        const int at = chooser == nullptr ? -1 : chooser->findText(title, Qt::MatchExactly);
        if (at < 0) {
            return false;
        }
        chooser->setCurrentIndex(at);
        return true;
    }

    void setCount(int count) { control<QSpinBox>("数值框_数量")->setValue(count); }

    const std::vector<BoardRow>& rows() const { return board->rows(); }

    WiredProgram program;
    std::unique_ptr<ProgramBoard> board;
    std::unique_ptr<BoardWindow> window;
};

}  // namespace vorpa::testing
