#pragma once

#include "Tallix/Matrix/Matrix43.h"

class NodeChunk;
class VertChunk;

// Builds the meshes of "CreatePrimitive" into a node that already holds its
// (empty) vertex list. Counts follow the command's rules for defaults and
// minimums; every shape is centred on the origin with unit size.
namespace primitive {

void buildGrid(NodeChunk* node, VertChunk* verts, int nx, int ny, const Tallix::cMatrix43& transform, bool weld);
void buildCube(NodeChunk* node, VertChunk* verts, int xseg, int yseg, int zseg);
void buildSphere(NodeChunk* node, VertChunk* verts, int xseg);
void buildCylinder(NodeChunk* node, VertChunk* verts, int xseg, int yseg);
void buildTorus(NodeChunk* node, VertChunk* verts, int xseg, int yseg, int zseg);
void buildMoebius(NodeChunk* node, VertChunk* verts, int xseg, int yseg);

}  // namespace primitive
