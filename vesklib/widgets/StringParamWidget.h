/*
 * Declares the string-parameter field, which is both a FilenameEdit and a ParamWidget;
 * changed(ParamWidget*) hands listeners the widget itself, from which values() and parameter() can
 * be read.
 */
#pragma once

#include "vesklib/widgets/FilenameEdit.h"
#include "vesklib/widgets/ParamWidget.h"

class StringLumParameter;

// A text or file-name field for a string or file name; mixed values show "---".
class StringParamWidget : public FilenameEdit, public ParamWidget {
    Q_OBJECT
public:
    StringParamWidget(QWidget* owner, StringLumParameter* parameter, const Chunk* object,
                      const std::vector<std::string>& extensions, const std::string& baseFilename, bool browsable,
                      bool compact);

    void load(const Chunk* object, bool merge) override;
    ParamValues values() const override;

public slots:
    void checkChanged();

signals:
    void changed(ParamWidget* widget);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;

private:
    // Also decides whether dragEnterEvent passes drags on.
    bool m_browsable;
};
