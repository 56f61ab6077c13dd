/*
 * Reads the support address from the settings and hands the platform a mailto link, or logs a
 * warning naming the asking screen when the address is empty.
 */
#include "app/support_mail.h"

#include <string>

#include "engine/core/config.h"
#include "engine/core/log.h"
#include "engine/platform/application.h"

namespace trephine {

void OpenSupportMail(std::string_view screen) {
    const std::string mail = Config::Get().GetString("supportMail");
    if (mail.empty()) {
        Log::Warning(std::string(screen) + ": supportMail is not set");
        return;
    }
    Application::OpenURL("mailto:" + mail);
}

}  // namespace trephine
