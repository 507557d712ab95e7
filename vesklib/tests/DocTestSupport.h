// Helpers of the document tests: temporary folders, debug-output capture and
// a closer for the message boxes a test provokes.
#pragma once

#include "Core/Debug.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <csignal>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/resource.h>

namespace doctest {

inline std::string& captured()
{
    static std::string text;
    return text;
}

inline bool captureHook(const char*, const char* text)
{
    captured() += text ? text : "";
    return false;
}

// Collects everything printed through the debug output while it lives.
class DebugCapture {
public:
    DebugCapture() : m_previous(Core::setDebugOutputHook(captureHook)) { captured().clear(); }
    ~DebugCapture() { Core::setDebugOutputHook(m_previous); }
    const std::string& text() const { return captured(); }
    int count(const std::string& needle) const
    {
        int n = 0;
        for (size_t at = text().find(needle); at != std::string::npos; at = text().find(needle, at + 1))
            ++n;
        return n;
    }

private:
    Core::DebugOutputHook m_previous;
};

// Answers the next modal message box with a button and records its texts.
struct BoxCloser {
    QString title;
    QString text;
    int boxes = 0;
    QMessageBox::StandardButton answer = QMessageBox::Ok;

    void arm(int attempts = 50)
    {
        QTimer::singleShot(5, [this, attempts] {
            auto* const box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) {
                if (attempts > 0)
                    arm(attempts - 1);
                return;
            }
            title = box->windowTitle();
            text = box->text();
            ++boxes;
            QAbstractButton* const button = box->button(answer);
            if (button)
                button->click();
            else
                box->reject();
        });
    }
};

// Makes every file write beyond a few bytes fail as on a full disk while it
// lives (the size limit holds for root too).
class FullDisk {
public:
    FullDisk() : m_handler(std::signal(SIGXFSZ, SIG_IGN))
    {
        getrlimit(RLIMIT_FSIZE, &m_previous);
        rlimit limit = m_previous;
        limit.rlim_cur = 16;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FullDisk()
    {
        setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_handler);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

private:
    rlimit m_previous{};
    void (*m_handler)(int);
};

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void writeFile(const std::string& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary) << content;
}

} // namespace doctest
