#pragma once

#include <QColor>
#include <QWidget>

#include <string>

// Shown in empty panes: the program's logo on the left, vertically centred
// in the window's central area, and its name, build and maintainer at the
// bottom, over the logo colour.
class LogoWindow : public QWidget {
    Q_OBJECT
public:
    explicit LogoWindow(QWidget* parent);
    ~LogoWindow() override;

    // The logo's resource name (empty: text only) and fill colour; the
    // application sets them before its first window exists.
    static void setLogo(const std::string& name, const QColor& color);
    static const std::string& logoName();
    static const QColor& logoColor();

protected:
    void paintEvent(QPaintEvent* event) override;
};
