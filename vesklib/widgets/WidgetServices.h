#pragma once

// The few application-framework services the editor widgets call: input and drop
// checks and the file dialogs (the path forms are in PathNames.h). The file
// dialogs go through a hook that tests replace.

#include <QString>
#include <QStringList>

#include <functional>
#include <string>

class QMimeData;
class QWidget;

namespace WidgetServices {

// False while a popup is open; true when no modal widget is active or the widget
// lies inside the active one.
bool acceptsInput(const QWidget* widget);

// The local files a drag carries (empty when it carries anything else).
QStringList localFiles(const QMimeData* data);

// True when the drag carries local files (exactly one unless several are allowed)
// whose extensions all appear in the list (ignoring case) and the target takes input.
bool acceptsFileDrop(const QMimeData* data, const QWidget* target, const QStringList& extensions, bool several);

// "Supported files (*.a *.b);;A files (*.a);;B files (*.b);;All files (*)".
QString makeFileFilter(const QStringList& extensions);

// The extensions the image library reads.
QStringList imageExtensions();

// Shows an open (open true) or save dialog; the chosen name or an empty text.
// The save dialog adds the filter's first extension to a name without one.
using FileDialog = std::function<QString(bool open, QWidget* parent, const QString& title, const QString& initial,
                                         const QString& filter)>;
QString fileDialog(bool open, QWidget* parent, const QString& title, const QString& initial, const QString& filter);
QString imageFileDialog(QWidget* parent, const QString& caption, const QString& start);
// Replaces the dialog (a null function restores the platform's dialog).
void setFileDialog(FileDialog dialog);

}  // namespace WidgetServices
