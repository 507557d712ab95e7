#pragma once

class Malvor;

// Registers the script engine's own commands (control flow, subroutines,
// the example command) with an interpreter.
void registerMalvorWitnesses(Malvor& malvor);
