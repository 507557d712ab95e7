// The camera, the projection and view builders, the three matrix stacks and
// the matrices and vectors derived from their tops for the shaders.
// Row vectors throughout: p' = p * M, and A * B applies A first.
#pragma once

#include "Tallix/Matrix/Matrix33.h"
#include "Tallix/Matrix/Matrix43.h"
#include "Tallix/Matrix/Matrix44.h"
#include "Tallix/Vector/Vector3.h"

#include <vector>

class LumCamera {
public:
    LumCamera() = default;
    virtual ~LumCamera() = default;

    virtual Tallix::cMatrix44 projectionMatrix(int width, int height) const;
    virtual Tallix::cMatrix43 viewMatrix() const;
    // The view matrix widened to 4x4 times the projection matrix.
    virtual Tallix::cMatrix44 viewProjectionMatrix(int width, int height) const;

    Tallix::cVector3 position{0.0f, 0.0f, 0.0f};
    Tallix::cVector3 forward{1.0f, 0.0f, 0.0f};
    Tallix::cVector3 up{0.0f, 1.0f, 0.0f};
    bool perspective = true;
    float fieldOfView = 1.0f;
    float zoom = 0.01f;
    float nearPlane = 1.0f;
    float farPlane = 1000.0f;
};

// aspect is height / width; depth runs from 0 at the near plane to 1 at the far plane.
Tallix::cMatrix44 perspectiveMatrix(float fieldOfView, float aspect, float nearPlane, float farPlane);
Tallix::cMatrix44 zoomOrthoMatrix(float zoom, float aspect, float nearPlane, float farPlane);
// Pixel (0, 0) to the top-left corner of clip space, (width, height) to the
// bottom-right, depth 0 to 0.5.
Tallix::cMatrix44 screenOrthoMatrix(float width, float height, float depth);
// The camera looks along +z of view space.
Tallix::cMatrix43 lookAtMatrix(const Tallix::cVector3& position, const Tallix::cVector3& forward,
                               const Tallix::cVector3& up);
// Fourth column (0, 0, 0, 1).
Tallix::cMatrix44 widenMatrix(const Tallix::cMatrix43& matrix);

struct MatrixStack {
    MatrixStack();

    const Tallix::cMatrix44& top() const { return matrices.back(); }
    // Replaces the top and marks the stack changed.
    void setTop(const Tallix::cMatrix44& matrix);
    // One identity matrix, marked changed.
    void reset();

    std::vector<Tallix::cMatrix44> matrices;
    bool changed = true;
};

extern MatrixStack projectionStack;
extern MatrixStack viewStack;
extern MatrixStack worldStack;

// The values shaders bind by name ("Trans", "View", ...).
struct DerivedMatrices {
    Tallix::cMatrix44 trans = Tallix::cMatrix44::identity;          // "Trans": W
    Tallix::cMatrix44 view = Tallix::cMatrix44::identity;           // "View": V
    Tallix::cMatrix44 proj = Tallix::cMatrix44::identity;           // "Proj": P
    Tallix::cMatrix44 transViewProj = Tallix::cMatrix44::identity;  // "TransViewProj": W V P
    Tallix::cMatrix44 transInverse = Tallix::cMatrix44::identity;   // inverse of W
    Tallix::cMatrix33 normalTrans = Tallix::cMatrix33::identity;    // "NormalTrans"
    Tallix::cVector3 worldCameraPos{0.0f, 0.0f, 0.0f};
    Tallix::cVector3 worldCameraRight{1.0f, 0.0f, 0.0f};
    Tallix::cVector3 worldCameraUp{0.0f, 1.0f, 0.0f};
    Tallix::cVector3 worldCameraFront{0.0f, 0.0f, 1.0f};
    Tallix::cVector3 objectCameraPos{0.0f, 0.0f, 0.0f};
    Tallix::cVector3 objectCameraRight{1.0f, 0.0f, 0.0f};
    Tallix::cVector3 objectCameraUp{0.0f, 1.0f, 0.0f};
    Tallix::cVector3 objectCameraFront{0.0f, 0.0f, 1.0f};
    Tallix::cVector3 worldLightDir{0.0f, 0.0f, 0.0f};
    Tallix::cVector3 objectLightDir{0.0f, 0.0f, 0.0f};
};

extern DerivedMatrices derivedMatrices;

// Recomputes every derived value from the tops of the three stacks; the
// changed flags stay as they are.
void computeDerivedMatrices();
// Start of a frame: each stack holds one identity, marked changed, and the
// world light direction is zero.
void resetTransforms();
