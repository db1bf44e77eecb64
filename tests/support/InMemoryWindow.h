#pragma once

// A MainWindow that only keeps control states, for running the logic without a window system.
// Message boxes, clipboard writes, the URLs handed to the desktop and announced SMS are
// recorded. A responsive wait takes no time: its length is recorded in `waits` and the pending
// input is dispatched (onWait), so a test asserts on the waits asked for instead of sleeping
// through them, and acts "during" a wait through onWait.

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "seam/MainWindow.h"
#include "service/ExchangeWaiter.h"

namespace vorpa::testing {

class InMemoryWindow : public MainWindow, public ExchangeWaiter {
  public:
    std::string editText(ControlId edit) const override;
    std::optional<std::string> exactEditText(ControlId edit) const override;
    void setEditText(ControlId edit, std::string_view text) override;
    bool isChecked(ControlId checkBox) const override;
    int comboSelection() const override { return selection_; }
    void setComboSelection(int position) override;
    void clearComboItems() override;
    int insertComboItem(int position, std::string_view text) override;
    int comboItemCount() const override { return items_->rows(); }
    std::string comboItemText(int position) const override;
    void clearTable() override { rows_ = std::make_shared<TextRows>(2); }
    int insertTableRow(int position) override;
    void setTableCell(int row, int column, std::string_view text) override;
    int tableRowCount() const override { return rows_->rows(); }
    std::string tableCell(int row, int column) const override;
    int lastTableRowWith(int column, std::string_view text) const override;
    void setProjectRows(TextRows projects) override;
    void setStatusText(int part, std::string_view text) override;
    std::string statusText(int part) const override;
    void showMessage(std::string_view text) override { messages.emplace_back(text); }
    bool copyToClipboard(std::string_view text) override;
    bool openUrl(std::string_view url) override {
        openedUrls.emplace_back(url);
        return browserAvailable;
    }
    void announceSms(std::string_view sms, std::string_view code) override {
        announcements.push_back({std::string(sms), std::string(code)});
    }
    void processPendingEvents() override;
    bool waitResponsive(long long milliseconds) override;
    bool isOpen() const override { return open_; }

    // Runs the exchange right here; none starts once the window is closed.
    bool awaitExchange(const std::function<void()>& exchange,
                       const std::function<void()>& /*abort*/) override {
        if (!open_) {
            return false;
        }
        exchange();
        return true;
    }

    // What the user does: type into an edit box, tick a check box, pick an item (the
    // item-selected handler is the test's business), close the window.
    void type(ControlId edit, std::string_view text) { setEditText(edit, text); }
    // Typing from a keyboard, which gives UTF-8: the box holds its GBK, with "?" for each
    // character GBK lacks, and then has no exact text, as the real window.
    void typeUtf8(ControlId edit, std::string_view utf8);
    void setChecked(ControlId checkBox, bool checked) { checked_[checkBox] = checked; }
    void close() { open_ = false; }

    // Runs during every responsive wait and every processPendingEvents, with the number of the
    // wait (1-based); this is where a test "clicks" while the program waits.
    std::function<void(int waitNumber)> onWait;
    // Whether the clipboard accepts a copy.
    bool clipboardAvailable = true;
    // Whether the desktop has a browser for the URLs handed to it.
    bool browserAvailable = true;

    std::vector<std::string> messages;
    std::vector<std::string> openedUrls;
    struct Announcement {
        std::string sms;
        std::string code;
        bool operator==(const Announcement&) const = default;
    };
    std::vector<Announcement> announcements;
    std::string clipboard;
    std::vector<long long> waits;  // the length of every responsive wait asked for

  private:
    std::map<ControlId, std::string> edits_;
    std::set<ControlId> inexact_;  // boxes typed into with text GBK cannot hold
    std::map<ControlId, bool> checked_;
    // Rows are shared by the chooser and the table after setProjectRows, until either changes
    // on its own: then it takes a copy first.
    static TextRows& own(std::shared_ptr<TextRows>& rows);

    // The chooser's items in column 1 (the column of the titles); the table's rows.
    std::shared_ptr<TextRows> items_ = std::make_shared<TextRows>(2);
    int selection_ = -1;
    std::shared_ptr<TextRows> rows_ = std::make_shared<TextRows>(2);
    std::string status_[2] = {"\xD7\xB4\xCC\xAC\xA3\xBA", ""};  // "状态：" in GBK, and empty
    bool open_ = true;
};

}  // namespace vorpa::testing
