#pragma once

#include "vesklib/docs/LumDoc.h"

#include <QString>

// The demo's scene document: never asks to be saved, and selects the detail
// material when it becomes current.
class CustomDoc : public LumDoc {
    Q_OBJECT
public:
    bool isModified() const override { return false; }
    void restoreState() override;
};

// The text of the information box shown for every new document: one line
// of text per paragraph (the box wraps it), an empty line between paragraphs.
QString demoDescription();
// Shader model 2.0 in both stages of the device's capabilities.
bool deviceHasShaderModel2();
// The application's document factory: the hardware check, the description
// box, then a new CustomDoc.
VeskDoc* createCustomDoc();
