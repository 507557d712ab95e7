/*
 * Startup for the streak demo's document. createCustomDoc refuses to run without shader model 2
 * vertex and pixel support, shows the demo's description and returns a new CustomDoc. When state
 * is restored, the detail material is marked selected through a selection edit before the base
 * restore runs.
 */
#include "app/CustomDoc.h"

#include "render/DetailLookup.h"

#include "vesklib/app/AppInfo.h"
#include "vesklib/app/MainWidget.h"
#include "vesklib/docs/EditType.h"

#include "veskrender/RenderSystem.h"

#include "scene/base/StringToken.h"
#include "scene/chunks/MatChunk.h"
#include "scene/model/RootChunk.h"

#include <QMessageBox>

#include <cstdlib>

void CustomDoc::restoreState()
{
    // A scene without the detail material simply shows no selection.
    if (MatChunk* const material = detailMaterial(root())) {
        // Marks the material selected by giving it the attribute sel with the value sel.
        material->setStringAttr(StringToken("sel"), StringToken("sel"), true);
        // A selection edit of a material makes the Attributes pane show materials.
        beginEdit(EditType(EditType::selection, material));
        endEdit(nullptr);
    }
    // The base restore runs last, after the selection is in place.
    LumDoc::restoreState();
}

QString demoDescription()
{
    // Lines are kept as written here; the loop below rejoins them into paragraphs.
    static const char* const lines[] = {
        "This program demonstrates a technique for applying motion blur to detail",
        "textures, to reduce strobing artifacts at high speeds. It uses render to",
        "texture to generate a directionally blurred copy of the detail texture at the",
        "start of each frame, by lerping between various precalculated versions. It",
        "also includes a fully realtime pixel shader blur for comparison purposes, but",
        "that is woefully inefficient.",
        "",
        "In fact all the shaders other than the detail lerp itself are pretty",
        "inefficient, requiring 2.0 shader hardware for no particular reason other than",
        "that I was too lazy to code then properly. lerp_blur.shader is the only",
        "one you need to look at, anyway.",
        "",
        "Use the arrow keys to fly around the world. Double click on entries in the",
        "layers pane to toggle the base texture, detail texture, or specular light on",
        "or off. Use the toolbar to change the runtime blur technique, and the",
        "attributes pane to change the detail texture preprocessing settings (click and",
        "drag up and down to change numeric values). Try loading in some different",
        "detail textures (I've included a few to get you going), and changing the blur",
        "technique:",
        "",
        "Three channel mode creates three images with different amounts of blur, and",
        "encodes them into the red, green, and blue channels. This allows the runtime",
        "code to reconstruct a nice smooth transition between blurred and non blurred,",
        "but only works for monochrome data.",
        "",
        "Full color mode does pretty much what it says on the tin: it can store full",
        "color images, but only one at a time, so the blur transition is more abrupt.",
        "",
        "You can save out the generated blur images via the File menu.",
        "",
        "The texture preprocessing is not particularly well optimised, so please be patient!",
    };
    // The box wraps its text, so each paragraph is one line of text and only
    // the empty lines between paragraphs stay.
    QStringList paragraphs{QString()};
    // For example "This program demonstrates...detail" and "textures, to reduce..." become one
    // paragraph joined by a space, and paragraphs are then joined with one blank line between
    // them.
    for (const char* line : lines) {
        QString& paragraph = paragraphs.back();
        // An empty line starts the next paragraph; the list begins with one empty paragraph, so
        // back() always has an element.
        if (!*line)
            paragraphs.append(QString());
        else if (paragraph.isEmpty())
            paragraph = QString::fromLatin1(line);
        else
            paragraph += QLatin1Char(' ') + QString::fromLatin1(line);
    }
    return paragraphs.join(QStringLiteral("\n\n"));
}

bool deviceHasShaderModel2()
{
    const D3DCAPS9& caps = renderSystem.caps;
    // Direct3D keeps the major version in the high byte of the low 16 bits and the minor version
    // in the low byte, so 0x200 means 2.0; the mask drops the upper type bits.
    return (caps.VertexShaderVersion & 0xFFFF) >= 0x200 && (caps.PixelShaderVersion & 0xFFFF) >= 0x200;
}

VeskDoc* createCustomDoc()
{
    const QString caption = QString::fromStdString(AppInfo().displayName());
    if (!deviceHasShaderModel2()) {
        QMessageBox::information(mainWidget(), caption,
                                 QStringLiteral("Sorry, this program requires a 2.0 shader card\n\n"
                                                "The underlying technique works fine on 1.1 or even fixed function\n"
                                                "TSS hardware, but I was rather sloppy in this implementation of it!\n\n"));
        // Ends the whole process after the message, so no document is created.
        std::exit(1);
    }
    // Shown each time a document is created, before it is built.
    QMessageBox::information(mainWidget(), caption, demoDescription());
    return new CustomDoc;
}
