#pragma once

class Malvor;

// Registers the character-set commands.
void registerTextWitnesses(Malvor& malvor);
