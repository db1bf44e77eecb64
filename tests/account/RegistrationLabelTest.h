#pragma once

// Declared apart from the bodies: moc cannot read the control names those use.

#include <QList>
#include <QObject>
#include <QUrl>

// Stands in for the desktop's browser: receives every URL the program hands to the desktop.
class BrowserStandIn : public QObject {
    Q_OBJECT

  public:
    QList<QUrl> urls;

  public Q_SLOTS:
    void open(const QUrl& url) { urls.append(url); }
};

// The press on 标签3 of the real window, wired through the event table as the program wires it.
class RegistrationLabelTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void init();
    void cleanup();
    void pressOpensRegistrationPage_data();
    void pressOpensRegistrationPage();
    void openedPageIsTheSimulatorsSignUpPage();
    void withoutBrowserShowsTheAddress();

  private:
    BrowserStandIn browser_;
};
