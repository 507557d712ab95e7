#pragma once

#include <QSettings>

#include <functional>
#include <memory>

// The settings store: QSettings in user scope, organisation "Orvane",
// application named by the display name. Tests point it elsewhere.
std::unique_ptr<QSettings> openSettings();

using SettingsFactory = std::function<std::unique_ptr<QSettings>()>;
// Replaces the store; an empty factory restores the user store.
void setSettingsFactory(SettingsFactory factory);
