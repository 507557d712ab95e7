#include "vesklib/output/OutputTrapper.h"

#include "Core/Debug.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>

namespace {

StringToken qtSection()
{
    static const StringToken section("qt");
    return section;
}

} // namespace

OutputTrapper* outputTrapper()
{
    static OutputTrapper* const trapper = new OutputTrapper;
    return trapper;
}

OutputTrapper::OutputTrapper()
{
    qtSection();
    if (QCoreApplication* const application = QCoreApplication::instance())
        moveToThread(application->thread());
    qInstallMessageHandler(&OutputTrapper::qtHandler);
    Core::setDebugOutputHook(&OutputTrapper::coreHook);
}

bool OutputTrapper::coreHook(const char*, const char* text)
{
    OutputTrapper* const trapper = outputTrapper();
    trapper->printLines([&] { trapper->MessageOutput::print("%s", text); });
    return false;
}

void OutputTrapper::qtHandler(QtMsgType, const QMessageLogContext&, const QString& text)
{
    outputTrapper()->printQtMessage(text);
}

void OutputTrapper::printQtMessage(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    printLines([&] {
        MessageOutput::pushSection(qtSection());
        MessageOutput::print("%s", bytes.constData());
        MessageOutput::popSection();
    });
}

void OutputTrapper::pushSection(StringToken section)
{
    const std::lock_guard<std::recursive_mutex> guard(m_mutex);
    MessageOutput::pushSection(section);
}

void OutputTrapper::popSection()
{
    const std::lock_guard<std::recursive_mutex> guard(m_mutex);
    MessageOutput::popSection();
}

void OutputTrapper::indent()
{
    const std::lock_guard<std::recursive_mutex> guard(m_mutex);
    MessageOutput::indent();
}

void OutputTrapper::unindent()
{
    const std::lock_guard<std::recursive_mutex> guard(m_mutex);
    MessageOutput::unindent();
}

void OutputTrapper::output(const char* format, va_list arguments, bool verbose, bool withSection)
{
    printLines([&] { MessageOutput::output(format, arguments, verbose, withSection); });
}

void OutputTrapper::write(const char* text)
{
    // Inside a print the mutex is held and delivery follows its release, so
    // no slot runs under the lock; a direct call delivers by itself.
    {
        const std::lock_guard<std::recursive_mutex> guard(m_mutex);
        m_incoming.push_back(QString::fromUtf8(text));
        if (m_printDepth > 0)
            return;
    }
    deliverOrPost();
}

bool OutputTrapper::onOwnThread() const
{
    return QThread::currentThread() == thread();
}

void OutputTrapper::deliverOrPost()
{
    if (onOwnThread()) {
        deliverPending();
        return;
    }
    if (m_deliveryPosted.exchange(true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_deliveryPosted = false;
            deliverPending();
        },
        Qt::QueuedConnection);
}

void OutputTrapper::deliverPending()
{
    // One delivery at a time: a slot that prints, or that unlocks the output
    // by drawing a frame, only adds to what this loop delivers next, in order.
    // (The Output pane lays a line out inside appendLine; Qt warns from that
    // layout, and a warning delivered into the pane then would change its
    // document in the middle of laying it out.)
    if (m_delivering)
        return;
    m_delivering = true;
    for (;;) {
        if (!m_locked && !m_queue.isEmpty()) {
            emit lockedOutput(m_queue.takeFirst());
            continue;
        }
        if (m_batch.empty()) {
            const std::lock_guard<std::recursive_mutex> guard(m_mutex);
            m_batch.swap(m_incoming);
            std::reverse(m_batch.begin(), m_batch.end());
        }
        if (m_batch.empty())
            break;
        const QString line = std::move(m_batch.back());
        m_batch.pop_back();
        m_lastText = line;
        emit directOutput(line);
        if (m_locked)
            m_queue.append(line);
        else
            emit lockedOutput(line);
        Core::debuggerOutput(line.toUtf8().constData());
    }
    m_delivering = false;
}

void OutputTrapper::setLocked(bool locked)
{
    // Lines printed elsewhere before this call belong before the change.
    deliverPending();
    m_locked = locked;
    if (!locked)
        deliverPending();
}
