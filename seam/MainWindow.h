#pragma once

// The main window as the program's logic sees it. Every text passing through it is a GBK byte
// string; every returned text is the caller's own copy. The Qt window and the in-memory window
// of the tests implement it with the same bounds rules (seam/WindowRules.h).

#include <optional>
#include <string>
#include <string_view>

#include "seam/ControlId.h"
#include "seam/TextRows.h"

namespace vorpa {

class MainWindow {
  public:
    virtual ~MainWindow() = default;

    // Edit boxes: the exact bytes shown; empty for an empty box.
    virtual std::string editText(ControlId edit) const = 0;
    // The same bytes when they are exactly what the box shows; nothing when the user typed a
    // character GBK cannot hold (editText gives "?" for it) or a NUL (editText ends there). For
    // a value that must not change on its way out, such as the password.
    virtual std::optional<std::string> exactEditText(ControlId edit) const = 0;
    // Replaces the content at once; raises no event.
    virtual void setEditText(ControlId edit, std::string_view text) = 0;

    // Check boxes: the user's setting at the moment of the call.
    virtual bool isChecked(ControlId checkBox) const = 0;

    // The project chooser 组合框1.
    virtual int comboSelection() const = 0;            // -1 when nothing is selected
    virtual void setComboSelection(int position) = 0;  // bounded; raises no item-selected event
    virtual void clearComboItems() = 0;
    virtual int insertComboItem(int position, std::string_view text) = 0;  // -1 on failure
    virtual int comboItemCount() const = 0;
    virtual std::string comboItemText(int position) const = 0;

    // The project table 超级列表框1.
    virtual void clearTable() = 0;
    virtual int insertTableRow(int position) = 0;  // negative appends; -1 on failure
    virtual void setTableCell(int row, int column, std::string_view text) = 0;
    virtual int tableRowCount() const = 0;
    virtual std::string tableCell(int row, int column) const = 0;
    // The last row whose cell in `column` holds exactly `text`, compared in place; -1 for none.
    virtual int lastTableRowWith(int column, std::string_view text) const = 0;

    // Chooser and table at once: `projects` has two columns, ID and title. The chooser's items
    // become the titles and the table's rows the projects, in order, replacing what both held;
    // nothing is selected and the chooser's edit field is empty. The outcome of clearComboItems,
    // clearTable and, per project, insertComboItem of its title, insertTableRow and
    // setTableCell of both columns, in one step: no signal per row, no item-selected event.
    // Rows of any other width change nothing.
    virtual void setProjectRows(TextRows projects) = 0;

    // The status bar 状态条1: part 0 is the fixed label, part 1 the message part.
    virtual void setStatusText(int part, std::string_view text) = 0;
    virtual std::string statusText(int part) const = 0;

    // A plain modal message box, caption "信息：", one OK button; returns once it is closed.
    virtual void showMessage(std::string_view text) = 0;

    // Replaces the clipboard with the text; false when that failed.
    virtual bool copyToClipboard(std::string_view text) = 0;

    // Hands the URL to the desktop's default browser; false when the desktop had nothing to
    // open it with.
    virtual bool openUrl(std::string_view url) = 0;

    // Tells the user, wherever they are looking, that an SMS has arrived: a desktop notice with
    // the code (ASCII digits; none when empty) and an offer to copy it, and a taskbar alert
    // while the window is not the active one. `sms` is GBK. Nothing is reported: without a
    // notification service only the alert remains.
    virtual void announceSms(std::string_view sms, std::string_view code) = 0;

    // Dispatches the window input already waiting; handlers may run inside the call.
    virtual void processPendingEvents() = 0;

    // Sleeps for `milliseconds` while dispatching window input as it arrives, so every control
    // works meanwhile and its handler runs nested. Returns false when the window was closed
    // before or during the wait; the caller must then stop touching the window.
    virtual bool waitResponsive(long long milliseconds) = 0;

    // False once the user has closed the window.
    virtual bool isOpen() const = 0;
};

}  // namespace vorpa
