// Writes the demo's generated data: the grid scene, its textures, the
// detail textures and the icons.
//
//   make_demo_data <graphics folder> <vesklib data folder>

#include "generate/DemoScene.h"

#include "oss_factory.h"

#include <QDir>
#include <QImage>

#include <cstdio>
#include <string>

namespace {

QImage programIcon()
{
    QImage icon(32, 32, QImage::Format_ARGB32);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            // Diagonal streaks fading to the right.
            const bool streak = ((x + y) / 4) % 2 == 0;
            const int fade = 255 - x * 6;
            icon.setPixel(x, y, streak ? qRgb(fade, fade / 2, 32) : qRgb(16, 16, 48));
        }
    }
    return icon;
}

// A closed eye: a dark bar on white, the mark of a hidden layer.
QImage hiddenMark()
{
    QImage mark(16, 16, QImage::Format_RGB32);
    mark.fill(Qt::white);
    for (int x = 2; x < 14; ++x) {
        mark.setPixel(x, 8, qRgb(0, 0, 0));
        if (x % 3 == 0)
            mark.setPixel(x, 10, qRgb(0, 0, 0));
    }
    return mark;
}

bool saveQImage(const QImage& image, const std::string& path, const char* format)
{
    if (image.save(QString::fromStdString(path), format))
        return true;
    std::fprintf(stderr, "make_demo_data: cannot write %s\n", path.c_str());
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_demo_data <graphics folder> <vesklib data folder>\n");
        return 2;
    }
    ossInit();
    const std::string graphics = argv[1];
    const std::string vesklib = argv[2];
    if (!QDir().mkpath(QString::fromStdString(graphics)) || !QDir().mkpath(QString::fromStdString(vesklib + "/icons"))) {
        std::fprintf(stderr, "make_demo_data: cannot make the output folders\n");
        return 1;
    }
    bool ok = writeDemoTextures(graphics);
    ok = writeDemoScene(graphics + "/grid.lum") && ok;
    ok = saveQImage(programIcon(), graphics + "/icon.png", "PNG") && ok;
    ok = saveQImage(hiddenMark(), vesklib + "/icons/hidden.bmp", "BMP") && ok;
    return ok ? 0 : 1;
}
