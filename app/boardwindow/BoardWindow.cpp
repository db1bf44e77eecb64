/*
 * Shows the board of rented numbers in a window of its own and turns clicks, keys and menu choices
 * into calls on the board. The board answers through listener calls, which first update the table
 * model, then the message line, the actions and, where needed, the balance. Selected rows are
 * passed on by ID and looked up again, since their positions can shift. A timer refreshes elapsed
 * times only while the window is visible and a row is waiting. The project list is the main
 * window's own model, and a reset of it is taken as a sign that the login may have changed.
 */
#include "app/boardwindow/BoardWindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCompleter>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <unordered_set>
#include <utility>

#include "app/boardwindow/BoardTableModel.h"
#include "app/boardwindow/FigureItemDelegate.h"
#include "app/boardwindow/FigureTexts.h"
#include "app/widgets/BringForward.h"
#include "app/widgets/Clipboard.h"
#include "app/widgets/DesktopNotifier.h"
#include "app/widgets/HeldOfferLabel.h"
#include "app/widgets/LocalText.h"
#include "app/widgets/ProjectChooser.h"
#include "app/widgets/RowTable.h"
#include "app/widgets/TextRowsModel.h"
#include "board/BoardTexts.h"
#include "util/Encoding.h"

using namespace Qt::Literals::StringLiterals;

namespace vorpa {
namespace {

// The project list's columns (TextRowsModel of the main window's project table).
constexpr int kProjectIdColumn = 0;
constexpr int kProjectTitleColumn = 1;

}  // namespace

BoardWindow::BoardWindow(BoardControl& board, TextRowsModel& projects, QWidget* parent)
    : QWidget(parent, Qt::Window), board_(board), projects_(&projects) {
    setObjectName(QStringLiteral("窗口_号码面板"));
    setWindowTitle(u"号码面板 - Vorpa 短信接码"_s);
    resize(940, 620);
    // Made before the controls, because the table takes it as its model while it is being built.
    model_ = new BoardTableModel(board_, this);
    notifier_ = new DesktopNotifier([this] { bringForward(*this); }, this);
    tick_ = new QTimer(this);
    tick_->setInterval(kTickMs);
    connect(tick_, &QTimer::timeout, this, [this] {
        // The timer ends itself once no row waits; keepTicking starts it again when one does.
        if (!model_->tick()) {
            tick_->stop();
        }
    });
    // Has to precede the connection below and the listener, whose handlers use these widgets
    // without a null check.
    createControls();
    // Logging in fills the main window's project list anew, whatever its outcome.
    connect(&projects, &QAbstractItemModel::modelReset, this, [this] {
        // After a reset the old position may belong to another project, so both the choice and the
        // typed text are dropped.
        chooser_->setCurrentIndex(-1);
        chooser_->clearEditText();
        refreshLogin();
        Q_EMIT figuresWanted();
    });
    // Registered only now that the model, the message line and the actions are there for its calls
    // to use.
    board_.setListener(this);
    refreshLogin();
    updateActions();
}

BoardWindow::~BoardWindow() {
    // The board is held by reference and can outlive the window; without this it would go on
    // calling a destroyed listener.
    board_.setListener(nullptr);
}

void BoardWindow::createControls() {
    auto* layout = new QVBoxLayout(this);
    pages_ = new QStackedWidget(this);
    pages_->setObjectName(QStringLiteral("页面"));
    layout->addWidget(pages_);

    loginPage_ = new QWidget(pages_);
    loginPage_->setObjectName(QStringLiteral("页面_未登录"));
    auto* loginLayout = new QVBoxLayout(loginPage_);
    auto* loginLabel = new QLabel(u"请先在主窗口登录。"_s, loginPage_);
    loginLabel->setObjectName(QStringLiteral("标签_未登录"));
    loginLabel->setAlignment(Qt::AlignCenter);
    loginLayout->addWidget(loginLabel);
    pages_->addWidget(loginPage_);

    // Both pages exist from the start, so refreshLogin only switches between them and a logout
    // loses no widget state.
    boardPage_ = createBoardPage();
    pages_->addWidget(boardPage_);
}

QWidget* BoardWindow::createBoardPage() {
    auto* page = new QWidget(pages_);
    page->setObjectName(QStringLiteral("页面_面板"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    heldOffer_ = new HeldOfferLabel(page);
    layout->addWidget(heldOffer_);
    layout->addLayout(createRentRow(page));
    layout->addWidget(createTable(page), 1);
    // The order matters from here: the button row and the menu are both made from these actions.
    createRowActions();
    layout->addLayout(createActionRow(page));

    message_ = new QLabel(page);
    message_->setObjectName(QStringLiteral("标签_消息"));
    message_->setTextFormat(Qt::PlainText);
    message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(message_);

    createRowMenu();
    return page;
}

// The project, the count, 取号 and the balance.
QLayout* BoardWindow::createRentRow(QWidget* page) {
    auto* row = new QHBoxLayout;
    auto* projectLabel = new QLabel(u"项目"_s, page);
    projectLabel->setObjectName(QStringLiteral("标签_项目"));
    row->addWidget(projectLabel);
    chooser_ = createProjectChooser(page);
    projectLabel->setBuddy(chooser_);
    row->addWidget(chooser_, 1);

    auto* countLabel = new QLabel(u"数量"_s, page);
    countLabel->setObjectName(QStringLiteral("标签_数量"));
    row->addWidget(countLabel);
    count_ = new QSpinBox(page);
    count_->setObjectName(QStringLiteral("数值框_数量"));
    // At least 1, so rent() never has to deal with an empty count.
    count_->setRange(1, kBoardMaxRental);
    count_->setValue(1);
    countLabel->setBuddy(count_);
    row->addWidget(count_);
    autoReplace_ = new QCheckBox(u"自动换号"_s, page);
    autoReplace_->setObjectName(QStringLiteral("选择框_自动换号"));
    autoReplace_->setToolTip(
        u"数量为要收到的验证码个数：没收到短信的号码释放（或加黑）后换一个新号，"
        u"直到收齐；达到 pz.ini [号码面板] 的取号或金额上限时停止"_s);
    // Switched off while it runs: nothing more is rented, the numbers rented go on.
    connect(autoReplace_, &QCheckBox::toggled, this, [this](bool on) {
        // Does nothing unless a replacing run is under way, so clearing the box beforehand merely
        // changes what the next rental does.
        if (!on && board_.replacing()) {
            board_.stopReplacing();
        }
    });
    row->addWidget(autoReplace_);
    autoCopy_ = new QCheckBox(u"自动复制验证码"_s, page);
    autoCopy_->setObjectName(QStringLiteral("选择框_自动复制验证码"));
    autoCopy_->setToolTip(u"收到的验证码自动复制到剪贴板（保存在 pz.ini）"_s);
    // Set before the signal is connected, or merely showing the stored value would write it back.
    autoCopy_->setChecked(board_.autoCopyCodes());
    connect(autoCopy_, &QCheckBox::toggled, this, [this](bool on) {
        // If saving fails, the box stays as the user set it and still governs copying in this
        // window, as smsArrived reads the box.
        if (!board_.setAutoCopyCodes(on)) {
            say(u"自动复制验证码的设置未能保存到 pz.ini"_s);
        }
    });
    row->addWidget(autoCopy_);

    rentButton_ = new QPushButton(u"取号"_s, page);
    rentButton_->setObjectName(QStringLiteral("按钮_取号"));
    rentButton_->setToolTip(u"为所选项目取号（Ctrl+N）"_s);
    connect(rentButton_, &QPushButton::clicked, this, &BoardWindow::rent);
    row->addWidget(rentButton_);
    auto* rentKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_N), page);
    rentKey->setObjectName(QStringLiteral("快捷键_取号"));
    connect(rentKey, &QShortcut::activated, this, [this] {
        // A shortcut knows nothing of the button's state; without this check the key would rent
        // while the button is disabled.
        if (rentButton_->isEnabled()) {
            rent();
        }
    });
    // Enter in the count rents, as a click on 取号 would.
    connect(count_->findChild<QLineEdit*>(), &QLineEdit::returnPressed, rentButton_,
            &QPushButton::click);

    row->addSpacing(16);
    balance_ = new QLabel(u"余额：—"_s, page);
    balance_->setObjectName(QStringLiteral("标签_余额"));
    balance_->setTextFormat(Qt::PlainText);  // the service's text, never laid out as HTML
    balance_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(balance_);
    return row;
}

// The main window's list itself: the same projects under the same titles, no copy. The chooser
// only reads it.
ProjectChooser* BoardWindow::createProjectChooser(QWidget* page) {
    auto* chooser = new ProjectChooser(0, page);
    chooser->setObjectName(QStringLiteral("组合框_项目"));
    chooser->setModel(projects_.data());
    chooser->setModelColumn(kProjectTitleColumn);
    // A combo box can take the first entry as current when it is given a model; -1 makes sure no
    // project is rented that the user did not choose.
    chooser->setCurrentIndex(-1);
    chooser->setMinimumContentsLength(16);
    chooser->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    chooser->lineEdit()->setPlaceholderText(u"选择或输入项目名"_s);
    // Typing part of a title offers the projects that contain it.
    auto* completer = new QCompleter(projects_.data(), chooser);
    // Completes on the same column the chooser shows, so an accepted suggestion matches an entry's
    // text.
    completer->setCompletionColumn(kProjectTitleColumn);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setFilterMode(Qt::MatchContains);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    chooser->setCompleter(completer);
    figureItems_ = new FigureItemDelegate(figures_, kProjectIdColumn, chooser);
    chooser->setItemDelegate(figureItems_);
    return chooser;
}

QTableView* BoardWindow::createTable(QWidget* page) {
    table_ = new QTableView(page);
    table_->setObjectName(QStringLiteral("表格_号码"));
    // The selection model is created by this call, so the selectionChanged connection below has to
    // come after it.
    table_->setModel(model_);
    // One line of text a row: twenty fit without scrolling.
    setUpRowTable(*table_);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->setAlternatingRowColors(true);
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->horizontalHeader()->setHighlightSections(false);
    table_->horizontalHeader()->setStretchLastSection(false);
    table_->setColumnWidth(BoardTableModel::kNumber, 120);
    table_->setColumnWidth(BoardTableModel::kProject, 130);
    table_->setColumnWidth(BoardTableModel::kState, 230);
    table_->setColumnWidth(BoardTableModel::kCode, 90);
    // The SMS column takes what the fixed widths leave: 120 + 130 + 230 + 90 is 570, so a window
    // 940 wide gives it somewhat under 370.
    table_->horizontalHeader()->setSectionResizeMode(BoardTableModel::kSms, QHeaderView::Stretch);
    connect(table_, &QWidget::customContextMenuRequested, this, &BoardWindow::showContextMenu);
    connect(table_, &QAbstractItemView::clicked, this, &BoardWindow::onClicked);
    // What can be done depends on the selected rows, so each change of selection works out the
    // enabled states anew.
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { updateActions(); });
    return table_;
}

// What can be done to the selected rows: the same actions behind the buttons, the menu and the
// keys.
void BoardWindow::createRowActions() {
    copyNumber_ = addRowAction("复制号码", "复制号码", QKeySequence(Qt::CTRL | Qt::Key_C),
                               &BoardWindow::copyNumbers);
    copyCode_ =
        addRowAction("复制验证码", "复制验证码", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C),
                     &BoardWindow::copyCodes);
    release_ =
        addRowAction("释放", "释放", QKeySequence(Qt::Key_Delete), &BoardWindow::releaseSelected);
    blacklist_ = addRowAction("加黑", "加黑", QKeySequence(Qt::SHIFT | Qt::Key_Delete),
                              &BoardWindow::blacklistSelected);
    keep_ = addRowAction("接第二条", "接第二条", QKeySequence(Qt::CTRL | Qt::Key_K),
                         &BoardWindow::keepSelected);
    askAgain_ = addRowAction("再次获取", "再次获取", QKeySequence(Qt::CTRL | Qt::Key_R),
                             &BoardWindow::askAgainSelected);
    // These two replace the tooltip addRowAction gives. It has to happen before the buttons are
    // made, as buttonFor reads the tooltip only once.
    keep_->setToolTip(u"保留号码，接上方所选项目的第二条短信（Ctrl+K）"_s);
    askAgain_->setToolTip(u"再等一条短信（Ctrl+R）"_s);
}

// The row actions as buttons, then what acts on the whole board.
QLayout* BoardWindow::createActionRow(QWidget* page) {
    auto* row = new QHBoxLayout;
    // The first entry spells out the pair and so fixes the element type for the bare braces after
    // it. The order here is the order of the buttons.
    for (auto [action, name] : {std::pair{copyNumber_, "按钮_复制号码"},
                                {copyCode_, "按钮_复制验证码"},
                                {release_, "按钮_释放"},
                                {blacklist_, "按钮_加黑"},
                                {keep_, "按钮_接第二条"},
                                {askAgain_, "按钮_再次获取"}}) {
        row->addWidget(buttonFor(action, name, page));
    }
    row->addStretch(1);
    removeFinished_ = new QPushButton(u"清除已结束"_s, page);
    removeFinished_->setObjectName(QStringLiteral("按钮_清除已结束"));
    removeFinished_->setToolTip(u"从表中去掉不再占用号码的行"_s);
    connect(removeFinished_, &QPushButton::clicked, this, &BoardWindow::removeFinished);
    row->addWidget(removeFinished_);
    releaseBoard_ = new QPushButton(u"全部释放"_s, page);
    releaseBoard_->setObjectName(QStringLiteral("按钮_全部释放"));
    releaseBoard_->setToolTip(u"释放本面板上的全部号码"_s);
    connect(releaseBoard_, &QPushButton::clicked, this, &BoardWindow::releaseBoard);
    row->addWidget(releaseBoard_);
    releaseEverything_ = new QPushButton(u"释放账户全部号码"_s, page);
    releaseEverything_->setObjectName(QStringLiteral("按钮_释放账户全部号码"));
    releaseEverything_->setToolTip(
        u"让服务释放本账户的全部号码，包括主窗口和其他程序的号码，并清空面板"_s);
    // Unlike the row actions, these last three buttons ignore the selection and act on the board
    // or the account.
    connect(releaseEverything_, &QPushButton::clicked, this, &BoardWindow::releaseEverything);
    row->addWidget(releaseEverything_);
    return row;
}

void BoardWindow::createRowMenu() {
    rowMenu_ = new QMenu(this);
    rowMenu_->setObjectName(QStringLiteral("菜单_号码"));
    // Grouped as copying, giving back and waiting further; the entries are the actions themselves,
    // so they are enabled and disabled with the buttons.
    rowMenu_->addActions({copyNumber_, copyCode_});
    rowMenu_->addSeparator();
    rowMenu_->addActions({release_, blacklist_});
    rowMenu_->addSeparator();
    rowMenu_->addActions({keep_, askAgain_});
}

QAction* BoardWindow::addRowAction(const char* name, const char* caption, const QKeySequence& keys,
                                   void (BoardWindow::*run)()) {
    auto* action = new QAction(QString::fromUtf8(caption), this);
    action->setObjectName(u"菜单项_"_s + QString::fromUtf8(name));
    action->setShortcut(keys);
    // Anywhere in the window; an edit field that uses the same keys (Ctrl+C, Del) keeps them.
    action->setShortcutContext(Qt::WindowShortcut);
    action->setToolTip(
        u"%1（%2）"_s.arg(QString::fromUtf8(caption), keys.toString(QKeySequence::NativeText)));
    connect(action, &QAction::triggered, this, run);
    // An action's shortcut works only once the action belongs to a widget; adding it to the window
    // covers both pages.
    addAction(action);
    return action;
}

QPushButton* BoardWindow::buttonFor(QAction* action, const char* name, QWidget* parent) {
    auto* button = new QPushButton(action->text(), parent);
    button->setObjectName(QString::fromUtf8(name));
    button->setToolTip(action->toolTip());
    button->setEnabled(action->isEnabled());
    // A click runs the action rather than the method, so button, menu and key share one path.
    connect(button, &QPushButton::clicked, action, &QAction::trigger);
    // Keeps only the enabled state in step; text and tooltip are taken once above. With the button
    // as context, the connection ends when the button is destroyed.
    connect(action, &QAction::changed, button,
            [button, action] { button->setEnabled(action->isEnabled()); });
    return button;
}

void BoardWindow::showContextMenu(const QPoint& at) {
    const QModelIndex index = table_->indexAt(at);
    if (!index.isValid()) {
        return;
    }
    // A right click inside the selection keeps all of it, so the menu acts on every selected row;
    // a click elsewhere selects just the row under the pointer.
    if (!table_->selectionModel()->isRowSelected(index.row(), QModelIndex())) {
        table_->selectionModel()->select(
            index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    // The position is relative to the viewport, without the headers, so it is mapped from there
    // and not from the table.
    rowMenu_->popup(table_->viewport()->mapToGlobal(at));
}

// The login.

void BoardWindow::refreshLogin() {
    const bool loggedIn = board_.loggedIn();
    pages_->setCurrentWidget(loggedIn ? boardPage_ : loginPage_);
    // A hidden window asks for no balance; showEvent comes back here and asks then.
    if (loggedIn && isVisible()) {
        board_.refreshBalance();
    }
    // Has to be set before updateActions, which reads this copy and not the board.
    loggedIn_ = loggedIn;
    updateActions();
}

void BoardWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Undoes the close() of closeEvent. It comes first, so that the login and balance calls below
    // reach an open board.
    if (board_.closed()) {
        board_.reopen();
    }
    {
        // As the program's settings hold it now; nothing to write back.
        const QSignalBlocker quiet(autoCopy_);
        autoCopy_->setChecked(board_.autoCopyCodes());
    }
    refreshLogin();
    keepTicking();
    Q_EMIT figuresWanted();
}

void BoardWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Nothing is lost while the timer rests: elapsed times are worked out from the clock, not
    // counted in ticks.
    tick_->stop();
}

void BoardWindow::closeEvent(QCloseEvent* event) {
    // Nothing to ask: the board releases what still waits, if the settings say so.
    board_.close();
    tick_->stop();
    QWidget::closeEvent(event);
}

// What the board tells.

void BoardWindow::rowAdded(std::size_t index) {
    // The model comes first: until it knows the row, the index that scrollTo needs does not exist.
    model_->rowAdded(index);
    noteRowChange(board_.rows()[index]);
    // The rows just rented are the ones to look at.
    table_->scrollTo(model_->index(static_cast<int>(index), 0));
    keepTicking();
    updateActions();
}

void BoardWindow::rowChanged(std::size_t index) {
    model_->rowChanged(index);
    noteRowChange(board_.rows()[index]);
    // A row asked again is waiting once more, and the timer may have stopped in the meantime.
    keepTicking();
    updateActions();
    // Comes after noteRowChange, which decides whether a new balance is wanted at all.
    refreshBalanceWhenSettled();
}

void BoardWindow::rowsReset() {
    model_->rowsReset();
    std::unordered_set<RowId> live;
    for (const BoardRow& row : board_.rows()) {
        live.insert(row.id);
    }
    // Forgets what was last said of rows that are gone; rows still on the board keep their record,
    // so their next change is still noticed.
    std::erase_if(shownRows_, [&live](const auto& entry) { return !live.contains(entry.first); });
    updateActions();
}

void BoardWindow::smsArrived(std::size_t index) {
    const BoardRow& row = board_.rows()[index];
    const QString code = fromLocal(row.code);
    const QString number = fromLocal(row.number);
    say(code.isEmpty() ? u"%1 的短信已到"_s.arg(number)
                       : u"%1 的验证码已到：%2"_s.arg(number, code));
    // A successful copy replaces the message above with one that says so; after a failed one, the
    // message from copy() is what remains.
    if (autoCopy_->isChecked() && !code.isEmpty() && copy(code)) {
        say(u"%1 的验证码已到：%2（已复制）"_s.arg(number, code));
    }
    if (board_.announceSms()) {
        notifier_->notifySms(code, fromLocal(row.sms));
        // The taskbar is flashed only for a window that is open but not in front; one in use
        // already shows the message.
        if (isVisible() && !isActiveWindow()) {
            QApplication::alert(this);
        }
    }
    Q_EMIT smsShown(static_cast<int>(index));
}

void BoardWindow::rentalEnded(const RentalOutcome& outcome) {
    // With 2 numbers rented and then a refusal, the text says 2 were obtained and the 3rd was not,
    // with the reason. With none rented the reason stands alone. A failure is mentioned only when
    // there was no refusal.
    QString said = u"已取到 %1 个号码"_s.arg(outcome.rented);
    if (!outcome.refusal.empty()) {
        const QString why = fromLocal(refusalMessage(outcome.refusal));
        said = outcome.rented == 0 ? why
                                   : u"已取到 %1 个号码，第 %2 个未取到：%3"_s.arg(outcome.rented)
                                         .arg(outcome.rented + 1)
                                         .arg(why);
    } else if (!outcome.failure.empty()) {
        said += u"；%1"_s.arg(fromLocal(outcome.failure));
    }
    // A notice given with the rental stays in sight once it has ended.
    if (!rentalWarning_.isEmpty()) {
        // Taken out of the member here, because say() appends whatever is still in it and the
        // notice would appear twice.
        said += u"  "_s + std::exchange(rentalWarning_, QString());
    }
    say(said);
    // Asked for directly, without waiting for pending actions: the rental itself has changed what
    // is left.
    board_.refreshBalance();
    updateActions();
}

void BoardWindow::boardNotice(const std::string& message) {
    say(fromLocal(message));
    if (releasingEverything_) {
        // Cleared before the balance is asked for, since refreshBalanceWhenSettled returns early
        // while it is set.
        releasingEverything_ = false;
        balanceWanted_ = true;
        refreshBalanceWhenSettled();
    }
    updateActions();
}

void BoardWindow::sideNotice(const std::string& message) {
    // Changes only the message; unlike boardNotice it does not end a release of the whole account.
    say(fromLocal(message));
}

void BoardWindow::balanceChanged(const std::string& amount) {
    balance_->setText(u"余额："_s + fromLocal(amount));
}

// Says what became of a row (an arrival says so itself), and notes what changes the balance:
// a number given back or kept for a second project. The balance is asked for once the releases
// queued with it are through, not once per number.
void BoardWindow::noteRowChange(const BoardRow& row) {
    const std::string reason = rowReason(row);
    // Remembers state and reason per row, so that a change can be told from a repeated report. For
    // a known ID try_emplace leaves the old record alone, which is what the comparison below
    // needs.
    const auto [known, added] = shownRows_.try_emplace(row.id, ShownRow{row.state, reason});
    if (added) {
        return;  // a new row: the rental's message says it
    }
    const bool stateChanged = known->second.state != row.state;
    const bool reasonChanged = known->second.reason != reason;
    // Updated before the switch, as several of its branches return early and would otherwise
    // report the same change again.
    known->second = {row.state, reason};
    const QString number = fromLocal(row.number);
    if (stateChanged) {
        switch (row.state) {
            case RowState::Released:
                balanceWanted_ = true;
                // A release with a reason falls through to the last message, which names the
                // reason instead.
                if (reason.empty()) {
                    say(u"已释放 %1"_s.arg(number));
                    return;
                }
                break;
            case RowState::Kept:
                balanceWanted_ = true;
                break;
            case RowState::Blacklisted:
                say(u"已加黑 %1"_s.arg(number));
                return;
            case RowState::GaveUp:
                say(u"%1 没有等到短信"_s.arg(number));
                return;
            case RowState::Refused:
                say(u"%1：%2"_s.arg(number, fromLocal(rowStateText(row))));
                return;
            default:
                break;
        }
    }
    // Reached by states without a message of their own and by rows whose reason alone has changed.
    // A reason that was cleared is passed over in silence.
    if ((stateChanged || reasonChanged) && !reason.empty()) {
        say(u"%1：%2"_s.arg(number, fromLocal(reason)));
    }
}

void BoardWindow::refreshBalanceWhenSettled() {
    // The wish is kept, not dropped: when it is too early, a later row change or notice tries
    // again.
    if (!balanceWanted_ || board_.renting() || releasingEverything_) {
        return;
    }
    const auto& rows = board_.rows();
    // If five releases are queued and each row stays pending until its own is through, the first
    // four changes return here and the fifth sends the single request.
    if (std::any_of(rows.begin(), rows.end(), [](const BoardRow& r) { return r.actionPending; })) {
        return;
    }
    // Cleared once the request goes out, so later changes that do not touch the balance send none.
    balanceWanted_ = false;
    board_.refreshBalance();
}

void BoardWindow::keepTicking() {
    // Can be called after any change: a running timer is left alone, as starting it again would
    // put off its next tick.
    if (isVisible() && !tick_->isActive()) {
        const auto& rows = board_.rows();
        if (std::any_of(rows.begin(), rows.end(),
                        [](const BoardRow& r) { return r.state == RowState::Waiting; })) {
            tick_->start();
        }
    }
}

// The user's actions.

void BoardWindow::rent() {
    const std::optional<BoardProject> project = chosenProject();
    if (!project) {
        say(u"请先选择项目"_s);
        chooser_->setFocus();
        return;
    }
    const int count = count_->value();
    if (autoReplace_->isChecked()) {
        // An empty string means the run was accepted; otherwise it holds the message to show.
        if (const std::string problem = board_.rentForCodes(*project, count); !problem.empty()) {
            say(fromLocal(problem));
            return;
        }
        // Worked out only after the board has accepted: lowRateWarning gives its notice once per
        // project, and a refused attempt would use it up. It precedes say(), which appends it.
        rentalWarning_ = lowRateWarning(*project);
        say(u"自动换号：为 %1 取号，直到收到 %2 个验证码…"_s.arg(fromLocal(project->title))
                .arg(count));
        updateActions();
        return;
    }
    // On refusal the notice of a rental still running stays untouched and goes on being shown.
    if (!board_.rent(*project, count)) {
        say(board_.renting() ? u"正在取号，请稍候"_s : u"现在不能取号"_s);
        return;
    }
    rentalWarning_ = lowRateWarning(*project);
    say(u"正在为 %1 取 %2 个号码…"_s.arg(fromLocal(project->title)).arg(count));
    updateActions();
}

std::optional<BoardProject> BoardWindow::chosenProject() const {
    // With no project list left to read, nothing is chosen.
    if (projects_.isNull()) {
        return std::nullopt;
    }
    const TextRows& rows = projects_->rows();
    const auto project = [&rows](int at) {
        return BoardProject{std::string(rows.cell(at, kProjectIdColumn)),
                            std::string(rows.cell(at, kProjectTitleColumn)),
                            {}};
    };
    const int at = chooser_->currentIndex();
    // Editing the text can leave the index where it was. If entry 4 was picked and its text then
    // changed, the index is still 4 but the texts differ, so the old choice does not count.
    if (at >= 0 && at < projects_->rowCount() &&
        chooser_->currentText() == chooser_->itemText(at)) {
        return project(at);
    }
    // The main window rents by project ID: an ID typed in full names its project as well.
    const std::string typed = localFromQt(chooser_->currentText().trimmed());
    if (typed.empty()) {
        return std::nullopt;
    }
    for (int row = 0; row < projects_->rowCount(); ++row) {
        if (rows.cell(row, kProjectIdColumn) == typed) {
            return project(row);
        }
    }
    return std::nullopt;
}

// Hands out IDs, not positions: the callers act on the board in a loop, and the rows may shift
// under them.
std::vector<RowId> BoardWindow::selectedRows() const {
    std::vector<RowId> ids;
    if (table_ == nullptr) {
        return ids;
    }
    QModelIndexList selected = table_->selectionModel()->selectedRows();
    // Qt does not promise selected rows in table order; sorting makes copied lists and actions
    // follow the table from top to bottom.
    std::sort(selected.begin(), selected.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    for (const QModelIndex& index : selected) {
        if (const BoardRow* row = model_->boardRow(index.row())) {
            ids.push_back(row->id);
        }
    }
    return ids;
}

// Null when the row has left the board. The pointer leads into the board's rows and is for
// immediate use only.
const BoardRow* BoardWindow::rowById(RowId id) const {
    for (const BoardRow& row : board_.rows()) {
        if (row.id == id) {
            return &row;
        }
    }
    return nullptr;
}

void BoardWindow::copyNumbers() {
    QStringList numbers;
    for (RowId id : selectedRows()) {
        // Rows without a number are skipped, so the copied list has no blank lines and the count
        // in the message is of numbers, not rows.
        if (const BoardRow* row = rowById(id); row != nullptr && !row->number.empty()) {
            numbers.append(fromLocal(row->number));
        }
    }
    if (numbers.isEmpty()) {
        return;
    }
    // A failure has already been reported by copy(), so there is no else branch here.
    if (copy(numbers.join(QLatin1Char('\n')))) {
        say(numbers.size() == 1 ? u"已复制号码 %1"_s.arg(numbers.first())
                                : u"已复制 %1 个号码"_s.arg(numbers.size()));
    }
}

void BoardWindow::copyCodes() {
    QStringList codes;
    for (RowId id : selectedRows()) {
        // Rows still without a code are left out, as with the numbers above.
        if (const BoardRow* row = rowById(id); row != nullptr && !row->code.empty()) {
            codes.append(fromLocal(row->code));
        }
    }
    if (codes.isEmpty()) {
        return;
    }
    if (copy(codes.join(QLatin1Char('\n')))) {
        say(codes.size() == 1 ? u"已复制验证码 %1"_s.arg(codes.first())
                              : u"已复制 %1 个验证码"_s.arg(codes.size()));
    }
}

bool BoardWindow::copyCode(int row) {
    // Takes a position in the table, not a row ID. True means the code is on the clipboard; a
    // missing row or code is false without a message.
    const BoardRow* shown = model_->boardRow(row);
    if (shown == nullptr || shown->code.empty()) {
        return false;
    }
    const QString code = fromLocal(shown->code);
    if (!copy(code)) {
        return false;
    }
    say(u"已复制验证码 %1"_s.arg(code));
    return true;
}

void BoardWindow::onClicked(const QModelIndex& index) {
    // Only the code column copies on a click; elsewhere a click just selects.
    if (index.column() == BoardTableModel::kCode) {
        copyCode(index.row());
    }
}

void BoardWindow::releaseSelected() {
    int count = 0;
    for (RowId id : selectedRows()) {
        // The board decides row by row whether it takes the release. With three rows selected and
        // one that qualifies, the message speaks of 1.
        count += board_.release(id) ? 1 : 0;
    }
    if (count > 0) {
        // Says only that the releases have begun; their results come through rowChanged.
        say(u"正在释放 %1 个号码…"_s.arg(count));
    }
}

void BoardWindow::blacklistSelected() {
    int count = 0;
    for (RowId id : selectedRows()) {
        count += board_.blacklist(id) ? 1 : 0;
    }
    if (count > 0) {
        say(u"正在加黑 %1 个号码…"_s.arg(count));
    }
}

void BoardWindow::keepSelected() {
    // The project comes from the chooser used for renting, and is read once so that every selected
    // row is kept for the same one.
    const std::optional<BoardProject> next = chosenProject();
    if (!next) {
        say(u"请先在上方选择第二条短信的项目"_s);
        chooser_->setFocus();
        return;
    }
    int count = 0;
    for (RowId id : selectedRows()) {
        count += board_.keepFor(id, *next) ? 1 : 0;
    }
    if (count > 0) {
        say(u"%1 个号码保留给 %2，等第二条短信"_s.arg(count).arg(fromLocal(next->title)));
    }
}

void BoardWindow::askAgainSelected() {
    int count = 0;
    for (RowId id : selectedRows()) {
        count += board_.askAgain(id) ? 1 : 0;
    }
    if (count > 0) {
        say(u"%1 个号码再次等短信"_s.arg(count));
    }
    // The timer may have stopped when the last waiting row ended, so the rows asked again need it
    // started.
    keepTicking();
}

void BoardWindow::releaseBoard() {
    // False means there was nothing to release, which is worth a message because the button acts
    // without looking at a selection.
    if (board_.releaseAll()) {
        say(u"正在释放面板上的全部号码…"_s);
    } else {
        say(u"面板上没有要释放的号码"_s);
    }
}

void BoardWindow::releaseEverything() {
    // Set before the call, so that a notice given during it would already find the flag. Until
    // boardNotice clears it, the button stays disabled and balance requests are held back.
    releasingEverything_ = true;
    board_.releaseEverything();
    say(u"正在释放账户的全部号码…"_s);
    updateActions();
}

void BoardWindow::removeFinished() {
    board_.removeFinished();
}

void BoardWindow::updateActions() {
    const bool on = loggedIn_;
    bool number = false;
    bool code = false;
    bool releasable = false;
    bool blacklistable = false;
    bool keepable = false;
    bool askable = false;
    // One selected row that qualifies is enough to enable an action; the board passes over the
    // others when it runs. Rows that have just gone are skipped.
    for (RowId id : selectedRows()) {
        const BoardRow* row = rowById(id);
        if (row == nullptr) {
            continue;
        }
        number = number || !row->number.empty();
        code = code || !row->code.empty();
        releasable = releasable || takesRelease(*row);
        blacklistable = blacklistable || takesBlacklist(*row);
        keepable = keepable || takesKeep(*row);
        askable = askable || takesAskAgain(*row);
    }
    copyNumber_->setEnabled(on && number);
    copyCode_->setEnabled(on && code);
    release_->setEnabled(on && releasable);
    blacklist_->setEnabled(on && blacklistable);
    // Without a project chosen, 接第二条 and 取号 say what is missing.
    keep_->setEnabled(on && keepable);
    askAgain_->setEnabled(on && askable);

    const auto& rows = board_.rows();
    // Off while a rental runs. The shortcut and the Enter key obey this state too, so it guards
    // all three ways to rent.
    rentButton_->setEnabled(on && !board_.renting());
    // Judged over all rows, as this button does not depend on the selection.
    releaseBoard_->setEnabled(on && std::any_of(rows.begin(), rows.end(), takesRelease));
    releaseEverything_->setEnabled(on && !releasingEverything_);
    // Does not depend on the login: clearing finished rows only tidies the board.
    removeFinished_->setEnabled(std::any_of(rows.begin(), rows.end(), isFinished));
}

bool BoardWindow::copy(const QString& copied) {
    // Reports a failure here for all callers, which then only have to word their own success.
    if (!putOnClipboard(copied)) {
        say(u"复制失败"_s);
        return false;
    }
    return true;
}

void BoardWindow::say(const QString& said) {
    // A notice of a marked project rides along until its rental has ended.
    message_->setText(rentalWarning_.isEmpty() ? said : said + u"  "_s + rentalWarning_);
}

QString BoardWindow::message() const {
    return message_->text();
}

// The figures.

void BoardWindow::setProjectFigures(ProjectFigures figures) {
    // Assigned into the same member, so the address handed to the model stays good from one update
    // to the next.
    figures_ = std::move(figures);
    // The pointer may be the same as before, but the call is still needed: it makes the state
    // cells read the new figures.
    model_->setFigures(&figures_);
    // Only an open list needs a repaint; a closed one is drawn afresh when it opens.
    if (QAbstractItemView* list = chooser_->view(); list != nullptr && list->isVisible()) {
        list->viewport()->update();
    }
}

std::string BoardWindow::figuresAccount() const {
    // In UTF-8, the encoding in which the figures are looked up by project as well.
    return localToUtf8(board_.account());
}

QString BoardWindow::projectItemText(int row) const {
    return figureItems_->shownText(chooser_->model()->index(row, kProjectTitleColumn));
}

QString BoardWindow::projectItemToolTip(int row) const {
    return figureItems_->toolTipOf(chooser_->model()->index(row, kProjectTitleColumn));
}

QString BoardWindow::lowRateWarning(const BoardProject& project) {
    const std::string id = localToUtf8(project.id);
    const auto found = figures_.find(id);
    // The order of the tests matters: the ID is entered as warned only when its figures are low. A
    // project rented with good figures can therefore still be warned of later, and from then on
    // stays quiet as long as this window exists.
    if (found == figures_.end() || !found->second.low() || !warnedProjects_.insert(id).second) {
        return {};
    }
    return lowRateNotice(fromLocal(project.title), found->second);
}

}  // namespace vorpa
