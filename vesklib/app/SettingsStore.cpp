/*
 * Opens a fresh QSettings on each call through a replaceable factory kept in a function-local
 * static; the default factory builds a user-scope store named from AppInfo's display name, and an
 * empty replacement reinstalls that default.
 */
#include "vesklib/app/SettingsStore.h"

#include "vesklib/app/AppInfo.h"

namespace {

std::unique_ptr<QSettings> userStore() {
    return std::make_unique<QSettings>(QSettings::UserScope, QStringLiteral("Orvane"),
                                       QString::fromStdString(AppInfo().displayName()));
}

SettingsFactory& factory() {
    static SettingsFactory current = userStore;
    return current;
}

}  // namespace

std::unique_ptr<QSettings> openSettings() { return factory()(); }

void setSettingsFactory(SettingsFactory replacement) { factory() = replacement ? std::move(replacement) : userStore; }
