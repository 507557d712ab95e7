#pragma once

#include "veskrender/render/ShaderRender.h"

#include "scene/lum/LumParameter.h"

class OffscreenSurface;
class Texture;
class TexChunk;

// The demo's renderer: prepares the detail texture at the start of each
// frame by the view's blur mode, swaps in the blurred copy while the scene
// draws and previews the copy in the view's top-left corner.
class DetailRender : public ShaderRender {
public:
    enum BlurMode { Lerp = 0, Realtime = 1, MipBias = 2, NoBlur = 3 };
    static constexpr int previewLimit = 384;

    DetailRender();
    ~DetailRender() override;

    bool beginFrame(const FrameView& view) override;
    void endFrame() override;
    bool drawItem(RenderItem* item) override;

    BlurMode blurMode() const;
    // The texture drawn in place of the detail texture this frame, or null.
    Texture* blurredTexture() const;

    TypedViewParameter<EnumLumParameter> blurType;
    TypedViewParameter<NumLumParameter> blurDirection;
    TypedViewParameter<NumLumParameter> blurAmount;
    Texture* detailTexture = nullptr;
    // The frame's blurred copy; null outside a frame or when not blurring.
    OffscreenSurface* blurSurface = nullptr;
    int textureWidth = 0;
    int textureHeight = 0;
    int viewWidth = 0;
    int viewHeight = 0;

private:
    void renderBlurredCopy(TexChunk* chunk);
    void drawPreview();
};

// The four texts of "blur_type", in choice order.
extern const char* const blurTypeChoices[5];
