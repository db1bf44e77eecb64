#pragma once

// The main window on Qt Widgets: every control of the layout (app/mainwindow/WindowLayout.h), each
// widget named after its control, and the MainWindow operations the logic works through.
//
// Texts cross this boundary as GBK. Once the user has closed the window, writes do nothing and
// reads give neutral values (empty text, -1, 0, false); the widgets themselves stay alive until
// the object is destroyed, so a handler still running may keep calling. While a handler waits for
// the service, the program's exchange waiter (app/program/QtExchangeWaiter.h) keeps the window
// alive and holds its input.

#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "seam/ControlEvent.h"
#include "seam/ControlId.h"
#include "seam/MainWindow.h"

class QCheckBox;
class QEventLoop;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QStyle;
class QTableView;

namespace vorpa {

namespace layout {
struct ControlLayout;
}

class DesktopNotifier;
class ProjectChooser;
class TextRowsModel;

// No Q_OBJECT here or in any header that includes seam/ControlId.h: moc cannot parse the
// Chinese enumerators. Widgets that need signals of their own live in headers without it.
class QtMainWindow : public QWidget, public MainWindow {
  public:
    // Receives every control event: button clicks, the chooser's item-selected event and the
    // press on 标签3.
    using EventHandler = std::function<void(ControlId, ControlEvent)>;

    QtMainWindow();
    ~QtMainWindow() override;

    void setEventHandler(EventHandler handler) { handler_ = std::move(handler); }

    std::string editText(ControlId edit) const override;
    std::optional<std::string> exactEditText(ControlId edit) const override;
    void setEditText(ControlId edit, std::string_view text) override;
    bool isChecked(ControlId checkBox) const override;
    int comboSelection() const override;
    void setComboSelection(int position) override;
    void clearComboItems() override;
    int insertComboItem(int position, std::string_view text) override;
    int comboItemCount() const override;
    std::string comboItemText(int position) const override;
    void clearTable() override;
    int insertTableRow(int position) override;
    void setTableCell(int row, int column, std::string_view text) override;
    int tableRowCount() const override;
    std::string tableCell(int row, int column) const override;
    int lastTableRowWith(int column, std::string_view text) const override;
    void setProjectRows(TextRows projects) override;
    void setStatusText(int part, std::string_view text) override;
    std::string statusText(int part) const override;
    void showMessage(std::string_view text) override;
    bool copyToClipboard(std::string_view text) override;
    bool openUrl(std::string_view url) override;
    void announceSms(std::string_view sms, std::string_view code) override;
    void processPendingEvents() override;
    bool waitResponsive(long long milliseconds) override;
    bool isOpen() const override { return open_; }

    // The project list as the project table holds it (ID, title), filled by each login: the
    // other windows choose from it and only read it.
    TextRowsModel& projectModel() { return *tableModel_; }

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    // The bytes last written to an edit box and the text the widget showed for them: while the
    // widget still shows that text, reading returns those bytes unchanged.
    struct WrittenText {
        bool held = false;
        std::string bytes;
        QString shown;
    };

    void createControls();
    QWidget* createControl(const layout::ControlLayout& entry, QWidget* parent);
    QWidget* createStatusBar(QWidget* parent);
    void setUpTabCycle();
    void centreOnScreen();
    void emitControlEvent(ControlId id, ControlEvent event);

    QWidget* widget(ControlId id) const { return widgets_[static_cast<std::size_t>(id)]; }
    QLineEdit* lineEdit(ControlId id) const;
    QCheckBox* checkBox(ControlId id) const;
    // The widget's current text, whichever kind of edit box it is.
    QString shownEditText(ControlId id) const;

    std::array<QWidget*, kControlCount> widgets_{};
    std::array<WrittenText, kControlCount> written_{};
    QStyle* groupStyle_ = nullptr;
    ProjectChooser* chooser_ = nullptr;
    QPlainTextEdit* smsBox_ = nullptr;
    TextRowsModel* chooserModel_ = nullptr;
    QTableView* table_ = nullptr;
    TextRowsModel* tableModel_ = nullptr;
    std::array<QLabel*, 2> statusParts_{};
    std::array<std::string, 2> statusBytes_{};
    DesktopNotifier* notifier_ = nullptr;
    EventHandler handler_;
    // The event loops of the responsive waits in progress, innermost last; closing the window
    // ends them all at once.
    std::vector<QEventLoop*> waits_;
    bool open_ = true;
};

}  // namespace vorpa
