/*
 * A timer advances the flight every tickInterval milliseconds and asks for a repaint. Each paint
 * renders the document's scene through the view's own window handle, with a camera placed from the
 * flight and the flight published into the view parameters; the presenter callback copies the
 * presented image into m_frame, which paintEvent then draws. Arrow keys are kept only as press and
 * release state, and heldKeys hides them while the pane lacks focus.
 */
#include "view/LumView.h"

#include "view/MillisecondClock.h"
#include "view/PresentedFrame.h"

#include "vesklib/commands/ViewCommandHandler.h"

#include "veskrender/Camera.h"
#include "veskrender/RenderSystem.h"
#include "veskrender/render/Renderer.h"

#include "scene/base/LayerId.h"
#include "scene/model/RootChunk.h"

#include "scene/model/AttrChunk.h"
#include "scene/model/ChunkRegistry.h"

#include <d3d9platform.h>

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>

LumView::LumView(QWidget* parent, ActiveThing* owner, VeskDoc* document)
    : TypedVeskView<LumDoc, QWidget>(parent, owner, dynamic_cast<LumDoc*>(document)),
      m_flight(millisecondsNow()),
      m_viewParams(std::make_unique<ViewCommandHandler>(this, dynamic_cast<LumDoc*>(document))),
      m_window(d3d9::makeWindowHandle())
{
    // Every pixel is drawn by the frame; nothing needs erasing first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    // Strong focus lets both a click and Tab give the pane the keyboard; without focus heldKeys
    // reports no key.
    setFocusPolicy(Qt::StrongFocus);
    // Both callbacks capture this, so the destructor unregisters them; the second reports the
    // widget's current size to the device.
    d3d9::registerPresenter(
        m_window,
        [this](const d3d9::PresentedImage& image) { copyPresentedFrame(image, m_frame); },
        [this](int& w, int& h) {
            w = width();
            h = height();
        });
    m_timer = startTimer(tickInterval, Qt::PreciseTimer);
}

AttrChunk* LumView::viewParams() const
{
    return m_viewParams->chunk();
}

LumView::~LumView()
{
    // Stopped first so that no timer event arrives while the window resources are released.
    killTimer(m_timer);
    releaseWindowResources(m_window);
    d3d9::unregisterPresenter(m_window);
}

void LumView::update(const EditType&, void*)
{
    // Any document edit only schedules a repaint; the scene is read again at the next paint.
    QWidget::update();
}

FlightKeys LumView::heldKeys() const
{
    return hasFocus() ? m_keys : FlightKeys{};
}

void LumView::tick()
{
    m_flight.advance(millisecondsNow(), heldKeys());
}

void LumView::timerEvent(QTimerEvent*)
{
    tick();
    // Qt merges pending update requests, so several ticks before one paint still give one frame.
    QWidget::update();
}

void LumView::showEvent(QShowEvent*)
{
    flushUpdate();
}

void LumView::paintEvent(QPaintEvent*)
{
    drawFrame();
    QPainter painter(this);
    if (m_frame.isNull())
        painter.fillRect(rect(), Qt::black);
    else
        painter.drawImage(0, 0, m_frame);
}

void LumView::drawFrame()
{
    if (!flushUpdate())
        return;
    LumDoc* const document = doc();
    // Without a document, a scene root or a render device nothing is drawn, and paintEvent shows
    // the previous frame or black.
    if (!document || !document->root() || !renderSystem.device)
        return;
    document->reloadChangedFiles();

    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    FrameDesc desc;
    desc.window = m_window;
    desc.width = width();
    desc.height = height();
    desc.clearColor = black;
    desc.clearDepth = 1.0f;
    desc.clearStencil = 0;
    desc.dropClaims = true;
    if (!beginFrame(desc))
        return;

    LumCamera camera;
    camera.position = {m_flight.position.x, 0.5f, m_flight.position.z};
    // Forward is the heading tilted down: heading (0.707, 0, 0.707) gives (0.707, -0.666, 0.707),
    // about (0.588, -0.554, 0.588) after normalising.
    camera.forward = Tallix::normalise({m_flight.heading.x, m_flight.heading.y - 0.666f, m_flight.heading.z});
    Tallix::cVector3 side = camera.forward;
    side.cross({0.0f, 1.0f, 0.0f});
    camera.up = Tallix::normalise(side.cross(camera.forward));
    camera.nearPlane = 0.1f;
    // Published before renderScene so that the renderer reads this frame's direction and amount.
    publishFlight(*m_viewParams->chunk(), m_flight);

    FrameView view;
    view.root = document->root();
    view.camera = &camera;
    view.documentRoot = document->root();
    view.viewParameterHandler = m_viewParams->chunk();
    for (const LayerId& layer : document->layers().hidden)
        view.hiddenLayers.emplace_back(layer.group, layer.index);
    view.width = width();
    view.height = height();
    renderScene(view, 0, Tallix::cMatrix43::identity);

    endFrame(m_window, width(), height());
}

// True only for the four arrow keys, which the callers then keep from the base class.
bool LumView::setKey(int key, bool down)
{
    switch (key) {
    case Qt::Key_Up:
        m_keys.up = down;
        return true;
    case Qt::Key_Down:
        m_keys.down = down;
        return true;
    case Qt::Key_Left:
        m_keys.left = down;
        return true;
    case Qt::Key_Right:
        m_keys.right = down;
        return true;
    default:
        return false;
    }
}

void LumView::keyPressEvent(QKeyEvent* event)
{
    // A held key repeats; only the first press and the release count.
    if (event->isAutoRepeat() && setKey(event->key(), true))
        return;
    // Keys other than the arrows, repeated or not, go to the base class so that parents and
    // shortcuts still receive them.
    if (!setKey(event->key(), true))
        QWidget::keyPressEvent(event);
}

void LumView::keyReleaseEvent(QKeyEvent* event)
{
    // Repeated releases arrive between repeated presses; honouring them would drop the key for a
    // moment at every repeat.
    if (event->isAutoRepeat())
        return;
    if (!setKey(event->key(), false))
        QWidget::keyReleaseEvent(event);
}

void LumView::focusOutEvent(QFocusEvent* event)
{
    // A release that happens in another widget never reaches this one.
    m_keys = {};
    QWidget::focusOutEvent(event);
}
