#pragma once

// [提醒] 命令 in the desktop client: the program run for each code that arrives, in the main
// window and on the number board (util/HookRunner.h runs it). What goes wrong with a run is
// told once, on this object's thread, through `problem`.

#include <QObject>
#include <QString>
#include <memory>
#include <string>

#include "util/HookRunner.h"
#include "util/SettingsSnapshot.h"

namespace vorpa {

class CodeHook : public QObject {
    Q_OBJECT

  public:
    // The hook pz.ini names, or null: none is set, or the program is refused (then `refusal`
    // says why, in UTF-8).
    static std::unique_ptr<CodeHook> fromSettings(const SettingsSnapshot& settings,
                                                  std::string& refusal);

    explicit CodeHook(const std::string& program);

    // Runs the program for a code; every text UTF-8. Returns at once.
    void run(std::string number, std::string code, std::string sms, std::string projectId,
             std::string account);

  Q_SIGNALS:
    // A run failed: it could not start, ended with a non-zero status or overran its 30 s.
    void problem(const QString& message);

  private:
    HookRunner runner_;
};

}  // namespace vorpa
