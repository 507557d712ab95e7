#pragma once

#include "vesklib/commands/Command.h"

#include <QColor>
#include <QTextBrowser>

#include <functional>
#include <map>
#include <string>

// "Help/About...": a modal box with the program's pages in name order (the
// page with the empty name, the program's own, first).
class AboutCommand : public Command {
    Q_OBJECT
public:
    using Generator = std::function<QString()>;

    AboutCommand();

    void addPage(const std::string& name, Generator generator);
    void addText(const std::string& name, const QString& html);
    void setColors(const QColor& background, const QColor& text);
    // Every page, each in a table cell, with rules between them.
    QString html() const;

    // Its text pane: links open outside, selections stay invisible.
    class AboutText : public QTextBrowser {
    public:
        explicit AboutText(QWidget* parent);

    protected:
        void mouseDoubleClickEvent(QMouseEvent* event) override;
        void contextMenuEvent(QContextMenuEvent* event) override;
    };

protected:
    void emitCommand() override;

private:
    struct Page {
        QString text;
        Generator generator;
    };
    std::map<std::string, Page> m_pages;
    QColor m_background{192, 192, 192};
    QColor m_text{Qt::black};
};

// The program's own page (name, build, maintainer, install server, picture)
// and the colours of the box; the application calls it when it runs.
void setAboutInfo(const char* image, const QColor& background, const QColor& text);
void addAboutPage(const std::string& name, AboutCommand::Generator generator);
void addAboutText(const std::string& name, const QString& html);
