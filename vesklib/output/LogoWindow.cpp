/*
 * Paints the logo pane: a fill colour, an optional picture, and the program's name, build and
 * maintainer. All LogoWindows share one record of name, colour and picture. The picture is loaded
 * when the first window is built and freed when the last is destroyed, so a setLogo call reaches
 * the picture only once no window exists.
 */
#include "vesklib/output/LogoWindow.h"

#include "vesklib/app/AppInfo.h"

#include "oss_factory.h"

#include <QMainWindow>
#include <QPainter>
#include <QPixmap>
#include <QTextDocument>

#include <memory>

namespace {

struct LogoShared {
    std::string name;
    QColor color = Qt::white;
    std::unique_ptr<QPixmap> pixmap;
    int users = 0;
};

LogoShared& shared()
{
    static LogoShared logo;
    return logo;
}

QString logoText()
{
    const AppInfo info;
    return QString::fromStdString(info.displayName() + "<br>Build " + std::to_string(info.build) + ", "
                                  + info.buildDate + "<br>Maintained by " + info.maintainer);
}

} // namespace

LogoWindow::LogoWindow(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    LogoShared& logo = shared();
    // A name set while windows exist takes effect only after all of them are gone; a file that
    // does not load leaves no picture, and the pane shows text only.
    if (logo.users++ == 0 && !logo.name.empty()) {
        auto pixmap = std::make_unique<QPixmap>(QString::fromLocal8Bit(ossNativePath(logo.name.c_str())));
        if (!pixmap->isNull())
            logo.pixmap = std::move(pixmap);
    }
}

LogoWindow::~LogoWindow()
{
    LogoShared& logo = shared();
    if (--logo.users == 0)
        logo.pixmap.reset();
}

void LogoWindow::setLogo(const std::string& name, const QColor& color)
{
    shared().name = name;
    shared().color = color;
}

const std::string& LogoWindow::logoName()
{
    return shared().name;
}

const QColor& LogoWindow::logoColor()
{
    return shared().color;
}

void LogoWindow::paintEvent(QPaintEvent*)
{
    const QWidget* reference = window();
    // Placement follows the main window's central widget when there is one, otherwise the
    // top-level window.
    if (const auto* const main = qobject_cast<const QMainWindow*>(reference); main && main->centralWidget())
        reference = main->centralWidget();
    // Through global coordinates: the reference is an ancestor, not a child.
    const QPoint origin = mapFromGlobal(reference->mapToGlobal(QPoint(0, 0)));
    const QPoint corner = origin + QPoint(reference->width(), reference->height());

    QPainter painter(this);
    painter.fillRect(rect(), shared().color);

    const QPixmap* const pixmap = shared().pixmap.get();
    const int h = pixmap ? pixmap->height() : 0;
    // Example: a reference 600 high at origin 0 and a picture 200 high put the picture at y 200,
    // 64 pixels in from the left.
    const QPoint place = pixmap ? QPoint(origin.x() + 64, (origin.y() + corner.y()) / 2 - h / 2) : origin;
    if (pixmap)
        painter.drawPixmap(place, *pixmap);

    QTextDocument text;
    text.setDefaultFont(QFont(QStringLiteral("Courier"), 12));
    text.setTextWidth(1024);
    text.setHtml(logoText());
    const int textHeight = static_cast<int>(text.size().height());
    // The text sits at the bottom but never over the picture: with 60 pixels of text, the top in
    // that example is max(540, 400) = 540.
    const int top = std::max(corner.y() - textHeight, place.y() + h);
    painter.translate(origin.x(), top);
    text.drawContents(&painter, QRectF(0, 0, reference->width(), textHeight));
}
