#pragma once

class Malvor;

// Registers the image and texture commands with an interpreter.
void registerImageWitnesses(Malvor& malvor);
