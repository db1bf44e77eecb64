#pragma once

// Declared apart from the bodies: moc cannot read the control names those use.

#include <QList>
#include <QObject>
#include <QUrl>

// Stands in for the desktop's browser: receives every http URL the program opens.
class UrlCatcher : public QObject {
    Q_OBJECT

  public:
    QList<QUrl> urls;

  public Q_SLOTS:
    void open(const QUrl& url) { urls.append(url); }
};

class InputTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void buttonsRaiseClicked();
    void typedPasswordKeepsTheProcessOutOfCoreDumps();
    void chooserReportsEachUserChoice();
    void chooserKeyboardChoice();
    void chooserIgnoresProgramAndTyping();
    void typedTitleIsAChoice_data();
    void typedTitleIsAChoice();
    void wheelNeedsTheFocus();
    void arrowKeysChooseWhenFocused();
    void registerLabelActsOnPress();
    void openUrlReachesDesktopHandler();
    void waitDispatchesInput();
    void closingEndsWaitAtOnce();
    void closingEndsNestedWaits();
    void closedWindowIsInert();
};
