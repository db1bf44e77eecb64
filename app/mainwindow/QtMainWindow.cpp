#include "app/mainwindow/QtMainWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QEventLoop>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <limits>
#include <memory>

#include "app/mainwindow/PressableLabel.h"
#include "app/mainwindow/WindowLayout.h"
#include "app/widgets/CaptionFit.h"
#include "app/widgets/Clipboard.h"
#include "app/widgets/DesktopNotifier.h"
#include "app/widgets/GroupBoxStyle.h"
#include "app/widgets/LocalText.h"
#include "app/widgets/ProjectChooser.h"
#include "app/widgets/TextRowsModel.h"
#include "seam/WindowRules.h"
#include "util/SecretMemory.h"

namespace vorpa {
namespace {

using layout::ControlKind;
using window_rules::isValidIndex;

constexpr int kTableColumns = TextRowsModel::kColumns;
// The chooser's items are the titles, column 1 of the rows it shares with the table.
constexpr int kTitleColumn = 1;

void setTextColour(QWidget* widget, const layout::Rgb& rgb) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, QColor(rgb.red, rgb.green, rgb.blue));
    widget->setPalette(palette);
}

QLabel* createLabel(const layout::ControlLayout& entry, QWidget* parent) {
    auto* label = entry.id == ControlId::标签3 ? new PressableLabel(parent) : new QLabel(parent);
    const QString text = QString::fromUtf8(entry.text);
    label->setText(text);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Text labels let their container show through; labels paint button face behind them.
    label->setAutoFillBackground(entry.kind == ControlKind::Label);
    if (entry.textColour) {
        setTextColour(label, *entry.textColour);
    }
    return label;
}

QLineEdit* createLineEdit(bool password, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setMaxLength(std::numeric_limits<int>::max());
    if (password) {
        edit->setEchoMode(QLineEdit::Password);
        edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));  // '*'
        // From the first character typed the process holds a password, and keeps it for the
        // next login: from then on it stays out of core dumps, for the rest of its life.
        QObject::connect(edit, &QLineEdit::textChanged, edit, [](const QString& text) {
            if (!text.isEmpty()) {
                keepOutOfCoreDumps();
            }
        });
    }
    return edit;
}

QPlainTextEdit* createMultiLineEdit(QWidget* parent) {
    auto* edit = new QPlainTextEdit(parent);
    edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab walks the window's focus cycle; Enter still inserts a line break.
    edit->setTabChangesFocus(true);
    return edit;
}

// The table is never on screen (it lies outside the window's visible area): a plain view of
// the shared rows, with no widget item per cell.
QTableView* createTable(TextRowsModel* model, QWidget* parent) {
    auto* table = new QTableView(parent);
    table->setModel(model);
    table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    table->horizontalHeader()->setStretchLastSection(false);
    table->setColumnWidth(0, layout::kTableIdColumnWidth);
    table->setColumnWidth(1, layout::kTableTitleColumnWidth);
    table->verticalHeader()->hide();
    table->setShowGrid(true);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the table instead of walking its cells.
    table->setTabKeyNavigation(false);
    return table;
}

QLabel* createStatusPart(const QString& text, QWidget* parent) {
    auto* part = new QLabel(text, parent);
    part->setTextFormat(Qt::PlainText);
    part->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    part->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    return part;
}

}  // namespace

QtMainWindow::QtMainWindow() : QWidget(nullptr) {
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QString::fromUtf8(layout::kCaption));
    setFixedSize(layout::kClientWidth, layout::kClientHeight);
    QFont controlFont(QString::fromUtf8(layout::kFontFamily));
    controlFont.setPixelSize(layout::kFontPixelSize);
    setFont(controlFont);
    // Button face behind the window and every control that does not paint its own background.
    QPalette background = palette();
    background.setColor(QPalette::Window, background.color(QPalette::Button));
    setPalette(background);

    createControls();
    setUpTabCycle();
    widget(ControlId::编辑框_用户名)->setFocus();

    // Esc closes the window whichever control has the focus.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    centreOnScreen();

    // A click on an SMS notice brings the window back.
    notifier_ = new DesktopNotifier(
        [this] {
            if (open_) {
                showNormal();
                raise();
                activateWindow();
            }
        },
        this);
}

QtMainWindow::~QtMainWindow() = default;

void QtMainWindow::createControls() {
    // Group boxes with an etched frame whose top line runs through the caption and nothing
    // painted inside, so that the labels' button face matches the area around them.
    groupStyle_ = new GroupBoxStyle;
    groupStyle_->setParent(this);
    for (const layout::ControlLayout& entry : layout::controls()) {
        QWidget* parent = entry.container ? widget(*entry.container) : this;
        QWidget* control = createControl(entry, parent);
        control->setObjectName(QString::fromUtf8(controlName(entry.id)));
        control->setGeometry(entry.left, entry.top, entry.width, entry.height);
        widgets_[static_cast<std::size_t>(entry.id)] = control;
    }
    // Once every control stands where it goes: a group box's smaller font must not reach the
    // controls inside it.
    for (QWidget* control : widgets_) {
        fitCaptionInto(control);
    }
}

QWidget* QtMainWindow::createControl(const layout::ControlLayout& entry, QWidget* parent) {
    const ControlId id = entry.id;
    switch (entry.kind) {
        case ControlKind::GroupBox: {
            auto* group = new QGroupBox(QString::fromUtf8(entry.text), parent);
            group->setStyle(groupStyle_);
            return group;
        }
        case ControlKind::TextLabel:
        case ControlKind::Label: {
            QLabel* label = createLabel(entry, parent);
            if (auto* pressable = qobject_cast<PressableLabel*>(label)) {
                pressable->setCursor(Qt::PointingHandCursor);
                connect(pressable, &PressableLabel::pressed, this,
                        [this, id] { emitControlEvent(id, ControlEvent::Pressed); });
            }
            return label;
        }
        case ControlKind::EditBox:
        case ControlKind::PasswordBox:
            return createLineEdit(entry.kind == ControlKind::PasswordBox, parent);
        case ControlKind::MultiLineEditBox:
            smsBox_ = createMultiLineEdit(parent);
            return smsBox_;
        case ControlKind::Button: {
            auto* button = new QPushButton(QString::fromUtf8(entry.text), parent);
            button->setAutoDefault(false);
            connect(button, &QPushButton::clicked, this,
                    [this, id] { emitControlEvent(id, ControlEvent::Clicked); });
            return button;
        }
        case ControlKind::CheckBox:
            return new QCheckBox(QString::fromUtf8(entry.text), parent);
        case ControlKind::ComboBox:
            chooser_ = new ProjectChooser(layout::kComboDropDownMinHeight, parent);
            chooserModel_ = new TextRowsModel({kTitleColumn}, {}, chooser_);
            chooser_->setModel(chooserModel_);
            connect(chooser_, &ProjectChooser::itemChosen, this,
                    [this, id] { emitControlEvent(id, ControlEvent::ItemSelected); });
            return chooser_;
        case ControlKind::ListView:
            tableModel_ = new TextRowsModel({0, 1},
                                            {QString::fromUtf8(layout::kTableIdHeader),
                                             QString::fromUtf8(layout::kTableTitleHeader)},
                                            this);
            table_ = createTable(tableModel_, parent);
            return table_;
        case ControlKind::StatusBar:
            return createStatusBar(parent);
    }
    return new QWidget(parent);
}

QWidget* QtMainWindow::createStatusBar(QWidget* parent) {
    auto* bar = new QStatusBar(parent);
    bar->setSizeGripEnabled(false);
    const QString label = QString::fromUtf8(layout::kStatusLabelText);
    statusBytes_[0] = layout::kStatusLabelLocal;
    statusParts_[0] = createStatusPart(label, bar);
    statusParts_[0]->setGeometry(0, 0, layout::kStatusLabelWidth, layout::kStatusBarHeight);
    fitCaptionInto(statusParts_[0]);
    statusParts_[1] = createStatusPart(QString(), bar);
    statusParts_[1]->setGeometry(layout::kStatusLabelWidth, 0,
                                 layout::kClientWidth - layout::kStatusLabelWidth,
                                 layout::kStatusBarHeight);
    return bar;
}

void QtMainWindow::setUpTabCycle() {
    const auto& cycle = layout::tabCycle();
    for (std::size_t i = 0; i + 1 < cycle.size(); ++i) {
        QWidget::setTabOrder(widget(cycle[i]), widget(cycle[i + 1]));
    }
}

void QtMainWindow::centreOnScreen() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return;
    }
    const QRect area = screen->geometry();
    move(area.left() + (area.width() - layout::kOuterWidth) / 2,
         area.top() + (area.height() - layout::kOuterHeight) / 2);
}

void QtMainWindow::emitControlEvent(ControlId id, ControlEvent event) {
    if (!open_ || !handler_) {
        return;
    }
    // A handler may replace the handler; keep the one running alive.
    const EventHandler handler = handler_;
    handler(id, event);
}

void QtMainWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    if (open_) {
        open_ = false;
        for (QEventLoop* wait : waits_) {
            wait->quit();
        }
    }
}

QLineEdit* QtMainWindow::lineEdit(ControlId id) const {
    return qobject_cast<QLineEdit*>(widget(id));
}

QCheckBox* QtMainWindow::checkBox(ControlId id) const {
    return qobject_cast<QCheckBox*>(widget(id));
}

QString QtMainWindow::shownEditText(ControlId id) const {
    if (QLineEdit* edit = lineEdit(id)) {
        return edit->text();
    }
    return widget(id) == smsBox_ ? smsBox_->toPlainText() : QString();
}

std::string QtMainWindow::editText(ControlId edit) const {
    if (!open_) {
        return {};
    }
    const QString shown = shownEditText(edit);
    const WrittenText& written = written_[static_cast<std::size_t>(edit)];
    if (written.held && written.shown == shown) {
        return written.bytes;
    }
    if (widget(edit) == smsBox_) {
        // The logic expects CR LF between the lines of a multi-line box; Qt holds LF.
        return localFromQt(QString(shown).replace(QLatin1Char('\n'), QStringLiteral("\r\n")));
    }
    return localFromQt(shown);
}

std::optional<std::string> QtMainWindow::exactEditText(ControlId edit) const {
    if (!open_) {
        return std::string();
    }
    const QString shown = shownEditText(edit);
    const WrittenText& written = written_[static_cast<std::size_t>(edit)];
    if ((written.held && written.shown == shown) || widget(edit) == smsBox_) {
        // What the program wrote, and the SMS box, have their own rules (see editText).
        return editText(edit);
    }
    return exactLocalFromQt(shown);
}

void QtMainWindow::setEditText(ControlId edit, std::string_view text) {
    if (!open_) {
        return;
    }
    if (QLineEdit* box = lineEdit(edit)) {
        box->setText(fromLocal(text));
    } else if (widget(edit) == smsBox_) {
        smsBox_->setPlainText(fromLocal(text));
    } else {
        return;
    }
    written_[static_cast<std::size_t>(edit)] = {true, std::string(text), shownEditText(edit)};
}

bool QtMainWindow::isChecked(ControlId id) const {
    const QCheckBox* box = checkBox(id);
    return open_ && box != nullptr && box->isChecked();
}

int QtMainWindow::comboSelection() const {
    return open_ ? chooser_->currentIndex() : -1;
}

void QtMainWindow::setComboSelection(int position) {
    if (open_) {
        chooser_->setCurrentIndex(window_rules::boundComboSelection(position, chooser_->count()));
    }
}

void QtMainWindow::clearComboItems() {
    if (open_) {
        chooserModel_->reset(std::make_shared<TextRows>(kTableColumns));
        chooser_->setCurrentIndex(-1);
        chooser_->clearEditText();
    }
}

int QtMainWindow::insertComboItem(int position, std::string_view text) {
    if (!open_ || position < 0) {
        return -1;
    }
    const int count = chooser_->count();
    const int at = std::min(position, count);
    const int selectedBefore = chooser_->currentIndex();
    const QString typedBefore = chooser_->currentText();
    chooserModel_->insertRow(at, {{kTitleColumn, text}});
    if (chooser_->count() != count + 1) {
        return -1;
    }
    // Qt selects the first item put into an empty list; the list keeps having no selection.
    if (selectedBefore < 0 && chooser_->currentIndex() >= 0) {
        chooser_->setCurrentIndex(-1);
        chooser_->setEditText(typedBefore);
    }
    return at;
}

int QtMainWindow::comboItemCount() const {
    return open_ ? chooser_->count() : 0;
}

std::string QtMainWindow::comboItemText(int position) const {
    if (!open_ || !isValidIndex(position, chooser_->count())) {
        return {};
    }
    return std::string(chooserModel_->rows().cell(position, kTitleColumn));
}

void QtMainWindow::clearTable() {
    if (open_) {
        tableModel_->reset(std::make_shared<TextRows>(kTableColumns));
    }
}

int QtMainWindow::insertTableRow(int position) {
    if (!open_) {
        return -1;
    }
    const int count = tableModel_->rowCount();
    const int at = (position < 0 || position > count) ? count : position;
    tableModel_->insertRow(at, {});
    return tableModel_->rowCount() == count + 1 ? at : -1;
}

void QtMainWindow::setTableCell(int row, int column, std::string_view text) {
    if (!open_ || !isValidIndex(row, tableModel_->rowCount()) ||
        !isValidIndex(column, kTableColumns)) {
        return;
    }
    tableModel_->setText(row, column, text);
}

int QtMainWindow::tableRowCount() const {
    return open_ ? tableModel_->rowCount() : 0;
}

std::string QtMainWindow::tableCell(int row, int column) const {
    if (!open_) {
        return {};
    }
    return std::string(tableModel_->rows().cell(row, column));
}

int QtMainWindow::lastTableRowWith(int column, std::string_view text) const {
    if (!open_ || !isValidIndex(column, kTableColumns)) {
        return -1;
    }
    const TextRows& rows = tableModel_->rows();
    int row = rows.rows() - 1;
    while (row >= 0 && rows.cell(row, column) != text) {
        --row;
    }
    return row;
}

// One reset of each model over the same rows: the chooser and the table share them.
void QtMainWindow::setProjectRows(TextRows projects) {
    if (!open_ || projects.columns() != kTableColumns) {
        return;
    }
    const auto rows = std::make_shared<TextRows>(std::move(projects));
    chooserModel_->reset(rows);
    tableModel_->reset(rows);
    // A reset makes Qt select the first item (without an item-selected event); the chooser
    // starts with no selection and an empty edit field, as after clearing and inserting.
    chooser_->setCurrentIndex(-1);
    chooser_->clearEditText();
}

void QtMainWindow::setStatusText(int part, std::string_view text) {
    if (!open_ || !window_rules::isValidStatusPart(part)) {
        return;
    }
    const auto index = static_cast<std::size_t>(part);
    statusBytes_[index] = std::string(text);
    statusParts_[index]->setText(fromLocal(text));
}

std::string QtMainWindow::statusText(int part) const {
    if (!open_ || !window_rules::isValidStatusPart(part)) {
        return {};
    }
    return statusBytes_[static_cast<std::size_t>(part)];
}

void QtMainWindow::showMessage(std::string_view text) {
    if (!open_) {
        return;
    }
    // The system's plain message box: no owner, modal for the whole program.
    QMessageBox box(QMessageBox::NoIcon, QString::fromUtf8("信息："), fromLocal(text),
                    QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.setFont(font());
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

bool QtMainWindow::copyToClipboard(std::string_view text) {
    return open_ && putOnClipboard(fromLocal(text));
}

void QtMainWindow::announceSms(std::string_view sms, std::string_view code) {
    if (!open_) {
        return;
    }
    notifier_->notifySms(QString::fromLatin1(code.data(), static_cast<qsizetype>(code.size())),
                         fromLocal(sms));
    // The taskbar entry asks for attention until the user comes back to the window.
    if (!isActiveWindow()) {
        QApplication::alert(this);
    }
}

bool QtMainWindow::openUrl(std::string_view url) {
    return open_ && QDesktopServices::openUrl(QUrl(fromLocal(url)));
}

void QtMainWindow::processPendingEvents() {
    QCoreApplication::processEvents();
}

bool QtMainWindow::waitResponsive(long long milliseconds) {
    if (!open_) {
        return false;
    }
    if (milliseconds <= 0) {
        QCoreApplication::processEvents();
        return open_;
    }
    // Sleeps in a nested event loop: input is dispatched as it arrives, and closing the window
    // ends the wait at once.
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(
        static_cast<int>(std::min<long long>(milliseconds, std::numeric_limits<int>::max())));
    waits_.push_back(&loop);
    loop.exec();
    waits_.erase(std::find(waits_.begin(), waits_.end(), &loop));
    return open_;
}

}  // namespace vorpa
