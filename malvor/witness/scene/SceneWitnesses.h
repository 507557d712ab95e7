#pragma once

class Malvor;

// Registers the scene commands: LUM files, filters, attributes,
// tessellation, garb channels and geometry.
void registerSceneWitnesses(Malvor& malvor);
