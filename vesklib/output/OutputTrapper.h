#pragma once

#include "scene/base/MessageOutput.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <mutex>
#include <vector>

// The process-wide sink of diagnostic text: the core library's debug hook
// and Qt's message handler both print through it. Every finished line goes
// out as directOutput (the status bar) at once and as lockedOutput (the
// Output pane), which is held back while the output is locked (a frame is
// drawing) and delivered in order at unlock.
//
// Lines may be printed on any thread. Signals are only emitted on the thread
// the trapper lives in (the GUI thread): lines from other threads wait in a
// queue that the GUI thread drains from its event loop.
class OutputTrapper : public QObject, public MessageOutput {
    Q_OBJECT
public:
    void pushSection(StringToken section) override;
    void popSection() override;
    void indent() override;
    void unindent() override;
    void output(const char* format, va_list arguments, bool verbose, bool withSection) override;
    void write(const char* text) override;

    // True holds lines back; false delivers the held lines and stops holding.
    // GUI thread only. Called while lines are being delivered (a slot drew a
    // frame), the held lines follow once the current slot has returned.
    void setLocked(bool locked);
    bool isLocked() const { return m_locked; }
    const QString& lastText() const { return m_lastText; }
    // Delivers the lines printed on other threads now (GUI thread only).
    void deliverPending();

signals:
    void directOutput(const QString& text);
    void lockedOutput(const QString& text);

private:
    friend OutputTrapper* outputTrapper();
    OutputTrapper();

    // Runs a print under the mutex; the outermost print then delivers what
    // was written, with the mutex released.
    template <class Print>
    void printLines(Print&& print)
    {
        bool outermost = false;
        {
            const std::lock_guard<std::recursive_mutex> guard(m_mutex);
            ++m_printDepth;
            print();
            outermost = --m_printDepth == 0;
        }
        if (outermost)
            deliverOrPost();
    }
    void printQtMessage(const QString& text);
    void deliverOrPost();
    bool onOwnThread() const;

    static bool coreHook(const char* prefix, const char* text);
    static void qtHandler(QtMsgType type, const QMessageLogContext& context, const QString& text);

    std::recursive_mutex m_mutex;
    std::vector<QString> m_incoming; // written, not yet delivered
    int m_printDepth = 0;            // prints under way (mutex held)
    std::atomic<bool> m_deliveryPosted{false};
    bool m_delivering = false;
    std::vector<QString> m_batch; // taken from m_incoming, last line first (GUI thread)
    QStringList m_queue;          // held back while locked
    QString m_lastText;
    bool m_locked = false;
};

// The trapper, created on first use (it installs the core debug hook and
// Qt's message handler) and kept until the process ends.
OutputTrapper* outputTrapper();
