/*
 * Turns the command named in the settings into an optional hook and runs it with the details of a
 * received code as its variables. Failures reported by the runner come back as the problem signal,
 * emitted on this object's own thread.
 */
#include "app/program/CodeHook.h"

#include <QMetaObject>

#include "util/Encoding.h"
#include "util/SettingsTable.h"

namespace vorpa {

// Null has two meanings: with no command set, refusal is left untouched; with an unusable one, it
// receives the reason.
std::unique_ptr<CodeHook> CodeHook::fromSettings(const SettingsSnapshot& settings,
                                                 std::string& refusal) {
    const std::string program = localToUtf8(settings.get(setting::kCodeHookProgram));
    if (program.empty()) {
        return nullptr;
    }
    if (std::string why = hookProgramProblem(program); !why.empty()) {
        refusal = "pz.ini [提醒] 命令 未使用：" + why;
        return nullptr;
    }
    return std::make_unique<CodeHook>(program);
}

// The queued call owns its copy of the message, since why is only borrowed from the runner.
CodeHook::CodeHook(const std::string& program)
    : runner_(program, [this](const std::string& why) {
          // From the runner's thread to this object's: the signal goes out from its event loop.
          QMetaObject::invokeMethod(
              this,
              [this, message = QString::fromStdString("提醒命令失败：" + why)] {
                  Q_EMIT problem(message);
              },
              Qt::QueuedConnection);
      }) {}

void CodeHook::run(std::string number, std::string code, std::string sms, std::string projectId,
                   std::string account) {
    runner_.run(codeHookVariables(std::move(number), std::move(code), std::move(sms),
                                  std::move(projectId), std::move(account)));
}

}  // namespace vorpa
