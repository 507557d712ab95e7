#pragma once

#include "vesklib/app/VeskApp.h"

// The application class of the interactive scene tools: the tool family's
// pictures and sounds, scene documents ("lum" and "ovm" open, "lum" saves),
// every script command of the framework in each interpreter, and one
// "Toggle " command per layer group. The program adds the tweak server as
// an app service ({startTweakServer, stopTweakServer}), which runs around
// the event loop.
class DorrikApp : public VeskApp {
    Q_OBJECT
public:
    using VeskApp::VeskApp;

    // 1 when the framework's run failed, else 0.
    int run() override;
    std::unique_ptr<Malvor> createInterpreter() override;
    const char* const* loadExtensions() const override;
    const char* const* saveExtensions() const override;
    const char* iconImage() const override { return "dorrik|icons/dorrik.png"; }
    const char* logoImage() const override { return "dorrik|logos/dorrik.bmp"; }
    const char* aboutImage() const override { return "dorrik|logos/about.bmp"; }
    const char* startSound() const override { return "dorrik|dorrik.wav"; }
    const char* exitSound() const override { return "dorrik|shutdown.wav"; }
};
