#pragma once

// The number board window: many numbers at once, each waiting for its SMS on its own row,
// beside the main window and its one current number (never a row here). Top: the project
// chooser over the main window's own project list, a count, 取号 and the balance; below, the
// rows with their actions as buttons, a context menu and keys; a click on a code copies it.
// A code that arrives marks its row and is announced on the desktop, once.
//
// Everything the board sends goes out from the event loop without waiting, so the window
// never stops answering. Before the main window has logged in it says so and offers nothing
// else. Closing it asks nothing: the board stops polling and, as pz.ini says, releases the
// numbers still waiting; showing it again goes on.

#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/boardwindow/BoardControl.h"
#include "board/BoardListener.h"
#include "board/BoardRow.h"
#include "board/ProjectFigures.h"

class QAction;
class QCheckBox;
class QLabel;
class QLayout;
class QMenu;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QTableView;
class QTimer;

namespace vorpa {

class BoardTableModel;
class DesktopNotifier;
class FigureItemDelegate;
class HeldOfferLabel;
class ProjectChooser;
class TextRowsModel;

class BoardWindow : public QWidget, private BoardListener {
    Q_OBJECT

  public:
    // The elapsed times are repainted this often while the window is shown.
    static constexpr int kTickMs = 1000;

    // `projects` is the main window's project list (ID, title), read as it is filled.
    BoardWindow(BoardControl& board, TextRowsModel& projects, QWidget* parent = nullptr);
    ~BoardWindow() override;

    // The main window may have logged in: shows the board once it has.
    void refreshLogin();

    BoardTableModel& model() { return *model_; }
    // The numbers an earlier run left held, offered above the table (the program fills it).
    HeldOfferLabel& heldOffer() { return *heldOffer_; }
    // The last message shown under the table.
    QString message() const;

    // The projects' recent figures from the history, for the chooser and the waiting rows.
    void setProjectFigures(ProjectFigures figures);
    const ProjectFigures& projectFigures() const { return figures_; }
    // The account the figures are to count (UTF-8): the main window's login.
    std::string figuresAccount() const;
    // ... at this service address: the board's.
    std::string figuresService() const { return board_.service(); }
    // What the chooser's list shows for the project in row `row` of the project list, and its
    // tooltip.
    QString projectItemText(int row) const;
    QString projectItemToolTip(int row) const;

    // The actions of the selected rows, as the buttons, the menu and the keys run them.
    void copyNumbers();
    void copyCodes();
    void releaseSelected();
    void blacklistSelected();
    void keepSelected();
    void askAgainSelected();
    // A click on a code: copies the code of `row`; false when it has none.
    bool copyCode(int row);

  Q_SIGNALS:
    // The SMS of `row` has arrived: the row holds it and is marked, the notice has gone out,
    // and the view repaints it with its next frame.
    void smsShown(int row);
    // The window has been shown or the login changed: the figures are wanted anew.
    void figuresWanted();

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    // BoardListener.
    void rowAdded(std::size_t index) override;
    void rowChanged(std::size_t index) override;
    void rowsReset() override;
    void smsArrived(std::size_t index) override;
    void rentalEnded(const RentalOutcome& outcome) override;
    void boardNotice(const std::string& message) override;
    void balanceChanged(const std::string& amount) override;
    void sideNotice(const std::string& message) override;

    void createControls();
    QWidget* createBoardPage();
    QLayout* createRentRow(QWidget* page);
    ProjectChooser* createProjectChooser(QWidget* page);
    QTableView* createTable(QWidget* page);
    void createRowActions();
    QLayout* createActionRow(QWidget* page);
    void createRowMenu();
    QAction* addRowAction(const char* name, const char* caption, const QKeySequence& keys,
                          void (BoardWindow::*run)());
    QPushButton* buttonFor(QAction* action, const char* name, QWidget* parent);
    void showContextMenu(const QPoint& at);

    void rent();
    void releaseBoard();
    void releaseEverything();
    void removeFinished();
    void onClicked(const QModelIndex& index);

    // The project chosen in the chooser: an item picked, and its title still in the field.
    std::optional<BoardProject> chosenProject() const;
    std::vector<RowId> selectedRows() const;
    const BoardRow* rowById(RowId id) const;
    void updateActions();
    void noteRowChange(const BoardRow& row);
    void refreshBalanceWhenSettled();
    void keepTicking();
    // The notice for a marked project, the first time this run it is rented; empty else.
    QString lowRateWarning(const BoardProject& project);
    bool copy(const QString& text);
    void say(const QString& text);

    BoardControl& board_;
    QPointer<TextRowsModel> projects_;
    BoardTableModel* model_ = nullptr;
    DesktopNotifier* notifier_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QWidget* loginPage_ = nullptr;
    QWidget* boardPage_ = nullptr;
    ProjectChooser* chooser_ = nullptr;
    FigureItemDelegate* figureItems_ = nullptr;
    ProjectFigures figures_;
    // The marked projects (UTF-8 IDs) whose notice has been given this run.
    std::unordered_set<std::string> warnedProjects_;
    // The notice given with the rental under way, said again with its outcome.
    QString rentalWarning_;
    QSpinBox* count_ = nullptr;
    // 自动换号: the count is the codes wanted; numbers without an SMS are replaced.
    QCheckBox* autoReplace_ = nullptr;
    // 自动复制验证码: each arriving code goes to the clipboard.
    QCheckBox* autoCopy_ = nullptr;
    QPushButton* rentButton_ = nullptr;
    QLabel* balance_ = nullptr;
    QTableView* table_ = nullptr;
    QLabel* message_ = nullptr;
    HeldOfferLabel* heldOffer_ = nullptr;
    QMenu* rowMenu_ = nullptr;
    QTimer* tick_ = nullptr;
    QAction* copyNumber_ = nullptr;
    QAction* copyCode_ = nullptr;
    QAction* release_ = nullptr;
    QAction* blacklist_ = nullptr;
    QAction* keep_ = nullptr;
    QAction* askAgain_ = nullptr;
    QPushButton* releaseBoard_ = nullptr;
    QPushButton* releaseEverything_ = nullptr;
    QPushButton* removeFinished_ = nullptr;
    bool loggedIn_ = false;
    // A release or a hold changed what the account holds: the balance is asked for once the
    // board's releases are through.
    bool balanceWanted_ = false;
    // The service's release-all is under way: its notice ends it.
    bool releasingEverything_ = false;
    // What the user was last told of each row.
    struct ShownRow {
        RowState state;
        std::string reason;
    };
    std::unordered_map<RowId, ShownRow> shownRows_;
};

}  // namespace vorpa
