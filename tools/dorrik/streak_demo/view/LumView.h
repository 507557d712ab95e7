#pragma once

#include "view/Flight.h"

#include "vesklib/docs/LumDoc.h"
#include "vesklib/docs/VeskView.h"

#include "scene/base/RefCount.h"

#include <QImage>
#include <QWidget>

#include <memory>

#include <d3d9.h>

class AttrChunk;
class ViewCommandHandler;

// The demo's 3D pane: flies a camera over the scene under the arrow keys
// and redraws continuously, publishing the flight's direction and speed as
// the view parameters the blur renderer reads.
class LumView : public TypedVeskView<LumDoc, QWidget> {
    Q_OBJECT
public:
    static constexpr int tickInterval = 5;

    LumView(QWidget* parent, ActiveThing* owner, VeskDoc* document);
    ~LumView() override;

    void restoreSettings(int) override {}
    void storeSettings(int) override {}
    void update(const EditType& edit, void* sender) override;

    // The keys taken into account at the next step: none without focus.
    FlightKeys heldKeys() const;
    const Flight& flight() const { return m_flight; }
    Flight& flight() { return m_flight; }
    AttrChunk* viewParams() const;
    HWND windowId() const { return m_window; }
    // The last frame presented into the pane.
    const QImage& frame() const { return m_frame; }
    // Advances the flight to the clock; what the timer runs.
    void tick();

protected:
    void timerEvent(QTimerEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool setKey(int key, bool down);
    void drawFrame();

    Flight m_flight;
    std::unique_ptr<ViewCommandHandler> m_viewParams;
    FlightKeys m_keys;
    HWND m_window;
    QImage m_frame;
    int m_timer = 0;
};
