#pragma once

#include "vesklib/widgets/DisableUndo.h"
#include "vesklib/widgets/LazyLineEdit.h"

#include <QWidget>

#include <map>
#include <string>
#include <vector>

class QComboBox;
class QPushButton;

// A lazy text field with a Browse button, an optional combo of known values and the
// drop of one local file. Chosen files are written through the deepest mounted
// resource group that holds them, else relative to the document's file.
class FilenameEdit : public QWidget {
    Q_OBJECT
public:
    using KnownValues = std::map<std::string, std::string>;

    FilenameEdit(QWidget* parent, const QString& caption, const std::vector<std::string>& extensions,
                 const std::string& baseFilename, int widthHint, const KnownValues& knownValues);

    QString text() const;
    DisableUndo<LazyLineEdit>* edit() const { return m_edit; }
    QComboBox* combo() const { return m_combo; }
    QPushButton* browseButton() const { return m_browseButton; }
    const std::string& baseFilename() const { return m_baseFilename; }

    QSize sizeHint() const override;

    // The name under which a chosen file is stored.
    static std::string expressFilename(const std::string& path, const std::string& base);

public slots:
    void setText(const QString& text);
    void browse();
    void setBaseFilename(const std::string& name);
    void updateCombo();
    void comboChanged(int index);

signals:
    void textChanged(const QString& text);
    void returnPressed();
    void lostFocus();
    // A name was chosen by browsing, dropping or picking a known value.
    void browsed();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void takeChosen(const std::string& name);
    QStringList acceptedExtensions() const;

    QComboBox* m_combo = nullptr;
    DisableUndo<LazyLineEdit>* m_edit;
    QPushButton* m_browseButton;
    QString m_caption;
    std::vector<std::string> m_extensions;
    std::string m_baseFilename;
    int m_widthHint;
    KnownValues m_knownValues;
    bool m_blankItem = false;
};
